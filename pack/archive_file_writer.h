// What every writer of an archive into an open file offers, whichever method it codes with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform.h"
#include "writer.h"

namespace vexa::pack {

// What went wrong; `error` is empty on success. `inInput` tells a fault of the entry (its
// content could not be read, its name does not fit) from a fault of the archive's file.
struct WriteStatus {
    std::string error;
    bool inInput = false;
    bool Ok() const { return error.empty(); }
};

class ArchiveFileWriter {
  public:
    // Told how many bytes of the current entry have been read so far.
    using ProgressFn = std::function<void(uint64_t entryBytes)>;

    virtual ~ArchiveFileWriter() = default;
    // The archive starts at the file's current position (after a stub, for a self-extractor).
    // After an error the output is unusable.
    virtual WriteStatus Begin() = 0;
    // Stores the rest of `in` (to its end) as the content of a new entry.
    virtual WriteStatus AddEntry(const EntryMeta& meta, platform::File& in,
                                 const ProgressFn& progress = {}) = 0;
    virtual WriteStatus Finish() = 0;

    uint64_t EntryCount() const { return entryCount_; }
    uint64_t CompressedBytes() const { return compressedBytes_; }

  protected:
    // Writes the 24-byte placeholder of the header and remembers where it goes.
    WriteStatus WriteHeaderPlaceholder(platform::File& out) {
        headerPosition_ = out.Position();
        const uint8_t placeholder[kHeaderSize] = {};
        return Write(out, placeholder, sizeof placeholder);
    }
    // Writes the final header over the placeholder and returns to the end.
    WriteStatus WriteHeader(platform::File& out, uint32_t formatTag) {
        const uint64_t end = out.Position();
        const auto header = HeaderBytes(entryCount_, 2, formatTag);
        if (!out.Seek(headerPosition_)) return {"cannot seek in the output"};
        if (WriteStatus status = Write(out, header.data(), header.size()); !status.Ok())
            return status;
        if (!out.Seek(end)) return {"cannot seek in the output"};
        return {};
    }
    static WriteStatus Write(platform::File& out, const void* data, size_t count) {
        const auto result = out.Write(data, count);
        if (result.written == count) return {};
        return {result.diskFull ? "the disk is full" : "write error"};
    }

    uint64_t entryCount_ = 0;
    uint64_t compressedBytes_ = 0;

  private:
    uint64_t headerPosition_ = 0;
};

}  // namespace vexa::pack
