// The destination path routines against the real file system.
#include "paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "destination_edit.h"
#include "unique_handle.h"
#include "win_paths.h"

namespace sfx {
namespace {

using sfxtest::IsDirectory;
using sfxtest::MakeDirectories;
using sfxtest::RemoveTree;
using sfxtest::WriteTextFile;

// ASCII test paths as the wide routines take them.
std::wstring Wide(const std::string& text) {
    // Each char becomes one wchar_t unchanged, which gives the right result only for ASCII text.
    return std::wstring(text.begin(), text.end());
}

// Each path is copied into a writable buffer because AppendBackslash works in place; the empty
// path gains a lone backslash, and a path already ending in one is unchanged.
TEST(AppendBackslash, AddsOneOnlyWhenMissing) {
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"\\"}, {L"C:\\dir", L"C:\\dir\\"}, {L"C:\\dir\\", L"C:\\dir\\"}, {L"a", L"a\\"}};
    for (const auto& c : cases) {
        wchar_t buffer[32];
        std::wcscpy(buffer, c.path);
        AppendBackslash(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.path;
    }
}

// The output starts as garbage, so each case also shows that the routine writes its own
// terminator, including the empty result for a name with no backslash.
TEST(GetDirectoryPart, KeepsEverythingUpToTheLastBackslash) {
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } cases[] = {{L"file.txt", L""},
                 {L"C:\\dir\\sub\\file.txt", L"C:\\dir\\sub\\"},
                 {L"C:\\dir\\", L"C:\\dir\\"},
                 {L"\\file", L"\\"},
                 {L"", L""}};
    for (const auto& c : cases) {
        wchar_t out[64] = L"garbage";
        GetDirectoryPart(out, 64, c.path);
        EXPECT_STREQ(out, c.expected) << c.path;
    }
}

TEST(GetDirectoryPart, NeverWritesPastTheOutputBuffer) {
    wchar_t out[8];
    GetDirectoryPart(out, 8, L"C:\\a-long-directory\\file");
    EXPECT_STREQ(out, L"C:\\a-lo");
}

// Records the questions EnsureDirectoryPath asks and answers them as told.
class RecordingPrompts final : public DirectoryPrompts {
  public:
    explicit RecordingPrompts(bool answer) : answer_(answer) {}
    // Counts each question and gives the answer fixed at construction.
    bool ConfirmCreate() override {
        ++questions;
        return answer_;
    }
    // Counts failure reports so a test can check that a failure was reported exactly once.
    void CreationFailed() override { ++failures; }
    int questions = 0;
    int failures = 0;

  private:
    bool answer_;
};

// Gives each test its own empty directory under SFX_UNIT_WORK_DIR, named after the test, removed
// first in SetUp so leftovers of an earlier run cannot interfere.
class DestinationFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = sfxtest::WindowsPath(SFX_UNIT_WORK_DIR) + "\\" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(root_);
        ASSERT_TRUE(MakeDirectories(root_));
    }
    // The current directory is moved back to the work directory so that root_ is not the current
    // directory while it is deleted.
    void TearDown() override {
        ::SetCurrentDirectoryA(sfxtest::WindowsPath(SFX_UNIT_WORK_DIR).c_str());
        RemoveTree(root_);
    }
    // A writable copy of root + suffix with room for the appended backslash.
    std::string Path(const std::string& suffix) const { return root_ + suffix; }
    // The routine may rewrite the path, for example by appending a backslash, so the narrowed
    // result is written back to the caller's string.
    bool Ensure(std::string& path, bool ask, DirectoryPrompts& prompts,
                KnownDirectories* known = nullptr) {
        std::wstring wide = Wide(path);
        const bool result = EnsureWide(wide, ask, prompts, known);
        path.assign(wide.begin(), wide.end());
        return result;
    }
    static bool EnsureWide(std::wstring& path, bool ask, DirectoryPrompts& prompts,
                           KnownDirectories* known = nullptr) {
        // Two extra zeros leave room for an appended backslash and the terminator: a 10-character
        // path gets a 12-element buffer.
        std::vector<wchar_t> buffer(path.begin(), path.end());
        buffer.resize(path.size() + 2, L'\0');
        const bool result = EnsureDirectoryPath(buffer.data(), ask, prompts, known);
        // Copies up to the first terminator, picking up any backslash the routine added.
        path = buffer.data();
        return result;
    }
    std::string root_;
};

// Three missing levels bring a single question, and then every level down to c is created.
TEST_F(DestinationFolder, AsksOnceThenCreatesEveryMissingLevel) {
    RecordingPrompts prompts(true);
    std::string path = Path("\\a\\b\\c\\");
    EXPECT_TRUE(Ensure(path, true, prompts));
    EXPECT_EQ(prompts.questions, 1);
    EXPECT_TRUE(IsDirectory(Path("\\a\\b\\c")));
}

// A refusal stops before any level is made, even the first.
TEST_F(DestinationFolder, RefusedQuestionCreatesNothing) {
    RecordingPrompts prompts(false);
    std::string path = Path("\\a\\b\\");
    EXPECT_FALSE(Ensure(path, true, prompts));
    EXPECT_EQ(prompts.questions, 1);
    EXPECT_FALSE(IsDirectory(Path("\\a")));
}

// With ask false the prompt is never consulted, so its false answer has no effect.
TEST_F(DestinationFolder, WithoutAskingCreatesSilently) {
    RecordingPrompts prompts(false);
    std::string path = Path("\\x\\y\\");
    EXPECT_TRUE(Ensure(path, false, prompts));
    EXPECT_EQ(prompts.questions, 0);
    EXPECT_TRUE(IsDirectory(Path("\\x\\y")));
}

TEST_F(DestinationFolder, ExistingPathNeedsNoQuestion) {
    ASSERT_TRUE(MakeDirectories(Path("\\there")));
    RecordingPrompts prompts(false);
    std::string path = Path("\\there\\");
    EXPECT_TRUE(Ensure(path, true, prompts));
    EXPECT_EQ(prompts.questions, 0);
}

// During a run, levels made sure of once are trusted: no test and no creation again.
TEST_F(DestinationFolder, KnownLevelsAreNeitherTestedNorCreatedAgain) {
    RecordingPrompts prompts(false);
    KnownDirectories known;
    std::string path = Path("\\x\\y");
    EXPECT_TRUE(Ensure(path, false, prompts, &known));
    // The cache keeps each level with a trailing backslash, root_ included, although root_ already
    // existed.
    EXPECT_TRUE(known.Contains(Wide(Path("\\x\\"))));
    EXPECT_TRUE(known.Contains(Wide(Path("\\x\\y\\"))));
    EXPECT_TRUE(known.Contains(Wide(root_ + "\\")));

    // Gone from the disk, but still known: nothing is tested, so nothing is made again.
    RemoveTree(Path("\\x"));
    path = Path("\\x\\y\\");
    EXPECT_TRUE(Ensure(path, false, prompts, &known));
    EXPECT_FALSE(IsDirectory(Path("\\x")));

    // A new level below known ones is created.
    path = Path("\\z\\w\\");
    // z and w are not in the cache, so both are created.
    EXPECT_TRUE(Ensure(path, false, prompts, &known));
    EXPECT_TRUE(IsDirectory(Path("\\z\\w")));
    EXPECT_EQ(prompts.failures, 0);
}

// The backslash added to the path is visible in the output, and the last level is created too.
TEST_F(DestinationFolder, PathWithoutTrailingBackslashGetsOneAndItsLastLevel) {
    RecordingPrompts prompts(true);
    std::string path = Path("\\last");
    EXPECT_TRUE(Ensure(path, false, prompts));
    EXPECT_EQ(path, Path("\\last\\"));
    EXPECT_TRUE(IsDirectory(Path("\\last")));
}

// The question comes before any creation; the file standing where the first level should be then
// makes creation fail, and that failure is reported once.
TEST_F(DestinationFolder, LevelThatIsAFileFailsAfterTheQuestion) {
    ASSERT_TRUE(WriteTextFile(Path("\\blocker"), "file"));
    RecordingPrompts prompts(true);
    std::string path = Path("\\blocker\\below\\");
    EXPECT_FALSE(Ensure(path, true, prompts));
    EXPECT_EQ(prompts.questions, 1);
    EXPECT_EQ(prompts.failures, 1);
    EXPECT_FALSE(IsDirectory(Path("\\blocker\\below")));
}

// The empty path becomes a lone backslash, which already exists, so no question is asked.
TEST_F(DestinationFolder, EmptyPathIsTheRootOfTheCurrentDrive) {
    RecordingPrompts prompts(true);
    std::string path;
    EXPECT_TRUE(Ensure(path, true, prompts));
    EXPECT_EQ(path, "\\");
    EXPECT_EQ(prompts.questions, 0);
}

// Creation of the empty level between the two leading backslashes fails, so the single question is
// followed by one failure.
TEST_F(DestinationFolder, LeadingDoubleBackslashFailsAtItsSecondCharacter) {
    RecordingPrompts prompts(true);
    std::string path = "\\\\nowhere\\share\\";
    EXPECT_FALSE(Ensure(path, true, prompts));
    EXPECT_EQ(prompts.questions, 1);
    EXPECT_EQ(prompts.failures, 1);
}

// Levels the ANSI code page cannot spell are made as named, and found again.
TEST_F(DestinationFolder, CreatesLevelsOutsideTheCodePage) {
    RecordingPrompts prompts(false);
    // Each level string starts with a backslash and is appended to root_; the second ends in a
    // level named by two fullwidth full stops.
    for (const wchar_t* level : {L"\\\u65e5\u672c", L"\\\u0141ukasz\\\uff0e\uff0e"}) {
        std::wstring path = Wide(root_) + level;
        ASSERT_TRUE(EnsureWide(path, false, prompts)) << level;
        EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << level;
        // The path already ends with the appended backslash, so the file lands inside the new
        // level.
        const std::wstring file = path + L"f.txt";
        ASSERT_TRUE(
            vexa::win32::FileHandle(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)))
            << level;
        EXPECT_TRUE(FileExists(file.c_str())) << level;
    }
    // The fullwidth full stops are a folder's name, not a way up.
    EXPECT_NE(::GetFileAttributesW((Wide(root_) + L"\\\u0141ukasz\\\uff0e\uff0e").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(prompts.failures, 0);
}

// A directory and a missing path both give false.
TEST_F(DestinationFolder, FileExistsOnlyForReadableFiles) {
    ASSERT_TRUE(WriteTextFile(Path("\\file.txt"), "x"));
    EXPECT_TRUE(FileExists(Wide(Path("\\file.txt")).c_str()));
    EXPECT_FALSE(FileExists(Wide(root_).c_str()));  // a directory
    EXPECT_FALSE(FileExists(Wide(Path("\\missing.txt")).c_str()));
}

// With the base C:\base\sub, a leading backslash keeps only the base's drive, . and .. fold away,
// a path with its own drive ignores the base, and a UNC path passes through unchanged.
TEST(ResolveDestination, MakesEveryFormAbsoluteAgainstTheBase) {
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"C:\\"},
        {L"\\top\\dir", L"C:\\top\\dir"},
        {L"rel\\dir", L"C:\\base\\sub\\rel\\dir"},
        {L"..\\up", L"C:\\base\\up"},
        {L".\\here\\", L"C:\\base\\sub\\here\\"},
        {L"D:\\abs\\.\\x\\..\\y\\", L"D:\\abs\\y\\"},
        {L"\\\\server\\share\\dir", L"\\\\server\\share\\dir"},
        // Kept as typed: fullwidth full stops fold nothing.
        {L"\u65e5\u672c\\\uff0e\uff0e\\x", L"C:\\base\\sub\\\u65e5\u672c\\\uff0e\uff0e\\x"},
    };
    for (const auto& c : cases) {
        wchar_t out[260];
        ASSERT_TRUE(ResolveDestination(c.text, L"C:\\base\\sub", out, 260)) << c.text;
        EXPECT_STREQ(out, c.expected) << c.text;
    }
}

// 250 characters after the base and one backslash make 262, more than the buffer of 256; 240 after
// C:\b make 4 + 1 + 240 = 245, which fits with its terminator.
TEST(ResolveDestination, RefusesResultsLongerThanTheBuffer) {
    const std::wstring text(250, L'r');
    wchar_t out[256];
    EXPECT_FALSE(ResolveDestination(text.c_str(), L"C:\\base\\sub", out, 256));
    EXPECT_TRUE(ResolveDestination(text.substr(0, 240).c_str(), L"C:\\b", out, 256));
}

}  // namespace
}  // namespace sfx
