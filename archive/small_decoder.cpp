/*
 * Decodes a `small` stream: a binary range decoder pulls coded bytes from the source, the adaptive
 * model picks the probability for each decision, and decoded bytes land in a window that also
 * serves as the dictionary for matches. Start resets the model, the range state, the state and the
 * repeat distances, and primes the coder. Decode then runs the literal and match loop until the
 * requested count is produced. A match that overruns the count waits in pendingLength_ for the
 * next call. Bytes leave through the sink only when the window must wrap (MakeRoom) and at the end
 * of a successful Decode (Flush), so produced_ counts bytes decoded, not bytes handed over.
 */
#include "small_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "format.h"

namespace vexa::small {

// Reads the 9-byte layout: the window log in byte 0, then the decoded size through LoadLE64 at
// byte 1; the caller must supply all 9 bytes. The size is filled in even when the window log is
// refused.
bool ParseStreamHeader(const uint8_t* bytes, StreamHeader& header) {
    header.windowLog = bytes[0];
    header.size = LoadLE64(bytes + 1);
    return header.windowLog >= kMinWindowLog && header.windowLog <= kMaxWindowLog;
}

// Writes the same 9-byte layout that ParseStreamHeader reads; the window log is cut to one byte
// without a range check.
void StoreStreamHeader(const StreamHeader& header, uint8_t* bytes) {
    bytes[0] = uint8_t(header.windowLog);
    StoreLE64(bytes + 1, header.size);
}

// The binary range decoder. Input that ends early reads as zeros and marks the stream short,
// which the caller turns into ArchiveCorrupt; nothing is ever read past what the source gave.
struct Decoder::Range {
    // Coded bytes are pulled from the source 32 KiB at a time; at..end is the unread part of
    // buffer.
    static constexpr size_t kChunk = 32 * 1024;
    Source source;
    uint8_t buffer[kChunk];
    size_t at = 0, end = 0;
    uint32_t range = 0xFFFFFFFFu, code = 0;
    bool short_ = false;

    // A source that is empty, or that returns 0, sets short_ and yields a 0 byte, so a truncated
    // stream keeps decoding zeros until Decode checks short_.
    uint8_t Next() {
        if (at == end) {
            at = 0;
            end = source ? source(buffer, kChunk) : 0;
            if (end == 0) {
                short_ = true;
                return 0;
            }
        }
        return buffer[at++];
    }
    // The coder's first byte is always 0; a stream that starts otherwise is not ours.
    bool Init() {
        // Five bytes are consumed: one that must be 0 and four that form the initial code.
        const bool first = Next() == 0;
        for (int i = 0; i < 4; ++i) code = code << 8 | Next();
        return first && !short_;
    }
    void Normalize() {
        // Called after every decision; each renormalisation shifts range up by one byte and shifts
        // one more coded byte into code.
        if (range < kRangeTop) {
            range <<= 8;
            code = code << 8 | Next();
        }
    }
    unsigned Bit(Prob& p) {
        // bound splits range in proportion to p/2048; p = 1024, one half, splits it in two. A 0
        // keeps the lower part and moves p 1/32 of the way up to 2048; a 1 keeps the upper part
        // and lowers p by 1/32 of itself.
        const uint32_t bound = (range >> kProbBits) * p;
        unsigned bit;
        if (code < bound) {
            range = bound;
            p += (kProbOne - p) >> kAdaptShift;
            bit = 0;
        } else {
            code -= bound;
            range -= bound;
            p -= p >> kAdaptShift;
            bit = 1;
        }
        Normalize();
        return bit;
    }
    // Bits with a fixed probability of one half: range halves and the bit says whether code lies
    // in the upper half. Bits come most significant first; a count of 0 returns 0.
    uint32_t Direct(unsigned count) {
        uint32_t v = 0;
        while (count--) {
            range >>= 1;
            const unsigned bit = code >= range;
            if (bit) code -= range;
            v = v << 1 | bit;
            Normalize();
        }
        return v;
    }
    // `bits` bits, most significant first, through a tree of probabilities.
    uint32_t Tree(Prob* probs, unsigned bits) {
        // m walks down from node 1, so probs needs 2^bits entries; subtracting the leading 1
        // leaves the value. With bits 3 and decoded bits 1, 0, 1, m goes 1, 3, 6, 13 and the
        // result is 13 - 8 = 5.
        uint32_t m = 1;
        for (unsigned i = 0; i < bits; ++i) m = m << 1 | Bit(probs[m]);
        return m - (1u << bits);
    }
    // `bits` bits, least significant first.
    uint32_t ReverseTree(Prob* probs, unsigned bits) {
        // Same walk as Tree, but bit i lands at position i of the result: decoded bits 1, 1, 0
        // give 1 + 2 = 3.
        uint32_t m = 1, v = 0;
        for (unsigned i = 0; i < bits; ++i) {
            const unsigned bit = Bit(probs[m]);
            m = m << 1 | bit;
            v |= bit << i;
        }
        return v;
    }
    // choice 0 gives lengths 2..9 from the per-posState low tree, choice2 0 gives 10..17 from the
    // mid tree, and otherwise the 8-bit high tree gives 18..273.
    unsigned Length(LengthModel& m, unsigned posState) {
        if (Bit(m.choice) == 0) return kMinMatch + Tree(m.low[posState], 3);
        if (Bit(m.choice2) == 0) return kMinMatch + kLowSymbols + Tree(m.mid[posState], 3);
        return kMinMatch + kLowSymbols + kMidSymbols + Tree(m.high, 8);
    }
};

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

// Model and Range are allocated once and reused for later streams; if either allocation fails,
// Start still returns and Decode reports Unknown. The window buffer is kept from an earlier
// stream, and allocated_ keeps counting across streams.
void Decoder::Start(const StreamHeader& header, Source source) {
    header_ = header;
    windowSize_ = size_t(1) << header.windowLog;
    if (!model_) model_.reset(new (std::nothrow) Model);
    if (!range_) range_.reset(new (std::nothrow) Range);
    if (model_) model_->Reset();
    if (range_) {
        Range& r = *range_;
        r.source = std::move(source);
        r.at = r.end = 0;
        r.range = 0xFFFFFFFFu;
        r.code = 0;
        // A failed Init, from a non-zero first byte or too few bytes, marks the range short, so
        // the next Decode returns ArchiveCorrupt.
        r.short_ = !r.Init();
    }
    position_ = flushed_ = 0;
    produced_ = 0;
    state_ = 0;
    std::fill(std::begin(reps_), std::end(reps_), 0);
    pendingLength_ = 0;
}

Result Decoder::Flush(const Sink& sink) {
    // flushed_ advances even when the sink fails; that failure is what gets returned.
    if (position_ == flushed_) return Result::Success;
    const Result r = sink(window_.get() + flushed_, position_ - flushed_);
    flushed_ = position_;
    return r;
}

// Room for one more byte: the window grows (doubling) until it reaches its full size, and then
// wraps after its bytes were handed over.
bool Decoder::MakeRoom(const Sink& sink, Result& failure) {
    // Growth starts at 64 KiB or more and doubles up to windowSize_: windowLog 20 grows 64K, 128K,
    // 256K, 512K, 1M. allocated_ sums every buffer reserved, not the live size.
    if (position_ < capacity_) return true;
    if (capacity_ < windowSize_) {
        const size_t grown = std::min(windowSize_, std::max<size_t>(2 * capacity_, 1 << 16));
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[grown]);
        if (!bigger) {
            failure = Result::Unknown;
            return false;
        }
        // Earlier bytes keep their indexes, so distances stay valid across growth; no wrap has
        // happened yet, because wrapping begins only at full size.
        if (position_ > 0) std::memcpy(bigger.get(), window_.get(), position_);
        window_ = std::move(bigger);
        capacity_ = grown;
        allocated_ += grown;
        return true;
    }
    // At full size the window is handed over and writing restarts at index 0. The old bytes stay
    // in place as history, reached by adding windowSize_.
    failure = Flush(sink);
    if (failure != Result::Success) return false;
    position_ = flushed_ = 0;
    return true;
}

uint8_t Decoder::Back(uint32_t distance) const {
    // Callers made sure the byte exists: distance < produced and < the window.
    const size_t back = size_t(distance) + 1;
    // Wraps the index: with position 10 and distance 19 (back 20), the byte sits at windowSize_ -
    // 10.
    return window_[position_ >= back ? position_ - back : position_ + windowSize_ - back];
}

Result Decoder::Copy(uint32_t distance, uint64_t length, const Sink& sink) {
    const size_t back = size_t(distance) + 1;
    Result failure = Result::Success;
    while (length > 0) {
        if (!MakeRoom(sink, failure)) return failure;
        const size_t from = position_ >= back ? position_ - back : position_ + windowSize_ - back;
        // A run that meets neither the window's end nor the source's end: one block copy when
        // source and destination are apart (most matches), else byte by byte, so that a source
        // overlapping its destination repeats what this copy wrote.
        size_t run = capacity_ - position_;
        // A source that lies ahead of position_ is in the wrapped part of the window, so the run
        // also stops at the buffer's end and the next pass reads on from index 0.
        if (from > position_) run = std::min(run, capacity_ - from);
        if (length < run) run = size_t(length);
        uint8_t* w = window_.get();
        if (from + run <= position_ || from >= position_ + run)
            std::memcpy(w + position_, w + from, run);
        else
            for (size_t i = 0; i < run; ++i) w[position_ + i] = w[from + i];
        // produced_ advances with position_; the sink sees these bytes only at the next wrap or
        // Flush.
        position_ += run;
        produced_ += run;
        length -= run;
    }
    return Result::Success;
}

// Each iteration either finishes part of a pending match or decodes one event: a literal, a new
// match, a short rep of one byte at reps_[0], or a rep match at one of the four kept distances.
Result Decoder::Decode(uint64_t count, const Sink& sink) {
    if (!model_ || !range_) return Result::Unknown;
    // Checked before anything is decoded: with size 100 and 60 produced, counts up to 40 pass.
    if (count > header_.size - produced_) return Result::ArchiveCorrupt;
    Range& rc = *range_;
    Model& m = *model_;
    const uint64_t target = produced_ + count;
    Result failure = Result::Success;
    while (produced_ < target) {
        if (rc.short_) return Result::ArchiveCorrupt;
        if (pendingLength_ > 0) {
            // A match running past target is split; the rest stays pending, always at reps_[0].
            const uint64_t take = std::min(pendingLength_, target - produced_);
            if (Result r = Copy(reps_[0], take, sink); r != Result::Success) return r;
            pendingLength_ -= take;
            continue;
        }
        const unsigned posState = unsigned(produced_) & (kPosStates - 1);
        if (rc.Bit(m.isMatch[state_][posState]) == 0) {
            // The top 3 bits of the previous byte pick one of 8 literal tables of 0x300
            // probabilities; the very first byte uses table 0.
            const uint8_t previous = produced_ ? Back(0) : 0;
            Prob* probs = m.literal[previous >> (8 - kLiteralContextBits)];
            uint32_t symbol = 1;
            if (state_ >= kLiteralStates) {
                // After a match the byte at the last distance predicts this one, bit by bit,
                // until the first bit that differs.
                unsigned matchByte = Back(reps_[0]);
                do {
                    const unsigned matchBit = (matchByte >> 7) & 1;
                    matchByte <<= 1;
                    // The matched-mode probabilities lie above the plain 0x100, in one half or the
                    // other by the predicted bit; after a mismatch the rest of the byte uses the
                    // plain tree below.
                    const unsigned bit = rc.Bit(probs[0x100 + (matchBit << 8) + symbol]);
                    symbol = symbol << 1 | bit;
                    if (bit != matchBit) break;
                } while (symbol < 0x100);
            }
            while (symbol < 0x100) symbol = symbol << 1 | rc.Bit(probs[symbol]);
            if (!MakeRoom(sink, failure)) return failure;
            window_[position_++] = uint8_t(symbol);
            ++produced_;
            state_ = AfterLiteral(state_);
            continue;
        }
        uint64_t length;
        if (rc.Bit(m.isRep[state_]) == 0) {
            length = rc.Length(m.length, posState);
            // LengthState gives 4 slot tables, for lengths 2, 3, 4 and 5 or more.
            const unsigned slot = rc.Tree(m.slot[LengthState(unsigned(length))], kSlotBits);
            uint32_t distance = slot;
            // Slots 0..3 are distances 0..3. Slot 9 has DirectBitsOf 3 and SlotBase 3 << 3 = 24,
            // so it covers 24..31 with 3 reverse-coded bits; from slot 14 the bits above the low 4
            // are direct and the low 4 use align.
            if (slot >= kFirstCodedSlot) {
                const unsigned bits = DirectBitsOf(slot);
                distance = SlotBase(slot);
                if (slot < kFirstAlignSlot) {
                    distance += rc.ReverseTree(m.middle[slot - kFirstCodedSlot], bits);
                } else {
                    distance += rc.Direct(bits - kAlignBits) << kAlignBits;
                    distance += rc.ReverseTree(m.align, kAlignBits);
                }
            }
            // A new match pushes its distance to the front and drops the oldest of the four.
            reps_[3] = reps_[2];
            reps_[2] = reps_[1];
            reps_[1] = reps_[0];
            reps_[0] = distance;
            state_ = AfterMatch(state_);
        } else if (rc.Bit(m.isRepG0[state_]) == 0) {
            if (rc.Bit(m.isRep0Long[state_][posState]) == 0) {
                state_ = AfterShortRep(state_);
                length = 1;
            } else {
                state_ = AfterRep(state_);
                length = rc.Length(m.repLength, posState);
            }
        } else {
            uint32_t distance;
            // Choosing reps_[1], [2] or [3] moves it to the front and shifts those before it down
            // one place, so no distance is lost.
            if (rc.Bit(m.isRepG1[state_]) == 0) {
                distance = reps_[1];
            } else {
                if (rc.Bit(m.isRepG2[state_]) == 0) {
                    distance = reps_[2];
                } else {
                    distance = reps_[3];
                    reps_[3] = reps_[2];
                }
                reps_[2] = reps_[1];
            }
            reps_[1] = reps_[0];
            reps_[0] = distance;
            state_ = AfterRep(state_);
            length = rc.Length(m.repLength, posState);
        }
        // A distance reaches only bytes this stream produced, inside its window; a match ends
        // inside the stream.
        if (reps_[0] >= produced_ || reps_[0] >= windowSize_ || length > header_.size - produced_)
            return Result::ArchiveCorrupt;
        // The whole match, its first byte included, is copied by the pending branch in the next
        // iteration.
        pendingLength_ = length;
    }
    // Also covers a count of 0 and input that ran out on the last decision; the window is flushed
    // only on success.
    if (rc.short_) return Result::ArchiveCorrupt;
    return Flush(sink);
}

}  // namespace vexa::small
