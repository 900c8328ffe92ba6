// Fixtures for the reader tests: temporary folders, crafted blocks and archives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "coder_rules.h"
#include "crc32.h"
#include "format.h"
#include "writer.h"

namespace vexa::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    // A single 64-bit Mersenne Twister, seeded once from std::random_device and shared by every
    // TempDir, draws a new number for each construction. Folders made in one process therefore get
    // different names unless a draw repeats. create_directories is called without an error_code,
    // so a failure throws from the constructor.
    TempDir() {
        static std::mt19937_64 rng{std::random_device{}()};
        path_ = fs::temp_directory_path() / ("vexa-test-" + std::to_string(rng()));
        fs::create_directories(path_);
    }
    // Owner write permission is first added to everything below the folder, so read-only files
    // left by a test do not stop remove_all. Each call takes the same error_code and nothing
    // checks it, so failures to change or remove are ignored.
    ~TempDir() {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(path_, ec))
            fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    // Joins a name below the folder, so `dir / "a.vexa"` gives a full path without going through
    // path().
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Truncates any earlier content and writes exactly these bytes in binary mode. The parent folder
// must already exist, because std::ofstream does not create folders.
inline void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Binary mode keeps every byte as stored, with no newline translation, so the result can be
// compared with Bytes written by WriteFile.
inline Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// XORs each byte with kScrambleMask. Applying it twice gives the input back, so the same function
// converts between plain and stored literal values in either direction.
inline Bytes Scrambled(const Bytes& bytes) {
    Bytes out(bytes.size());
    std::transform(bytes.begin(), bytes.end(), out.begin(),
                   [](uint8_t b) { return uint8_t(b ^ kScrambleMask); });
    return out;
}

// Each memcpy is guarded because data() of an empty vector may be null, and memcpy with a null
// pointer is undefined even for a length of zero.
inline Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes out(a.size() + b.size());
    if (!a.empty()) std::memcpy(out.data(), a.data(), a.size());
    if (!b.empty()) std::memcpy(out.data() + a.size(), b.data(), b.size());
    return out;
}

// Builds one block token by token, with explicit literal width and match lengths. Literal
// values are the decoder's output bytes (the stored, scrambled form).
class TokenBlock {
  public:
    // The first 8 bits of every block are the literal width itself, so a width above 255 cannot be
    // represented there. Literal() then uses that same width for each value.
    explicit TokenBlock(unsigned width) : width_(width) { bits_.Write(width, 8); }
    // A literal costs 1 + width bits: a 0 flag, then the value. With width 8, Literals("ab") adds
    // 18 bits after the 8-bit width.
    TokenBlock& Literal(uint32_t value) {
        bits_.Write(0, 1);
        bits_.Write(value, width_);
        return *this;
    }
    TokenBlock& Literals(const std::string& text) {
        for (unsigned char c : text) Literal(c);
        return *this;
    }
    // A 1 flag, then the length code chosen by EmitMatchLength. The lambda sends each (value,
    // count) pair into the same writer, so the code follows its flag in order.
    TokenBlock& Match(uint64_t length) {
        bits_.Write(1, 1);
        EmitMatchLength(length, [&](uint64_t v, unsigned n) { bits_.Write(v, n); });
        return *this;
    }
    // Writes arbitrary bits with no token flag. This lets a test build streams the coder rules
    // would never produce.
    TokenBlock& Raw(uint64_t value, unsigned count) {
        bits_.Write(value, count);
        return *this;
    }
    // Counts everything written so far, including the 8-bit width. For example, width 8 followed
    // by three literals gives 8 + 3·9 = 35.
    uint64_t Bits() const { return bits_.BitCount(); }
    // Header (N in bits 3-31, `lowBits` below) and payload; N defaults to the bits written.
    Bytes Block(std::optional<uint64_t> n = std::nullopt, uint32_t lowBits = 1) {
        // When n is given, the header may claim more or fewer bits than were written. The payload
        // is zero-padded or cut to ceil(n/8) bytes; for 35 bits that is 5 bytes.
        const uint64_t bits = n.value_or(bits_.BitCount());
        Bytes payload = bits_.Finish();
        payload.resize(size_t((bits + 7) / 8), 0);
        Bytes header(4);
        // N is shifted up 3 places and `lowBits` fills bits 0–2. The uint32 cast drops any part of
        // N above 29 bits.
        StoreLE32(header.data(), uint32_t(bits << 3) | lowBits);
        return Concat(header, payload);
    }

  private:
    // Width in bits of every literal value. It is also written as the block's first byte.
    unsigned width_;
    pack::BitWriter bits_;
};

// An entry made of crafted blocks, with the record fields given explicitly.
struct RawEntry {
    // Copied into the record's fixed name field; MakeRecord cuts it at that field's size.
    std::string name;
    // Concatenated in order to form the entry's data. Each element may hold one block or several
    // back to back.
    std::vector<Bytes> blocks;
    // Stored in the record as given. Nothing checks it against the blocks, so a test can make it
    // disagree.
    uint32_t crc = 0;
    uint64_t originalSize = 0;
    uint32_t attributes = kAttributeArchive;
    // Set this to make the record claim a different number of blocks than `blocks` holds.
    std::optional<uint64_t> blockCount;      // defaults to blocks.size()
    // Set this to make the record claim a different data length than the concatenated blocks.
    std::optional<uint64_t> compressedSize;  // defaults to the blocks' bytes
};

// `r{}` zero-fills the record, so a short name is padded with zeros. A name as long as the field
// fills it completely with no terminating zero.
inline VEXA_ENTRY MakeRecord(const RawEntry& e, uint64_t dataSize) {
    VEXA_ENTRY r{};
    std::memcpy(r.name, e.name.data(), std::min(e.name.size(), sizeof(r.name)));
    r.crc = e.crc;
    r.blockCount = e.blockCount.value_or(e.blocks.size());
    r.compressedSize = e.compressedSize.value_or(dataSize);
    r.originalSize = e.originalSize;
    r.attributes = e.attributes;
    return r;
}

// The entry count in the header can be overridden to claim more or fewer entries than follow. Each
// entry is written as its record followed directly by its data, with nothing between entries.
inline Bytes MakeArchive(const std::vector<RawEntry>& entries, uint64_t headerWord = 2,
                         std::optional<uint64_t> entryCount = std::nullopt) {
    Bytes archive = pack::HeaderBytes(entryCount.value_or(entries.size()), headerWord);
    for (const auto& e : entries) {
        Bytes data;
        for (const auto& b : e.blocks) data.insert(data.end(), b.begin(), b.end());
        const Bytes record = pack::RecordBytes(MakeRecord(e, data.size()));
        archive.insert(archive.end(), record.begin(), record.end());
        archive.insert(archive.end(), data.begin(), data.end());
    }
    return archive;
}

// A real entry encoded by the writer, with the given plain content.
inline RawEntry EncodedEntry(const std::string& name, const Bytes& content,
                             uint32_t attributes = kAttributeArchive) {
    // The writer returns all blocks as one byte run. `blocks` therefore holds a single element,
    // and blockCount is copied from the writer's record; without it, MakeRecord would record 1.
    // compressedSize is left empty so it defaults to the data length.
    const auto encoded = pack::EncodeEntry({name, attributes, 0}, content);
    RawEntry e;
    e.name = name;
    e.blocks.push_back(encoded.data);  // all blocks back to back
    e.blockCount = encoded.record.blockCount;
    e.crc = encoded.record.crc;
    e.originalSize = encoded.record.originalSize;
    e.attributes = attributes;
    return e;
}

// Pseudo-random bytes with some repetition, reproducible from the seed.
inline Bytes SampleBinary(size_t size, uint32_t seed) {
    // The result depends only on the seed. After 64 bytes, about one step in three copies 4–203
    // bytes from 1 to min(size−1, 4096) bytes back; otherwise it adds 1–32 random bytes. Copying
    // one byte at a time lets a copy be longer than its distance, so with a distance of 1 the copy
    // repeats a single byte.
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        if (out.size() > 64 && rng() % 3 == 0) {
            // Because out.size() is above 64 here, the modulus is at least 64 and never zero.
            const size_t back = 1 + rng() % std::min<size_t>(out.size() - 1, 4096);
            const size_t len = 4 + rng() % 200;
            for (size_t i = 0; i < len && out.size() < size; ++i)
                out.push_back(out[out.size() - back]);
        } else {
            const size_t len = 1 + rng() % 32;
            for (size_t i = 0; i < len && out.size() < size; ++i) out.push_back(uint8_t(rng()));
        }
    }
    return out;
}

// The modulus 15 below must equal the number of words in the array. The last word is cut short
// when needed, so the output is exactly `size` bytes.
inline Bytes SampleText(size_t size, uint32_t seed) {
    static const char* words[] = {"the ",    "archive ", "entry ",  "block ",    "decoder ",
                                  "stream ", "of ",      "and ",    "\n",        "prediction ",
                                  "table ",  "self ",    "extract", "Tarnwick ", "1998 "};
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        for (const char* c = words[rng() % 15]; *c && out.size() < size; ++c)
            out.push_back(uint8_t(*c));
    }
    return out;
}

}  // namespace vexa::test
