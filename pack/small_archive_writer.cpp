/*
 * Builds archives of the `small` method. Each entry is validated, checksummed over its unfiltered
 * bytes, x86-filtered in place when WantsX86Filter says so, and appended to a run. A run is
 * encoded as one stream and written as its records, with the stream placed right after the first
 * record. SmallArchiveWriter reads each input whole and flushes the pending run before any entry
 * that would carry it past kSmallRunLimit. Finish flushes the last run and fills in the
 * placeholder written by Begin, so Begin must come first. BuildSmallArchive does the same in
 * memory and also breaks runs at entries marked startsRun.
 */
#include "small_archive_writer.h"

#include <stdexcept>

#include "crc32.h"
#include "x86_filter.h"

namespace vexa::pack {

namespace {

// Adds an entry's record and content to a run; the content is filtered in place when the
// filter pays for it.
void AddToRun(const EntryMeta& meta, std::vector<uint8_t>& content,
              std::vector<VEXA_ENTRY>& records, std::vector<uint8_t>& run) {
    VEXA_ENTRY record = NewRecord(meta);
    // The CRC is taken before filtering, so it checks the original bytes; the filter then rewrites
    // `content` itself.
    record.crc = Crc32(content.data(), content.size());
    record.originalSize = content.size();
    if (WantsX86Filter(content)) {
        small::X86Filter filter;
        filter.Encode(content.data(), content.size(), true);
        record.reserved |= kEntryX86Filter;
    }
    records.push_back(record);
    run.insert(run.end(), content.begin(), content.end());
}

// The records and the stream of a run, in archive order: the first record carries the stream.
std::vector<uint8_t> EncodeRun(std::vector<VEXA_ENTRY>& records, const std::vector<uint8_t>& run,
                               const SmallStreamOptions& options) {
    const std::vector<uint8_t> stream = EncodeSmallStream(run, options);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < records.size(); ++i) {
        // Only the first record gets kRunStartBlockCount and the stream's size; later records in
        // the run carry zero for both.
        records[i].blockCount = i == 0 ? kRunStartBlockCount : 0;
        records[i].compressedSize = i == 0 ? stream.size() : 0;
        const auto record = RecordBytes(records[i]);
        bytes.insert(bytes.end(), record.begin(), record.end());
        if (i == 0) bytes.insert(bytes.end(), stream.begin(), stream.end());
    }
    return bytes;
}

}  // namespace

SmallArchiveWriter::SmallArchiveWriter(platform::File& out, SmallStreamOptions options)
    : out_(out), options_(options) {}

WriteStatus SmallArchiveWriter::AddEntry(const EntryMeta& meta, platform::File& in,
                                         const ProgressFn& progress) {
    try {
        // NewRecord is called only for its check; a rejected name comes back with inInput set, so
        // the caller can tell it from an output problem.
        NewRecord(meta);
    } catch (const std::invalid_argument& e) {
        return {e.what(), true};
    }
    const auto size = in.Size();
    // A missing size or a position past the end counts as a read problem of the entry.
    if (!size || *size < in.Position()) return {"read error", true};
    std::vector<uint8_t> content(size_t(*size - in.Position()));
    if (in.ReadFully(content.data(), content.size()) != content.size()) return {"read error", true};
    if (progress) progress(content.size());
    // The flush happens only when the run is not empty, so the first entry always joins and an
    // entry over the limit forms a run of its own. For example, a run of 100 MiB followed by a 40
    // MiB entry is flushed, and the 40 MiB entry starts the next run.
    if (!runRecords_.empty() && runContent_.size() + content.size() > kSmallRunLimit)
        if (WriteStatus status = FlushRun(); !status.Ok()) return status;
    AddToRun(meta, content, runRecords_, runContent_);
    // The count includes entries still waiting in an unwritten run; Finish's header uses it.
    ++entryCount_;
    return {};
}

WriteStatus SmallArchiveWriter::FlushRun() {
    if (runRecords_.empty()) return {};
    const std::vector<uint8_t> bytes = EncodeRun(runRecords_, runContent_, options_);
    // Only stream bytes are counted; the records' kRecordSize bytes each are subtracted.
    compressedBytes_ += bytes.size() - runRecords_.size() * kRecordSize;
    runRecords_.clear();
    // Assigning an empty vector releases the run's memory, which clear() alone would keep.
    runContent_ = {};
    return Write(out_, bytes.data(), bytes.size());
}

WriteStatus SmallArchiveWriter::Finish() {
    if (WriteStatus status = FlushRun(); !status.Ok()) return status;
    return WriteHeader(out_, kSmallFormatTag);
}

std::vector<uint8_t> BuildSmallArchive(const std::vector<SmallInput>& entries,
                                       const SmallStreamOptions& options, uint64_t runLimit) {
    // The entry count is known up front here, so the header is final from the start.
    std::vector<uint8_t> archive = HeaderBytes(entries.size(), 2, kSmallFormatTag);
    std::vector<VEXA_ENTRY> records;
    std::vector<uint8_t> run;
    const auto flush = [&] {
        if (records.empty()) return;
        const auto bytes = EncodeRun(records, run, options);
        archive.insert(archive.end(), bytes.begin(), bytes.end());
        records.clear();
        run.clear();
    };
    for (const SmallInput& entry : entries) {
        if (entry.startsRun || run.size() + entry.content.size() > runLimit) flush();
        // A copy is made because AddToRun filters in place and `entries` is const.
        std::vector<uint8_t> content = entry.content;
        AddToRun(entry.meta, content, records, run);
    }
    flush();
    return archive;
}

}  // namespace vexa::pack
