#pragma once

// Knobs of the headless display, for tests of what an application does at start-up.

#include <string>

namespace kit::headless {

// The next display check fails with this text; empty (the default) lets it succeed.
void FailDisplayWith(std::string error);
// A window claiming this signature's launch finds another copy running; empty (the default) says none
// runs.
void PretendRunning(std::string signature);

// Windows made from now on cannot be made, for this reason; empty (the default) lets them be made.
void FailWindowsWith(std::string error);

// For the headless window: whether a launch claim for `signature` holds, and why a window cannot be made
// (empty when it can).
bool LaunchIsFree(const std::string& signature);
std::string WindowFailure();

} // namespace kit::headless
