// Finds earlier occurrences of the bytes at each position of the content, anywhere in the
// window: the positions that share a 4-byte hash form a binary search tree ordered by the bytes
// that follow them, newest at the root, so one descent meets the longest matches first and
// re-sorts the tree around the new position. Plus the latest 3-byte match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexa::pack::small {

struct Match {
    uint32_t length;
    uint32_t distance;  // coded form: the source is distance + 1 bytes back
};

// Bytes in common at `a` and `b` of `data`, up to `limit`.
inline size_t CommonLength(std::span<const uint8_t> data, size_t a, size_t b, size_t limit) {
    size_t n = 0;
    while (n < limit && data[a + n] == data[b + n]) ++n;
    return n;
}

class MatchFinder {
  public:
    MatchFinder(std::span<const uint8_t> data, size_t window, unsigned depth, unsigned nice);

    // Matches at `pos`, each longer than the one before, into `out`; returns how many. Every
    // position must be passed once, in order.
    size_t Find(size_t pos, Match* out);

  private:
    // Puts `pos` at the root of its tree; with `out`, stores the matches met on the way.
    size_t Insert(size_t pos, Match* out);

    std::span<const uint8_t> data_;
    size_t window_;
    unsigned depth_, nice_;
    unsigned hashBits_;
    std::vector<uint32_t> head_;   // by 4-byte hash: last position + 1
    std::vector<uint32_t> head3_;  // by 3-byte hash
    // By position modulo the cyclic size, two links: the subtrees of smaller and larger suffixes
    // (position + 1, 0 = none).
    std::vector<uint32_t> tree_;
    size_t cyclicMask_;
};

}  // namespace vexa::pack::small
