// Writes an archive of the `small` method into an open file: entries are gathered into solid
// runs, each compressed as one stream once the run is full or the archive ends, so similar
// files share their history. A run is held in memory while it is gathered and encoded.
#pragma once

#include <cstdint>
#include <vector>

#include "archive_file_writer.h"
#include "platform.h"
#include "small_encoder.h"
#include "writer.h"

namespace vexa::pack {

// Content gathered into one run before it is encoded; an entry larger than this is a run of
// its own.
constexpr uint64_t kSmallRunLimit = uint64_t{128} << 20;

class SmallArchiveWriter : public ArchiveFileWriter {
  public:
    explicit SmallArchiveWriter(platform::File& out, SmallStreamOptions options = {});

    WriteStatus Begin() override { return WriteHeaderPlaceholder(out_); }
    WriteStatus AddEntry(const EntryMeta& meta, platform::File& in,
                         const ProgressFn& progress = {}) override;
    WriteStatus Finish() override;

  private:
    WriteStatus FlushRun();

    platform::File& out_;
    SmallStreamOptions options_;
    std::vector<VEXA_ENTRY> runRecords_;
    std::vector<uint8_t> runContent_;  // filtered where the records say so
};

// A whole `small` archive in memory, runs cut at `runLimit` bytes of content: for tests and
// tools. Throws std::invalid_argument for a name that does not fit the record.
struct SmallInput {
    EntryMeta meta;
    std::vector<uint8_t> content;
    bool startsRun = false;  // begin a new run with this entry
};
std::vector<uint8_t> BuildSmallArchive(const std::vector<SmallInput>& entries,
                                       const SmallStreamOptions& options = {},
                                       uint64_t runLimit = kSmallRunLimit);

}  // namespace vexa::pack
