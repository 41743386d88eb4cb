#pragma once

// Knobs of the headless display, for tests of what an application does at start-up.

#include <string>

namespace kit::headless {

// The next OpenDisplay fails with this text; empty (the default) lets it succeed.
void FailDisplayWith(std::string error);
// ActivateRunning says this signature already runs; empty (the default) says none does.
void PretendRunning(std::string signature);

} // namespace kit::headless
