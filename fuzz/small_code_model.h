// The `small` method's stream as a reader of it would first write it: the whole output in one
// vector, one probability table per kind of decision addressed by its full context, one bit at a
// time, no window ring, no growth, no code shared with the decoder. The decoder's tests and its
// fuzz target hold the decoder against it: the same verdict and, when it decodes, the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "result.h"

namespace vexa::model {

// The verdict and, only when it is Success, the decoded bytes; every failing path returns an empty
// output.
struct SmallOutcome {
    Result result;
    std::vector<uint8_t> output;
};

// Byte 0 of the header is the window log and bytes 1 to 8 the size. A range coder follows; its
// first byte must be zero, and the next four fill `code`. Decoding stops exactly when the output
// reaches the declared size, with no end marker read. Any problem returns ArchiveCorrupt: input
// shorter than the header, a window log outside 16 to 26, running out of input, a distance outside
// the output or the window, or a length past the size.
inline SmallOutcome DecodeSmallStream(const std::vector<uint8_t>& stream) {
    const SmallOutcome corrupt{Result::ArchiveCorrupt, {}};
    if (stream.size() < 9) return corrupt;
    const unsigned windowLog = stream[0];
    uint64_t size = 0;
    // The loop runs from byte 8 down to byte 1, so the size is little-endian: bytes 05 01 00 00 00
    // 00 00 00 give 0x0105 = 261.
    for (int i = 8; i >= 1; --i) size = size << 8 | stream[size_t(i)];
    if (windowLog < 16 || windowLog > 26) return corrupt;
    const uint64_t window = uint64_t{1} << windowLog;

    size_t in = 9;
    bool ranOut = false;
    // Past the end, reads yield zero and set `ranOut` rather than failing at once. The flag is
    // tested after each literal, each match and at the end, so a truncated stream is corrupt even
    // when the zeros would decode.
    auto next = [&]() -> uint32_t {
        if (in >= stream.size()) {
            ranOut = true;
            return 0;
        }
        return stream[in++];
    };
    uint32_t range = 0xFFFFFFFF, code = 0;
    if (next() != 0) return corrupt;
    for (int i = 0; i < 4; ++i) code = code << 8 | next();
    if (ranOut) return corrupt;

    // Every probability starts at 1024 of 2048, on first use; one is named by its kind of
    // decision and its full context.
    enum Kind : uint64_t {
        IsMatch,
        IsRep,
        IsRepG0,
        IsRepG1,
        IsRepG2,
        IsRep0Long,
        Literal,
        Choice,
        Choice2,
        Low,
        Mid,
        High,
        Slot,
        Middle,
        Align,
        RepLengths = 16,  // length kinds again, for repeat matches
    };
    std::unordered_map<uint64_t, uint32_t> probs;
    auto bit = [&](uint64_t kind, uint64_t context) -> uint32_t {
        // The key is kind << 40 | context. RepLengths + Choice through RepLengths + High are 23 to
        // 27, above Align (14), so repeat lengths never share a probability with new-match
        // lengths.
        auto [it, fresh] = probs.try_emplace(kind << 40 | context, 1024);
        uint32_t& p = it->second;
        // `p` is the chance of a 0 in 2048ths. On a 0 it moves 1/32 of the way to 2048; on a 1 it
        // loses 1/32 of itself: 1024 becomes 1056 or 992. So `p` stays between 31 and 2017, and
        // one 8-bit shift is enough to renormalize.
        const uint32_t bound = (range >> 11) * p;
        uint32_t b;
        if (code < bound) {
            range = bound;
            p += (2048 - p) >> 5;
            b = 0;
        } else {
            code -= bound;
            range -= bound;
            p -= p >> 5;
            b = 1;
        }
        if (range < (1u << 24)) {
            range <<= 8;
            code = code << 8 | next();
        }
        return b;
    };
    // An equiprobable bit: `range` is halved and no probability is kept.
    auto direct = [&]() -> uint32_t {
        range >>= 1;
        uint32_t b = 0;
        if (code >= range) {
            code -= range;
            b = 1;
        }
        if (range < (1u << 24)) {
            range <<= 8;
            code = code << 8 | next();
        }
        return b;
    };
    // Bits come most significant first, and the node index `m` (1 plus the bits so far) is the
    // context. Bits 1, 0, 1 with bits = 3 take `m` through 3, 6, 13, and the result is 13 - 8 = 5.
    auto tree = [&](uint64_t kind, uint64_t context, unsigned bits) {
        uint32_t m = 1;
        for (unsigned i = 0; i < bits; ++i) m = m * 2 + bit(kind, context << 16 | m);
        return m - (1u << bits);
    };
    // The same node walk as `tree`, but the value is built least significant bit first: bits 1, 1,
    // 0 give 1 + 2 = 3.
    auto reverseTree = [&](uint64_t kind, uint64_t context, unsigned bits) {
        uint32_t m = 1, v = 0;
        for (unsigned i = 0; i < bits; ++i) {
            const uint32_t b = bit(kind, context << 16 | m);
            m = m * 2 + b;
            v += b << i;
        }
        return v;
    };
    // Choice 0 gives lengths 2 to 9 from a 3-bit tree per posState. Choice 1 then Choice2 0 gives
    // 10 to 17. Otherwise the length is 18 to 273 from an 8-bit tree shared by all posStates.
    // `kinds` is 0 for new matches or RepLengths for repeats.
    auto length = [&](uint64_t kinds, unsigned posState) -> uint64_t {
        if (bit(kinds + Choice, 0) == 0) return 2 + tree(kinds + Low, posState, 3);
        if (bit(kinds + Choice2, 0) == 0) return 10 + tree(kinds + Mid, posState, 3);
        return 18 + tree(kinds + High, 0, 8);
    };

    std::vector<uint8_t> out;
    // Below 7, the last event was a literal; from 7 up, it was a match of some kind.
    unsigned state = 0;
    uint64_t rep[4] = {0, 0, 0, 0};
    while (out.size() < size) {
        const unsigned posState = unsigned(out.size() % 4);
        if (bit(IsMatch, state * 4 + posState) == 0) {
            const unsigned previous = out.empty() ? 0 : out.back();
            // The top three bits of the previous byte pick one of eight literal tables.
            const uint64_t table = uint64_t(previous / 32) << 16;
            uint32_t symbol = 1;
            // After a match, the literal is coded against the byte rep[0] + 1 back, which the
            // match check already placed inside the output. Bits use the 256 + matchBit * 256 +
            // symbol contexts until the first bit that differs from the match byte; after that
            // they fall back to plain contexts.
            if (state >= 7) {
                const unsigned matchByte = out[out.size() - rep[0] - 1];
                for (int i = 7; i >= 0 && symbol < 256; --i) {
                    const uint32_t matchBit = (matchByte >> i) & 1;
                    const uint32_t b = bit(Literal, table | (256 + matchBit * 256 + symbol));
                    symbol = symbol * 2 + b;
                    if (b != matchBit) break;
                }
            }
            while (symbol < 256) symbol = symbol * 2 + bit(Literal, table | symbol);
            out.push_back(uint8_t(symbol - 256));
            // Literal transitions: 0 to 3 go to 0, 4 to 9 drop by 3, 10 and 11 drop by 6 (7
            // becomes 4, 11 becomes 5).
            state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
            if (ranOut) return corrupt;
            continue;
        }
        uint64_t len;
        const bool afterLiteral = state < 7;
        // The slot tree's context is min(len - 2, 3). Slots 0 to 3 are the distance itself.
        // Otherwise bits = slot / 2 - 1 and the base is (2 + slot % 2) << bits: slot 9 gives base
        // 24 plus 3 reverse bits, so 24 to 31. From slot 14, bits - 4 direct bits come first, then
        // 4 align bits.
        if (bit(IsRep, state) == 0) {
            len = length(0, posState);
            const uint64_t lenState = len - 2 < 3 ? len - 2 : 3;
            const uint32_t slot = tree(Slot, lenState, 6);
            uint64_t dist = slot;
            if (slot >= 4) {
                const unsigned bits = slot / 2 - 1;
                dist = uint64_t(2 + slot % 2) << bits;
                if (slot < 14) {
                    dist += reverseTree(Middle, slot, bits);
                } else {
                    uint64_t middle = 0;
                    for (unsigned i = 0; i < bits - 4; ++i) middle = middle * 2 + direct();
                    dist += middle * 16 + reverseTree(Align, 0, 4);
                }
            }
            rep[3] = rep[2];
            rep[2] = rep[1];
            rep[1] = rep[0];
            rep[0] = dist;
            state = afterLiteral ? 7 : 10;
        } else if (bit(IsRepG0, state) == 0) {
            // A 0 here is a single byte at rep[0], with no length coded.
            if (bit(IsRep0Long, state * 4 + posState) == 0) {
                len = 1;
                state = afterLiteral ? 9 : 11;
            } else {
                len = length(RepLengths, posState);
                state = afterLiteral ? 8 : 11;
            }
        } else {
            // IsRepG1 0 picks rep[1]; otherwise IsRepG2 picks rep[2] on 0 and rep[3] on 1. The
            // chosen distance moves to the front and the ones before it shift back.
            unsigned which = 1;
            if (bit(IsRepG1, state) == 1) which = bit(IsRepG2, state) == 0 ? 2 : 3;
            const uint64_t dist = rep[which];
            for (unsigned i = which; i > 0; --i) rep[i] = rep[i - 1];
            rep[0] = dist;
            len = length(RepLengths, posState);
            state = afterLiteral ? 8 : 11;
        }
        // rep[0] < out.size() means rep[0] + 1 bytes exist behind the cursor. A match may not run
        // past the declared size.
        if (ranOut || rep[0] >= out.size() || rep[0] >= window || len > size - out.size())
            return corrupt;
        // The copy goes byte by byte, so it may overlap its own output: after "a", rep[0] = 0 with
        // len 4 yields "aaaa".
        for (uint64_t i = 0; i < len; ++i) out.push_back(out[out.size() - rep[0] - 1]);
    }
    if (ranOut) return corrupt;
    return {Result::Success, out};
}

}  // namespace vexa::model
