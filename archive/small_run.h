// A stream's decoding of one solid run of a `small` archive, kept between the decodes of its
// entries: extracting the entries in order decodes each run once.
#pragma once

#include <cstdint>
#include <memory>

#include "small_decoder.h"

namespace vexa {

struct SmallRun {
    std::unique_ptr<small::Decoder> decoder;
    uint64_t data = 0;     // file offset of the run's stream; 0 when nothing is under way
    uint64_t input = 0;    // next coded byte to read
    uint64_t end = 0;      // end of the stream's bytes
    uint64_t counted = 0;  // of the decoder's allocations, already counted as work
    std::unique_ptr<uint8_t[]> staging;  // content on its way to the sink: filters, CRC
};

}  // namespace vexa
