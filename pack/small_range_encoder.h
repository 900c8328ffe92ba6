// The binary range encoder of the `small` method and the price (cost in 1/16 bit) of each
// decision, which the parser uses to choose between ways of coding the same bytes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "small_model.h"

namespace vexa::pack::small {

using namespace vexa::small;

constexpr unsigned kPriceShift = 4;  // prices are in 1/16 bit
constexpr uint32_t kInfinitePrice = 1u << 30;

// -log2 of a probability, sampled every 16 steps.
inline const std::array<uint32_t, (kProbOne >> 4)>& PriceTable() {
    static const auto table = [] {
        std::array<uint32_t, (kProbOne >> 4)> t{};
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = uint32_t(
                std::lround(-std::log2((double(i) * 16 + 8) / kProbOne) * (1 << kPriceShift)));
        return t;
    }();
    return table;
}
inline uint32_t BitPrice(Prob p, unsigned bit) {
    return PriceTable()[(bit ? kProbOne - p : p) >> 4];
}
inline uint32_t TreePrice(const Prob* probs, unsigned bits, uint32_t value) {
    uint32_t price = 0, m = 1;
    for (unsigned i = bits; i-- > 0;) {
        const unsigned bit = (value >> i) & 1;
        price += BitPrice(probs[m], bit);
        m = m << 1 | bit;
    }
    return price;
}
inline uint32_t ReverseTreePrice(const Prob* probs, unsigned bits, uint32_t value) {
    uint32_t price = 0, m = 1;
    for (unsigned i = 0; i < bits; ++i) {
        const unsigned bit = (value >> i) & 1;
        price += BitPrice(probs[m], bit);
        m = m << 1 | bit;
    }
    return price;
}

class RangeEncoder {
  public:
    void Bit(Prob& p, unsigned bit) {
        const uint32_t bound = (range_ >> kProbBits) * p;
        if (bit == 0) {
            range_ = bound;
            p += (kProbOne - p) >> kAdaptShift;
        } else {
            low_ += bound;
            range_ -= bound;
            p -= p >> kAdaptShift;
        }
        Normalize();
    }
    void Direct(uint32_t value, unsigned bits) {
        while (bits--) {
            range_ >>= 1;
            if ((value >> bits) & 1) low_ += range_;
            Normalize();
        }
    }
    void Tree(Prob* probs, unsigned bits, uint32_t value) {
        uint32_t m = 1;
        for (unsigned i = bits; i-- > 0;) {
            const unsigned bit = (value >> i) & 1;
            Bit(probs[m], bit);
            m = m << 1 | bit;
        }
    }
    void ReverseTree(Prob* probs, unsigned bits, uint32_t value) {
        uint32_t m = 1;
        for (unsigned i = 0; i < bits; ++i) {
            const unsigned bit = (value >> i) & 1;
            Bit(probs[m], bit);
            m = m << 1 | bit;
        }
    }
    // Writes out what is pending; the decoder then reads exactly the bytes written.
    std::vector<uint8_t>& Finish() {
        for (int i = 0; i < 5; ++i) ShiftLow();
        return out_;
    }
    std::vector<uint8_t>& Out() { return out_; }

  private:
    void Normalize() {
        while (range_ < kRangeTop) {
            range_ <<= 8;
            ShiftLow();
        }
    }
    // Bytes leave only once no carry can reach them; a run of FF bytes waits with the byte
    // before it.
    void ShiftLow() {
        if (uint32_t(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const uint8_t carry = uint8_t(low_ >> 32);
            uint8_t pending = cache_;
            do {
                out_.push_back(uint8_t(pending + carry));
                pending = 0xFF;
            } while (--cacheSize_ != 0);
            cache_ = uint8_t(low_ >> 24);
        }
        ++cacheSize_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    uint64_t cacheSize_ = 1;
    std::vector<uint8_t> out_;
};

}  // namespace vexa::pack::small
