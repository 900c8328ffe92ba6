// Decoder of the `small` method's streams. Pure: bytes in through a source, bytes out to a sink,
// no file or OS access. A stream may be decoded in several calls, so that the entries of a solid
// run come out one after another from one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "result.h"
#include "small_model.h"

namespace vexa::small {

struct StreamHeader {
    unsigned windowLog = 0;
    uint64_t size = 0;  // decoded bytes
};

// Reads the stream header; false when its window is outside the supported range.
bool ParseStreamHeader(const uint8_t* bytes, StreamHeader& header);
void StoreStreamHeader(const StreamHeader& header, uint8_t* bytes);

class Decoder {
  public:
    // Delivers up to `count` coded bytes after the header; 0 when none are left.
    using Source = std::function<size_t(uint8_t* into, size_t count)>;
    // Receives decoded bytes in order; anything but Success ends the decode with that result.
    using Sink = std::function<Result(const uint8_t* data, size_t count)>;

    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Starts over on a new stream. No window is reserved yet: it grows with the output, up to
    // the stream's window, so a header that lies about either costs nothing.
    void Start(const StreamHeader& header, Source source);
    // Decodes the stream's next `count` bytes. ArchiveCorrupt for a count past the stream's
    // size, a distance before the first byte or past the window, a match past the size, coded
    // bytes that end early; Unknown when the window cannot be allocated. After a failure the
    // decoder must be started again.
    Result Decode(uint64_t count, const Sink& sink);

    uint64_t Produced() const { return produced_; }
    uint64_t Size() const { return header_.size; }
    uint64_t BytesAllocated() const { return allocated_; }

  private:
    struct Range;
    bool MakeRoom(const Sink& sink, Result& failure);
    Result Flush(const Sink& sink);
    uint8_t Back(uint32_t distance) const;  // the byte `distance` + 1 positions back
    Result Copy(uint32_t distance, uint64_t length, const Sink& sink);

    StreamHeader header_;
    size_t windowSize_ = 0;
    std::unique_ptr<Model> model_;
    std::unique_ptr<Range> range_;
    std::unique_ptr<uint8_t[]> window_;
    size_t capacity_ = 0;
    size_t position_ = 0;  // in the window
    size_t flushed_ = 0;   // window bytes before this were handed over
    uint64_t produced_ = 0;
    uint64_t allocated_ = 0;
    unsigned state_ = 0;
    uint32_t reps_[4] = {};
    uint64_t pendingLength_ = 0;  // of a match cut by the end of a Decode call
};

// A source over coded bytes held in memory (the stream's bytes after its header).
inline Decoder::Source MemorySource(const uint8_t* bytes, size_t count) {
    return [bytes, count, at = size_t(0)](uint8_t* into, size_t wanted) mutable {
        const size_t n = wanted < count - at ? wanted : count - at;
        for (size_t i = 0; i < n; ++i) into[i] = bytes[at + i];
        at += n;
        return n;
    };
}

}  // namespace vexa::small
