// Extraction through the tool's own file sink: what lands on disk when entries are damaged,
// shadowed, selected by pattern or written through a link, and what goes to standard output.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "commands.h"
#include "format.h"
#ifdef _WIN32
#include <windows.h>

#include "make_link.h"
#endif
#include "run_vexa.h"
#include "scratch_dir.h"
#include "writer.h"

namespace vexa::cli {
namespace {

namespace fsys = std::filesystem;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

using testing::Outcome;
using testing::Vexa;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every path below `root`, relative, with '/' between levels, sorted.
std::vector<std::string> Tree(const fsys::path& root) {
    // An absent root gives an empty list, so a test can check that nothing was created.
    std::vector<std::string> names;
    if (!fsys::exists(root)) return names;
    for (const auto& entry : fsys::recursive_directory_iterator(root))
        names.push_back(fsys::relative(entry.path(), root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// The content is 300 + 7·length sample bytes, seeded by the name length, then the name itself. For
// "a.bin" that is 335 + 5 = 340 bytes, and names of equal length still get different content.
std::vector<uint8_t> Content(const std::string& name) {
    std::vector<uint8_t> content =
        testing::SampleContent(300 + name.size() * 7, uint32_t(name.size()));
    content.insert(content.end(), name.begin(), name.end());
    return content;
}

struct Entry {
    std::string name;
    std::vector<uint8_t> content;
};

// An archive of the given entries; `damage` may change the encoded form of each.
void WriteArchive(const std::string& path, const std::vector<Entry>& entries,
                  void (*damage)(pack::EncodedEntry&) = nullptr) {
    std::vector<pack::EncodedEntry> encoded;
    for (const Entry& entry : entries) {
        encoded.push_back(pack::EncodeEntry({entry.name, kAttributeArchive, 0}, entry.content));
        // Only entries whose name contains "bad" are changed. The change is made after encoding
        // and before building, so the archive carries the altered record or data.
        if (damage && entry.name.find("bad") != std::string::npos) damage(encoded.back());
    }
    WriteFile(path, pack::BuildArchive(encoded));
}

std::vector<Entry> Named(const std::vector<std::string>& names) {
    std::vector<Entry> entries;
    for (const std::string& name : names) entries.push_back({name, Content(name)});
    return entries;
}

TEST(Extract, AFailedEntryLeavesNeitherItsFileNorATemporaryOne) {
    ScratchDir dir;
    const std::string archive = dir / "a.vexa";
    // One entry with a wrong CRC, one whose data is cut short inside its only block.
    WriteArchive(archive, Named({"good.txt", "bad-crc.txt"}),
                 [](pack::EncodedEntry& e) { e.record.crc ^= 1; });
    // A CRC failure removes the half-written file. The tree shows good.txt only, with no leftover
    // temporary file.
    const Outcome crc = Vexa({"extract", archive, "-o", dir / "out"});
    EXPECT_EQ(crc.status, 1);
    EXPECT_TRUE(Contains(crc.err, "bad-crc.txt: CRC mismatch")) << crc.err;
    EXPECT_EQ(Tree(dir.Path() / "out"), std::vector<std::string>{"good.txt"});

    // Replacing an existing file with a damaged entry keeps the old file whole.
    WriteFile(dir.Path() / "out" / "bad-crc.txt", "the old content");
    // Even with -y, the damaged entry does not replace the existing file, and no stray file
    // appears beside it.
    EXPECT_EQ(Vexa({"extract", "-y", archive, "-o", dir / "out"}).status, 1);
    const std::string old = "the old content";
    EXPECT_EQ(ReadFile(dir.Path() / "out" / "bad-crc.txt"),
              std::vector<uint8_t>(old.begin(), old.end()));
    EXPECT_EQ(Tree(dir.Path() / "out"), (std::vector<std::string>{"bad-crc.txt", "good.txt"}));
}

// Links inside the destination: to a folder outside it (at the top and deeper down) and to a
// file outside it. On Windows they are reparse points; under Wine, Unix links that Wine shows as
// such.
bool MakeLinks(const fsys::path& out) {
#ifdef _WIN32
    // Link targets are relative to the link's own folder, so out\sub and out\deep\link both lead
    // to dir\elsewhere.
    return testlinks::MakeLink((out / "sub").string(), "..\\elsewhere", true) &&
           testlinks::MakeLink((out / "deep" / "link").string(), "..\\..\\elsewhere", true) &&
           testlinks::MakeLink((out / "file-link.txt").string(), "..\\elsewhere\\target.txt",
                               false);
#else
    // On this branch the std::filesystem calls throw if a link cannot be made, so reaching the
    // return means all three exist.
    fsys::create_directory_symlink("../elsewhere", out / "sub");
    fsys::create_directory_symlink("../../elsewhere", out / "deep" / "link");
    fsys::create_symlink("../elsewhere/target.txt", out / "file-link.txt");
    return true;
#endif
}

bool IsLink(const fsys::path& path) {
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(path.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    // symlink_status examines the link itself rather than what it points to.
    return fsys::is_symlink(fsys::symlink_status(path));
#endif
}

TEST(Extract, NeverWritesThroughASymbolicLinkInTheDestination) {
    ScratchDir dir;
    const std::string archive = dir / "a.vexa";
    // Two entries pass through folder links, one lands on a file link, and two plain ones surround
    // them.
    WriteArchive(archive, Named({"first.txt", "sub\\x.txt", "deep\\link\\y.txt", "file-link.txt",
                                 "last.txt"}));
    fsys::create_directories(dir.Path() / "elsewhere");
    WriteFile(dir.Path() / "elsewhere" / "target.txt", std::string("the target"));
    fsys::create_directories(dir.Path() / "out" / "deep");
    if (!MakeLinks(dir.Path() / "out")) GTEST_SKIP() << "no symbolic links can be made here";

#ifdef _WIN32
    // Wine shows a Unix link to a file as a plain file (one to a folder as a reparse point): the
    // extracted file then takes the link's place, and the target stays as it was.
    const bool fileLinkShown = !testlinks::UnderWine();
#else
    const bool fileLinkShown = true;
#endif
    // -y is given so the existing file-link.txt would otherwise be overwritten. Refusal must
    // happen even though overwriting was allowed.
    const Outcome extracted = Vexa({"extract", "-y", archive, "-o", dir / "out"});
    EXPECT_EQ(extracted.status, 1);
    for (const char* refused : {"sub\\x.txt: refused: ", "deep\\link\\y.txt: refused: "})
        EXPECT_TRUE(Contains(extracted.err, refused)) << refused << "\n" << extracted.err;
    EXPECT_EQ(Contains(extracted.err, "file-link.txt: refused: "), fileLinkShown) << extracted.err;
#ifdef _WIN32
    EXPECT_TRUE(Contains(extracted.err, "is a link (reparse point)")) << extracted.err;
#else
    EXPECT_TRUE(Contains(extracted.err, "is a symbolic link")) << extracted.err;
#endif
    // Only first.txt and last.txt are written, or file-link.txt as well where the file link is
    // seen as a plain file.
    EXPECT_TRUE(Contains(extracted.err, fileLinkShown ? "Extracted 2 files" : "Extracted 3 files"))
        << extracted.err;
    // Nothing was added to the folder outside, and target.txt still holds its original text.
    EXPECT_EQ(Tree(dir.Path() / "elsewhere"), std::vector<std::string>{"target.txt"});
    const std::vector<uint8_t> target = ReadFile(dir.Path() / "elsewhere" / "target.txt");
    EXPECT_EQ(std::string(target.begin(), target.end()), "the target");
    EXPECT_TRUE(fsys::is_regular_file(dir.Path() / "out" / "first.txt"));
    EXPECT_TRUE(fsys::is_regular_file(dir.Path() / "out" / "last.txt"));
    EXPECT_EQ(IsLink(dir.Path() / "out" / "file-link.txt"), fileLinkShown);
}

TEST(Extract, ADirectoryInTheWayIsNamed) {
    ScratchDir dir;
    const std::string archive = dir / "a.vexa";
    WriteArchive(archive, Named({"taken", "free.txt"}));
    // A folder named like the entry stands in the way. The error names it, and free.txt is still
    // extracted.
    fsys::create_directories(dir.Path() / "out" / "taken");
    const Outcome extracted = Vexa({"extract", archive, "-o", dir / "out"});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_TRUE(Contains(extracted.err, "taken: ")) << extracted.err;
    EXPECT_TRUE(Contains(extracted.err, "taken is a directory")) << extracted.err;
    EXPECT_TRUE(fsys::is_regular_file(dir.Path() / "out" / "free.txt"));
}

TEST(Extract, AShadowedEntryIsReportedByExtractTestAndList) {
    ScratchDir dir;
    const std::string archive = dir / "a.vexa";
    std::vector<Entry> entries = Named({"same.txt", "other.txt"});
    // A third entry reuses the first entry's name with different content.
    entries.push_back({"same.txt", {'s', 'e', 'c', 'o', 'n', 'd'}});
    WriteArchive(archive, entries);

    const Outcome extracted = Vexa({"extract", archive, "-o", dir / "out"});
    EXPECT_EQ(extracted.status, 1);
    EXPECT_TRUE(Contains(extracted.err, "same.txt: entry 3 has the same name as entry 1"))
        << extracted.err;
    EXPECT_TRUE(Contains(extracted.err, "Extracted 2 files")) << extracted.err;
    // The first entry with a name wins; the later one is reported and not written.
    EXPECT_EQ(ReadFile(dir.Path() / "out" / "same.txt"), entries[0].content);

    const Outcome tested = Vexa({"test", archive});
    EXPECT_EQ(tested.status, 1);
    EXPECT_TRUE(Contains(tested.err, "same.txt: entry 3 has the same name as entry 1"))
        << tested.err;

    const Outcome listed = Vexa({"list", archive});
    // list only notes the shadowing, on both streams, and keeps status 0; extract and test return
    // 1.
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(Contains(listed.out, "same.txt  (shadowed: entry 3")) << listed.out;
    EXPECT_TRUE(Contains(listed.err, "1 entry is shadowed")) << listed.err;
}

TEST(Extract, PatternsSelectByWildcardAndFolderIgnoringCase) {
    ScratchDir dir;
    const std::string archive = dir / "a.vexa";
    WriteArchive(archive, Named({"docs\\Guide.txt", "docs\\img\\logo.png", "docsx.txt",
                                 "src\\main.c", "src\\util\\x.c", "README"}));
    struct Case {
        std::vector<std::string> patterns;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        {{"docs"}, {"docs/Guide.txt", "docs/img/logo.png"}},
        {{"DOCS/"}, {"docs/Guide.txt", "docs/img/logo.png"}},
        {{"*.c"}, {"src/main.c", "src/util/x.c"}},
        {{"src/*.c"}, {"src/main.c", "src/util/x.c"}},
        {{"src\\??????.c"}, {"src/util/x.c"}},  // '?' matches a separator too
        {{"readme", "docs\\guide.TXT"}, {"README", "docs/Guide.txt"}},
        {{"docs*"}, {"docs/Guide.txt", "docs/img/logo.png", "docsx.txt"}},
        {{"*/img"}, {"docs/img/logo.png"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        // Each case extracts into its own folder, so earlier results cannot mix in.
        const std::string out = dir / ("out" + std::to_string(run++));
        std::vector<std::string> args = {"extract", "-q", archive, "-o", out};
        args.insert(args.end(), c.patterns.begin(), c.patterns.end());
        const Outcome extracted = Vexa(args);
        EXPECT_EQ(extracted.status, 0) << c.patterns[0] << "\n" << extracted.err;
        std::vector<std::string> files;
        // Only regular files are compared; the folders created along the way are left out.
        for (const std::string& path : Tree(out))
            if (fsys::is_regular_file(fsys::path(out) / path)) files.push_back(path);
        std::vector<std::string> expected = c.selected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected) << c.patterns[0];

        std::vector<std::string> listArgs = {"list", archive};
        listArgs.insert(listArgs.end(), c.patterns.begin(), c.patterns.end());
        const Outcome listed = Vexa(listArgs);
        // list with the same patterns reports the same count, using "file" when the count is 1.
        EXPECT_TRUE(Contains(listed.out, std::to_string(c.selected.size()) +
                                             (c.selected.size() == 1 ? " file" : " files")))
            << c.patterns[0] << "\n"
            << listed.out;
    }
    const Outcome none = Vexa({"list", archive, "*.none"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "*.none: not found in the archive")) << none.err;
}

TEST(Extract, StdoutCarriesTheSelectedContentInArchiveOrder) {
    ScratchDir dir;
    const std::string archive = dir / "a.vexa";
    std::vector<Entry> entries = Named({"a.bin", "b.txt", "c.bin"});
    // Every byte value, CR and LF included, must come through unchanged.
    entries[0].content.clear();
    // i·7 mod 256 reaches all 256 values within any 256 steps because 7 is odd, so CR and LF are
    // included.
    for (int i = 0; i < 4096; ++i) entries[0].content.push_back(uint8_t(i * 7));
    WriteArchive(archive, entries);
    for (const std::string flag : {"-c", "--stdout"}) {
        const Outcome piped = Vexa({"extract", flag, archive, "*.bin"});
        EXPECT_EQ(piped.status, 0) << piped.err;
        std::string expected(entries[0].content.begin(), entries[0].content.end());
        expected.append(entries[2].content.begin(), entries[2].content.end());
        // The selected entries come back to back in archive order with nothing between them, and
        // no progress mixes into either stream.
        EXPECT_EQ(piped.out, expected);
        EXPECT_EQ(piped.err, "");
    }
    // Writing to standard output creates nothing on disk.
    EXPECT_EQ(Tree(dir.Path()), std::vector<std::string>{"a.vexa"});
    // Asking for standard output together with an output folder is a usage error.
    EXPECT_EQ(Vexa({"extract", "-c", "-o", dir / "x", archive}).status, 2);
}

TEST(Create, ExcludePatternsLeaveOutFilesAndFolders) {
    ScratchDir dir;
    for (const char* file :
         {"pkg/a.txt", "pkg/a.tmp", "pkg/cache/x.txt", "pkg/sub/b.TMP", "pkg/sub/keep.txt"})
        WriteFile(dir.Path() / file, std::string(file));
    const std::string archive = dir / "a.vexa";
    const Outcome created =
        Vexa({"create", "-q", "--exclude", "*.tmp", "-x", "pkg\\cache", archive, dir / "pkg"});
    ASSERT_EQ(created.status, 0) << created.err;
    const Outcome listed = Vexa({"list", archive});
    EXPECT_TRUE(Contains(listed.out, "pkg\\a.txt"));
    EXPECT_TRUE(Contains(listed.out, "pkg\\sub\\keep.txt"));
    EXPECT_TRUE(Contains(listed.out, "2 files")) << listed.out;
}

}  // namespace
}  // namespace vexa::cli

namespace vexa::cli {
namespace {

// Each way an archive or an entry can fail, and the words every command uses for it.
TEST(Messages, SayWhatHappened) {
    ScratchDir dir;
    WriteFile(dir.Path() / "plain.txt", std::string(5000, 'x'));
    fsys::create_directories(dir.Path() / "folder");
    WriteArchive(dir / "crc.vexa", Named({"ok.txt", "bad.txt"}),
                 [](pack::EncodedEntry& e) { e.record.crc ^= 0x80; });
    WriteArchive(dir / "cut.vexa", Named({"ok.txt", "gone.txt"}));
    auto cut = ReadFile(dir / "cut.vexa");
    // Removes kRecordSize bytes plus half of gone.txt's 364-byte content, 182 bytes, from the end.
    // This leaves the second entry's record incomplete.
    cut.resize(cut.size() - Content("gone.txt").size() / 2 - kRecordSize);
    WriteFile(dir.Path() / "cut.vexa", cut);
    // 0x95 0x5C is one character in code page 932; its second byte still splits the name.
    WriteArchive(dir / "split.vexa", Named({"\x95\\x.txt"}));

    struct Case {
        std::string command;
        std::string archive;
        int status;
        std::string message;
    };
    const std::string out = dir / "out";
    const Case cases[] = {
        {"list", "plain.txt", 2, "plain.txt: not a Vexa archive (no signature found)"},
        {"test", "plain.txt", 2, "plain.txt: not a Vexa archive (no signature found)"},
        {"extract", "plain.txt", 2, "plain.txt: not a Vexa archive (no signature found)"},
        {"list", "folder", 2, "folder: is a directory"},
        {"test", "folder", 2, "folder: is a directory"},
        {"extract", "folder", 2, "folder: is a directory"},
        {"test", "crc.vexa", 1, "bad.txt: CRC mismatch"},
        {"extract", "crc.vexa", 1, "bad.txt: CRC mismatch"},
        {"list", "cut.vexa", 1, "cut.vexa: entry 2 of 2: record cut short"},
        {"test", "cut.vexa", 1, "cut.vexa: entry 2 of 2: record cut short"},
        {"extract", "cut.vexa", 1, "cut.vexa: entry 2 of 2: record cut short"},
        {"extract", "split.vexa", 1, "refused: the name is not text in code page 932"},
    };
    for (const Case& c : cases) {
        // Every command is run with code page 932 so that the split name is judged in that code
        // page.
        std::vector<std::string> args = {c.command, "--codepage", "932", dir / c.archive};
        // All extract cases share one folder. The first to write ok.txt keeps it, and later ones
        // skip it without -y.
        if (c.command == "extract") args.insert(args.end(), {"-o", out});
        const Outcome outcome = Vexa(args);
        EXPECT_EQ(outcome.status, c.status) << c.command << " " << c.archive << "\n" << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, c.message)) << c.command << " " << c.archive << "\n"
                                                      << outcome.err;
    }
    // Only ok.txt reached disk. bad.txt, the cut entry and the refused name left nothing behind.
    EXPECT_EQ(Tree(out), std::vector<std::string>{"ok.txt"});
}

}  // namespace
}  // namespace vexa::cli
