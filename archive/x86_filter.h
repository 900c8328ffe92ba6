// The reversible branch filter for x86 code: the 32-bit operand of a near call (E8) or jump (E9)
// is relative to the instruction, so calls to one function look different from every place;
// turned into the absolute target, they repeat, and the LZ stage finds them. Only operands
// within +-16 MiB (top byte 00 or FF) are converted, and modulo 2^25 so that the converted value
// is again such an operand: the decoder recognises exactly the ones the encoder converted. The
// four bytes after any E8 or E9 byte count as its operand, converted or not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::small {

class X86Filter {
  public:
    // Converts bytes in place; `data` continues the entry where the last call stopped. Returns
    // how many leading bytes are final; the rest (at most 4) must be passed again, followed by
    // more, or with `last` set, which makes every byte final.
    size_t Encode(uint8_t* data, size_t count, bool last) { return Run(data, count, last, true); }
    size_t Decode(uint8_t* data, size_t count, bool last) { return Run(data, count, last, false); }

  private:
    size_t Run(uint8_t* data, size_t count, bool last, bool encode);
    uint32_t position_ = 0;  // of data[0] in the entry, modulo 2^32
};

}  // namespace vexa::small
