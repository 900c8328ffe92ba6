/*
 * Hands the parser each position's matches from chunks of consecutive positions, filled either
 * inline or by a producer thread that stays up to kChunksAhead chunks ahead. Filled chunks pass
 * through ready_ in order, and the parser returns each finished chunk to spare_ for reuse, which
 * bounds memory; both queues are shared under mutex_ and changed_. A failure on the thread is
 * stored and rethrown from At.
 */
#include "small_match_lookahead.h"

#include <algorithm>
#include <system_error>

namespace vexa::pack::small {

namespace {

// Positions a chunk holds, and how many filled chunks the finder may have waiting: enough to
// ride out the parser's uneven pace, little memory (a few MiB at most).
constexpr size_t kChunkPositions = size_t(1) << 14;
constexpr size_t kChunksAhead = 4;

}  // namespace

MatchLookahead::MatchLookahead(std::span<const uint8_t> data, size_t window, unsigned depth,
                               unsigned nice, bool threaded)
    : data_(data), finder_(data, window, depth, nice), scratch_(size_t(depth) + 2) {
    // A run of one chunk is over before a thread would have started.
    if (!threaded || data.size() <= kChunkPositions) return;
    try {
        thread_ = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
        // No thread to be had: the parser's own thread finds the matches.
    }
}

MatchLookahead::~MatchLookahead() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so a producer waiting on changed_ cannot miss it.
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// ends is cumulative: positions with 2, 0 and 1 matches give ends 2, 2, 3.
void MatchLookahead::Fill(Chunk& chunk, size_t first) {
    const size_t end = std::min(data_.size(), first + kChunkPositions);
    chunk.first = first;
    chunk.ends.clear();
    chunk.matches.clear();
    for (size_t pos = first; pos < end; ++pos) {
        const size_t found = finder_.Find(pos, scratch_.data());
        chunk.matches.insert(chunk.matches.end(), scratch_.begin(),
                             scratch_.begin() + std::ptrdiff_t(found));
        chunk.ends.push_back(uint32_t(chunk.matches.size()));
    }
}

void MatchLookahead::Produce() {
    try {
        for (size_t first = 0; first < data_.size(); first += kChunkPositions) {
            std::unique_ptr<Chunk> chunk;
            {
                std::unique_lock lock(mutex_);
                // Sleeps while the parser already has kChunksAhead chunks unread.
                changed_.wait(lock, [&] { return stop_ || ready_.size() < kChunksAhead; });
                if (stop_) return;
                if (!spare_.empty()) {
                    chunk = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            if (!chunk) chunk = std::make_unique<Chunk>();
            // Filled outside the lock; while the thread runs, finder_ is touched only by it.
            Fill(*chunk, first);
            {
                const std::lock_guard lock(mutex_);
                ready_.push_back(std::move(chunk));
            }
            changed_.notify_all();
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        changed_.notify_all();
    }
}

std::span<const Match> MatchLookahead::At(size_t pos) {
    while (!current_ || pos >= current_->first + current_->ends.size()) {
        const size_t next = current_ ? current_->first + current_->ends.size() : 0;
        if (next >= data_.size()) return {};  // past the run: nothing to match
        // Without a thread the one chunk is refilled in place, so the previous span expires.
        if (!thread_.joinable()) {
            if (!current_) current_ = std::make_unique<Chunk>();
            Fill(*current_, next);
            continue;
        }
        std::unique_lock lock(mutex_);
        if (current_) spare_.push_back(std::move(current_));
        // The wait ends with ready_ empty only after a failure.
        changed_.wait(lock, [&] { return !ready_.empty() || failure_; });
        if (ready_.empty()) std::rethrow_exception(failure_);
        current_ = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
    }
    // E.g. first 16384, pos 16386, ends 2, 2, 3: index 2, begin 2, one match.
    const size_t index = pos - current_->first;
    const uint32_t begin = index == 0 ? 0 : current_->ends[index - 1];
    return {current_->matches.data() + begin, current_->ends[index] - begin};
}

}  // namespace vexa::pack::small
