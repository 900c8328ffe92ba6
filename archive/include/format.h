// On-disk layout of an archive: header, entry record, block framing and the fixed constants
// shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The two records, shared with the C header of the library.
#include "vexa_records.h"

// Fields of the records and blocks are read and written with these.
#include "byte_fields.h"

namespace vexa {

// The two signature halves are kept as enumerators so that the program image never holds
// the 8-byte sequence: only an appended archive may spell it out.
enum : uint32_t {
    kSignatureWord = 0x41584556u,  // "VEXA" read little-endian
    kFormatTag = 0x8F000001u,
    // Archives of the `small` method: the same header and records, another meaning of the
    // entry data (below). Readers of the original format see no archive in them.
    kSmallFormatTag = 0x8F000002u,
};
enum : uint8_t { kSignatureFirstByte = 0x56 };  // 'V'

constexpr size_t kHeaderSize = sizeof(VEXA_HEADER);
constexpr size_t kRecordSize = sizeof(VEXA_ENTRY);
constexpr size_t kNameFieldSize = 100;
constexpr size_t kMaxNameLength = kNameFieldSize - 1;

constexpr uint8_t kScrambleMask = 0x6D;
constexpr uint32_t kAttributeMask = 0x3F;
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;

// Output of one block never exceeds the decoder's buffer; writers cut content into blocks of
// kBlockSize bytes.
constexpr size_t kOutputBufferSize = 4194560;  // 4 MiB + 256
constexpr size_t kBlockSize = 4194304;         // 4 MiB
constexpr uint64_t kMaxPayloadBits = (uint64_t{1} << 29) - 1;
constexpr size_t kBlockHeaderSize = 4;

// True when the 8 bytes at p are the signature of an archive of either method.
inline bool IsSignature(const uint8_t* p) {
    const uint32_t tag = LoadLE32(p + 4);
    return LoadLE32(p) == kSignatureWord && (tag == kFormatTag || tag == kSmallFormatTag);
}

// In a `small` archive, entries form solid runs: a record whose block count is 1 starts a run,
// and its data is one stream (small_decoder.h) that decodes to its content followed by the
// content of every following record whose block count is 0, in order; those carry no data of
// their own. The crc, sizes, time, attributes and name keep their meaning. The reserved field
// holds the entry's filters.
constexpr uint64_t kRunStartBlockCount = 1;
constexpr uint32_t kEntryX86Filter = 0x01;  // the content went through the x86 branch filter

// Records and headers travel as raw bytes; these convert with explicit byte order.
VEXA_HEADER ParseHeader(const uint8_t* bytes);
void SerializeHeader(const VEXA_HEADER& header, uint8_t* bytes);
VEXA_ENTRY ParseEntry(const uint8_t* bytes);
void SerializeEntry(const VEXA_ENTRY& entry, uint8_t* bytes);

// Length of a record's name, never reading past the 100-byte field.
inline size_t EntryNameLength(const VEXA_ENTRY& entry) {
    const void* nul = std::memchr(entry.name, 0, kNameFieldSize);
    return nul ? size_t(static_cast<const char*>(nul) - entry.name) : kNameFieldSize;
}

}  // namespace vexa
