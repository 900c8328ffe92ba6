// Little-endian numbers in byte buffers, independent of the host's byte order, for every file
// format the project reads and writes: the archive's records and blocks, the self-extractor's
// settings and the Windows formats (PE images, resources, icons). Header-only and
// allocation-free, so the self-extractor reads with the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexa {

// Fixed widths at a pointer: the archive's fields and the stub's settings.
constexpr uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr uint64_t LoadLE64(const uint8_t* p) {
    return LoadLE32(p) | uint64_t(LoadLE32(p + 4)) << 32;
}
constexpr void StoreLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
constexpr void StoreLE64(uint8_t* p, uint64_t v) {
    StoreLE32(p, uint32_t(v));
    StoreLE32(p + 4, uint32_t(v >> 32));
}

// A field of 1 to 4 bytes at an offset of a buffer: the Windows formats, whose fields come in
// several widths.
inline uint32_t LoadLe(std::span<const uint8_t> bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}
inline void StoreLe(std::span<uint8_t> bytes, size_t at, size_t width, uint32_t value) {
    for (size_t i = 0; i < width; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// An offset rounded up to the next multiple of `alignment` (not 0), as those formats lay
// fields and sections out.
constexpr uint64_t AlignUp(uint64_t value, uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace vexa
