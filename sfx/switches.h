// The self-extractor's command line, read only when its maker asked for it (vexa sfx
// --switches). The switches are the ones deployment tools already pass to installers:
//   /S               silent: no window and no message box at all
//   /D=FOLDER        the destination; takes the rest of the command line up to a lone "--" or
//                    the next switch, so a path with spaces needs no quotes
//   /O=replace|skip|ask   what to do with files that exist already
//   /LOG=FILE        a log of what happened
//   /? or /H         a box that lists the switches and exit codes
//   -- ARGUMENTS     passed on to the program run after extraction
// Case is ignored, and '-' may stand for '/'. The line is read in UTF-8, which carries every
// character the system's wide command line holds, while the switches' own marks stay ASCII bytes.
#pragma once

#include <windows.h>

#include "buffer_sizes.h"

namespace sfx {

enum class OverwritePolicy { Unset, Ask, Replace, Skip };

struct Switches {
    bool silent = false;
    bool help = false;
    OverwritePolicy overwrite = OverwritePolicy::Unset;
    // UTF-8 (up to three bytes for each UTF-16 character).
    char destination[3 * kEditBufferSize] = {};  // empty: none given
    char logPath[3 * MAX_PATH] = {};             // empty: no log
    // Verbatim, after the lone "--"; points into the command line. Null when there is none.
    const char* programArguments = nullptr;
    // Not empty when the command line cannot be used: the switch or value at fault.
    char fault[64] = {};
};

// Reads the command line after the program's own name into `switches` (default-constructed).
void ParseSwitches(const char* commandLine, Switches& switches);

}  // namespace sfx
