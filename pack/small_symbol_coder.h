// Codes the `small` method's events (literal, match, repeat match, one byte at the last
// distance) as the decoder reads them back, keeping the model, the state and the four last
// distances. The parser decides; this only writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "small_range_encoder.h"

namespace vexa::pack::small {

class SymbolCoder {
  public:
    // `data` is the whole content; each call codes the event at `pos`, the next position.
    explicit SymbolCoder(std::span<const uint8_t> data) : data_(data) { model_.Reset(); }

    void Literal(size_t pos);
    void Match(size_t pos, uint32_t length, uint32_t distance);
    void Rep(size_t pos, unsigned index, uint32_t length);
    void ShortRep(size_t pos);

    const Model& model() const { return model_; }
    unsigned state() const { return state_; }
    const uint32_t* reps() const { return reps_; }
    std::vector<uint8_t>& Finish() { return rc_.Finish(); }

    static void MoveToFront(uint32_t* reps, unsigned index) {
        const uint32_t chosen = reps[index];
        for (unsigned i = index; i > 0; --i) reps[i] = reps[i - 1];
        reps[0] = chosen;
    }

  private:
    void CodeLength(LengthModel& m, uint32_t length, unsigned posState);
    void CodeDistance(uint32_t distance, unsigned lengthState);

    std::span<const uint8_t> data_;
    Model model_;
    RangeEncoder rc_;
    unsigned state_ = 0;
    uint32_t reps_[4] = {};
};

unsigned SlotOf(uint32_t distance);

}  // namespace vexa::pack::small
