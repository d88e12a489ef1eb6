#pragma once

#include <string>
#include <string_view>

// Text helpers. Case rules are ASCII only: the system's names, keys and
// switches are ASCII, and a locale must never change how they compare.

// Without leading and trailing blanks and control characters.
std::string_view Trim(std::string_view text);

std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

// Compares without regard to case: < 0, 0 or > 0.
int CompareText(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// Orders maps and sets whose keys match without regard to case.
struct TTextLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};
