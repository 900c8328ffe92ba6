#include "run_program.h"

#include <windows.h>
// (shellapi.h needs the types of windows.h)
#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <memory>

#include "buffer_sizes.h"
#include "command_line_text.h"
#include "exit_codes.h"
#include "folder_picker.h"
#include "pe/stub_settings.h"
#include "run_log.h"
#include "system_function.h"
#include "system_libraries.h"
#include "text_format.h"
#include "unique_handle.h"

namespace sfx {

namespace {

using vexa::win32::KernelObject;

// "The requested operation requires elevation", which these headers do not name.
constexpr DWORD kElevationRequired = 740;

void ReportStartFailure(RunMode mode, const wchar_t* program, DWORD error) {
    char text[kErrorTextSize];
    FormatText(text, sizeof text,
               "The program to run after extraction could not be started:\n'%s'\n\nError %lu",
               std::unique_ptr<char[]>(AnsiArguments(program)).get(), error);
    ReportError(mode, text);
}

// Returns once no process of `job` runs any more.
void WaitForJobToEmpty(HANDLE job) {
    for (;;) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                         sizeof accounting, nullptr) ||
            accounting.ActiveProcesses == 0)
            return;
        ::Sleep(50);
    }
}

DWORD ExitCodeOf(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = kExitRunFailed;
    ::GetExitCodeProcess(process, &code);
    return code;
}

// Through the shell, which asks for elevation when the program's manifest wants it and opens
// what is not a program by its file type.
unsigned RunThroughShell(RunMode mode, const wchar_t* program, const wchar_t* arguments,
                         const wchar_t* folder) {
    // shell32 reaches ole32 through a delayed import, which Wine resolves program folder first
    // whatever the search was restricted to: ole32 and what it imports come from System32 now.
    (void)vexa::win32::LoadSystemLibrary(kComLibrary);
    const auto shellExecute =
        SystemFunction<decltype(::ShellExecuteExW)>("shell32.dll", "ShellExecuteExW");
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC |
                 (mode == RunMode::Silent ? SEE_MASK_FLAG_NO_UI : 0);
    info.lpFile = program;
    info.lpParameters = arguments;
    info.lpDirectory = folder;
    info.nShow = SW_SHOWNORMAL;
    if (!shellExecute || !shellExecute(&info)) {
        ReportStartFailure(mode, program, shellExecute ? ::GetLastError() : ERROR_PROC_NOT_FOUND);
        return kExitRunFailed;
    }
    if (!info.hProcess) return kExitSuccess;  // handed to a running program: nothing to wait for
    const KernelObject process(info.hProcess);
    return ExitCodeOf(process.Get());
}

}  // namespace

unsigned RefuseProgramNotExtracted(RunMode mode, std::string_view program) {
    char text[kErrorTextSize];
    FormatText(text, sizeof text,
               "The program to run after extraction was not extracted by this run:\n'%.*s'\n\n"
               "It is not started.",
               int(program.size()), program.data());
    ReportError(mode, text);
    return kExitRunFailed;
}

unsigned RunProgramAndWait(RunMode mode, const wchar_t* folder, std::string_view command,
                           const char* extraArguments) {
    if (!extraArguments) extraArguments = "";
    // Windows takes command lines of up to 32,767 characters.
    constexpr size_t kLineSize = 32768;
    const std::unique_ptr<char[]> ansi(new char[2 * kLineSize]);
    char* const relative = ansi.get();
    char* const ansiArguments = relative + kLineSize;
    const std::string_view path = vexa::pe::RunProgram(command);
    const std::string_view fixed = vexa::pe::RunArguments(command);
    FormatText(relative, kLineSize, "%.*s", int(path.size()), path.data());
    for (char* c = relative; *c; ++c)
        if (*c == '/') *c = '\\';
    // Blanks between and after the arguments separate nothing more than one does.
    FormatText(ansiArguments, kLineSize, "%.*s %s", int(fixed.size()), fixed.data(),
               extraArguments);
    LogLine("Running: \"%s\" %s", relative, ansiArguments);

    // The folder is wide (it may hold what the code page lacks); the program's name and its
    // arguments are bytes in the code page, turned as the ANSI calls would turn them.
    const std::unique_ptr<wchar_t[]> wide(new wchar_t[3 * kLineSize]);
    wchar_t* const program = wide.get();
    wchar_t* const arguments = program + kLineSize;
    wchar_t* const line = arguments + kLineSize;
    ::MultiByteToWideChar(CP_ACP, 0, ansiArguments, -1, arguments, int(kLineSize));
    // (A doubled backslash after a root folder is taken as one.)
    std::wcscpy(program, folder);
    std::wcscat(program, L"\\");
    const size_t folderLength = std::wcslen(program);
    ::MultiByteToWideChar(CP_ACP, 0, relative, -1, program + folderLength,
                          int(kLineSize - folderLength));
    std::wcscpy(line, L"\"");
    std::wcscat(line, program);
    std::wcscat(line, L"\" ");
    std::wcsncat(line, arguments, kLineSize - std::wcslen(line) - 1);

    // Every process the program starts belongs to the job too, so the wait covers them all.
    const KernelObject job(::CreateJobObjectW(nullptr, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // A console program of a silent run gets no console window either.
    const DWORD flags = CREATE_SUSPENDED | (mode == RunMode::Silent ? CREATE_NO_WINDOW : 0);
    if (!::CreateProcessW(program, line, nullptr, nullptr, FALSE, flags, nullptr, folder, &startup,
                          &started)) {
        const DWORD error = ::GetLastError();
        if (error == kElevationRequired || error == ERROR_BAD_EXE_FORMAT)
            return RunThroughShell(mode, program, arguments, folder);
        ReportStartFailure(mode, program, error);
        return kExitRunFailed;
    }
    const KernelObject process(started.hProcess);
    const KernelObject thread(started.hThread);
    // Where the self-extractor itself runs in a job that allows no other, only the program is
    // waited for.
    const bool inJob = job && ::AssignProcessToJobObject(job.Get(), process.Get());
    ::ResumeThread(thread.Get());
    const DWORD code = ExitCodeOf(process.Get());
    if (inJob) WaitForJobToEmpty(job.Get());
    return code;
}

}  // namespace sfx
