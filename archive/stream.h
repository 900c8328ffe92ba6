// The stream context behind the opaque handle of the archive functions.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "decode_scratch.h"
#include "format.h"
#include "platform.h"
#include "read_ahead.h"
#include "reader_helpers.h"
#include "result.h"
#include "small_run.h"

namespace vexa {

// Records met so far by name lookups, in archive order. A lookup first asks this index and
// only walks on past the records it already knows, so looking up every entry of a large
// archive costs one walk in all, with the same answers as a walk from the first record.
class RecordIndex {
  public:
    // Where an entry's content lies in the solid run it belongs to (`small` archives); runData
    // is 0 for a record that no run-starting record precedes.
    struct Run {
        uint64_t data = 0;    // file offset of the run's stream
        uint64_t bytes = 0;   // the stream's length as its record says
        uint64_t offset = 0;  // of the entry's content in what the stream decodes to
    };
    struct Known {
        VEXA_ENTRY entry;
        uint64_t offset;
        Run run;
    };
    const Known* Find(const std::string& name) const;
    void Add(const VEXA_ENTRY& entry, uint64_t offset);
    uint64_t Walked() const { return walked_; }
    uint64_t ResumePosition() const { return resume_; }
    void StartAt(uint64_t position) { resume_ = position; }

  private:
    std::vector<Known> records_;
    std::unordered_map<std::string, size_t> firstByName_;
    uint64_t walked_ = 0;
    uint64_t resume_ = 0;
    Run run_;  // for the next record
};

}  // namespace vexa

struct VEXA_STREAM {
    char archivePath[256] = {};
    vexa::platform::File archive;
    vexa::ArchiveWindow window{archive};  // every read of the archive after the search
    uint32_t mode = 0;
    VEXA_HEADER header{};
    uint64_t nextRecordPosition = ~uint64_t{0};  // enumeration cache; all ones = none
    uint64_t nextRecordIndex = ~uint64_t{0};
    vexa::platform::CancelSignal cancel;
    uint64_t archiveOffset = 0;
    vexa::RecordIndex lookupIndex;
    vexa::DecodeScratch scratch;
    vexa::SmallRun smallRun;  // where the last decode of a solid run stopped
};

namespace vexa {

// Up to `count` bytes of the archive at `position`, through the stream's window.
size_t ReadArchive(VEXA_STREAM& stream, uint64_t position, uint8_t* to, size_t count);

// Lookup by name as vexa_GetFileInfo does it, for a name already known to fit; `run`, when
// given, receives where the entry lies in its solid run.
Result FindRecord(VEXA_STREAM& stream, const char* name, VEXA_ENTRY* entry, uint64_t* offset,
                  RecordIndex::Run* run = nullptr);

}  // namespace vexa
