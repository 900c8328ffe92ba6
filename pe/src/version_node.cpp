/*
 * Reads and writes a tree of nodes, each laid out as a six-byte header of little-endian 16-bit
 * fields (total length, value length, type), a NUL-terminated UTF-16 key, a value starting on a
 * 4-byte boundary, and then child nodes, each on a 4-byte boundary. NodeReader walks the bytes
 * recursively, bounds each child by its parent's end, and stops at the first fault, which it
 * records as text with its offset. WriteNode appends a node with its children and fills in the
 * header last, once the lengths are known.
 */
#include "version_node.h"

#include <algorithm>

#include "byte_fields.h"

namespace vexa::pe {
namespace {

// The three header fields: total length, value length and type, two bytes each.
constexpr size_t kHeaderBytes = 6;

class NodeReader {
  public:
    NodeReader(std::span<const uint8_t> resource, std::string& fault)
        : resource_(resource), fault_(fault) {}

    // The node at `offset`, which must end by `limit`; `length` gets its wLength.
    std::optional<VersionNode> Read(size_t offset, size_t limit, int depth, size_t& length) {
        if (depth >= kMaxVersionNodeDepth) return Fail("nodes nested too deeply", offset);
        // Written as a subtraction so it cannot overflow; every caller passes an offset no greater
        // than the limit.
        if (limit - offset < kHeaderBytes) return Fail("a node cut short", offset);
        length = uint16_t(LoadLe(resource_, offset, 2));
        if (length < kHeaderBytes) return Fail("a node shorter than its header", offset);
        if (length > limit - offset)
            return Fail(
                depth == 0 ? "a node longer than the resource" : "a node longer than its parent",
                offset);
        const size_t end = offset + length;
        const uint16_t valueLength = uint16_t(LoadLe(resource_, offset + 2, 2));
        VersionNode node;
        node.type = uint16_t(LoadLe(resource_, offset + 4, 2));

        size_t cursor = offset + kHeaderBytes;
        for (;; cursor += 2) {
            // The scan starts inside the node, because a length of at least 6 keeps the cursor no
            // further than the end; fewer than two bytes left means no whole UTF-16 unit remains.
            if (end - cursor < 2) return Fail("a key without its end", offset);
            const uint16_t unit = uint16_t(LoadLe(resource_, cursor, 2));
            if (unit == 0) break;
            node.key.push_back(char16_t(unit));
        }
        // Example: a node at 0 with key "A" stops the scan at cursor 8, so 8 + 2 = 10 aligns up to
        // 12; the clamp to the node's end keeps the later subtractions from wrapping.
        const size_t valueStart = std::min(size_t(AlignUp(cursor + 2, 4)), end);
        size_t valueBytes = valueLength;
        if (node.IsText()) {
            // A text value's length counts 16-bit units and is doubled; an overlong one is cut to
            // the bytes that remain (5 units with 8 bytes left gives 8) rather than rejected.
            valueBytes = std::min(size_t(valueLength) * 2, end - valueStart);
        } else if (valueBytes > end - valueStart) {
            return Fail("a value longer than its node", offset);
        }
        node.value.assign(resource_.begin() + valueStart,
                          resource_.begin() + valueStart + valueBytes);

        // Each child is bounded by this node's end, and the next one starts at the previous
        // child's end aligned to 4; an alignment past the end simply ends the loop.
        for (size_t child = size_t(AlignUp(valueStart + valueBytes, 4)); child < end;) {
            size_t childLength = 0;
            auto parsed = Read(child, end, depth + 1, childLength);
            // The nested call has already written the fault.
            if (!parsed) return std::nullopt;
            node.children.push_back(std::move(*parsed));
            child = size_t(AlignUp(child + childLength, 4));
        }
        // UTF-16 text cannot fill an odd number of bytes, but a text node that holds children
        // may end with a binary one of odd size (nothing pads after a node's last part).
        if (node.IsText() && node.children.empty() && length % 2 != 0)
            return Fail("a text node of odd length", offset);
        return node;
    }

  private:
    // Returns nullopt, so callers can return the result directly from a function that returns an
    // optional.
    std::nullopt_t Fail(const char* what, size_t offset) {
        fault_ = std::string(what) + " at offset " + std::to_string(offset);
        return std::nullopt;
    }

    std::span<const uint8_t> resource_;
    std::string& fault_;
};

// Returns false for a text value of odd byte count or for a length over 16 bits; on false, `out`
// keeps the bytes appended so far.
bool WriteNode(const VersionNode& node, std::vector<uint8_t>& out) {
    if (node.IsText() && node.value.size() % 2 != 0) return false;
    const size_t start = out.size();
    // The header is reserved now and stored at the end, when the node's full size is known.
    out.resize(start + kHeaderBytes);
    for (const char16_t unit : node.key) {
        out.push_back(uint8_t(unit));
        out.push_back(uint8_t(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    // Padding leads only to something that follows.
    if (!node.value.empty() || !node.children.empty()) out.resize(size_t(AlignUp(out.size(), 4)));
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        // Alignment is measured from the start of `out`, so children land on 4-byte boundaries
        // relative to the root.
        out.resize(size_t(AlignUp(out.size(), 4)));
        if (!WriteNode(child, out)) return false;
    }
    const size_t length = out.size() - start;
    // Text values are stored as a count of UTF-16 units, which is what the reader doubles back
    // into bytes.
    const size_t valueLength = node.IsText() ? node.value.size() / 2 : node.value.size();
    if (length > 0xFFFF || valueLength > 0xFFFF) return false;
    StoreLe(out, start, 2, uint32_t(length));
    StoreLe(out, start + 2, 2, uint32_t(valueLength));
    StoreLe(out, start + 4, 2, uint32_t(node.type));
    return true;
}

}  // namespace

std::optional<VersionNode> ParseVersionNode(std::span<const uint8_t> resource, std::string& fault) {
    size_t length = 0;
    // The root may be shorter than the resource; bytes after it are not examined, and its length
    // is discarded.
    return NodeReader(resource, fault).Read(0, resource.size(), 0, length);
}

std::optional<std::vector<uint8_t>> SerializeVersionNode(const VersionNode& root) {
    std::vector<uint8_t> out;
    // A failed write discards any partly written output.
    if (!WriteNode(root, out)) return std::nullopt;
    return out;
}

}  // namespace vexa::pe
