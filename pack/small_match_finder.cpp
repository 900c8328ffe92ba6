/*
 * Finds, for each position in turn, the earlier matches of the bytes there. A 3-byte hash table
 * keeps only the latest position. A 4-byte hash table heads binary trees of earlier positions,
 * whose links sit in a cyclic array indexed by position. Each call checks the near 3-byte
 * candidate, then descends the tree recording each longer match, leaving the new position at the
 * root, so every position must come once, in increasing order.
 */
#include "small_match_finder.h"

#include <algorithm>
#include <bit>

#include "small_model.h"

namespace vexa::pack::small {

namespace {

constexpr unsigned kHash3Bits = 16;
constexpr size_t kNear3 = size_t(1) << 14;  // a 3-byte match farther away costs more than it saves

uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

MatchFinder::MatchFinder(std::span<const uint8_t> data, size_t window, unsigned depth,
                         unsigned nice)
    : data_(data), window_(window), depth_(depth), nice_(nice) {
    // E.g. 3000 bytes and a 64 MiB window: span 4096, cyclic 4096, hashBits_ 12 and 8192 tree
    // links; positions farther back than the cyclic size have lost their links.
    const size_t span = std::max<size_t>(std::bit_ceil(std::max<size_t>(data.size(), 1)), 1024);
    const size_t cyclic = std::min(span, window);
    hashBits_ = std::clamp(unsigned(std::bit_width(cyclic)) - 1, 12u, 22u);
    head_.assign(size_t(1) << hashBits_, 0);
    head3_.assign(size_t(1) << kHash3Bits, 0);
    tree_.assign(2 * cyclic, 0);
    cyclicMask_ = cyclic - 1;
}

size_t MatchFinder::Insert(size_t pos, Match* out) {
    const size_t avail = std::min<size_t>(data_.size() - pos, vexa::small::kMaxMatch);
    // With fewer than 4 bytes left the position is not inserted, so it is never a candidate later.
    if (avail < 4) return 0;
    const uint8_t* cur = &data_[pos];
    const uint32_t word = Load32(cur);
    size_t count = 0;
    // Only matches longer than `best` are recorded, which keeps the lengths strictly increasing.
    size_t best = 2;
    // The latest 3-byte match, read before this position replaces it.
    const uint32_t h3 = ((word & 0xFFFFFF) * 2654435761u) >> (32 - kHash3Bits);
    // head3_ holds position + 1, so 0 means no earlier position.
    if (out && head3_[h3] != 0 && pos - (head3_[h3] - 1) <= kNear3) {
        const size_t from = head3_[h3] - 1;
        const size_t n = CommonLength(data_, pos, from, avail);
        if (n >= 3) {
            out[count++] = {uint32_t(n), uint32_t(pos - from - 1)};
            best = n;
        }
    }
    head3_[h3] = uint32_t(pos + 1);

    const uint32_t h = (word * 2654435761u) >> (32 - hashBits_);
    uint32_t candidate = head_[h];
    head_[h] = uint32_t(pos + 1);
    // Bytes compared stop at the nice length; the last match is lengthened afterwards.
    const size_t limit = std::min<size_t>(avail, nice_);
    const size_t reach = std::min(window_, cyclicMask_ + 1);
    uint32_t* smaller = &tree_[2 * (pos & cyclicMask_)];
    uint32_t* larger = smaller + 1;
    size_t smallerLength = 0, largerLength = 0;
    for (unsigned depth = depth_;; --depth) {
        const size_t from = size_t(candidate) - 1;
        // The descent ends at an empty link, at a candidate outside the cyclic array whose slots
        // are already reused, or when the depth is spent; either way both open links of the new
        // node are closed.
        if (candidate == 0 || pos - from > reach || depth == 0) {
            *smaller = *larger = 0;
            break;
        }
        uint32_t* pair = &tree_[2 * (from & cyclicMask_)];
        const uint8_t* earlier = &data_[from];
        // Every node below shares at least the shorter of the prefixes known on either side, so
        // those bytes are not compared again.
        size_t n = std::min(smallerLength, largerLength);
        while (n < limit && earlier[n] == cur[n]) ++n;
        if (out && n > best) {
            const Match m{uint32_t(n), uint32_t(pos - from - 1)};
            // A longer match at the same distance replaces the 3-byte one.
            if (count > 0 && out[count - 1].distance == m.distance)
                out[count - 1] = m;
            else
                out[count++] = m;
            best = n;
        }
        // A match up to the limit takes the earlier node's place, so that node leaves the tree.
        if (n == limit) {
            // The earlier position's subtrees become the new root's.
            *smaller = pair[0];
            *larger = pair[1];
            break;
        }
        // The earlier suffix sorts below the current one: it and its smaller subtree hang on the
        // open smaller link, and the descent goes on into its larger child.
        if (earlier[n] < cur[n]) {
            *smaller = candidate;
            smaller = pair + 1;
            candidate = *smaller;
            smallerLength = n;
        } else {
            *larger = candidate;
            larger = pair;
            candidate = *larger;
            largerLength = n;
        }
    }
    // A match cut at nice_ is lengthened by a plain compare, up to avail.
    if (count > 0 && out[count - 1].length == limit && limit < avail) {
        Match& last = out[count - 1];
        last.length = uint32_t(CommonLength(data_, pos, pos - last.distance - 1, avail));
    }
    return count;
}

size_t MatchFinder::Find(size_t pos, Match* out) {
    return Insert(pos, out);
}

}  // namespace vexa::pack::small
