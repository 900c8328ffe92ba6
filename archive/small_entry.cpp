/*
 * Extracts one entry of a `small` archive. It starts or resumes the decoder of the entry's solid
 * run, held in stream.smallRun, and decodes and drops the run's bytes before the entry. It then
 * decodes the entry's bytes through a staging buffer, where the optional x86 filter and the CRC
 * see them before the caller's sink. Resuming needs the same run and a decoder that has not passed
 * the entry's offset, so entries read in order decode each run once. DescribeMethod walks the
 * records to report the largest window and an estimate of decoder memory.
 */
#include "small_entry.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "coder_rules.h"
#include "crc32.h"
#include "x86_filter.h"

namespace vexa {

namespace {

constexpr uint64_t kStep = 1 << 20;          // output between progress reports and cancel polls
constexpr size_t kStagingSize = 256 * 1024;  // content handed to the sink at a time

// Starts the run's stream over: its header is checked against the file before the decoder
// reserves anything.
Result StartRun(VEXA_STREAM& stream, SmallRun& run, const RecordIndex::Run& where) {
    // Cleared first, so any failure below leaves the run marked as not under way.
    run.data = 0;
    const uint64_t fileEnd = stream.window.FileSize();
    // A data offset of 0 means "nothing under way" in SmallRun and is refused. The size is
    // compared with fileEnd - data, so the sum is never formed.
    if (where.data == 0 || where.bytes < small::kStreamHeaderSize || where.data > fileEnd ||
        where.bytes > fileEnd - where.data)
        return Result::ArchiveCorrupt;
    uint8_t bytes[small::kStreamHeaderSize];
    small::StreamHeader header;
    if (ReadArchive(stream, where.data, bytes, sizeof bytes) != sizeof bytes ||
        !small::ParseStreamHeader(bytes, header))
        return Result::ArchiveCorrupt;
    if (!run.decoder) run.decoder.reset(new (std::nothrow) small::Decoder);
    if (!run.staging) {
        run.staging.reset(new (std::nothrow) uint8_t[kStagingSize]);
        // Only staging is counted here; the decoder's window is counted in DecodeSteps as it
        // grows.
        if (run.staging) stream.scratch.Work().bytesAllocated += kStagingSize;
    }
    if (!run.decoder || !run.staging) return Result::Unknown;
    run.input = where.data + small::kStreamHeaderSize;
    run.end = where.data + where.bytes;
    // The source reads only up to run.end and returns 0 there, which the decoder takes as
    // truncated input. It holds stream and run by reference.
    run.decoder->Start(header, [&stream, &run](uint8_t* into, size_t count) {
        const size_t asked = size_t(std::min<uint64_t>(count, run.end - run.input));
        const size_t got = stream.window.Read(run.input, into, asked, nullptr, 0);
        run.input += got;
        return got;
    });
    // Set only on success: from here the decoder belongs to the run at where.data.
    run.data = where.data;
    return Result::Success;
}

// Decodes `count` bytes of the run in steps, handing them to `sink`.
Result DecodeSteps(VEXA_STREAM& stream, SmallRun& run, uint64_t count,
                   const small::Decoder::Sink& sink, ProgressCallback progress) {
    for (uint64_t done = 0; done < count;) {
        // Reported before each step of at most 1 MiB: a count of 3 MiB reports 0, 33 and 66.
        if (progress) progress(int(double(done) / double(count) * 100.0));
        const uint64_t step = std::min(kStep, count - done);
        const Result r = run.decoder->Decode(step, sink);
        DecodeWork& work = stream.scratch.Work();
        // The decoder's total grows across calls, so only the growth since run.counted is added.
        work.bytesAllocated += run.decoder->BytesAllocated() - run.counted;
        run.counted = run.decoder->BytesAllocated();
        if (r != Result::Success) return r;
        done += step;
        // Polled only between steps; a cancel returns InvalidArgument, and the last step finishes
        // without a poll.
        if (done < count && stream.cancel.PollAndReset()) return Result::InvalidArgument;
    }
    return Result::Success;
}

}  // namespace

Result DecodeSmallEntry(VEXA_STREAM& stream, const VEXA_ENTRY& entry, const RecordIndex::Run& where,
                        const BlockSink& sink, ProgressCallback progress) {
    SmallRun& run = stream.smallRun;
    // A record that continues a run carries no data of its own.
    if (entry.blockCount != kRunStartBlockCount && entry.compressedSize != 0)
        return Result::ArchiveCorrupt;
    // An entry earlier in the run, or in another run, restarts from the stream header.
    const bool resumable =
        run.data == where.data && run.decoder && run.decoder->Produced() <= where.offset;
    if (!resumable)
        if (const Result r = StartRun(stream, run, where); r != Result::Success) return r;
    small::Decoder& decoder = *run.decoder;
    // A failure here leaves run.data 0, so the next entry restarts its run.
    if (where.offset > decoder.Size() || entry.originalSize > decoder.Size() - where.offset) {
        run.data = 0;
        return Result::ArchiveCorrupt;
    }
    // What lies before the entry in its run is decoded and dropped.
    const auto drop = [](const uint8_t*, size_t) { return Result::Success; };
    // Dropped without progress; for consecutive entries the gap is 0, because RecordIndex gives
    // each entry the offset where the previous one ended.
    Result result = DecodeSteps(stream, run, where.offset - decoder.Produced(), drop, nullptr);

    CrcAccumulator crc;
    small::X86Filter filter;
    const bool filtered = entry.reserved & kEntryX86Filter;
    uint8_t* staging = run.staging.get();
    size_t held = 0;  // bytes in staging
    // Passes on what the filter has made final; with `last`, everything.
    const auto pass = [&](bool last) {
        // The filter may hold back the tail of the staged bytes until more arrive or last is set;
        // those bytes move to the front of staging.
        const size_t ready = filtered ? filter.Decode(staging, held, last) : held;
        crc.Update(staging, ready);
        stream.scratch.Work().bytesProduced += ready;
        // CRC and work count the bytes before the sink runs, even if it then fails.
        const Result r = ready ? sink(staging, ready) : Result::Success;
        std::memmove(staging, staging + ready, held - ready);
        held -= ready;
        return r;
    };
    const auto toSink = [&](const uint8_t* data, size_t count) {
        while (count > 0) {
            // Each piece fills at most the free part of staging before pass hands over what is
            // ready.
            const size_t take = std::min(count, kStagingSize - held);
            std::memcpy(staging + held, data, take);
            held += take;
            data += take;
            count -= take;
            if (const Result r = pass(false); r != Result::Success) return r;
        }
        return Result::Success;
    };
    if (result == Result::Success)
        result = DecodeSteps(stream, run, entry.originalSize, toSink, progress);
    // With last set, the filter releases whatever it still held.
    if (result == Result::Success) result = pass(true);
    if (result != Result::Success) {
        run.data = 0;  // the run's decoder stopped somewhere inside; the next decode restarts
        return result;
    }
    if (progress) progress(100);
    // A CRC mismatch returns ArchiveCorrupt but leaves the run resumable.
    return crc.Value() == entry.crc ? Result::Success : Result::ArchiveCorrupt;
}

// Other formats get fixed block-method figures; for `small`, every record and each run's stream
// header are read.
MethodInfo DescribeMethod(void* handle) {
    VEXA_STREAM& stream = *static_cast<VEXA_STREAM*>(handle);
    MethodInfo info;
    if (stream.header.formatTag != kSmallFormatTag) {
        info.window = kBlockSize;
        info.decoderMemory = sizeof(PredictionTable) + kOutputBufferSize + kReadAheadSize;
        return info;
    }
    info.small = true;
    uint64_t at = stream.archiveOffset + kHeaderSize;
    for (uint64_t i = 0; i < stream.header.entryCount; ++i) {
        uint8_t record[kRecordSize];
        if (ReadArchive(stream, at, record, kRecordSize) != kRecordSize) {
            info.result = Result::Unknown;
            break;
        }
        const VEXA_ENTRY entry = ParseEntry(record);
        // Only a run-starting record has a stream header, right after the record.
        if (entry.blockCount == kRunStartBlockCount) {
            uint8_t bytes[small::kStreamHeaderSize];
            small::StreamHeader header;
            if (ReadArchive(stream, at + kRecordSize, bytes, sizeof bytes) != sizeof bytes ||
                !small::ParseStreamHeader(bytes, header)) {
                info.result = Result::ArchiveCorrupt;
                break;
            }
            ++info.runs;
            const uint64_t window = uint64_t{1} << header.windowLog;
            info.window = std::max(info.window, window);
            // The window grows by doubling from 64 KiB up to what the run needs.
            uint64_t reserved = 1 << 16;
            while (reserved < std::min(window, header.size)) reserved *= 2;
            // A run with a 1 MiB window and 200 KiB of content reserves 256 KiB; staging, the
            // model and 64 KiB are added, and the largest run wins.
            info.decoderMemory =
                std::max<uint64_t>(info.decoderMemory, std::min(reserved, window) + kStagingSize +
                                                           sizeof(small::Model) + 64 * 1024);
        }
        // A record's data follows it directly; a position past 2^64 ends the walk with Unknown.
        const uint64_t next = at + kRecordSize + entry.compressedSize;
        if (next < at) {
            info.result = Result::Unknown;
            break;
        }
        at = next;
    }
    return info;
}

}  // namespace vexa
