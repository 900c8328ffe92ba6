// The matches at every position of a run, for a parser that asks for them in increasing order.
// With a thread of its own the match finder works ahead of the parser, a few chunks of
// positions at a time; the matches are the same either way, since the finder's trees evolve
// alike whether a position's matches are used or not, so the stream never depends on it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "small_match_finder.h"

namespace vexa::pack::small {

class MatchLookahead {
  public:
    // With `threaded` (and a thread to be had), the finder runs on a thread of its own.
    MatchLookahead(std::span<const uint8_t> data, size_t window, unsigned depth, unsigned nice,
                   bool threaded);
    // Stops the finder's thread, finished or not.
    ~MatchLookahead();
    MatchLookahead(const MatchLookahead&) = delete;
    MatchLookahead& operator=(const MatchLookahead&) = delete;

    // The matches at `pos`, each longer than the one before; valid until the next call. Each
    // call asks for a later position than the one before. Rethrows what the finder threw.
    std::span<const Match> At(size_t pos);

  private:
    struct Chunk {
        size_t first = 0;            // the position of ends[0]
        std::vector<uint32_t> ends;  // by position: one past its last match in `matches`
        std::vector<Match> matches;
    };

    void Fill(Chunk& chunk, size_t first);
    void Produce();

    std::span<const uint8_t> data_;
    MatchFinder finder_;
    std::vector<Match> scratch_;  // room for one position's matches
    std::unique_ptr<Chunk> current_;

    // Shared with the finder's thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Chunk>> ready_;   // filled, in order
    std::vector<std::unique_ptr<Chunk>> spare_;  // taken back, for the finder to fill again
    std::exception_ptr failure_;
    bool stop_ = false;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace vexa::pack::small
