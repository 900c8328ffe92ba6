/*
 * Finds and fills the stub's initial-destination field, and reads back the destination a built
 * self-extractor proposes. PrepareStub refuses a stub that already carries an archive signature or
 * that has anything but exactly one empty field. It then checks the destination with
 * DestinationProblem and writes it, adding the mark when the destination leaves room for it.
 * ReadProposedDestination works the other way round: one remaining empty field means the stub's
 * own folder; otherwise it scans for fields ending in the mark and keeps the text only when
 * exactly one is found.
 */
#include "sfx_stub.h"

#include <algorithm>
#include <cstring>

#include "reader_helpers.h"

namespace vexa::cli {

namespace {

// The caller must supply kDestinationFieldSize readable bytes at `p`. The field is empty when byte
// 0 is zero, bytes 1 to 3 are '?', and all the rest are zero.
bool IsEmptyField(const uint8_t* p) {
    if (p[0] != 0 || p[1] != '?' || p[2] != '?' || p[3] != '?') return false;
    for (size_t i = 4; i < kDestinationFieldSize; ++i)
        if (p[i] != 0) return false;
    return true;
}

// A field vexa sfx filled: text, a NUL, zeros, the mark at the end.
bool IsMarkedField(const uint8_t* p, size_t& length) {
    // The mark fills the last four bytes of the field, so its 'V' sits at offset
    // kDestinationFieldSize - 3, which the caller tests first.
    const uint8_t* mark = p + kDestinationFieldSize - sizeof kDestinationMark;
    if (std::memcmp(mark, kDestinationMark, sizeof kDestinationMark) != 0) return false;
    length = 0;
    while (length < kMaxMarkedDestinationLength && p[length] >= 0x20 && p[length] != 0x7F) ++length;
    if (length == 0) return false;
    // Only zeros may lie between the text and the mark. A 251-byte text leaves exactly one zero
    // byte there.
    return std::all_of(p + length, mark, [](uint8_t byte) { return byte == 0; });
}

}  // namespace

ProposedDestination ReadProposedDestination(std::span<const uint8_t> image) {
    ProposedDestination found;
    // PrepareStub clears the field whenever it writes a destination, so an untouched empty field
    // means no destination was given.
    if (FindDestinationField(image).count == 1) {
        found.kind = ProposedDestination::Kind::OwnFolder;
        return found;
    }
    size_t marked = 0;
    // The scan slides one byte at a time. An image shorter than the field makes no pass.
    for (size_t i = 0; i + kDestinationFieldSize <= image.size(); ++i) {
        size_t length = 0;
        if (image[i + kDestinationFieldSize - 3] != 'V' || !IsMarkedField(&image[i], length))
            continue;
        // Only the first marked field's text is kept; the count afterwards decides whether it is
        // used.
        if (marked++ == 0) found.text.assign(reinterpret_cast<const char*>(&image[i]), length);
    }
    // Two marked fields: no telling which one the self-extractor reads.
    if (marked == 1)
        found.kind = ProposedDestination::Kind::Given;
    else
        found.text.clear();
    return found;
}

FieldSearch FindDestinationField(std::span<const uint8_t> image) {
    FieldSearch search;
    if (image.size() < kDestinationFieldSize) return search;
    for (size_t i = 0; i + kDestinationFieldSize <= image.size(); ++i) {
        if (image[i + 1] != '?' || !IsEmptyField(image.data() + i)) continue;
        // Every occurrence is counted so that PrepareStub can refuse an ambiguous stub; `offset`
        // keeps the first one.
        if (search.count++ == 0) search.offset = i;
    }
    return search;
}

std::optional<size_t> FindSignature(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8) return std::nullopt;
    // The search range ends 7 bytes before the end of the buffer.
    const uint8_t* at = FindSignatureStart(bytes.data(), bytes.data() + bytes.size() - 7);
    if (!at) return std::nullopt;
    return size_t(at - bytes.data());
}

std::string DestinationProblem(const std::string& destination) {
    if (destination.empty()) return "the default destination is empty";
    if (destination.size() > kMaxDestinationLength)
        return "the default destination is " + std::to_string(destination.size()) +
               " bytes; at most " + std::to_string(kMaxDestinationLength) + " fit";
    // The edit field of the stub's dialog shows one line; a NUL would also cut the field short.
    for (size_t i = 0; i < destination.size(); ++i) {
        const auto byte = uint8_t(destination[i]);
        if (byte == 0) return "the default destination holds a NUL byte";
        if (byte < 0x20 || byte == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            // Positions are 1-based: a tab as the third byte gives "(0x09 at byte 3)".
            return std::string("the default destination holds a control character (0x") +
                   kHex[byte >> 4] + kHex[byte & 15] + " at byte " + std::to_string(i + 1) + ")";
        }
    }
    return {};
}

std::string PrepareStub(std::vector<uint8_t>& image,
                        const std::optional<std::string>& destination) {
    if (const auto at = FindSignature(image))
        return "the stub already holds an archive signature (at offset " + std::to_string(*at) +
               "); use a stub as built";
    const FieldSearch field = FindDestinationField(image);
    if (field.count == 0)
        return "the stub has no empty initial-destination field (not a stub as built, or one "
               "already given a destination)";
    if (field.count > 1)
        return "the stub holds the initial-destination field " + std::to_string(field.count) +
               " times; cannot tell which one to use";
    // Without a destination the stub is only checked, and the field stays empty.
    if (!destination) return {};
    if (std::string problem = DestinationProblem(*destination); !problem.empty()) return problem;
    uint8_t* slot = image.data() + field.offset;
    // Zeroing the whole field removes the question marks, so the field is no longer found as
    // empty.
    std::memset(slot, 0, kDestinationFieldSize);
    std::memcpy(slot, destination->data(), destination->size());
    // A destination of 252 to 255 bytes is written without the mark, so ReadProposedDestination
    // cannot find it again.
    if (destination->size() <= kMaxMarkedDestinationLength)
        std::memcpy(slot + kDestinationFieldSize - sizeof kDestinationMark, kDestinationMark,
                    sizeof kDestinationMark);
    return {};
}

}  // namespace vexa::cli
