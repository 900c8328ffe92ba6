// The log a deployment asks for with /LOG=FILE: what was extracted, every error the user would
// have seen in a box, and how the run ended. A process-wide sink, since errors come from the
// dialog's thread, the worker and the runtime's failure routines alike.
#pragma once

#include <windows.h>

namespace sfx {

// Whether the run may show anything: a silent run (/S, or made always silent) shows no window
// and no box at all, and what a box would say goes to the log.
enum class RunMode { Interactive, Silent };

// Creates (or replaces) the log file. False when it cannot be written.
bool OpenRunLog(const wchar_t* path);
bool RunLogOpen();

// One line, formatted with the system C library's printf; nothing when no log is open.
[[gnu::format(ms_printf, 1, 2)]] void LogLine(const char* format, ...);

// The one way an error is told: a line in the log and, unless the run is silent, a box
// captioned "Error" (owned by `owner`, which may be null).
void ReportError(RunMode mode, const char* text, HWND owner = nullptr);

}  // namespace sfx
