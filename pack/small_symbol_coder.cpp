/*
 * Writes each event of the parse into the range coder with the same model choices the decoder
 * makes, updating the state and the four recent distances after each. Literals that follow a
 * non-literal are coded against the byte at the last distance. Matches code a length, then a
 * distance slot with its extra bits; repeats code which recent distance, then a length.
 */
#include "small_symbol_coder.h"

#include <bit>

namespace vexa::pack::small {

unsigned SlotOf(uint32_t distance) {
    if (distance < kFirstCodedSlot) return distance;
    const unsigned top = unsigned(std::bit_width(distance)) - 1;
    // E.g. 12 (binary 1100), when not below kFirstCodedSlot: top bit 3, the bit below it 1, slot
    // 7; the slot keeps the top two bits and the rest are coded after it.
    return 2 * top + ((distance >> (top - 1)) & 1);
}

void SymbolCoder::Literal(size_t pos) {
    // kPosStates is used as a power-of-two mask.
    const unsigned posState = unsigned(pos) & (kPosStates - 1);
    rc_.Bit(model_.isMatch[state_][posState], 0);
    Prob* probs = model_.literal[(pos ? data_[pos - 1] : 0) >> (8 - kLiteralContextBits)];
    const unsigned byte = data_[pos];
    unsigned symbol = 1;
    // After a match the byte at the last distance is coded alongside, until a bit differs.
    bool matched = state_ >= kLiteralStates;
    const unsigned matchByte = matched ? data_[pos - reps_[0] - 1] : 0;
    for (int i = 7; i >= 0; --i) {
        const unsigned bit = (byte >> i) & 1, matchBit = (matchByte >> i) & 1;
        if (matched) {
            // The match bit selects one of two extra 256-entry tables; after the first differing
            // bit the rest of the byte uses the plain table.
            rc_.Bit(probs[0x100 + (matchBit << 8) + symbol], bit);
            matched = bit == matchBit;
        } else {
            rc_.Bit(probs[symbol], bit);
        }
        symbol = symbol << 1 | bit;
    }
    state_ = AfterLiteral(state_);
}

void SymbolCoder::Match(size_t pos, uint32_t length, uint32_t distance) {
    const unsigned posState = unsigned(pos) & (kPosStates - 1);
    rc_.Bit(model_.isMatch[state_][posState], 1);
    rc_.Bit(model_.isRep[state_], 0);
    CodeLength(model_.length, length, posState);
    CodeDistance(distance, LengthState(length));
    // The new distance goes in front and the oldest drops out.
    reps_[3] = reps_[2];
    reps_[2] = reps_[1];
    reps_[1] = reps_[0];
    reps_[0] = distance;
    state_ = AfterMatch(state_);
}

void SymbolCoder::Rep(size_t pos, unsigned index, uint32_t length) {
    const unsigned posState = unsigned(pos) & (kPosStates - 1);
    Model& m = model_;
    rc_.Bit(m.isMatch[state_][posState], 1);
    rc_.Bit(m.isRep[state_], 1);
    if (index == 0) {
        rc_.Bit(m.isRepG0[state_], 0);
        // isRep0Long tells a repeat at distance 0 with a length apart from ShortRep.
        rc_.Bit(m.isRep0Long[state_][posState], 1);
    } else {
        rc_.Bit(m.isRepG0[state_], 1);
        rc_.Bit(m.isRepG1[state_], index == 1 ? 0 : 1);
        if (index > 1) rc_.Bit(m.isRepG2[state_], index == 3 ? 1 : 0);
        // The chosen distance moves to the front and the ones before it shift back one.
        MoveToFront(reps_, index);
    }
    CodeLength(m.repLength, length, posState);
    state_ = AfterRep(state_);
}

void SymbolCoder::ShortRep(size_t pos) {
    const unsigned posState = unsigned(pos) & (kPosStates - 1);
    Model& m = model_;
    rc_.Bit(m.isMatch[state_][posState], 1);
    rc_.Bit(m.isRep[state_], 1);
    rc_.Bit(m.isRepG0[state_], 0);
    rc_.Bit(m.isRep0Long[state_][posState], 0);
    state_ = AfterShortRep(state_);
}

void SymbolCoder::CodeLength(LengthModel& m, uint32_t length, unsigned posState) {
    // E.g. length kMinMatch + kLowSymbols + 2: choice 1, choice2 0, mid tree value 2.
    uint32_t l = length - kMinMatch;
    if (l < kLowSymbols) {
        rc_.Bit(m.choice, 0);
        rc_.Tree(m.low[posState], 3, l);
        return;
    }
    rc_.Bit(m.choice, 1);
    l -= kLowSymbols;
    if (l < kMidSymbols) {
        rc_.Bit(m.choice2, 0);
        rc_.Tree(m.mid[posState], 3, l);
        return;
    }
    rc_.Bit(m.choice2, 1);
    rc_.Tree(m.high, 8, l - kMidSymbols);
}

void SymbolCoder::CodeDistance(uint32_t distance, unsigned lengthState) {
    const unsigned slot = SlotOf(distance);
    rc_.Tree(model_.slot[lengthState], kSlotBits, slot);
    if (slot < kFirstCodedSlot) return;
    const unsigned bits = DirectBitsOf(slot);
    const uint32_t rest = distance - SlotBase(slot);
    // Middle slots code all their extra bits through per-slot reverse trees; higher slots send the
    // upper bits unmodelled and only the low kAlignBits through the align tree.
    if (slot < kFirstAlignSlot) {
        rc_.ReverseTree(model_.middle[slot - kFirstCodedSlot], bits, rest);
    } else {
        rc_.Direct(rest >> kAlignBits, bits - kAlignBits);
        rc_.ReverseTree(model_.align, kAlignBits, rest & ((1u << kAlignBits) - 1));
    }
}

}  // namespace vexa::pack::small
