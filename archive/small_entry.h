// Decodes one entry of a `small` archive from its solid run, continuing where the stream's last
// decode of that run stopped when it can, and checks the entry's CRC.
#pragma once

#include "decode_entry.h"
#include "stream.h"

namespace vexa {

// Progress, when given, sees a percentage before each step of output and 100 at the end; the
// cancel signal is polled between steps. The CRC verdict comes after all content was handed
// over.
Result DecodeSmallEntry(VEXA_STREAM& stream, const VEXA_ENTRY& entry, const RecordIndex::Run& where,
                        const BlockSink& sink, ProgressCallback progress);

}  // namespace vexa
