// The `small` method's coding model, shared by its decoder and its encoder: an LZ77 stream of
// literals, matches and repeat-distance matches, every decision coded as binary events with
// adaptive probabilities. What follows what (the state), the previous byte, the byte at the last
// distance and the low bits of the position choose which probability codes an event.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::small {

// A stream: windowLog (1 byte), the decoded size (u64), then the range coder's bytes.
constexpr size_t kStreamHeaderSize = 9;
constexpr unsigned kMinWindowLog = 16;
constexpr unsigned kMaxWindowLog = 26;  // 64 MiB

constexpr unsigned kProbBits = 11;
constexpr uint32_t kProbOne = 1u << kProbBits;
constexpr unsigned kAdaptShift = 5;
constexpr uint32_t kRangeTop = 1u << 24;  // the range is renormalised below this

using Prob = uint16_t;

constexpr unsigned kStates = 12;
constexpr unsigned kLiteralStates = 7;  // states below this follow a literal
constexpr unsigned kPosBits = 2;
constexpr unsigned kPosStates = 1u << kPosBits;
constexpr unsigned kLiteralContextBits = 3;  // top bits of the previous byte

constexpr unsigned kMinMatch = 2;
constexpr unsigned kLowSymbols = 8, kMidSymbols = 8, kHighSymbols = 256;
constexpr unsigned kMaxMatch = kMinMatch + kLowSymbols + kMidSymbols + kHighSymbols - 1;  // 273

constexpr unsigned kLengthStates = 4;  // distance slots are coded per short length
constexpr unsigned kSlotBits = 6;
constexpr unsigned kFirstCodedSlot = 4;   // slots below are distances themselves
constexpr unsigned kFirstAlignSlot = 14;  // from here, middle bits are direct, the low 4 coded
constexpr unsigned kAlignBits = 4;

// State after each kind of event.
constexpr unsigned AfterLiteral(unsigned s) {
    return s < 4 ? 0 : s < 10 ? s - 3 : s - 6;
}
constexpr unsigned AfterMatch(unsigned s) {
    return s < kLiteralStates ? 7 : 10;
}
constexpr unsigned AfterRep(unsigned s) {
    return s < kLiteralStates ? 8 : 11;
}
constexpr unsigned AfterShortRep(unsigned s) {
    return s < kLiteralStates ? 9 : 11;
}

struct LengthModel {
    Prob choice;   // 0: low symbols
    Prob choice2;  // 0: middle symbols, 1: high symbols
    Prob low[kPosStates][kLowSymbols];
    Prob mid[kPosStates][kMidSymbols];
    Prob high[kHighSymbols];
};

struct Model {
    Prob isMatch[kStates][kPosStates];
    Prob isRep[kStates];
    Prob isRepG0[kStates];
    Prob isRepG1[kStates];
    Prob isRepG2[kStates];
    Prob isRep0Long[kStates][kPosStates];
    Prob literal[1u << kLiteralContextBits][0x300];
    LengthModel length;
    LengthModel repLength;
    Prob slot[kLengthStates][1u << kSlotBits];
    Prob middle[kFirstAlignSlot - kFirstCodedSlot][32];  // reverse-coded bits of small slots
    Prob align[1u << kAlignBits];

    // Every probability at one half.
    void Reset() {
        Prob* p = &isMatch[0][0];
        for (size_t i = 0; i < sizeof(Model) / sizeof(Prob); ++i) p[i] = kProbOne / 2;
    }
};

constexpr unsigned LengthState(unsigned length) {
    return length - kMinMatch < kLengthStates - 1 ? length - kMinMatch : kLengthStates - 1;
}
constexpr const Prob* LiteralProbs(const Model& m, uint8_t previous) {
    return m.literal[previous >> (8 - kLiteralContextBits)];
}

// Distances below 4 are their own slot; above, a slot holds the two top bits and the bit count.
constexpr unsigned DirectBitsOf(unsigned slot) {
    return (slot >> 1) - 1;
}
constexpr uint32_t SlotBase(unsigned slot) {
    return (2 | (slot & 1)) << DirectBitsOf(slot);
}

}  // namespace vexa::small
