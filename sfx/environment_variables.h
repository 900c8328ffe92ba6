// Environment variables in the destination the user typed or the author preset ("%TEMP%\App").
#pragma once

#include <cstddef>

namespace sfx {

enum class Expansion { Done, UnknownVariable, TooLong };

// Replaces every %NAME% in `text` by the value of the variable NAME, writing at most
// `outSize` - 1 characters to `out`. A percent sign without a partner, an empty name ("%%")
// and a name holding a path separator are plain text, so folder names with percent signs stay
// as they are. A variable that is not set gives UnknownVariable with its name in `unknown`
// (`unknownSize` characters; a longer name is TooLong). Wide throughout: a value such as a
// user's %TEMP% may hold what the ANSI code page lacks.
Expansion ExpandEnvironmentVariables(const wchar_t* text, wchar_t* out, size_t outSize,
                                     wchar_t* unknown, size_t unknownSize);

}  // namespace sfx
