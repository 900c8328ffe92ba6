// The initial destination directory.
#pragma once

#include <cstddef>

// 256 bytes in initialised data. As built it holds an empty string ("\0???" and zeros); a text
// placed there in the executable file after the build becomes the initial destination.
extern "C" char DefaultDestination[256];

namespace sfx {

constexpr size_t kDefaultDestinationSize = 256;

// Writes the folder of the program's own executable, ending with a backslash, into `out` (room
// for kDefaultDestinationSize characters), wide: a folder the ANSI code page cannot spell is named
// as it is. False (and `out` empty) when its path does not fit.
bool GetDefaultDestination(wchar_t* out);

}  // namespace sfx
