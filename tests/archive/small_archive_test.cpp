// Archives of the `small` method through the reader's functions: listing, decoding in and out of
// order, extraction to files, solid runs decoded once, and hostile records refused.
#include <gtest/gtest.h>

#include "decode_entry.h"
#include "small_archive_writer.h"
#include "small_decoder.h"
#include "test_support.h"
#include "vexa.h"

namespace vexa::test {
namespace {

// Each input gets attributes 0x20 unless given, and a modification time of a fixed base plus the
// content length. A 5-byte entry gets base + 5, so entries of different sizes carry different
// times and the listing checks can tell them apart.
pack::SmallInput Input(const std::string& name, Bytes content, uint32_t attributes = 0x20) {
    return {{name, attributes, 0x01D0000000000000ull + content.size()}, std::move(content)};
}

// x86-like code: calls to a few functions from everywhere.
Bytes Calls(size_t n) {
    // Each pass writes seven bytes: E8, a four-byte little-endian operand, one byte from 0x50 to
    // 0x56, and C3. The loop stops once fewer than eight bytes remain, and resize pads the tail.
    Bytes b;
    for (uint32_t i = 0; b.size() + 7 < n; ++i) {
        // The operand is relative to the end of the five-byte call, so every call reaches one of
        // five absolute targets. The first call sits at 0 and stores 0x4000 - 5.
        const uint32_t rel = (0x4000 + (i % 5) * 0x300) - uint32_t(b.size() + 5);
        b.push_back(0xE8);
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(rel >> (8 * k)));
        b.push_back(uint8_t(0x50 + i % 7));
        b.push_back(0xC3);
    }
    b.resize(n, 0xCC);
    return b;
}

// There are 206 inputs in this order: empty at 0, one at 1 (attributes 0x21), noise at 2, runs at
// 3, code.exe at 4, pages 0 to 199 at 5 to 204 (300 to 499 bytes each) and last.txt at 205. Tests
// pick entries by these indices.
std::vector<pack::SmallInput> Shapes() {
    std::vector<pack::SmallInput> inputs = {
        Input("empty", {}),
        Input("one", {0x42}, 0x21),
        Input("noise.bin", SampleBinary(70000, 1)),
        Input("runs.bin", Bytes(200000, 'a')),
        Input("code.exe", Calls(60000)),
    };
    for (int i = 0; i < 200; ++i)
        inputs.push_back(Input("docs\\page" + std::to_string(i) + ".txt", SampleText(300 + i, 2)));
    inputs.push_back(Input("last.txt", SampleText(5000, 3)));
    return inputs;
}

// The fixture holds one open handle at a time. Tests that reopen close the handle and set it to
// null first, so TearDown never closes a handle twice.
class SmallArchiveTest : public ::testing::Test {
  protected:
    void Open(const Bytes& archive) {
        path_ = dir_ / "a.vexa";
        WriteFile(path_, archive);
        ASSERT_EQ(vexa_OpenStream(&handle_, path_.string().c_str(), VEXA_MODE_READ), 0u);
    }
    void TearDown() override {
        if (handle_) vexa_CloseStream(handle_);
    }
    // The sink appends each piece it is handed, and Success lets the decode go on. The bytes are
    // returned beside the result even when the decode fails.
    std::pair<Result, Bytes> Decode(const std::string& name) {
        Bytes out;
        const Result r = DecodeEntryTo(handle_, name.c_str(), [&](const uint8_t* p, size_t n) {
            out.insert(out.end(), p, p + n);
            return Result::Success;
        });
        return {r, out};
    }

    TempDir dir_;
    fs::path path_;
    void* handle_ = nullptr;
};

TEST_F(SmallArchiveTest, ListsAndDecodesEveryShapeInEachRunLayout) {
    const auto inputs = Shapes();
    // One run for everything; runs cut every 100,000 bytes (the noise and the runs alone, the
    // pages together); a 64 KiB window that the larger entries pass.
    for (uint64_t runLimit : {pack::kSmallRunLimit, uint64_t{100000}}) {
        for (unsigned windowLog : {0u, 16u}) {
            SCOPED_TRACE(std::to_string(runLimit) + " " + std::to_string(windowLog));
            pack::SmallStreamOptions options;
            options.windowLog = windowLog;
            Open(pack::BuildSmallArchive(inputs, options, runLimit));
            // The count must be the same 206 entries whatever the run layout and window.
            ASSERT_EQ(vexa_GetNumFiles(handle_), inputs.size());
            for (size_t i = 0; i < inputs.size(); ++i) {
                VEXA_ENTRY e;
                ASSERT_EQ(vexa_EnumerateFiles(handle_, &e, i), 0u);
                EXPECT_EQ(EntryName(e), inputs[i].meta.name);
                EXPECT_EQ(e.originalSize, inputs[i].content.size());
                EXPECT_EQ(e.crc, Crc32(inputs[i].content.data(), inputs[i].content.size()));
                EXPECT_EQ(e.modificationTime, inputs[i].meta.modificationTime);
                EXPECT_EQ(e.attributes, inputs[i].meta.attributes);
                // The reserved field marks the x86 filter only for code.exe, so the builder chose
                // the filter for that entry and no other.
                EXPECT_EQ(e.reserved == kEntryX86Filter, inputs[i].meta.name == "code.exe");
                const auto [result, content] = Decode(inputs[i].meta.name);
                ASSERT_EQ(result, Result::Success) << i;
                ASSERT_TRUE(content == inputs[i].content) << i;
            }
            // Closing and clearing the handle lets the next layout call Open, and keeps TearDown
            // from closing it again.
            vexa_CloseStream(handle_);
            handle_ = nullptr;
        }
    }
}

TEST_F(SmallArchiveTest, EntriesOutOfOrderAndAgainDecodeTheSame) {
    const auto inputs = Shapes();
    Open(pack::BuildSmallArchive(inputs));
    // The order goes back from page 145 to runs, repeats page 145, steps one entry back, jumps to
    // the last entry, then to the empty entry and code.exe. Each decode must not depend on where
    // the one before it stopped.
    for (size_t i : {150u, 3u, 150u, 149u, 205u, 0u, 4u}) {
        const auto [result, content] = Decode(inputs[i].meta.name);
        ASSERT_EQ(result, Result::Success) << i;
        EXPECT_TRUE(content == inputs[i].content) << i;
    }
}

TEST_F(SmallArchiveTest, InOrderDecodesReadTheRunOnce) {
    // 2,000 small files in one run: decoding them in order reads the archive about once; a
    // restart per entry would read it a thousand times.
    std::vector<pack::SmallInput> inputs;
    for (int i = 0; i < 2000; ++i) {
        // Appended: GCC 12 warns (-Wrestrict, wrongly) of "f" + a temporary.
        std::string name = "f";
        name += std::to_string(i);
        inputs.push_back(Input(name, SampleText(200, i)));
    }
    const Bytes archive = pack::BuildSmallArchive(inputs);
    Open(archive);
    for (const auto& input : inputs) ASSERT_EQ(Decode(input.meta.name).first, Result::Success);
    // WorkOf counts the archive bytes read through the handle over all 2,000 decodes. The bound
    // allows three readings of the file.
    EXPECT_LE(WorkOf(handle_).archiveBytesRead, 3 * archive.size());
}

TEST_F(SmallArchiveTest, ExtractsToFilesInOrder) {
    const auto inputs = Shapes();
    Open(pack::BuildSmallArchive(inputs));
    // Every seventh entry is extracted: 0, 7, …, 203. The first is the empty entry, and each later
    // one lies past entries that were skipped in the same run.
    for (size_t i = 0; i < inputs.size(); i += 7) {
        const fs::path out = dir_ / ("out" + std::to_string(i));
        ASSERT_EQ(vexa_DecompressToFile(handle_, inputs[i].meta.name.c_str(), out.string().c_str(),
                                        nullptr),
                  0u);
        EXPECT_TRUE(ReadFile(out) == inputs[i].content) << i;
    }
}

TEST_F(SmallArchiveTest, DescribesTheMethodWindowAndDecoderMemory) {
    // Two runs of 100,000 bytes of content each: 128 KiB windows.
    Open(pack::BuildSmallArchive(
        {Input("a", SampleText(100000, 8)), Input("b", SampleText(100000, 9))}, {}, 150000));
    // Each run gets its own entry, because a and b together (200,000 bytes) pass the 150,000-byte
    // run limit.
    const MethodInfo small = DescribeMethod(handle_);
    EXPECT_TRUE(small.small);
    EXPECT_EQ(small.runs, 2u);
    // 128 KiB is 2^17, the smallest power of two that holds 100,000 bytes.
    EXPECT_EQ(small.window, 128u * 1024);
    EXPECT_GE(small.decoderMemory, small.window);
    EXPECT_LE(small.decoderMemory, small.window + 4 * 1024 * 1024);
    vexa_CloseStream(handle_);
    handle_ = nullptr;
    // An archive built by MakeArchive is not small and reports its block size as its window.
    Open(MakeArchive({EncodedEntry("a", SampleText(1000, 10))}));
    const MethodInfo fast = DescribeMethod(handle_);
    EXPECT_FALSE(fast.small);
    EXPECT_EQ(fast.window, kBlockSize);
}

TEST_F(SmallArchiveTest, TheHeaderCarriesTheSmallTag) {
    const Bytes archive = pack::BuildSmallArchive({Input("a", ToBytes("abc"))});
    EXPECT_EQ(Bytes(archive.begin(), archive.begin() + 8),
              (Bytes{'V', 'E', 'X', 'A', 0x02, 0x00, 0x00, 0x8F}));
}

// The archive of `inputs` in one run with record `index` changed by `edit`.
template <class Edit>
Bytes EditedRecord(const std::vector<pack::SmallInput>& inputs, size_t index, Edit edit) {
    // Records start at kHeaderSize. Each one is kRecordSize bytes followed by its compressedSize
    // bytes of stream, so the walk adds both to skip a record.
    Bytes archive = pack::BuildSmallArchive(inputs);
    size_t at = kHeaderSize;
    for (size_t i = 0; i < index; ++i)
        at += kRecordSize + size_t(ParseEntry(&archive[at]).compressedSize);
    VEXA_ENTRY e = ParseEntry(&archive[at]);
    // The edit may change the parsed record or the raw bytes. SerializeEntry then writes the
    // record back over its own bytes, so raw edits inside the record are lost, while edits to the
    // stream after it survive.
    edit(e, archive, at);
    SerializeEntry(e, &archive[at]);
    return archive;
}

// The records of `inputs`, every one continuing a run that none starts.
Bytes RecordsWithoutRun(const std::vector<pack::SmallInput>& inputs) {
    const Bytes archive = pack::BuildSmallArchive(inputs);
    // Only the archive header is kept. Each record is then appended with no stream after it.
    Bytes records(archive.begin(), archive.begin() + kHeaderSize);
    for (size_t i = 0, at = kHeaderSize; i < inputs.size(); ++i) {
        VEXA_ENTRY e = ParseEntry(&archive[at]);
        at += kRecordSize + size_t(e.compressedSize);
        // With zero blocks and zero compressed size, each record reads as continuing a run, and no
        // bytes of any stream follow.
        e.blockCount = 0;
        e.compressedSize = 0;
        records.resize(records.size() + kRecordSize);
        SerializeEntry(e, &records[records.size() - kRecordSize]);
    }
    return records;
}

TEST_F(SmallArchiveTest, HostileRecordsAreRefusedAndTheNextEntryStillDecodes) {
    const std::vector<pack::SmallInput> inputs = {Input("a", SampleText(3000, 4)),
                                                  Input("b", SampleText(3000, 5)),
                                                  Input("c", SampleText(3000, 6))};
    struct Case {
        const char* what;
        Bytes archive;
        std::vector<Result> expected;  // a, b, c
    };
    // All three entries share one run here, since BuildSmallArchive is given no run limit.
    const Result ok = Result::Success, corrupt = Result::ArchiveCorrupt;
    const std::vector<Case> cases = {
        {"b's crc is wrong",
         EditedRecord(inputs, 1, [](VEXA_ENTRY& e, Bytes&, size_t) { e.crc ^= 1; }),
         {ok, corrupt, ok}},
        {"b claims more than the run holds",
         EditedRecord(inputs, 1,
                      [](VEXA_ENTRY& e, Bytes&, size_t) { e.originalSize = 1ull << 50; }),
         {ok, corrupt, corrupt}},
        {"the run's stream reaches past the file",
         EditedRecord(inputs, 0,
                      [](VEXA_ENTRY& e, Bytes& archive, size_t at) {
                          // A payload length of the whole file makes the walk jump past the
                          // records of b and c, which is why those two are not found at all.
                          e.compressedSize = archive.size();
                          (void)at;
                      }),
         {corrupt, Result::NotFound, Result::NotFound}},
        {"the stream's window is out of range",
         EditedRecord(
             inputs, 0,
             [](VEXA_ENTRY&, Bytes& archive, size_t at) { archive[at + kRecordSize] = 27; }),
         {corrupt, corrupt, corrupt}},
        {"the stream's size is smaller than its entries",
         EditedRecord(inputs, 0,
                      [](VEXA_ENTRY&, Bytes& archive, size_t at) {
                          // The eight bytes after the window log hold the stream's size. 6000
                          // covers a and b (3000 each) but ends before c.
                          StoreLE64(&archive[at + kRecordSize + 1], 6000);
                      }),
         {ok, ok, corrupt}},
        {"no record starts a run", RecordsWithoutRun(inputs), {corrupt, corrupt, corrupt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.archive);
        std::vector<Result> results;
        for (const auto& input : inputs) results.push_back(Decode(input.meta.name).first);
        EXPECT_EQ(results, c.expected);
        // The handle is cleared so the next case's Open and the final TearDown see a closed
        // stream.
        vexa_CloseStream(handle_);
        handle_ = nullptr;
    }
}

TEST_F(SmallArchiveTest, ALyingRunCostsNoMoreThanItsOutput) {
    // A stream that claims a 64 MiB window and 2^50 bytes over a few real ones: what the decode
    // reserves follows what it produced, not what the header claims.
    Bytes archive = pack::BuildSmallArchive({Input("a", SampleText(2000, 7))});
    VEXA_ENTRY e = ParseEntry(&archive[kHeaderSize]);
    e.originalSize = uint64_t{1} << 50;
    SerializeEntry(e, &archive[kHeaderSize]);
    // The record claims 2^50 bytes. The stream header claims the largest window and 2^50 bytes,
    // while the coded events describe only 2,000.
    archive[kHeaderSize + kRecordSize] = small::kMaxWindowLog;
    StoreLE64(&archive[kHeaderSize + kRecordSize + 1], uint64_t{1} << 50);
    Open(archive);
    uint64_t handedOver = 0;
    EXPECT_EQ(DecodeEntryTo(handle_, "a",
                            [&](const uint8_t*, size_t n) {
                                handedOver += n;
                                return Result::Success;
                            }),
              Result::ArchiveCorrupt);
    const DecodeWork work = WorkOf(handle_);
    // Allocations may reach 1 MiB plus twice the bytes read and produced. A window reserved from
    // the claimed 64 MiB would pass that bound.
    EXPECT_LE(work.bytesAllocated, 1024 * 1024 + 2 * (archive.size() + handedOver));
}

}  // namespace
}  // namespace vexa::test
