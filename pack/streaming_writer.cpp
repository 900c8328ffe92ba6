/*
 * Reads each entry's content in kBlockSize blocks into a ring of slots and hands each block to the
 * encoder pool. The writes are queued as steps (record placeholder, blocks, record completion)
 * that leave in archive order once their blocks are encoded. A free slot is found by writing out
 * the oldest pending block, so memory stays capped at the slot count. Calls go Begin, then
 * AddEntry for each entry, then Finish, which writes the header.
 */
#include "streaming_writer.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "crc32.h"

namespace vexa::pack {

namespace {

// Records and ends of entries waiting behind a block that is still being encoded; a cap keeps
// a long run of empty files from piling them up.
constexpr size_t kMaxPendingSteps = 4096;

}  // namespace

StreamingWriter::StreamingWriter(platform::File& out, unsigned threads)
    : out_(out), slots_(size_t(std::max(threads, 1u)) + 2), pool_(threads) {}

StreamingWriter::~StreamingWriter() = default;

WriteStatus StreamingWriter::Begin() {
    return WriteHeaderPlaceholder(out_);
}

WriteStatus StreamingWriter::AddEntry(const EntryMeta& meta, platform::File& in,
                                      const ProgressFn& progress) {
    PendingEntry entry;
    try {
        entry.record = NewRecord(meta);
    } catch (const std::invalid_argument& e) {
        return {e.what(), true};
    }
    // Drains, waiting as needed, until the queue is under the cap before this entry adds its
    // steps.
    while (steps_.size() >= kMaxPendingSteps)
        if (WriteStatus status = WriteReady(true); !status.Ok()) return status;
    entries_.push_back(entry);
    ++entryCount_;
    steps_.push_back({Step::Record, 0});

    CrcAccumulator crc;
    uint64_t total = 0;
    for (;;) {
        WriteStatus status;
        Slot& slot = NextFreeSlot(status);
        if (!status.Ok()) return status;
        if (!slot.buffer) slot.buffer = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
        const size_t got = in.ReadFully(slot.buffer.get(), kBlockSize);
        // A read of 0 bytes (an empty file, or one ending on a block boundary) ends the entry
        // without a block; the buffer stays for the next.
        if (got == 0) break;
        crc.Update(slot.buffer.get(), got);
        total += got;
        slot.job.plain = {slot.buffer.get(), got};
        slot.busy = true;
        pool_.Submit(slot.job);
        // The step remembers the slot, since nextSlot_ moves on before the block is written.
        steps_.push_back({Step::Block, nextSlot_});
        nextSlot_ = (nextSlot_ + 1) % slots_.size();
        if (progress) progress(total);
        // A short block is the file's last.
        if (got < kBlockSize) break;
    }
    // A read that stops early is an error, not the end of the file.
    const auto size = in.Size();
    // The position reached must equal the size for the content to count as whole.
    if (!size || *size != in.Position()) return {"read error", true};

    entries_.back().record.originalSize = total;
    // An empty entry records a CRC of 0.
    entries_.back().record.crc = total == 0 ? 0 : crc.Value();
    steps_.push_back({Step::EndEntry, 0});
    // Writes whatever is already encoded, without blocking on the pool.
    return WriteReady(false);
}

WriteStatus StreamingWriter::Finish() {
    while (!steps_.empty())
        if (WriteStatus status = WriteReady(true); !status.Ok()) return status;
    // The header is written only after every step is out.
    return WriteHeader(out_, kFormatTag);
}

// Each WriteReady(true) writes at least the oldest block, so the loop ends once this slot's block
// is out or a write fails; after a failure the returned slot may still be busy.
StreamingWriter::Slot& StreamingWriter::NextFreeSlot(WriteStatus& status) {
    // Slots are taken in turn and blocks written in order, so the next slot is the one whose
    // block is the first still to be written.
    Slot& slot = slots_[nextSlot_];
    while (slot.busy && status.Ok()) status = WriteReady(true);
    return slot;
}

WriteStatus StreamingWriter::WriteReady(bool wait) {
    while (!steps_.empty()) {
        const PendingStep step = steps_.front();
        if (step.step == Step::Block) {
            Slot& slot = slots_[step.slot];
            if (!wait && !pool_.IsDone(slot.job)) break;
            // Only the first block may be waited for; later ones go out only if already done.
            wait = false;  // one block waited for is enough progress
            try {
                pool_.Wait(slot.job);
            } catch (const std::exception& e) {
                return {std::string("encoding failed: ") + e.what()};
            }
        }
        if (WriteStatus status = WriteStep(step); !status.Ok()) return status;
        steps_.pop_front();
    }
    return {};
}

WriteStatus StreamingWriter::WriteStep(const PendingStep& step) {
    // Steps leave in order, and an entry leaves entries_ only at its EndEntry, so the front is the
    // entry this step belongs to.
    PendingEntry& entry = entries_.front();
    switch (step.step) {
        case Step::Record: {
            entry.recordPosition = out_.Position();
            // Zeros hold the record's place until its sizes and CRC are known.
            const uint8_t placeholder[kRecordSize] = {};
            return Write(placeholder, sizeof placeholder);
        }
        case Step::Block: {
            Slot& slot = slots_[step.slot];
            const std::vector<uint8_t>& block = slot.job.encoded;
            if (WriteStatus status = Write(block.data(), block.size()); !status.Ok()) return status;
            entry.record.blockCount += 1;
            entry.record.compressedSize += block.size();
            compressedBytes_ += block.size();
            // Frees the encoded bytes and lets NextFreeSlot reuse the slot.
            slot.job.encoded = {};
            slot.busy = false;
            return {};
        }
        case Step::EndEntry: {
            // Goes back to the placeholder, writes the finished record, then returns to the end
            // for the next entry.
            const uint64_t end = out_.Position();
            const auto bytes = RecordBytes(entry.record);
            if (!out_.Seek(entry.recordPosition)) return {"cannot seek in the output"};
            if (WriteStatus status = Write(bytes.data(), bytes.size()); !status.Ok()) return status;
            if (!out_.Seek(end)) return {"cannot seek in the output"};
            entries_.pop_front();
            return {};
        }
    }
    return {};
}

WriteStatus StreamingWriter::Write(const void* data, size_t count) {
    return ArchiveFileWriter::Write(out_, data, count);
}

}  // namespace vexa::pack
