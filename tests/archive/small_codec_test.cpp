// The `small` method's stream code: round trips over shapes of content, the decoder held
// against the plain model, and crafted streams that pin each rule of the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "small_code_model.h"
#include "small_decoder.h"
#include "small_encoder.h"
#include "small_symbol_coder.h"
#include "test_support.h"
#include "x86_filter.h"

namespace vexa::test {
namespace {

// A fixed seed makes every shape the same on each run. Each byte is the low eight bits of one
// draw.
Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

// Words drawn from a small vocabulary: text that compresses, with matches near and far.
Bytes Text(size_t n, uint32_t seed) {
    static const char* words[] = {"the ",   "archive ", "window ", "match ", "literal ",
                                  "range ", "coder ",   "of ",     "and ",   "stream\n"};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        // Ten words and a draw modulo 10 choose each word with near-equal odds.
        const char* w = words[rng() % 10];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    // The cut may end the content mid-word.
    b.resize(n);
    return b;
}

// x86-like code: calls (E8) to a few functions from everywhere, between random instructions.
Bytes Code(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    const uint32_t targets[] = {0x1000, 0x2340, 0x8000, 0x12000};
    while (b.size() + 5 < n) {
        // About a third of the steps write a five-byte call. The rest write a two-byte instruction
        // from 0x40 to 0x47 with a small second byte.
        if (rng() % 3 == 0) {
            // The operand is relative to the end of the call, so calls from anywhere reach one of
            // four fixed targets.
            const uint32_t rel = targets[rng() % 4] - uint32_t(b.size() + 5);
            b.push_back(0xE8);
            for (int i = 0; i < 4; ++i) b.push_back(uint8_t(rel >> (8 * i)));
        } else {
            b.push_back(uint8_t(0x40 + rng() % 8));
            b.push_back(uint8_t(rng() % 4));
        }
    }
    b.resize(n, 0x90);
    return b;
}

// Output stays empty whenever the result is not Success.
struct Result_ {
    Result result;
    Bytes output;
};

// Decodes a whole stream with the decoder, asking for it in pieces of `piece` bytes.
Result_ Decode(const Bytes& stream, size_t piece = ~size_t{0}) {
    small::StreamHeader header;
    // A stream too short for its header, or with a header ParseStreamHeader rejects, is refused
    // before any decoder starts.
    if (stream.size() < small::kStreamHeaderSize ||
        !small::ParseStreamHeader(stream.data(), header))
        return {Result::ArchiveCorrupt, {}};
    small::Decoder decoder;
    decoder.Start(header, small::MemorySource(stream.data() + small::kStreamHeaderSize,
                                              stream.size() - small::kStreamHeaderSize));
    Bytes out;
    const auto sink = [&](const uint8_t* p, size_t n) {
        out.insert(out.end(), p, p + n);
        return Result::Success;
    };
    while (decoder.Produced() < header.size) {
        // Each call asks for at most `piece` bytes, and never more than remain of the header's
        // size. With the default piece, one call asks for everything.
        const uint64_t n = std::min<uint64_t>(piece, header.size - decoder.Produced());
        if (Result r = decoder.Decode(n, sink); r != Result::Success) return {r, {}};
    }
    // A zero-size stream skips the loop, so this single empty call still runs the decoder. Without
    // it, a damaged empty stream would pass unchecked.
    if (header.size == 0)
        if (Result r = decoder.Decode(0, sink); r != Result::Success) return {r, {}};
    return {Result::Success, out};
}

struct Shape {
    const char* name;
    Bytes content;
    unsigned windowLog = 0;
};

std::vector<Shape> Shapes() {
    Bytes runs(300000, 'a');
    // The output is 100,000 'a's, 100 'b's, then 199,900 'a's, so the runs are broken once.
    std::fill(runs.begin() + 100000, runs.begin() + 100100, 'b');
    // Repeats 100,000 bytes back, past a 64 KiB window: the encoder must not reach for them.
    Bytes farRepeat = Random(100000, 7);
    farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.end());
    return {
        {"empty", {}},
        {"one byte", {0x42}},
        {"incompressible", Random(200000, 1)},
        {"long runs", runs},
        {"text", Text(300000, 2)},
        {"x86 code", Code(200000, 3)},
        {"larger than its 64 KiB window", farRepeat, 16},
        {"text larger than its window", Text(400000, 4), 16},
    };
}

TEST(SmallCodec, RoundTripsEveryShapeInPiecesAndAgreesWithTheModel) {
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        pack::SmallStreamOptions options;
        options.windowLog = s.windowLog;
        const Bytes stream = pack::EncodeSmallStream(s.content, options);
        for (size_t piece : {SIZE_MAX, size_t(65536), size_t(777), size_t(1)}) {
            // One-byte pieces are tried only on the empty and one-byte shapes. The larger shapes
            // run above 5000 bytes.
            if (piece == 1 && s.content.size() > 5000) continue;
            const Result_ r = Decode(stream, piece);
            ASSERT_EQ(r.result, Result::Success) << piece;
            ASSERT_TRUE(r.output == s.content) << piece;
        }
        // The model must decode the same stream to the same bytes as the decoder.
        const model::SmallOutcome m = model::DecodeSmallStream(stream);
        EXPECT_EQ(m.result, Result::Success);
        EXPECT_TRUE(m.output == s.content);
    }
}

TEST(SmallCodec, TheFindersThreadChangesNoByteOfTheStream) {
    // Shapes of many chunks of positions, where the finder's thread runs ahead of the parser
    // (and, with the small window, positions fall out of its reach).
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        pack::SmallStreamOptions options;
        options.windowLog = s.windowLog;
        const Bytes alone = pack::EncodeSmallStream(s.content, options);
        // Two threads must give a stream byte for byte the same as one.
        options.threads = 2;
        EXPECT_TRUE(pack::EncodeSmallStream(s.content, options) == alone);
    }
}

TEST(SmallCodec, CompressesWhatRepeats) {
    const Bytes text = Text(300000, 5);
    // The text must shrink below a fifth, so under 60,000 bytes.
    EXPECT_LT(pack::EncodeSmallStream(text).size(), text.size() / 5);
    const Bytes runs(1 << 20, 0);
    EXPECT_LT(pack::EncodeSmallStream(runs).size(), 400u);
    // Incompressible content grows by little more than the header.
    const Bytes noise = Random(100000, 6);
    // The bound is 2% growth: 100,000 bytes of noise must encode to under 102,000.
    EXPECT_LT(pack::EncodeSmallStream(noise).size(), noise.size() + noise.size() / 50);
}

TEST(SmallCodec, TheWindowIsTheSmallestThatHoldsTheContent) {
    // The stream's first byte is its window log.
    const auto logOf = [](size_t n) { return pack::EncodeSmallStream(Bytes(n, 1))[0]; };
    // Empty content still gets 16, the smallest log. 65,536 is exactly 2^16, one more byte needs
    // 17, and 3 MiB (3,145,728) needs 2^22.
    EXPECT_EQ(logOf(0), 16);
    EXPECT_EQ(logOf(65536), 16);
    EXPECT_EQ(logOf(65537), 17);
    EXPECT_EQ(logOf(3 << 20), 22);
}

// ---- the branch filter ----

TEST(SmallX86Filter, TurnsRelativeCallsAbsoluteAndBack) {
    // A call at 0x10 to +0x100 and one at 0x20 with a far operand, which stays as it is.
    Bytes code(0x40, 0x90);
    // The operand 0x100 is relative to the end of the call at 0x15, so its target is 0x115.
    const uint8_t nearCall[] = {0xE8, 0x00, 0x01, 0x00, 0x00};
    const uint8_t farJump[] = {0xE9, 0x00, 0x00, 0x00, 0x12};
    std::memcpy(&code[0x10], nearCall, 5);
    std::memcpy(&code[0x20], farJump, 5);
    Bytes filtered = code;
    // Separate encoder and decoder objects show that neither relies on the other's state.
    small::X86Filter encoder;
    EXPECT_EQ(encoder.Encode(filtered.data(), filtered.size(), true), filtered.size());
    EXPECT_EQ(LoadLE32(&filtered[0x11]), 0x100u + 0x15u);  // the absolute target
    EXPECT_EQ(LoadLE32(&filtered[0x21]), 0x12000000u);
    small::X86Filter decoder;
    decoder.Decode(filtered.data(), filtered.size(), true);
    EXPECT_TRUE(filtered == code);
}

TEST(SmallX86Filter, PiecesGiveTheSameBytesAsOneCall) {
    // Operands straddle every piece boundary; negative targets wrap within 25 bits.
    Bytes code = Code(100000, 8);
    // An E8 every 997 bytes places operands across the one-, three- and 4096-byte piece
    // boundaries.
    for (size_t i = 0; i < code.size(); i += 997) code[i] = 0xE8;
    Bytes whole = code;
    small::X86Filter one;
    one.Encode(whole.data(), whole.size(), true);
    for (size_t piece : {size_t(1), size_t(3), size_t(4096)}) {
        Bytes parts = code;
        small::X86Filter encoder;
        size_t done = 0, pending = 0;
        // `done` counts bytes Encode has finished. `pending` counts bytes handed in but held back,
        // and each call passes them again with `take` new bytes.
        while (done < parts.size()) {
            // `take` is at most `piece` and never runs past the end of the content.
            const size_t take = std::min(piece, parts.size() - done - pending);
            const bool last = done + pending + take == parts.size();
            const size_t final = encoder.Encode(&parts[done], pending + take, last);
            // Bytes Encode did not finish stay pending, and `done` moves past only those it
            // returned as finished.
            pending = pending + take - final;
            done += final;
        }
        EXPECT_TRUE(parts == whole) << piece;
    }
    small::X86Filter decoder;
    decoder.Decode(whole.data(), whole.size(), true);
    EXPECT_TRUE(whole == code);
}

TEST(SmallX86Filter, IsChosenForCodeAndNotForText) {
    EXPECT_TRUE(pack::WantsX86Filter(Code(200000, 9)));
    EXPECT_FALSE(pack::WantsX86Filter(Text(200000, 10)));
    EXPECT_FALSE(pack::WantsX86Filter(Random(200000, 11)));
}

// ---- crafted streams ----

// A stream of events written with the encoder's own coder, over `data` (which the events must
// describe), with a header of our choosing.
template <class Events>
Bytes Crafted(const Bytes& data, uint64_t size, unsigned windowLog, Events events) {
    // The coder is built over `data`, and events name positions in it. Literal(i) takes byte i.
    // Match(pos, len, d) copies len bytes from distance d + 1, so Match(3, 5, 2) copies from 3
    // back.
    pack::small::SymbolCoder coder(data);
    events(coder);
    const Bytes coded = coder.Finish();
    Bytes stream(small::kStreamHeaderSize);
    // Window log and size are written as given, so a header can disagree with its events.
    small::StoreStreamHeader({windowLog, size}, stream.data());
    stream.insert(stream.end(), coded.begin(), coded.end());
    return stream;
}

// The decoder and the model must give the same verdict. Their bytes are compared only on success.
void ExpectBoth(const Bytes& stream, Result expected, const Bytes& output = {}) {
    const Result_ r = Decode(stream);
    EXPECT_EQ(r.result, expected);
    const model::SmallOutcome m = model::DecodeSmallStream(stream);
    EXPECT_EQ(m.result, expected);
    if (expected == Result::Success) {
        EXPECT_TRUE(r.output == output);
        EXPECT_TRUE(m.output == output);
    }
}

TEST(SmallCodec, CraftedStreamsPinTheRules) {
    const Bytes abc = ToBytes("abcabcab");
    // Three literals and a match of 5 at distance 3: the honest stream.
    const auto honest = [](pack::small::SymbolCoder& c) {
        for (size_t i = 0; i < 3; ++i) c.Literal(i);
        c.Match(3, 5, 2);
    };
    {
        SCOPED_TRACE("honest");
        ExpectBoth(Crafted(abc, 8, 16, honest), Result::Success, abc);
    }
    {
        SCOPED_TRACE("a distance before the first byte");
        ExpectBoth(Crafted(abc, 8, 16,
                           [](pack::small::SymbolCoder& c) {
                               for (size_t i = 0; i < 3; ++i) c.Literal(i);
                               // Distance 4 from position 3 points one byte before the start.
                               c.Match(3, 5, 3);
                           }),
                   Result::ArchiveCorrupt);
    }
    {
        SCOPED_TRACE("a repeat distance before any match reaches before the first byte");
        ExpectBoth(Crafted(abc, 8, 16, [](pack::small::SymbolCoder& c) { c.Rep(0, 1, 2); }),
                   Result::ArchiveCorrupt);
    }
    {
        SCOPED_TRACE("a match past the stream's size");
        // The events produce 8 bytes, but the header allows 7, so the match runs past the size.
        ExpectBoth(Crafted(abc, 7, 16, honest), Result::ArchiveCorrupt);
    }
    {
        SCOPED_TRACE("a size that ends inside the events is honoured");
        const Bytes two = ToBytes("ab");
        // Decoding stops after two bytes, inside the literals, and gives "ab".
        ExpectBoth(Crafted(abc, 2, 16, honest), Result::Success, two);
    }
    {
        SCOPED_TRACE("a size beyond the coded events runs out of input");
        // The events stop after 8 bytes, so the decoder needs input that is not there.
        ExpectBoth(Crafted(abc, 1000000, 16, honest), Result::ArchiveCorrupt);
    }
    {
        SCOPED_TRACE("a distance past the window, the bytes being there");
        Bytes data = Random(70000, 12);
        data.insert(data.end(), data.begin(), data.begin() + 10);
        const auto far = [&](pack::small::SymbolCoder& c) {
            for (size_t i = 0; i < 70000; ++i) c.Literal(i);
            // The last ten bytes repeat the first ten from distance 70,000. That is past a 2^16
            // window (65,536) but within a 2^17 window (131,072).
            c.Match(70000, 10, 70000 - 1);
        };
        ExpectBoth(Crafted(data, data.size(), 16, far), Result::ArchiveCorrupt);
        ExpectBoth(Crafted(data, data.size(), 17, far), Result::Success, data);
    }
    {
        SCOPED_TRACE("a coder that does not start with 0");
        Bytes stream = Crafted(abc, 8, 16, honest);
        // The first byte after the header is the coder's first byte. Here it is set to 1.
        stream[small::kStreamHeaderSize] = 1;
        ExpectBoth(stream, Result::ArchiveCorrupt);
    }
    // The window logs are 0, then 15 (one below the smallest, 16), 27 (one past the largest) and
    // 255.
    for (unsigned log : {0u, 15u, 27u, 255u}) {
        SCOPED_TRACE(log);
        ExpectBoth(Crafted(abc, 8, log, honest), Result::ArchiveCorrupt);
    }
}

TEST(SmallCodec, EveryTruncationIsRefused) {
    const Bytes content = Text(20000, 13);
    const Bytes stream = pack::EncodeSmallStream(content);
    // Every cut is tried within 64 bytes of either end, and every 97th between. Cuts start at 0,
    // so an empty stream and a stream with only part of its header are both tried.
    for (size_t n = 0; n < stream.size(); n += (n < 64 || stream.size() - n < 64) ? 1 : 97) {
        const Bytes cut(stream.begin(), stream.begin() + ptrdiff_t(n));
        ASSERT_EQ(Decode(cut).result, Result::ArchiveCorrupt) << n;
    }
}

TEST(SmallCodec, DamagedStreamsGiveTheModelsVerdictAndBytes) {
    const Bytes content = Concat(Text(3000, 14), Code(3000, 15));
    const Bytes stream = pack::EncodeSmallStream(content);
    std::mt19937 rng(16);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = stream;
        // Rounds flip one, two or three bytes after the header. XOR with 1 to 255 always changes
        // the byte it hits.
        for (int k = 0; k <= round % 3; ++k)
            damaged[small::kStreamHeaderSize +
                    rng() % (damaged.size() - small::kStreamHeaderSize)] ^=
                uint8_t(1 + rng() % 255);
        const Result_ r = Decode(damaged, 1000);
        const model::SmallOutcome m = model::DecodeSmallStream(damaged);
        // Whatever the damage, the decoder must match the model's verdict, and its bytes too on
        // success.
        ASSERT_EQ(r.result, m.result) << round;
        if (r.result == Result::Success) {
            ASSERT_TRUE(r.output == m.output) << round;
        }
    }
}

TEST(SmallCodec, TheWindowGrowsWithTheOutputNotWithTheHeader) {
    // A 64 MiB window claimed for 1,000 bytes reserves a small fraction of it.
    const Bytes content = Text(1000, 17);
    pack::SmallStreamOptions options;
    options.windowLog = small::kMaxWindowLog;
    const Bytes stream = pack::EncodeSmallStream(content, options);
    small::StreamHeader header;
    ASSERT_TRUE(small::ParseStreamHeader(stream.data(), header));
    small::Decoder decoder;
    decoder.Start(header, small::MemorySource(stream.data() + small::kStreamHeaderSize,
                                              stream.size() - small::kStreamHeaderSize));
    ASSERT_EQ(decoder.Decode(header.size, [](const uint8_t*, size_t) { return Result::Success; }),
              Result::Success);
    // The header claims 64 MiB, but 1,000 bytes of output must keep the decoder's allocations
    // within 64 KiB.
    EXPECT_LE(decoder.BytesAllocated(), 64u * 1024);
}

}  // namespace
}  // namespace vexa::test
