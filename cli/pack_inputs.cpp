/*
 * Gathers the files to store and streams them into an archive. GatherInputs walks the paths and
 * reports warnings and then errors. It refuses when any error occurred or when nothing was found.
 * PackInputs first totals the input sizes for progress and picks the writer by method. It then
 * calls Begin, adds each file, and calls Finish, stopping at the first error. The entry and byte
 * counts are read from the writer whether or not writing succeeded.
 */
#include "pack_inputs.h"

#include <memory>

#include "small_archive_writer.h"
#include "streaming_writer.h"

namespace vexa::cli {

std::optional<std::vector<InputFile>> GatherInputs(const std::string& command,
                                                   const std::vector<std::string>& paths,
                                                   const std::string& outputPath, Console& console,
                                                   const WalkOptions& options) {
    InputList inputs = CollectInputs(paths, fs::FileIdentity(outputPath), options);
    for (const std::string& warning : inputs.warnings) console.Error(command, warning);
    for (const std::string& error : inputs.errors) console.Error(command, error);
    // Warnings alone never stop the archive, but a single error does, even when other files were
    // found.
    if (!inputs.errors.empty()) {
        console.Error(command, "nothing written");
        return std::nullopt;
    }
    if (inputs.files.empty()) {
        console.Error(command, "no files to store; nothing written");
        return std::nullopt;
    }
    return std::move(inputs.files);
}

namespace {

// Opens one input and hands it to the writer; an error names the file when the file is at fault.
std::string AddInput(pack::ArchiveFileWriter& writer, const InputFile& file, Progress& progress) {
    platform::File in = fs::OpenForReading(file.path);
    if (!in.IsOpen()) return file.path + ": cannot open for reading";
    const pack::EntryMeta meta{file.name, file.meta.attributes, file.meta.modificationTime};
    const pack::WriteStatus status =
        writer.AddEntry(meta, in, [&](uint64_t bytes) { progress.Advance(bytes); });
    if (status.Ok()) return {};
    // The writer's `inInput` flag decides whether the file path prefixes the message; errors not
    // caused by the input are passed on bare.
    return status.inInput ? file.path + ": " + status.error : status.error;
}

}  // namespace

uint64_t ArchiveBytes(const PackSummary& summary) {
    // For example, 3 entries with 1000 packed bytes take kHeaderSize + 3 × kRecordSize + 1000
    // bytes.
    return kHeaderSize + summary.entries * kRecordSize + summary.packedBytes;
}

bool IsDirectory(const std::string& path) {
    const auto meta = fs::Stat(path);
    return meta && meta->kind == fs::Kind::Directory;
}

PackSummary PackInputs(platform::File& out, const std::vector<InputFile>& files, unsigned threads,
                       ProgressStyle style, Console& console, Method method) {
    PackSummary summary;
    // The total uses the sizes recorded during the walk, so progress is measured against those
    // sizes, not against what is read later.
    for (const InputFile& file : files) summary.originalBytes += file.meta.size;
    Progress progress(console.err, style, summary.originalBytes, "adding");
    std::unique_ptr<pack::ArchiveFileWriter> made;
    // The small method gets its thread count through an options struct; the fast writer takes it
    // directly.
    if (method == Method::Small) {
        pack::SmallStreamOptions options;
        options.threads = threads;
        made = std::make_unique<pack::SmallArchiveWriter>(out, options);
    } else
        made = std::make_unique<pack::StreamingWriter>(out, threads);
    pack::ArchiveFileWriter& writer = *made;
    summary.error = writer.Begin().error;
    // A failure in Begin leaves `summary.error` set, so the loop never runs and Finish is skipped.
    for (size_t i = 0; i < files.size() && summary.error.empty(); ++i) {
        progress.StartItem(files[i].shownName, files[i].meta.size);
        summary.error = AddInput(writer, files[i], progress);
        // The item is closed in the progress display even when adding it failed.
        progress.FinishItem();
    }
    if (summary.error.empty()) summary.error = writer.Finish().error;
    // Progress is finished on every path, so its output is completed even after an error.
    progress.Finish();
    summary.entries = writer.EntryCount();
    summary.packedBytes = writer.CompressedBytes();
    return summary;
}

}  // namespace vexa::cli
