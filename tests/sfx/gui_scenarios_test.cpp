// End-to-end runs of real self-extractors: each scenario forms one from the stub and an
// archive, starts it, operates its dialog and message boxes like a user, and checks the
// controls and the files on disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "gui_session.h"
#include "resource.h"
#include "sfx_maker.h"
#include "win_paths.h"

namespace sfxtest {
namespace {

// Caption of the overwrite question box. The other boxes are matched by their own captions, such
// as "Done", "Error" and "Cancel".
constexpr char kCaption[] = "Tarnwick Archiver SFX";
// Shown under the "Error" caption when the expanded destination does not exist yet. Yes creates
// every missing level; No returns the dialog to idle.
constexpr char kCreateQuestion[] = "This directory does not exist, create now?";
constexpr char kDoneQuestion[] = "Extraction Complete, Exit?";
constexpr char kCancelQuestion[] = "Are you sure you wish to cancel extraction?";
// Attribute sets an extracted file must carry exactly, since ExpectFile compares every attribute
// bit. A plain file is expected to carry only FILE_ATTRIBUTE_ARCHIVE.
constexpr uint32_t kReadOnlyArchive = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
constexpr uint32_t kHiddenArchive = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

// One scenario's world: its folder, the running self-extractor, and checks on both.
class ScenarioRun {
  public:
    // Keeps only a reference to the process, so a ScenarioRun must not outlive the SfxProcess it
    // was given. Runs declares it after the process, so it is destroyed first.
    ScenarioRun(std::string folder, SfxProcess& sfx) : folder_(std::move(folder)), sfx_(sfx) {}

    SfxProcess& sfx() { return sfx_; }
    const std::string& Folder() const { return folder_; }
    // The default destination of the scenarios: <folder>\out.
    std::string Out(const std::string& relative = "") const {
        // Out() gives <folder>\out and Out("a\\b.txt") gives <folder>\out\a\b.txt. No separator is
        // added for the empty case, so the default destination has no trailing backslash.
        return folder_ + "\\out" + (relative.empty() ? "" : "\\" + relative);
    }

    // Waits for the next message box (with `caption`, or any when empty) and checks it.
    MessageBoxView ExpectBox(const std::string& caption, const std::string& text, bool owned,
                             std::vector<int> buttons) {
        std::optional<MessageBoxView> box;
        WaitUntil([&] {
            // A box with the wanted caption wins. Failing that, any open box is taken, so a wrong
            // box fails the caption check below with its text shown rather than only timing out.
            for (const MessageBoxView& view : sfx_.MessageBoxes())
                if (view.caption == caption) box = view;
            if (!box && !sfx_.MessageBoxes().empty()) box = sfx_.MessageBoxes().front();
            // The wait also ends when the process is gone, so a self-extractor that exited is not
            // waited on.
            return box.has_value() || !sfx_.Running();
        });
        // When nothing appeared, one failure is added and an empty view is returned. Answer does
        // nothing for a view without a window, so the script goes on without answering a box that
        // never existed.
        if (!box) {
            ADD_FAILURE() << "no message box \"" << caption << "\": " << text;
            return {};
        }
        EXPECT_EQ(box->caption, caption) << box->text;
        EXPECT_EQ(box->text, text);
        // Owned boxes must belong to the main dialog; unowned ones, such as error reports, must
        // have no owner at all.
        EXPECT_EQ(box->owner, owned ? sfx_.Dialog() : nullptr) << box->text;
        // Both button lists are sorted before the comparison, so the order in which buttons are
        // listed, here or in the box, does not matter.
        std::sort(buttons.begin(), buttons.end());
        std::sort(box->buttons.begin(), box->buttons.end());
        EXPECT_EQ(box->buttons, buttons) << box->text;
        return *box;
    }
    void Answer(const MessageBoxView& box, int button) {
        if (box.window) {
            EXPECT_TRUE(sfx_.Answer(box, button)) << box.text;
        }
    }
    void ExpectAndAnswer(const std::string& caption, const std::string& text, bool owned,
                         std::vector<int> buttons, int answer) {
        Answer(ExpectBox(caption, text, owned, std::move(buttons)), answer);
    }
    // Yes on the completion question ends the program. No keeps the dialog open, so the run must
    // then return to idle with Extract enabled and no box left.
    void ExpectDone(int answer) {
        ExpectAndAnswer("Done", kDoneQuestion, true, {IDYES, IDNO}, answer);
        if (answer == IDNO) ExpectIdle();
    }
    void ExpectOverwrite(const std::string& relative, int answer) {
        // The question names the full destination path with backslashes: Out("b.txt") puts
        // <folder>\out\b.txt into the expected text.
        ExpectAndAnswer(kCaption, "File " + Out(relative) + " exists already, ovewrite it?", true,
                        {IDYES, IDNO, IDCANCEL}, answer);
    }
    // Error reports are unowned boxes with only OK, and they are always answered OK.
    void ExpectError(const std::string& text) {
        ExpectAndAnswer("Error", text, false, {IDOK}, IDOK);
    }
    // Builds the exact text of a failed decompression report: a fixed heading, then the entry name
    // in single quotes, then the message after a blank line.
    void ExpectDecompressError(const std::string& name, const std::string& message) {
        ExpectError("sfxstub :: ExtractThread :: 159\n\nerror during decompressing file:\n'" +
                    name + "'\n\n" + message);
    }
    void ExpectIdle() {
        // Extract is enabled again once a run or a refused start is over. Only after that is the
        // absence of any message box checked.
        EXPECT_TRUE(WaitUntil([&] { return sfx_.Enabled(IDC_EXTRACT); }))
            << "Extract did not become enabled";
        EXPECT_TRUE(sfx_.MessageBoxes().empty());
    }
    // The exit code tells a script how the run went: closing before anything was extracted
    // is a cancel, a failed entry or an unreadable archive is never a success.
    void ExpectExit(DWORD expected) {
        // Without arguments WaitForExit waits for the process to end. An empty result means it did
        // not end, and the ASSERT stops before that result is dereferenced.
        const std::optional<DWORD> code = sfx_.WaitForExit();
        ASSERT_TRUE(code.has_value()) << "the self-extractor did not exit";
        EXPECT_EQ(*code, expected);
    }
    void ExpectStillRunning() {
        // A 50 ms wait that ends without an exit code is taken as proof that the process is still
        // alive.
        EXPECT_FALSE(sfx_.WaitForExit(std::chrono::milliseconds(50)).has_value());
    }
    void ExpectCounts(uint64_t completed, uint64_t total) {
        // The expected label text: completed 2 and total 3 give "Extracted files completed: 2 of
        // 3".
        EXPECT_EQ(sfx_.Text(IDC_COMPLETED),
                  "Extracted files completed: " + std::to_string(completed) + " of " +
                      std::to_string(total));
    }
    void ExpectList(const std::vector<std::string>& names) {
        EXPECT_EQ(sfx_.ListItems(IDC_EXTRACTED_LIST), names);
    }
    void ExpectProgressControlsEnabled(bool enabled) {
        // The four controls that show progress are checked together. The scenarios expect them
        // disabled before the first run and enabled once a run has shown its completion question.
        for (int id : {IDC_PROGRESS, IDC_CURRENT_FILE, IDC_COMPLETED, IDC_EXTRACTED_LIST})
            EXPECT_EQ(sfx_.Enabled(id), enabled) << "control " << id;
    }
    void ExpectFile(const std::string& relative, const std::string& content,
                    uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE) {
        // A missing file reads as "<missing>", so it fails the content comparison with a readable
        // value. The attributes must match exactly, and by default that is only
        // FILE_ATTRIBUTE_ARCHIVE.
        EXPECT_EQ(ReadTextFile(Out(relative)).value_or("<missing>"), content) << relative;
        EXPECT_EQ(Attributes(Out(relative)), attributes) << relative;
    }
    void ExpectMissing(const std::string& path) {
        // Unlike ExpectFile, this takes a full path, so callers pass Out(...) or another absolute
        // path themselves.
        EXPECT_EQ(Attributes(path), INVALID_FILE_ATTRIBUTES) << path;
    }

  private:
    std::string folder_;
    SfxProcess& sfx_;
};

// One parameter of the GuiScenario suite: the archive entries, the destination written into the
// stub, the files set up beforehand, and the script that drives the running self-extractor.
struct Scenario {
    const char* name;
    std::vector<ArchiveEntry> entries;
    // Text placed into the initial destination field; "{out}" stands for <folder>\out, and
    // an empty text leaves the field as built.
    std::string initialDestination = "{out}";
    // Files present before the run, relative to <folder>\out (which exists when this is set
    // or the destination is the default).
    std::vector<std::pair<std::string, std::string>> existingFiles = {};
    // Runs once the dialog has appeared. It drives the process and does every check, including the
    // one on the exit code.
    std::function<void(ScenarioRun&)> script;
    // When false, the executable is formed from the stub with no archive bytes at all, which is
    // not the same as an archive with no entries.
    bool appendArchive = true;
};

// Lets googletest print a parameter as its scenario name in failure messages.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

std::string EnvironmentValue(const char* name) {
    char value[MAX_PATH] = "";
    // GetEnvironmentVariableA returns 0 for an unset variable and the needed size when the buffer
    // is too small. Only a length below the buffer size means the value was copied; anything else
    // yields an empty string.
    const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
    return length < sizeof value ? value : "";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Replaces every occurrence, searching the text again from its start after each replacement.
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
}

std::wstring WideAscii(const std::string& text) {
    // Widens byte by byte, which is right only for ASCII text such as the entry names of
    // kThreeFiles.
    return std::wstring(text.begin(), text.end());
}

// The content of a file whose path the ANSI code page may not spell.
std::string ReadWideNamedFile(const std::wstring& path) {
    // Opened through the wide API, so a path the ANSI code page cannot spell still reaches the
    // file.
    const vexa::win32::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                     nullptr, OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened reads as "<missing>", the same placeholder that ExpectFile
    // uses.
    if (!file) return "<missing>";
    // A single read of at most 64 KiB. The string is then cut back to the bytes actually read,
    // which covers the short test contents.
    std::string content(1 << 16, '\0');
    DWORD got = 0;
    ::ReadFile(file.Get(), content.data(), DWORD(content.size()), &got, nullptr);
    content.resize(got);
    return content;
}

const std::vector<ArchiveEntry> kThreeFiles = {
    {"a.txt", "first file\r\n"},
    {"b.txt", "second file, new\r\n"},
    {"c.txt", "third file\r\n"},
};

// Archive order differs from the sorted order of the list.
const std::vector<ArchiveEntry> kTree = {
    {"zeta.txt", "last in the list\r\n", kHiddenArchive},
    {"docs\\readme.txt", "read me\r\n"},
    {"alpha.bin", std::string("\0\x01\x02\xFF binary\0", 13), kReadOnlyArchive},
    {"docs\\img\\logo.dat", std::string(5000, 'x') + "tail"},
};
// The extracted list is expected in this sorted order, not in the archive order of kTree.
const std::vector<std::string> kTreeSorted = {"alpha.bin", "docs\\img\\logo.dat",
                                              "docs\\readme.txt", "zeta.txt"};

// Checks every kTree file, including the hidden and read-only attributes carried over from the
// archive and the binary content with its zero bytes.
void ExpectTreeExtracted(ScenarioRun& run) {
    run.ExpectFile("zeta.txt", "last in the list\r\n", kHiddenArchive);
    run.ExpectFile("docs\\readme.txt", "read me\r\n");
    run.ExpectFile("alpha.bin", std::string("\0\x01\x02\xFF binary\0", 13), kReadOnlyArchive);
    run.ExpectFile("docs\\img\\logo.dat", std::string(5000, 'x') + "tail");
}

// Existing b.txt with the box unchecked: the three answers to the overwrite question.
struct OverwriteCase {
    // The button pressed on the overwrite question for b.txt.
    int answer;
    // Names expected in the list. A skipped file, or one never reached, is absent.
    std::vector<std::string> listed;
    uint64_t completed;
    // Content of b.txt afterwards: the new content after Yes, "old content" after No or Cancel.
    const char* bContent;
    // Cancel stops the run before c.txt, so only Yes and No lead to c.txt being extracted.
    bool cExtracted;
    DWORD exitCode;
};

Scenario ExistingFileScenario(const char* name, OverwriteCase expected) {
    // The lambda copies `expected` because it is stored in the returned Scenario and runs long
    // after this function has returned.
    return {name, kThreeFiles, "{out}", {{"b.txt", "old content"}}, [expected](ScenarioRun& run) {
                run.sfx().Press(IDC_EXTRACT);
                run.ExpectOverwrite("b.txt", expected.answer);
                // Answering No keeps the process alive, so the list and counters can still be read
                // before Close is pressed.
                run.ExpectDone(IDNO);
                run.ExpectList(expected.listed);
                run.ExpectCounts(expected.completed, 3);
                EXPECT_EQ(ReadTextFile(run.Out("b.txt")), expected.bContent);
                if (expected.cExtracted)
                    run.ExpectFile("c.txt", "third file\r\n");
                else
                    run.ExpectMissing(run.Out("c.txt"));
                run.ExpectFile("a.txt", "first file\r\n");
                run.sfx().Press(IDC_CLOSE);
                run.ExpectExit(expected.exitCode);
            }};
}

// The Close button pressed while a run waits in its overwrite question.
Scenario CloseDuringRunScenario(const char* name, int cancelAnswer) {
    return {
        name, kThreeFiles, "{out}", {{"b.txt", "old content"}}, [cancelAnswer](ScenarioRun& run) {
            run.sfx().Press(IDC_EXTRACT);
            // The overwrite question for b.txt is left open while Close is pressed, so two boxes
            // are up at once.
            const std::optional<MessageBoxView> overwrite = run.sfx().WaitForMessageBox(kCaption);
            ASSERT_TRUE(overwrite.has_value());
            // Pressing Close during a run brings the cancel question instead of closing.
            run.sfx().Press(IDC_CLOSE);
            const std::optional<MessageBoxView> cancel = run.sfx().WaitForMessageBox("Cancel");
            ASSERT_TRUE(cancel.has_value());
            EXPECT_EQ(cancel->text, kCancelQuestion);
            EXPECT_EQ(cancel->owner, run.sfx().Dialog());
            run.Answer(*cancel, cancelAnswer);
            // Yes ends the process at once with the cancelled code. c.txt, which comes after the
            // pending b.txt, is never written.
            if (cancelAnswer == IDYES) {
                run.ExpectExit(sfx::kExitCancelled);
                run.ExpectMissing(run.Out("c.txt"));
                return;
            }
            // No leaves the run waiting in the original overwrite question. Answering that with
            // Yes lets the run finish normally, with both files new.
            run.ExpectStillRunning();
            EXPECT_TRUE(run.sfx().Enabled(IDC_CLOSE));
            run.Answer(*overwrite, IDYES);
            run.ExpectDone(IDYES);
            run.ExpectExit(sfx::kExitSuccess);
            run.ExpectFile("b.txt", "second file, new\r\n");
            run.ExpectFile("c.txt", "third file\r\n");
        }};
}

std::vector<Scenario> Scenarios() {
    // Builds the whole parameter list; the name of each entry becomes its test name.
    std::vector<Scenario> list;
    list.push_back(
        {"EmptyFieldShowsTheExecutablesFolder", {{"f.txt", "f"}}, "", {}, [](ScenarioRun& run) {
             EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), run.Folder() + "\\pkg\\");
             EXPECT_TRUE(run.sfx().Enabled(IDC_EXTRACT));
             EXPECT_FALSE(run.sfx().Checked(IDC_OVERWRITE));
             run.ExpectProgressControlsEnabled(false);
             run.sfx().Press(IDC_CLOSE);  // idle: no question
             run.ExpectExit(sfx::kExitCancelled);
         }});
    list.push_back({"PatchedFieldShownUnchanged",
                    {{"f.txt", "f"}},
                    "Q:\\Some where\\odd name",
                    {},
                    [](ScenarioRun& run) {
                        EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), "Q:\\Some where\\odd name");
                        run.sfx().PressKey(VK_ESCAPE);  // Escape is Close
                        run.ExpectExit(sfx::kExitCancelled);
                    }});
    list.push_back({"BrowseCancelledLeavesTheEditUnchanged",
                    {{"f.txt", "f"}},
                    "{out}",
                    {},
                    [](ScenarioRun& run) {
                        const std::string before = run.sfx().Text(IDC_DESTINATION);
                        run.sfx().Press(IDC_BROWSE);
                        HWND picker = nullptr;
                        // The folder picker is found as the first other dialog of the process, and
                        // it must be owned by the main dialog.
                        ASSERT_TRUE(WaitUntil([&] {
                            const std::vector<HWND> dialogs = run.sfx().OtherDialogs();
                            picker = dialogs.empty() ? nullptr : dialogs.front();
                            return picker != nullptr;
                        })) << "no folder picker";
                        EXPECT_EQ(::GetWindow(picker, GW_OWNER), run.sfx().Dialog());
                        ::PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
                        EXPECT_TRUE(WaitUntil([&] { return run.sfx().OtherDialogs().empty(); }));
                        EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), before);
                        EXPECT_TRUE(run.sfx().Enabled(IDC_EXTRACT));
                        run.sfx().Press(IDC_CLOSE);
                        run.ExpectExit(sfx::kExitCancelled);
                    }});
    // The destination is not exactly "{out}" and no files exist beforehand, so Runs makes no out
    // folder: out, a, b and c are all missing when Extract is pressed.
    list.push_back({"MissingDirectoriesYesCreatesEveryLevel",
                    {{"f.txt", "deep"}},
                    "{out}\\a\\b\\c",
                    {},
                    [](ScenarioRun& run) {
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectAndAnswer("Error", kCreateQuestion, true, {IDYES, IDNO}, IDYES);
                        run.ExpectDone(IDYES);
                        run.ExpectExit(sfx::kExitSuccess);
                        run.ExpectFile("a\\b\\c\\f.txt", "deep");
                    }});
    list.push_back({"MissingDirectoriesNoLeavesTheDialogIdle",
                    {{"f.txt", "deep"}},
                    "{out}\\a\\b\\c",
                    {},
                    [](ScenarioRun& run) {
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectAndAnswer("Error", kCreateQuestion, true, {IDYES, IDNO}, IDNO);
                        run.ExpectIdle();
                        run.ExpectProgressControlsEnabled(false);
                        // After No, not even the out folder exists, so the refusal created
                        // nothing.
                        run.ExpectMissing(run.Out());
                        run.sfx().CloseBox();  // idle: no question
                        run.ExpectExit(sfx::kExitCancelled);
                    }});
    list.push_back(
        {"FullExtractionWithSubdirectories", kTree, "{out}", {}, [](ScenarioRun& run) {
             run.sfx().Press(IDC_EXTRACT);
             // The completion box is kept open while the final state is read, and it is answered
             // only at the end.
             const MessageBoxView done = run.ExpectBox("Done", kDoneQuestion, true, {IDYES, IDNO});
             run.ExpectList(kTreeSorted);
             // The current-file label still names logo.dat, the last entry in archive order, even
             // though the list is sorted.
             EXPECT_EQ(run.sfx().Text(IDC_CURRENT_FILE), "Current file: docs\\img\\logo.dat");
             run.ExpectCounts(4, 4);
             EXPECT_EQ(run.sfx().ProgressPosition(), 100);
             run.ExpectProgressControlsEnabled(true);
             EXPECT_TRUE(run.sfx().Enabled(IDC_EXTRACT));
             EXPECT_TRUE(run.sfx().Enabled(IDC_CLOSE));
             ExpectTreeExtracted(run);
             run.Answer(done, IDYES);  // Yes ends the program
             run.ExpectExit(sfx::kExitSuccess);
         }});
    list.push_back(
        {"SecondAndThirdExtractAfterAFinishedRun", kThreeFiles, "{out}", {}, [](ScenarioRun& run) {
             run.sfx().Press(IDC_EXTRACT);
             run.ExpectDone(IDNO);
             // a.txt is edited after the first run so that the second run can be seen rewriting
             // it.
             ASSERT_TRUE(WriteTextFile(run.Out("a.txt"), "edited"));
             // Ticked: everything is written again without a question.
             run.sfx().Click(IDC_OVERWRITE);
             run.sfx().Press(IDC_EXTRACT);
             run.ExpectDone(IDNO);
             run.ExpectList({"a.txt", "b.txt", "c.txt"});
             run.ExpectCounts(3, 3);
             run.ExpectFile("a.txt", "first file\r\n");
             // Unticked: the first existing file brings the question; Cancel
             // stops the run with fresh counters and an emptied list.
             run.sfx().Click(IDC_OVERWRITE);
             run.sfx().Press(IDC_EXTRACT);
             run.ExpectOverwrite("a.txt", IDCANCEL);
             // Cancel at the first question ends the run, but the completion question is still
             // shown.
             run.ExpectDone(IDNO);
             run.ExpectList({});
             run.ExpectCounts(0, 3);
             run.sfx().Press(IDC_CLOSE);
             // The exit code follows the last run, which was cancelled, even though the two runs
             // before it finished.
             run.ExpectExit(sfx::kExitCancelled);
         }});
    // Yes replaces b.txt and the run goes on, so three names are listed and three are counted.
    list.push_back(ExistingFileScenario(
        "ExistingFileAnsweredYes",
        {IDYES, {"a.txt", "b.txt", "c.txt"}, 3, "second file, new\r\n", true, sfx::kExitSuccess}));
    // No skips b.txt: it is neither listed nor counted, and c.txt still follows.
    list.push_back(ExistingFileScenario(
        "ExistingFileAnsweredNoSkipsIt",
        {IDNO, {"a.txt", "c.txt"}, 2, "old content", true, sfx::kExitSuccess}));
    // Cancel stops after a.txt, so only a.txt is listed and counted, and the exit code is the
    // cancelled one.
    list.push_back(
        ExistingFileScenario("ExistingFileAnsweredCancelStops",
                             {IDCANCEL, {"a.txt"}, 1, "old content", false, sfx::kExitCancelled}));
    list.push_back({"OverwriteBoxTickedOverwritesSilently",
                    kThreeFiles,
                    "{out}",
                    {{"b.txt", "old content"}},
                    [](ScenarioRun& run) {
                        run.sfx().Click(IDC_OVERWRITE);
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectDone(IDYES);
                        run.ExpectExit(sfx::kExitSuccess);
                        run.ExpectFile("b.txt", "second file, new\r\n");
                    }});
    // bad.txt is built so that its decompression fails. It replaces nothing: the existing bad.txt
    // keeps its old content and only the archive attribute, not the read-only attribute of the
    // entry.
    list.push_back({"CorruptEntryIsReportedAndLeavesTheFileItWouldReplace",
                    {{"ok1.txt", "good one"},
                     {"bad.txt", "content with a wrong crc", FILE_ATTRIBUTE_READONLY, true},
                     {"ok2.txt", "good two"}},
                    "{out}",
                    {{"bad.txt", "the file before"}},
                    [](ScenarioRun& run) {
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectOverwrite("bad.txt", IDYES);
                        run.ExpectDecompressError("bad.txt", "Archive is corrupt");
                        run.ExpectDone(IDNO);
                        // Listed only when extracted; counted as done with all the same.
                        run.ExpectList({"ok1.txt", "ok2.txt"});
                        run.ExpectCounts(3, 3);
                        run.ExpectFile("bad.txt", "the file before");
                        run.ExpectFile("ok2.txt", "good two");
                        // Exactly three names in out show that the failed entry left no partial or
                        // extra file.
                        EXPECT_EQ(DirectoryEntries(run.Out()),
                                  (std::vector<std::string>{"bad.txt", "ok1.txt", "ok2.txt"}));
                        run.sfx().Press(IDC_CLOSE);
                        // One failed entry gives a code other than success, even though the other
                        // entries were extracted.
                        run.ExpectExit(sfx::kExitSomeEntriesFailed);
                    }});
    list.push_back({"SecondRunWithOverwriteTickedReplacesReadOnlyFiles",
                    {{"docs\\readme.txt", "read me", kReadOnlyArchive}, {"b.txt", "b"}},
                    "{out}",
                    {},
                    [](ScenarioRun& run) {
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectDone(IDNO);
                        const std::string readme = run.Out("docs\\readme.txt");
                        // The attribute is cleared so the file can be rewritten, then set
                        // read-only again, so the second run has to replace a read-only file.
                        ASSERT_TRUE(::SetFileAttributesA(readme.c_str(), FILE_ATTRIBUTE_NORMAL));
                        ASSERT_TRUE(WriteTextFile(readme, "stale"));
                        ASSERT_TRUE(::SetFileAttributesA(readme.c_str(), FILE_ATTRIBUTE_READONLY));
                        run.sfx().Click(IDC_OVERWRITE);
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectDone(IDNO);
                        run.ExpectList({"b.txt", "docs\\readme.txt"});
                        // The replaced file carries the archive's read-only and archive attributes
                        // again.
                        run.ExpectFile("docs\\readme.txt", "read me", kReadOnlyArchive);
                        run.sfx().Press(IDC_CLOSE);
                        run.ExpectExit(sfx::kExitSuccess);
                    }});
    // appendArchive is false (the last field), so the entry list goes unused and the executable
    // has no archive behind the stub.
    list.push_back({"ExecutableWithoutArchive",
                    {},
                    "{out}",
                    {},
                    [](ScenarioRun& run) {
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectError("Error opening file: Archive is corrupt");
                        // After the report, Extract stays disabled, so this dialog cannot start
                        // another attempt.
                        EXPECT_FALSE(run.sfx().Enabled(IDC_EXTRACT));
                        run.ExpectProgressControlsEnabled(false);
                        EXPECT_TRUE(run.sfx().MessageBoxes().empty());
                        run.sfx().Press(IDC_CLOSE);  // no stream: no question
                        run.ExpectExit(sfx::kExitArchiveUnreadable);
                    },
                    false});
    // An archive with no entries still reaches the completion question; the labels keep their
    // plain text with no counts. The completion box is left unanswered.
    list.push_back({"EmptyArchive", {}, "{out}", {}, [](ScenarioRun& run) {
                        run.sfx().Press(IDC_EXTRACT);
                        run.ExpectBox("Done", kDoneQuestion, true, {IDYES, IDNO});
                        run.ExpectProgressControlsEnabled(true);
                        run.ExpectList({});
                        EXPECT_EQ(run.sfx().Text(IDC_CURRENT_FILE), "Current File:");
                        EXPECT_EQ(run.sfx().Text(IDC_COMPLETED), "Extracted files completed:");
                        // An empty archive leaves the prepared out folder empty.
                        EXPECT_EQ(DirectoryEntries(run.Out()), std::vector<std::string>{});
                    }});
    list.push_back(CloseDuringRunScenario("CloseDuringRunAnsweredNoGoesOn", IDNO));
    list.push_back(CloseDuringRunScenario("CloseDuringRunAnsweredYesExits", IDYES));
    list.push_back(
        {"HostileNamesAreRefused",
         {{"..\\up.txt", "x"},
          {"good.txt", "good"},
          {"\\rooted.txt", "x"},
          {"C:\\drive.txt", "x"},
          {"sub\\..\\..\\up2.txt", "x"},
          {"stream.txt:hidden", "x"},
          {"dir/../../up3.txt", "x"},
          {"sub\\\\double.txt", "x"},
          {"CON", "x"},
          {"trailing.\\x.txt", "x"},
          {"sub\\fine.txt", "fine"}},
         "{out}",
         {},
         [](ScenarioRun& run) {
             // Nine of the eleven names must be refused. Each refusal is its own unowned error
             // box, in archive order, before the completion question.
             run.sfx().Press(IDC_EXTRACT);
             for (const char* name :
                  {"..\\up.txt", "\\rooted.txt", "C:\\drive.txt", "sub\\..\\..\\up2.txt",
                   "stream.txt:hidden", "dir/../../up3.txt", "sub\\\\double.txt", "CON",
                   "trailing.\\x.txt"}) {
                 run.ExpectError(std::string("Entry not extracted:\n'") + name +
                                 "'\n\nIts name leads outside the destination directory.");
             }
             run.ExpectDone(IDNO);
             run.ExpectList({"good.txt", "sub\\fine.txt"});
             // Refused entries are not counted as completed, giving 2 of 11. The corrupt entry of
             // the earlier scenario, by contrast, was counted.
             run.ExpectCounts(2, 11);
             run.ExpectFile("sub\\fine.txt", "fine");
             EXPECT_EQ(DirectoryEntries(run.Out()), (std::vector<std::string>{"good.txt", "sub"}));
             // The scenario folder holds only out and pkg, so no refused name wrote anything
             // beside or above the destination.
             EXPECT_EQ(DirectoryEntries(run.Folder()), (std::vector<std::string>{"out", "pkg"}));
             EXPECT_EQ(DirectoryEntries(run.Out("sub")), std::vector<std::string>{"fine.txt"});
             run.sfx().Press(IDC_CLOSE);
             run.ExpectExit(sfx::kExitSomeEntriesFailed);
         }});
    list.push_back(
        {"TempVariableIsExpandedWhenExtractStarts",
         {{"f.txt", "temp"}, {"sub\\g.txt", "g"}},
         "%TEMP%\\App",
         {},
         [](ScenarioRun& run) {
             // The path expected after expansion. If TEMP is unset or too long, EnvironmentValue
             // yields "" and app would be only "\App", which the ASSERT refuses.
             const std::string app = EnvironmentValue("TEMP") + "\\App";
             ASSERT_NE(app, "\\App");
             // Removed first so that the create question is sure to appear, and removed again at
             // the end so nothing stays below TEMP.
             RemoveTree(app);
             EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), "%TEMP%\\App");  // shown as preset
             run.sfx().Press(IDC_EXTRACT);
             run.ExpectAndAnswer("Error", kCreateQuestion, true, {IDYES, IDNO}, IDYES);
             run.ExpectDone(IDNO);
             // After Extract the field shows the expanded path instead of the preset text.
             EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), app);
             EXPECT_EQ(ReadTextFile(app + "\\f.txt"), "temp");
             EXPECT_EQ(ReadTextFile(app + "\\sub\\g.txt"), "g");
             // No out folder was made, since the destination is not the default.
             EXPECT_EQ(DirectoryEntries(run.Folder()), (std::vector<std::string>{"pkg"}));
             run.sfx().Press(IDC_CLOSE);
             run.ExpectExit(sfx::kExitSuccess);
             RemoveTree(app);
         }});
    list.push_back({"UnknownVariableIsReportedAndNothingExtracted",
                    {{"f.txt", "f"}},
                    "{out}\\%VEXA_NO_SUCH_VARIABLE%\\App",
                    {},
                    [](ScenarioRun& run) {
                        // The preset destination with its unexpanded name, which the field must
                        // show both before and after the refused start.
                        const std::string typed = run.Out("%VEXA_NO_SUCH_VARIABLE%\\App");
                        EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), typed);
                        run.sfx().Press(IDC_EXTRACT);
                        // The error names the variable with its percent signs; the box is owned by
                        // the dialog and has only OK.
                        run.ExpectAndAnswer(
                            "Error",
                            "The destination uses the environment variable "
                            "%VEXA_NO_SUCH_VARIABLE%, which is not set on this computer.",
                            true, {IDOK}, IDOK);
                        run.ExpectIdle();
                        run.ExpectProgressControlsEnabled(false);
                        EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), typed);
                        // When expansion fails nothing is created, not even the out folder that
                        // comes before the variable.
                        run.ExpectMissing(run.Out());
                        run.sfx().Press(IDC_CLOSE);  // idle: no question
                        run.ExpectExit(sfx::kExitCancelled);
                    }});
    list.push_back({"DestinationChangedDuringTheRunAppliesFromTheNextEntry",
                    kThreeFiles,
                    "{out}",
                    {{"b.txt", "old content"}},
                    [](ScenarioRun& run) {
                        // A folder that does not exist yet; it is typed into the field while the
                        // run waits.
                        const std::string other = run.Folder() + "\\other\\sub";
                        run.sfx().Press(IDC_EXTRACT);
                        const MessageBoxView question = run.ExpectBox(
                            kCaption, "File " + run.Out("b.txt") + " exists already, ovewrite it?",
                            true, {IDYES, IDNO, IDCANCEL});
                        // While the question for b.txt is open, a.txt is done, so the counter
                        // shows 1 of 3.
                        EXPECT_EQ(run.sfx().Text(IDC_CURRENT_FILE), "Current file: b.txt");
                        run.ExpectCounts(1, 3);
                        run.sfx().SetText(IDC_DESTINATION, other);
                        // After Yes, b.txt is still written to the old destination; the new field
                        // text is used from the next entry on.
                        run.Answer(question, IDYES);
                        run.ExpectDone(IDNO);
                        run.ExpectList({"a.txt", "b.txt", "c.txt"});
                        run.ExpectCounts(3, 3);
                        run.ExpectFile("b.txt", "second file, new\r\n");
                        // c.txt goes only to the new destination.
                        run.ExpectMissing(run.Out("c.txt"));
                        // Created without a question.
                        EXPECT_EQ(ReadTextFile(other + "\\c.txt"), "third file\r\n");
                        run.sfx().Press(IDC_CLOSE);
                        run.ExpectExit(sfx::kExitSuccess);
                    }});
    list.push_back(
        {"SlashSeparatesLevelsLikeABackslash",
         {{"fs/x.txt", "x"}, {"fs/deep/y.txt", "y"}, {"mixed/sub\\z.txt", "z"}},
         "{out}",
         {},
         [](ScenarioRun& run) {
             run.sfx().Press(IDC_EXTRACT);
             run.ExpectDone(IDNO);
             // The list keeps each name as stored in the archive, forward slashes included, while
             // the files land in backslash-separated folders.
             run.ExpectList({"fs/deep/y.txt", "fs/x.txt", "mixed/sub\\z.txt"});
             run.ExpectCounts(3, 3);
             run.ExpectFile("fs\\x.txt", "x");
             run.ExpectFile("fs\\deep\\y.txt", "y");
             run.ExpectFile("mixed\\sub\\z.txt", "z");
             EXPECT_EQ(DirectoryEntries(run.Out()), (std::vector<std::string>{"fs", "mixed"}));
             // A second run finds the first file where the first run put it.
             run.sfx().Press(IDC_EXTRACT);
             // The overwrite question names the first file with backslashes, the form it was
             // written under.
             run.ExpectOverwrite("fs\\x.txt", IDCANCEL);
             run.ExpectDone(IDNO);
             run.sfx().Press(IDC_CLOSE);
             run.ExpectExit(sfx::kExitCancelled);  // the second run
         }});
    list.push_back(
        {"DestinationOutsideTheCodePage", kThreeFiles, "{out}", {}, [](ScenarioRun& run) {
             // Typed as a user of a Japanese or Polish Windows would: carried as typed, never
             // refused or approximated.
             std::wstring destination;
             // Widens the ASCII scenario path byte by byte, then appends two folder names in
             // characters outside the ANSI code page.
             for (char c : run.Out()) destination += wchar_t(static_cast<unsigned char>(c));
             destination += L"\\\x65E5\x672C\\\x0141ukasz";
             run.sfx().SetText(IDC_DESTINATION, destination);
             run.sfx().Press(IDC_EXTRACT);
             run.ExpectAndAnswer("Error", kCreateQuestion, true, {IDYES, IDNO}, IDYES);
             run.ExpectDone(IDNO);
             run.ExpectList({"a.txt", "b.txt", "c.txt"});
             // The field must still hold the typed characters exactly, read back as wide text.
             EXPECT_EQ(run.sfx().WideText(IDC_DESTINATION), destination);
             // Each file is read through its wide path, because a narrow path could not spell it.
             for (const ArchiveEntry& entry : kThreeFiles)
                 EXPECT_EQ(ReadWideNamedFile(destination + L"\\" + WideAscii(entry.name)),
                           entry.content)
                     << entry.name;
             EXPECT_EQ(DirectoryEntries(run.Out()).size(), 1u);  // the one folder, nothing else
             run.sfx().Press(IDC_CLOSE);
             run.ExpectExit(sfx::kExitSuccess);
         }});
    list.push_back(
        {"RelativeDestinationIsResolvedOnce",
         {{"f.txt", "rel"}},
         "out\\rel",
         {},
         [](ScenarioRun& run) {
             // The destination "out\rel" is relative and resolves against the scenario folder, as
             // the expected field text <folder>\out\rel shows. Ticking the box keeps the second
             // pass from asking to overwrite.
             run.sfx().Click(IDC_OVERWRITE);
             for (int pass = 0; pass < 2; ++pass) {
                 run.sfx().Press(IDC_EXTRACT);
                 // Only the first pass has to create the folder; the second finds it already
                 // there.
                 if (pass == 0)
                     run.ExpectAndAnswer("Error", kCreateQuestion, true, {IDYES, IDNO}, IDYES);
                 run.ExpectDone(IDNO);
                 EXPECT_EQ(run.sfx().Text(IDC_DESTINATION), run.Out("rel"));
             }
             run.ExpectFile("rel\\f.txt", "rel");
             // After two passes rel holds only f.txt, so the second pass did not resolve the
             // relative text again below the first result.
             EXPECT_EQ(DirectoryEntries(run.Out("rel")), std::vector<std::string>{"f.txt"});
             run.sfx().Press(IDC_CLOSE);
             run.ExpectExit(sfx::kExitSuccess);
         }});
    list.push_back({"LongPathsAreNeverTruncated",
                    {{std::string(95, 'n') + ".txt", "long"}},
                    "{out}\\" + std::string(150, 'd'),
                    {},
                    [](ScenarioRun& run) {
                        // A 150-character folder plus a 99-character name put the full path past
                        // MAX_PATH of 260.
                        const std::string name = std::string(95, 'n') + ".txt";
                        const std::string directory = run.Out(std::string(150, 'd'));
                        // Created beforehand, so the run starts without the create question.
                        ASSERT_TRUE(MakeDirectories(directory));
                        run.sfx().Press(IDC_EXTRACT);
                        // The full path passes the platform's limit: the extraction fails as a
                        // whole (or succeeds under the full name), but no shortened name is ever
                        // written.
                        std::optional<MessageBoxView> box;
                        WaitUntil([&] {
                            const auto boxes = run.sfx().MessageBoxes();
                            if (!boxes.empty()) box = boxes.front();
                            return box.has_value();
                        });
                        ASSERT_TRUE(box.has_value());
                        // Either outcome is accepted. A failure must be the decompression report
                        // naming the full entry name, followed by the completion question.
                        const bool failed = box->caption == "Error";
                        if (failed) {
                            EXPECT_EQ(box->text.rfind("sfxstub :: ExtractThread :: 159", 0), 0u)
                                << box->text;
                            EXPECT_NE(box->text.find(name), std::string::npos) << box->text;
                            run.Answer(*box, IDOK);
                            box = run.ExpectBox("Done", kDoneQuestion, true, {IDYES, IDNO});
                        }
                        EXPECT_EQ(box->caption, "Done");
                        // Whatever the folder holds must carry the full name; an empty folder
                        // passes too.
                        for (const std::string& entry : DirectoryEntries(directory))
                            EXPECT_EQ(entry, name);
                        // The entry counts as completed in both outcomes.
                        run.ExpectCounts(1, 1);
                        run.Answer(*box, IDYES);
                        run.ExpectExit(failed ? sfx::kExitSomeEntriesFailed : sfx::kExitSuccess);
                    }});
    return list;
}

class GuiScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(GuiScenario, Runs) {
    // Each run starts from a fresh folder. pkg holds the executable; out is made only when the
    // destination is the default or files must exist beforehand.
    const Scenario& scenario = GetParam();
    const std::string folder = WindowsPath(SFX_GUI_WORK_DIR) + "\\" + scenario.name;
    // Removes whatever an earlier run of the same scenario left behind.
    RemoveTree(folder);
    ASSERT_TRUE(MakeDirectories(folder + "\\pkg"));
    const bool defaultOut = scenario.initialDestination == "{out}";
    if (defaultOut || !scenario.existingFiles.empty()) {
        ASSERT_TRUE(MakeDirectories(folder + "\\out"));
    }
    for (const auto& [relative, content] : scenario.existingFiles)
        ASSERT_TRUE(WriteTextFile(folder + "\\out\\" + relative, content));

    const std::string exe = folder + "\\pkg\\setup.exe";
    const std::vector<uint8_t> archive =
        scenario.appendArchive ? BuildArchive(scenario.entries) : std::vector<uint8_t>{};
    // "{out}" in the destination becomes the absolute out path before it is written into the stub.
    // FormSelfExtractor returns an empty string on success, and any other text appears in the
    // failing assertion.
    ASSERT_EQ(FormSelfExtractor(WindowsPath(SFXSTUB_PATH), archive, exe,
                                Replace(scenario.initialDestination, "{out}", folder + "\\out")),
              "");

    SfxProcess sfx(exe, folder);
    ASSERT_TRUE(sfx.Started());
    // The script runs only once the main dialog exists, so its first action can operate a control.
    ASSERT_NE(sfx.WaitForDialog(), nullptr) << "the dialog did not appear";
    ScenarioRun run(folder, sfx);
    scenario.script(run);
}

// Scenario names become test names, so each one must be unique and valid as a googletest name.
INSTANTIATE_TEST_SUITE_P(Sfx, GuiScenario, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sfxtest
