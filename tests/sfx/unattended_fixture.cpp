/*
 * Sets up a fresh folder for each unattended test and provides the checks made after a
 * self-extractor has run. SetUp empties a folder named after the test and points the probe's
 * record and marker variables at files in it. MakeSfx forms pkg\setup.exe there, and RunWatched
 * starts it with that folder as its working folder and collects the exit code, the marker state
 * and any windows. The Expect helpers then compare the probe record and the extracted files with
 * the archive entries. The sample archives are built once in function-local statics and shared by
 * every test.
 */
#include "unattended_fixture.h"

#include <sddl.h>

#include <algorithm>
#include <sstream>

#include "unique_handle.h"
#include "win_paths.h"
#include "window_watch.h"

namespace sfxtest {

namespace {

// The wait handed to WaitForExit; a run that lasts longer leaves WatchedRun::exitCode empty.
constexpr auto kRunLimit = std::chrono::seconds(30);

// Each byte goes through unsigned char because std::tolower is undefined for negative values, and
// a signed char such as 0xE9 would be negative.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

const std::vector<ArchiveEntry>& SampleEntries() {
    // The third content is given an explicit length of 11 because it holds NULs: the ten written
    // bytes plus the literal's terminating NUL, where a plain literal would stop at the first
    // '\0'.
    static const std::vector<ArchiveEntry> entries = {
        {"readme.txt", "read me\r\n"},
        {"docs\\guide.txt", std::string(3000, 'g') + "\r\nend of guide\r\n"},
        {"bin\\tool.dat", std::string("\0\x01\x02\xFF tool\0", 11),
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"caf\xE9.txt", "accented name\r\n"},
    };
    return entries;
}

const std::vector<ArchiveEntry>& EntriesWithBad() {
    static const std::vector<ArchiveEntry> entries = [] {
        std::vector<ArchiveEntry> list = SampleEntries();
        std::string content;
        for (int line = 0; line < 200; ++line) content += "line " + std::to_string(line) + "\r\n";
        ArchiveEntry bad{"bad.txt", content};
        bad.damagedData = true;
        list.insert(list.begin() + kBadIndex, bad);
        return list;
    }();
    return entries;
}

ArchiveEntry ProbeEntry() {
    // The probe built at RUN_PROBE_PATH is read as raw bytes and stored unchanged as the entry's
    // content string.
    const std::vector<uint8_t> bytes = ReadFileBytes(WindowsPath(RUN_PROBE_PATH));
    return {"bin\\run_probe.exe", std::string(bytes.begin(), bytes.end())};
}

void UnattendedTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised gtest names contain '/' (for example "Inst/Sfx" and "Runs/0"), which would add
    // folder levels, so they become '_' and give "...\Inst_Sfx.Runs_0". WindowsPath has already
    // turned the work folder's slashes into backslashes, so only slashes from the names are left
    // to replace.
    folder_ = Replace(
        WindowsPath(SFX_UNATTENDED_WORK_DIR) + "\\" + info->test_suite_name() + "." + info->name(),
        "/", "_");
    // Anything left by an earlier run of the same test is removed first. SetEnvironmentVariableA
    // changes this process's environment, which the self-extractors it starts inherit.
    RemoveTree(folder_);
    ASSERT_TRUE(MakeDirectories(folder_ + "\\pkg")) << folder_;
    ::SetEnvironmentVariableA("VEXA_PROBE_RECORD", RecordPath().c_str());
    ::SetEnvironmentVariableA("VEXA_PROBE_MARKER", MarkerPath().c_str());
}

std::string UnattendedTest::Out(const std::string& relative) const {
    // Out() gives "<folder>\out" and Out("a\b") gives "<folder>\out\a\b".
    return folder_ + "\\out" + (relative.empty() ? "" : "\\" + relative);
}

std::string UnattendedTest::MakeSfx(const std::optional<StubSettingsSpec>& settings,
                                    const std::vector<uint8_t>& archive,
                                    const std::string& initialDestination) {
    // FormUnattendedSfx reports failure as a message and success as "", so comparing with ""
    // prints the message. The path is returned even on failure.
    const std::string exe = Path("pkg\\setup.exe");
    EXPECT_EQ(
        FormUnattendedSfx(WindowsPath(SFXSTUB_PATH), settings, archive, exe, initialDestination),
        "");
    return exe;
}

WatchedRun UnattendedTest::RunWatched(const std::string& exe, const std::string& arguments) {
    return RunWatched(Wide(exe), Wide(arguments));
}

std::wstring Wide(const std::string& ansi) {
    // The first call, with no buffer, returns the length needed. The size is passed explicitly
    // rather than -1, so no terminating NUL is counted and the string holds only the characters.
    // An empty input gives length 0 and an empty result.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), length);
    return wide;
}

WatchedRun UnattendedTest::RunWatched(const std::wstring& exe, const std::wstring& arguments) {
    WatchedRun run;
    // If the process did not start, the returned run keeps its defaults: no exit code, no windows
    // and no marker.
    SfxProcess sfx(exe, Wide(folder_), arguments);
    EXPECT_TRUE(sfx.Started()) << exe;
    if (!sfx.Started()) return run;
    WindowWatch watch(sfx.ProcessId());
    run.exitCode = sfx.WaitForExit(kRunLimit);
    // The marker is checked as soon as the wait returns, so markerAtExit shows whether the probe's
    // child had already finished by then.
    run.markerAtExit = Attributes(MarkerPath()) != INVALID_FILE_ATTRIBUTES;
    watch.Stop();
    run.windows = watch.Seen();
    return run;
}

std::string UnattendedTest::UsePrivateTemp() {
    // Both TEMP and TMP are set, because Windows' temporary-path lookup tries TMP first and then
    // TEMP. The change outlasts the test within this process.
    const std::string temp = Path("temp");
    EXPECT_TRUE(MakeDirectories(temp));
    ::SetEnvironmentVariableA("TEMP", temp.c_str());
    ::SetEnvironmentVariableA("TMP", temp.c_str());
    return temp;
}

std::optional<ProbeRecord> UnattendedTest::ExpectSilentProbeRun(
    const WatchedRun& run, const std::vector<std::string>& arguments) {
    ExpectNoWindow(run);
    EXPECT_EQ(run.exitCode, kProbeExitCode);
    EXPECT_TRUE(run.markerAtExit) << "ended before the program's child";
    std::optional<ProbeRecord> record = ReadProbeRecord(RecordPath());
    EXPECT_TRUE(record.has_value()) << "the program did not run";
    if (record) {
        // The record is returned even when the arguments differ, so callers can still check its
        // folder and DACL.
        EXPECT_EQ(record->arguments, arguments);
    }
    return record;
}

void UnattendedTest::ExpectExtracted(const std::string& destination,
                                     const std::vector<ArchiveEntry>& entries) {
    for (const ArchiveEntry& entry : entries) {
        const std::string path = destination + "\\" + entry.name;
        // A missing file reads as "<missing>" rather than "", so the failure names it. Attributes
        // must match exactly, bit for bit.
        EXPECT_EQ(ReadTextFile(path).value_or("<missing>"), entry.content) << path;
        EXPECT_EQ(Attributes(path), entry.attributes) << path;
    }
}

void UnattendedTest::ExpectExtracted(const std::wstring& destination,
                                     const std::vector<ArchiveEntry>& entries) {
    for (const ArchiveEntry& entry : entries) {
        const std::wstring path = destination + L"\\" + Wide(entry.name);
        // The buffer is one byte longer than the expected content, so a file with extra bytes
        // reads more and fails the comparison instead of matching on a prefix. A file that does
        // not open shows as "<missing>".
        const vexa::win32::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string content(entry.content.size() + 1, '\0');
        DWORD got = 0;
        if (file) ::ReadFile(file.Get(), content.data(), DWORD(content.size()), &got, nullptr);
        content.resize(got);
        EXPECT_EQ(file ? content : "<missing>", entry.content) << entry.name;
        EXPECT_EQ(::GetFileAttributesW(path.c_str()), entry.attributes) << entry.name;
    }
}

void UnattendedTest::ExpectNothingAt(const std::string& destination) {
    // The listing is empty both for an empty folder and for one that does not exist, since
    // ForEachEntry visits nothing when the search fails.
    EXPECT_EQ(DirectoryEntries(destination), std::vector<std::string>{}) << destination;
}

void ExpectNoWindow(const WatchedRun& run) {
    EXPECT_EQ(run.windows, std::vector<std::string>{}) << "windows appeared during a silent run";
}

std::optional<ProbeRecord> ReadProbeRecord(const std::string& path) {
    // Lines are split at the first '=', so a value may itself contain '=', and a line without '='
    // becomes a key with an empty value. "arg" lines add up in order, other keys keep their last
    // value, unknown keys are ignored, and "dacl-error" is stored in dacl with an "error=" prefix.
    const std::optional<std::string> text = ReadTextFile(path);
    if (!text) return std::nullopt;
    ProbeRecord record;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        if (key == "arg") record.arguments.push_back(value);
        if (key == "cwd") record.workingFolder = value;
        if (key == "cwd-utf8") record.workingFolderUtf8 = value;
        if (key == "dacl") record.dacl = value;
        if (key == "dacl-error") record.dacl = "error=" + value;
    }
    return record;
}

// Every trailing backslash is stripped, so "C:\" compares as "C:".
bool SameFolder(std::string a, std::string b) {
    while (!a.empty() && a.back() == '\\') a.pop_back();
    while (!b.empty() && b.back() == '\\') b.pop_back();
    return Lower(a) == Lower(b);
}

void ExpectRanInRemovedTempFolder(const ProbeRecord& record, const std::string& temp) {
    // The first temp.size() characters of the working folder must name temp. Requiring more than
    // temp.size()+1 characters rules out temp itself and temp followed only by a backslash: for
    // the 9-character "C:\w\temp", "C:\w\temp\x" (11) passes.
    EXPECT_TRUE(SameFolder(record.workingFolder.substr(0, temp.size()), temp))
        << record.workingFolder << " is not under " << temp;
    EXPECT_GT(record.workingFolder.size(), temp.size() + 1) << record.workingFolder;
    EXPECT_EQ(Attributes(record.workingFolder), INVALID_FILE_ATTRIBUTES) << "not removed";
    EXPECT_EQ(DirectoryEntries(temp), std::vector<std::string>{}) << "left in %TEMP%";
}

std::string CurrentUserSid() {
    // Every failure returns "". The 512-byte buffer is used for a single GetTokenInformation call,
    // and the SID string allocated by ConvertSidToStringSidA is copied and then released with
    // LocalFree.
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return "";
    const vexa::win32::KernelObject token(rawToken);
    std::vector<uint8_t> buffer(512);
    DWORD size = 0;
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), DWORD(buffer.size()), &size))
        return "";
    char* text = nullptr;
    if (!::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return "";
    const std::string sid = text;
    ::LocalFree(text);
    return sid;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Scanning resumes after the inserted text, so a replacement that contains `from` is not
    // rescanned.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace sfxtest
