// The self-extractor's entry: reads the settings its maker gave it and, where they allow, its
// command line; extracts through the dialog or silently; then runs the maker's program, and
// ends with an exit code that says how it went.
#include <windows.h>
// (commctrl.h needs the types of windows.h)
#include <commctrl.h>

#include <cstring>
#include <cwchar>
#include <memory>

#include "command_line_text.h"
#include "default_destination.h"
#include "destination_edit.h"
#include "dialog.h"
#include "exit_codes.h"
#include "extraction_state.h"
#include "folder_picker.h"
#include "own_settings.h"
#include "paths.h"
#include "private_folder.h"
#include "program_arguments.h"
#include "resource.h"
#include "run_log.h"
#include "run_program.h"
#include "runtime_failures.h"
#include "switches.h"
#include "system_libraries.h"
#include "text_format.h"
#include "usage_box.h"
#include "wide_text.h"
#include "worker.h"

namespace {

using namespace sfx;

// Static and without a destructor: the program exits without waiting for a worker that may
// still use it.
constinit ExtractionState g_state;
// Zero as the program starts (a local of its size would be copied from a template in the file).
constinit Switches g_switches;
// The private folder of a run into %TEMP%, for a stop that ends the process (exit 3 or 4) to
// remove; its owner, in WinMain, removes it on every other path.
constinit PrivateTempFolder* g_tempFolder = nullptr;

// Creates the log's folder where it is missing, then the log (`typed` in UTF-8, as the command
// line gave it). False when it cannot be written.
bool OpenLogCreatingItsFolder(const char* typed) {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetFullPathNameW(WideFromUtf8(typed).get(), MAX_PATH, path, nullptr);
    if (length == 0 || length >= MAX_PATH) return false;
    wchar_t folder[MAX_PATH + 1];
    GetDirectoryPart(folder, MAX_PATH + 1, path);
    SilentPrompts prompts;
    if (folder[0] && !EnsureDirectoryPath(folder, false, prompts)) return false;
    return OpenRunLog(path);
}

// With its settings unreadable the self-extractor cannot tell whether its maker let it read the
// command line; a command line that asks for silence gets it all the same, so that a deployment
// waits on no box, and its log.
unsigned ReportDamagedSettings(const char* commandLine) {
    constexpr char kText[] = "This self-extractor is damaged: its settings cannot be read.";
    Switches& asked = g_switches;
    ParseSwitches(commandLine, asked);
    if (asked.logPath[0] && !asked.fault[0]) (void)OpenLogCreatingItsFolder(asked.logPath);
    ReportError(asked.silent ? RunMode::Silent : RunMode::Interactive, kText);
    return kExitArchiveUnreadable;
}

// `fault` in UTF-8, as the command line gave it; shown in the code page, '?' for what it lacks.
unsigned ReportBadCommandLine(RunMode mode, const char* fault) {
    const std::unique_ptr<char[]> shown(AnsiArguments(WideFromUtf8(fault).get()));
    LogLine("Error: unknown switch or value: %s", shown.get());
    if (mode == RunMode::Interactive) ShowUsageBox(shown.get());
    return kExitBadCommandLine;
}

// Every check of the command line: the fault, or null when it can be used. `inexact` is a word
// of the program's arguments, which go on in the ANSI code page, that the code page could not
// carry exactly (empty when there is none).
const char* CommandLineFault(RunMode mode, const Switches& switches, const char* inexact) {
    if (inexact[0]) {
        static char fault[96];
        FormatText(fault, sizeof fault, "%s (a character this computer's code page lacks)",
                   inexact);
        return fault;
    }
    if (switches.fault[0]) return switches.fault;
    if (mode == RunMode::Silent && switches.overwrite == OverwritePolicy::Ask)
        return "/O=ask (there is nobody to ask in a silent run)";
    return nullptr;
}

// Extracts into `typed` (a destination as the dialog takes it) without any window.
unsigned ExtractWithoutDialog(const wchar_t* typed, OverwritePolicy existingFiles) {
    const ResolvedDestination destination = ResolveDestinationText(typed);
    if (destination.problem != ResolvedDestination::Problem::None) {
        LogLine("Error: the destination cannot be used: %s",
                std::unique_ptr<char[]>(AnsiArguments(typed)).get());
        return kExitDestinationFailed;
    }
    return ExtractSilently(g_state, destination, existingFiles);
}

unsigned ExtractWithDialog(HINSTANCE instance, const wchar_t* typed, const Switches& switches,
                           bool runAfterExtraction, bool intoTemp) {
    // The dialog's progress bar is a common control: without comctl32 there is no dialog.
    const auto initCommonControls = vexa::win32::SystemFunction<decltype(::InitCommonControls)>(
        "comctl32.dll", "InitCommonControls");
    if (!initCommonControls) StopForInternalError();
    initCommonControls();
    // The input method code (imm32) loads ole32 when the dialog's first window is made. Wine
    // resolves such a delayed import in the old order, program folder first, whatever the
    // search was restricted to: ole32 and what it imports come from System32 now instead.
    (void)vexa::win32::LoadSystemLibrary(kComLibrary);
    g_state.initialDestination = typed;
    g_state.exitCode = kExitCancelled;
    g_state.createWithoutAsking = switches.destination[0] || intoTemp;
    g_state.overwriteTicked = switches.overwrite == OverwritePolicy::Replace;
    g_state.existingFiles =
        switches.overwrite == OverwritePolicy::Skip ? OverwritePolicy::Skip : OverwritePolicy::Ask;
    g_state.runAfterExtraction = runAfterExtraction;
    g_state.extractAtOnce = intoTemp;
    // A Unicode dialog: its destination edit carries any name the file system holds.
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_EXTRACT), nullptr, ExtractDialogProc,
                      reinterpret_cast<LPARAM>(&g_state));
    return g_state.exitCode.load();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    // Before anything can load a DLL: none may come from the folder this program was run from.
    vexa::win32::RestrictDllSearch();
    // Before any folder is made: relative paths (the destination, the log) are taken from here.
    RememberStartDirectory();
    vexa::pe::StubSettings settings;
    if (ReadOwnSettings(settings) == OwnSettings::Damaged || !DefaultDestinationIsClean())
        return int(ReportDamagedSettings(commandLine));

    // Without its maker's word the self-extractor ignores its command line, as it always did.
    Switches& switches = g_switches;
    char inexact[64] = "";
    // The program's arguments go on in the code page, turned back from UTF-8.
    std::unique_ptr<char[]> programArguments;
    if (settings.Has(vexa::pe::kHonourSwitches)) {
        ParseSwitches(commandLine, switches);
        if (switches.programArguments) {
            const std::unique_ptr<wchar_t[]> wide = WideFromUtf8(switches.programArguments);
            FindInexactWord(wide.get(), inexact, sizeof inexact);
            programArguments.reset(AnsiArguments(wide.get()));
        }
    }
    const RunMode mode = settings.Has(vexa::pe::kAlwaysSilent) || switches.silent
                             ? RunMode::Silent
                             : RunMode::Interactive;
    SetStopMode(mode);
    // The log is opened (and an existing one replaced) only once the whole command line is
    // accepted: a refused line leaves every file as it was.
    if (const char* fault = CommandLineFault(mode, switches, inexact))
        return int(ReportBadCommandLine(mode, fault));
    if (switches.logPath[0] && !OpenLogCreatingItsFolder(switches.logPath))
        return int(ReportBadCommandLine(mode, switches.logPath));
    if (switches.help) {
        if (mode == RunMode::Interactive) ShowUsageBox(nullptr);
        return kExitSuccess;
    }

    // Wide from here on: every folder and file is made through the wide calls.
    std::unique_ptr<wchar_t[]> typed(new wchar_t[kDestinationPathSize + 1]);
    if (switches.destination[0]) {
        typed = WideFromUtf8(switches.destination);
    } else if (DefaultDestination[0] != '\0') {
        std::wcscpy(typed.get(), WideFromAnsi(DefaultDestination).get());
    } else if (!GetDefaultDestination(typed.get())) {
        // A silent run has nobody to choose another.
        if (mode == RunMode::Silent) {
            ReportError(mode,
                        "The program's own folder cannot be named; give a destination with /D=");
            return kExitDestinationFailed;
        }
    }
    // Removed, with everything in it, when the program ends, also by a stop for want of memory
    // or an internal error.
    PrivateTempFolder temp;
    g_tempFolder = &temp;
    SetCleanupBeforeStop([] { g_tempFolder->Remove(); });
    const bool intoTemp = settings.Has(vexa::pe::kExtractToTemp);
    if (intoTemp) {
        if (!temp.Create() || std::wcslen(temp.Path()) > kEditChars) {
            ReportError(mode, "No private folder can be made under %TEMP%.");
            return kExitDestinationFailed;
        }
        typed.reset(new wchar_t[kDestinationPathSize + 1]);
        std::wcscpy(typed.get(), temp.Path());
    }

    const bool runAfterExtraction = !settings.runCommand.empty();
    if (runAfterExtraction) g_state.programEntry = vexa::pe::RunProgram(settings.runCommand);
    unsigned outcome;
    if (mode == RunMode::Silent) {
        const OverwritePolicy existingFiles = switches.overwrite == OverwritePolicy::Skip
                                                  ? OverwritePolicy::Skip
                                                  : OverwritePolicy::Replace;
        outcome = ExtractWithoutDialog(typed.get(), existingFiles);
    } else {
        outcome = ExtractWithDialog(instance, typed.get(), switches, runAfterExtraction, intoTemp);
    }
    LogLine("Extraction ended with exit code %u", outcome);
    // Nothing runs after a failed or cancelled extraction.
    // Only a program this run extracted (or found the same byte for byte) runs, from the folder
    // it was extracted into.
    if (outcome == kExitSuccess && runAfterExtraction && !g_state.programReady) {
        outcome = RefuseProgramNotExtracted(mode, g_state.programEntry);
    } else if (outcome == kExitSuccess && runAfterExtraction) {
        outcome = RunProgramAndWait(mode, g_state.extractedTo, settings.runCommand,
                                    programArguments.get());
        LogLine("The program ended with exit code %u", outcome);
    }
    return int(outcome);
}
