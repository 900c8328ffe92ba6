// vexa create ARCHIVE PATH...
#include "command_line.h"
#include "commands.h"
#include "listing.h"
#include "pack_inputs.h"
#include "progress_format.h"
#include "temp_output.h"
#include "usage.h"

namespace vexa::cli {

namespace {

// Said when the archive is larger than what went into it, with both sizes: data that does not
// compress grows, since the format has no stored mode; many tiny files grow by their records.
std::string LargerThanInputNote(const std::string& archive, const PackSummary& summary) {
    // ArchiveBytes is compared with the input size, and an empty note tells the caller to print
    // nothing, which happens whenever the archive is no larger than its input.
    const uint64_t archiveBytes = ArchiveBytes(summary);
    if (archiveBytes <= summary.originalBytes) return {};
    // What the archive holds beyond the packed data, which is the part the records account for.
    const uint64_t recordBytes = archiveBytes - summary.packedBytes;
    // The data is blamed only when it outgrew its input by more than the records add: with 1000
    // bytes in, 1125 packed and 64 bytes of records, the data grew by 125, which is more than 64.
    // The first test keeps the unsigned subtraction from wrapping when the packed data is smaller.
    const bool dataGrew = summary.packedBytes > summary.originalBytes &&
                          summary.packedBytes - summary.originalBytes > recordBytes;
    const std::string why =
        dataGrew ? "the data does not compress, and without a stored mode such data grows by "
                   "about 12.5%"
                 : "each file's record takes " + std::to_string(kRecordSize) + " bytes";
    // The ratio compares the input with the whole archive, not with the packed data alone, since
    // the archive's full size is what grew.
    return "note: " + archive + " is larger than its input: " + FormatBytes(archiveBytes) +
           " from " + FormatBytes(summary.originalBytes) + " (" +
           FormatRatio(summary.originalBytes, archiveBytes) + "); " + why;
}

}  // namespace

// Everything is packed into a temporary output, which is renamed over the archive's name only
// after packing succeeded; every failure before that returns kExitUsage.
int RunCreate(const Args& args, Console& console) {
    const std::string command = "create";
    int exitCode = kExitSuccess;
    // When parsing yields nothing, exitCode holds what to return, so it is passed in to be set.
    const auto parsed = ParseCommand(command, args,
                                     {{"quiet", 'q', false},
                                      {"threads", 'j', true},
                                      {"exclude", 'x', true},
                                      kCodePageOption,
                                      kMethodOption},
                                     kCreateUsage, console, exitCode);
    if (!parsed) return exitCode;
    // One operand is the archive and the rest are paths, so at least two are needed.
    if (parsed->operands.size() < 2)
        return UsageError(command, "needs an archive name and at least one path", console);
    const auto threads = ThreadsOption(command, *parsed, console);
    if (!threads) return kExitUsage;
    // A .vexa file may go to other readers of the original format: fast unless asked.
    const auto method = MethodOption(command, *parsed, Method::Fast, console);
    if (!method) return kExitUsage;
    const bool quiet = parsed->Has("quiet");
    const auto codePage = CodePageOption(command, *parsed, console);
    if (!codePage) return kExitUsage;

    // The first operand is the archive and every later one is a path to pack.
    const std::string& archive = parsed->operands[0];
    // Checked before any input is gathered, so a directory given as the archive stops the command
    // early.
    if (IsDirectory(archive)) {
        console.Error(command, archive + ": is a directory; give the archive's file name");
        return kExitUsage;
    }
    const std::vector<std::string> paths(parsed->operands.begin() + 1, parsed->operands.end());
    const auto files =
        GatherInputs(command, paths, archive, console, {*codePage, parsed->Values("exclude")});
    if (!files) return kExitUsage;

    TempOutput output(archive);
    if (!output.Create()) {
        console.Error(command, archive + ": cannot create: " + fs::LastErrorText());
        return kExitUsage;
    }
    const PackSummary summary =
        PackInputs(output.File(), *files, *threads, console.StyleFor(quiet), console, *method);
    // A packing error returns before Commit, so the temporary output never takes the archive's
    // name.
    if (!summary.error.empty()) {
        console.Error(command, archive + ": " + summary.error + "; nothing written");
        return kExitUsage;
    }
    if (!output.Commit()) {
        console.Error(command, archive + ": cannot rename the finished archive into place: " +
                                   fs::LastErrorText());
        return kExitUsage;
    }
    // Given even with --quiet, since it goes through console.Error rather than the summary line.
    if (const std::string note = LargerThanInputNote(archive, summary); !note.empty())
        console.Error(command, note);
    // The summary goes to the error stream and compares the input only with the packed data,
    // without records.
    if (!quiet)
        console.err << "Created " << archive << ": " << summary.entries
                    << (summary.entries == 1 ? " file, " : " files, ")
                    << FormatBytes(summary.originalBytes) << " packed to "
                    << FormatBytes(summary.packedBytes) << " ("
                    << FormatRatio(summary.originalBytes, summary.packedBytes) << ")\n";
    return kExitSuccess;
}

}  // namespace vexa::cli
