/*
 * Makes the archives and self-extractors the tests run. BuildArchive builds an archive with either
 * the block code or, when VEXA_TEST_ARCHIVE_METHOD is "small", the small method. In both cases it
 * then spoils the CRC or the data of each entry flagged for that. FormSelfExtractor reads a stub
 * image and, if a destination is given, writes it into the one empty 256-byte field that
 * FindDefaultDestination finds. It then appends the archive bytes and writes the result to the
 * output path. If the image holds no such field, or holds more than one, forming fails and nothing
 * is written.
 */
#include "sfx_maker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include "small_archive_writer.h"
#include "writer.h"

namespace sfxtest {

namespace {

// Width of the stub's destination field, including its ending zero: a destination of 256 or more
// bytes is refused, so at most 255 bytes fit with a zero after them.
constexpr size_t kFieldSize = 256;

// An empty field is one zero byte, three '?' bytes and 252 zero bytes. All 256 bytes must match,
// which keeps chance hits rare. The caller must leave kFieldSize readable bytes at p.
bool IsEmptyDestinationField(const uint8_t* p) {
    if (p[0] != 0 || p[1] != '?' || p[2] != '?' || p[3] != '?') return false;
    return std::all_of(p + 4, p + kFieldSize, [](uint8_t b) { return b == 0; });
}

// The same entries as a `small` archive: a damaged entry is a run of its own, so that only its
// content is damaged, as in the block code.
std::vector<uint8_t> BuildSmallArchive(const std::vector<ArchiveEntry>& entries) {
    std::vector<vexa::pack::SmallInput> inputs;
    // A damaged entry starts a run, and so does the entry after it. For entries ok, bad, ok this
    // gives startsRun false, true, true.
    bool afterDamaged = false;
    for (const ArchiveEntry& entry : entries) {
        vexa::pack::SmallInput input;
        input.meta.name = entry.name;
        input.meta.attributes = entry.attributes;
        input.content.assign(entry.content.begin(), entry.content.end());
        input.startsRun = entry.damagedData || afterDamaged;
        afterDamaged = entry.damagedData;
        inputs.push_back(std::move(input));
    }
    std::vector<uint8_t> archive = vexa::pack::BuildSmallArchive(inputs);
    // Records are taken in the order of the entries, starting after the archive header; each
    // record is followed by compressedSize bytes of data.
    size_t at = vexa::kHeaderSize;
    for (const ArchiveEntry& entry : entries) {
        VEXA_ENTRY record = vexa::ParseEntry(&archive[at]);
        // XOR with a nonzero mask always changes the stored CRC, so the check fails while the data
        // stays intact.
        if (entry.wrongCrc) record.crc ^= 0x5A5A5A5Au;
        vexa::SerializeEntry(record, &archive[at]);
        const size_t data = at + vexa::kRecordSize;
        // The first 16 data bytes are left alone, then every third byte is flipped. An entry with
        // 16 or fewer compressed bytes is left unchanged.
        if (entry.damagedData)
            for (size_t i = data + 16; i < data + record.compressedSize; i += 3) archive[i] ^= 0xA5;
        at = data + size_t(record.compressedSize);
    }
    return archive;
}

}  // namespace

std::vector<uint8_t> BuildArchive(const std::vector<ArchiveEntry>& entries) {
    // The suite runs on archives of the small method when asked to (a second run in CTest).
    if (const char* method = std::getenv("VEXA_TEST_ARCHIVE_METHOD");
        method && std::string(method) == "small")
        return BuildSmallArchive(entries);
    // Block-code path: each entry is encoded on its own, so its record and data can be altered
    // before the archive is assembled.
    std::vector<vexa::pack::EncodedEntry> encoded;
    for (const ArchiveEntry& entry : entries) {
        vexa::pack::EntryMeta meta;
        meta.name = entry.name;
        meta.attributes = entry.attributes;
        const auto* bytes = reinterpret_cast<const uint8_t*>(entry.content.data());
        encoded.push_back(vexa::pack::EncodeEntry(meta, std::span(bytes, entry.content.size())));
        if (entry.wrongCrc) encoded.back().record.crc ^= 0x5A5A5A5Au;
        // Every third byte from offset 4 is flipped. With 10 data bytes, bytes 4 and 7 change.
        if (entry.damagedData)
            for (size_t i = 4; i < encoded.back().data.size(); i += 3)
                encoded.back().data[i] ^= 0xA5;
    }
    return vexa::pack::BuildArchive(encoded);
}

// Every byte offset is tried. The result is empty both when no field matches and when a second
// match turns up, so only a unique field is ever returned.
std::optional<size_t> FindDefaultDestination(const std::vector<uint8_t>& image) {
    std::optional<size_t> found;
    for (size_t i = 0; i + kFieldSize <= image.size(); ++i) {
        if (!IsEmptyDestinationField(image.data() + i)) continue;
        if (found) return std::nullopt;
        found = i;
    }
    return found;
}

// A file that cannot be opened gives an empty vector, as an empty file does; FormSelfExtractor
// refuses both.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Returns an empty string on success, otherwise a message. An empty initialDestination leaves the
// stub's field as it is.
std::string FormSelfExtractor(const std::string& stubPath, const std::vector<uint8_t>& archive,
                              const std::string& output, const std::string& initialDestination) {
    std::vector<uint8_t> image = ReadFileBytes(stubPath);
    if (image.empty()) return "cannot read the stub " + stubPath;
    if (!initialDestination.empty()) {
        if (initialDestination.size() >= kFieldSize) return "initial destination too long";
        const std::optional<size_t> field = FindDefaultDestination(image);
        if (!field) return "no unique initial destination field in " + stubPath;
        // The whole field is zeroed first, so the shorter destination copied over it stays
        // zero-terminated and no '?' is left behind.
        std::fill_n(image.begin() + std::ptrdiff_t(*field), kFieldSize, 0);
        std::memcpy(image.data() + *field, initialDestination.data(), initialDestination.size());
    }
    // The archive starts at the first byte after the stub's file contents.
    image.insert(image.end(), archive.begin(), archive.end());
    if (!WriteFileBytes(output, image)) return "cannot write " + output;
    return {};
}

}  // namespace sfxtest
