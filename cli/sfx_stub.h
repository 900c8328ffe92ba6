// Checks and patches the self-extractor stub before an archive is appended to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexa::cli {

// The stub's initial-destination field: 256 bytes in its initialised data, built as a NUL,
// three question marks and zeros, so that it can be found in the file and filled in.
constexpr size_t kDestinationFieldSize = 256;
constexpr size_t kMaxDestinationLength = kDestinationFieldSize - 1;

struct FieldSearch {
    size_t count = 0;   // how many times the empty field occurs
    size_t offset = 0;  // where the first one starts
};

FieldSearch FindDestinationField(std::span<const uint8_t> image);

// vexa sfx ends a filled field with this mark when the destination leaves room for it (at most
// kMaxMarkedDestinationLength bytes): the self-extractor reads the field only up to the NUL after
// the destination, and vexa info finds the field again by the mark.
constexpr uint8_t kDestinationMark[4] = {0, 'V', 'X', 'D'};
constexpr size_t kMaxMarkedDestinationLength = kDestinationFieldSize - sizeof kDestinationMark - 1;

// The destination a self-extractor proposes, as vexa info reads it from its image.
struct ProposedDestination {
    enum class Kind {
        OwnFolder,    // the field is empty: the folder the self-extractor is in
        Given,        // vexa sfx --default-dest; `text` holds it
        NotRecorded,  // no empty field and no marked one
    };
    Kind kind = Kind::NotRecorded;
    std::string text;
};
ProposedDestination ReadProposedDestination(std::span<const uint8_t> image);

// Offset of the first archive signature in `bytes`, if any.
std::optional<size_t> FindSignature(std::span<const uint8_t> bytes);

// What is wrong with a default destination (empty, too long, a control character), empty when
// nothing is.
std::string DestinationProblem(const std::string& destination);

// Checks that `image` is a stub the archive can be appended to and, when `destination` is
// given, writes it into the field (and the mark, where it fits). Returns an error message, empty on
// success.
std::string PrepareStub(std::vector<uint8_t>& image, const std::optional<std::string>& destination);

}  // namespace vexa::cli
