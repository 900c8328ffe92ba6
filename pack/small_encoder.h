// Encoder of the `small` method's streams.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vexa::pack {

struct SmallStreamOptions {
    unsigned windowLog = 0;     // 0: the smallest window that holds the content, at most 64 MiB
    unsigned searchDepth = 48;  // chain links followed at each position
    unsigned niceLength = 96;   // a match this long is taken without weighing others
    // 2 or more: the match finder works on a thread of its own, ahead of the parser. The
    // stream is the same for any value.
    unsigned threads = 1;
};

// One stream (header and coded bytes) that decodes to `content`. Deterministic.
std::vector<uint8_t> EncodeSmallStream(std::span<const uint8_t> content,
                                       const SmallStreamOptions& options = {});

// True when `content` looks like x86 code whose calls gain from the branch filter: more of its
// near call and jump targets repeat as absolute addresses than as relative ones (half as many
// again).
bool WantsX86Filter(std::span<const uint8_t> content);

}  // namespace vexa::pack
