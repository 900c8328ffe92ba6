#include "x86_filter.h"

#include "format.h"

namespace vexa::small {

namespace {

// An operand within +-16 MiB: the values a 25-bit number sign-extends to.
bool IsNear(uint32_t operand) {
    const uint32_t top = operand >> 24;
    return top == 0 || top == 0xFF;
}

uint32_t SignExtend25(uint32_t v) {
    v &= 0x1FFFFFF;
    return (v & 0x1000000) ? v | 0xFE000000u : v;
}

}  // namespace

size_t X86Filter::Run(uint8_t* data, size_t count, bool last, bool encode) {
    size_t i = 0;
    while (i + 5 <= count) {
        if ((data[i] & 0xFE) != 0xE8) {
            ++i;
            continue;
        }
        // The four bytes after an opcode byte are its operand whatever their value, so where
        // operands lie depends only on bytes that are never changed, on both sides.
        const uint32_t operand = LoadLE32(data + i + 1);
        if (IsNear(operand)) {
            // Relative to the next instruction, which starts 5 bytes on.
            const uint32_t next = position_ + uint32_t(i) + 5;
            StoreLE32(data + i + 1, SignExtend25(encode ? operand + next : operand - next));
        }
        i += 5;
    }
    if (last) i = count;
    position_ += uint32_t(i);
    return i;
}

}  // namespace vexa::small
