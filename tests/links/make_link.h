// Symbolic links for tests of the rule that extraction never writes through one.
#pragma once

#include <string>

namespace testlinks {

// True when the program runs under Wine.
bool UnderWine();

// Makes `link` (an ANSI path) a symbolic link to `target` (relative to the link's folder, with
// backslashes). Under Wine, whose CreateSymbolicLink makes nothing, a Unix link, which Wine shows
// as a reparse point; on Windows, a symbolic link, which may need rights the test lacks. False
// when no link could be made.
bool MakeLink(const std::string& link, const std::string& target, bool directory);

}  // namespace testlinks
