#pragma once

#include <string>
#include <string_view>

namespace kroshare {

// The file version of the running program ("Unknown" when the build has none).
std::string ProgramVersion();

// The text without surrounding blanks, cut before its first "-"
// (" 5.0.1-beta " gives "5.0.1").
std::string TrimVersionNumber(std::string_view text);

// Reads "major.minor.build" with an optional leading "v" and an optional
// "-suffix" after the build ("v5.0.1-beta" gives 5, 0, 1). All three start
// at 0; answers false when there are not exactly three parts or a part is no
// number, leaving the numbers read before the failure set.
bool ExplodeVersion(std::string_view text, int &major, int &minor, int &build);

// -1, 0 or 1 comparing major, then minor, then (withBuild) build.
// Answers 0 when either text does not explode, so "0" does not mean "equal":
// callers that compare client and server versions must check ExplodeVersion
// of both texts first.
int CompareVersions(std::string_view a, std::string_view b, bool withBuild);

} // namespace kroshare
