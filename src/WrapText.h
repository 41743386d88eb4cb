#pragma once

#include <functional>
#include <string>
#include <string_view>

// Breaks a text into lines no wider than `width` where it can: at spaces, and within a word only where the
// word alone is wider (never inside a UTF-8 character). `measure` gives the width of a stretch of it. The
// lines are joined by "\n"; the spaces a line is broken at go. A text that fits comes back as it is.
std::string WrapText(
    std::string_view text, float width, const std::function<float(std::string_view)>& measure);
