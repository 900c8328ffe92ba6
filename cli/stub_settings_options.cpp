/*
 * Reads the self-extractor options --run, --temp, --switches and --silent into the branding's stub
 * settings, and later checks and describes them. ReadStubSettingsOptions passes the run command
 * through ReadRunCommand, which checks its length, text, quoting and program path, then encodes
 * each path level in the code page; the encoded form is what gets stored. Once the archive's
 * stored entry names are known, RunProgramProblem checks that the program is among them, comparing
 * names as Windows does, and suggests near matches. StubSettingsParts turns the settings into
 * phrases for display.
 */
#include "stub_settings_options.h"

#include <algorithm>
#include <utility>

#include "archive_reader.h"
#include "branding_options.h"
#include "host_fs.h"

namespace vexa::cli {

using namespace vexa::pe;  // the program image library

namespace {

// A command in a message: quoted, control bytes escaped, and a long one cut (a 100 KB command
// would bury the message).
std::string Shown(const std::string& command) {
    constexpr size_t kShownBytes = 60;
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) of "'" + a temporary.
    std::string shown = "'";
    // Commands of up to 80 bytes are shown whole, so a cut always drops at least 20 bytes. A
    // 200-byte command shows 60 bytes, then "...' (200 bytes)".
    if (command.size() <= kShownBytes + 20) return shown.append(Printable(command)).append("'");
    size_t cut = kShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(command[cut]) & 0xC0) == 0x80) --cut;
    return shown.append(Printable(command.substr(0, cut)))
        .append("...' (")
        .append(std::to_string(command.size()))
        .append(" bytes)");
}

// Why `program` is no path inside the destination, in the words of the case at hand.
std::string ProgramPathProblem(std::string_view program) {
    // This runs only for a program that IsSafeProgramPath refused. ReadRunCommand has already
    // rejected an empty program, which front() relies on. The checks go from specific cases to the
    // catch-all at the end.
    const std::string shown = "the program '" + std::string(program) + "'";
    if (program.front() == '\\' || program.front() == '/')
        return shown + " is an absolute path; give its path inside the archive";
    if (program.find(':') != std::string_view::npos)
        return shown + " names a drive (or holds a colon); give its path inside the archive";
    // Levels split at either separator, and `start <= size` also examines the last level. For
    // "a/../b" the second level matches.
    for (size_t start = 0; start <= program.size();) {
        const size_t end = std::min(program.find_first_of("\\/", start), program.size());
        if (program.substr(start, end - start) == "..")
            return shown + " climbs out of the destination with '..'";
        start = end + 1;
    }
    if (program.find_first_of("*?") != std::string_view::npos)
        return shown + " holds a wildcard; name one program";
    return shown +
           " is not a usable path inside the archive (an empty or '.' level, a level ending in a "
           "dot or a space, or one of < > | \")";
}

// The quoting the stub reads: a program in double quotes when it holds spaces, a space between
// it and the arguments, and the arguments' own quotes in pairs.
std::string QuotingProblem(const std::string& command) {
    // The caller passes a non-empty command. With a leading quote the program runs up to the next
    // quote: "\"my app.exe\"-x" is refused because the arguments touch the quote.
    if (command.front() == '"') {
        const size_t close = command.find('"', 1);
        if (close == std::string::npos) return "the quote before the program is not closed";
        if (close + 1 < command.size() && command[close + 1] != ' ')
            return "put a space between the program's closing quote and its arguments";
    }
    const std::string_view arguments = RunArguments(command);
    // Only an even count of quotes in the arguments is accepted, so each one pairs with another.
    if (std::count(arguments.begin(), arguments.end(), '"') % 2 != 0)
        return "a quote in the arguments is not closed";
    return {};
}

// The command in the code page, level by level as entry names are stored: a character the code
// page cannot hold, or one whose second byte would read as a separator, is refused.
std::optional<std::string> StoredCommand(const std::string& command, const CodePage& codePage,
                                         std::string& problem) {
    std::string stored;
    // Separators are copied unchanged and only the text between them goes through EncodeLevel. The
    // separators inside the arguments are treated the same way. An empty piece, as between doubled
    // separators, adds nothing. On refusal EncodeLevel's message is left in `problem`.
    for (size_t start = 0; start <= command.size();) {
        const size_t end = std::min(command.find_first_of("\\/", start), command.size());
        const std::string piece = command.substr(start, end - start);
        if (!piece.empty()) {
            const auto encoded = codePage.EncodeLevel(piece, problem);
            if (!encoded) return std::nullopt;
            stored += *encoded;
        }
        if (end < command.size()) stored += command[end];
        start = end + 1;
    }
    return stored;
}

std::string ReadRunCommand(const std::string& command, const CodePage& codePage,
                           std::string& stored) {
    const std::string prefix = "--run " + Shown(command) + ": ";
    if (command.empty()) return "--run: the command is empty; give the program to run";
    const auto tooLong = [&](size_t bytes) {
        // When `bytes` is the encoded size rather than the raw one, the message names the code
        // page, because encoding changed the length.
        return prefix + "the command has " + std::to_string(bytes) + " bytes" +
               (bytes == command.size() ? ""
                                        : " in code page " + std::to_string(codePage.Number())) +
               "; at most " + std::to_string(kMaxRunCommand) + " fit";
    };
    // The raw length is checked first, and the encoded length again after encoding, since encoding
    // can change the length.
    if (command.size() > kMaxRunCommand) return tooLong(command.size());
    std::string error;
    if (!ResourceText(command, "the command", error)) return prefix + error;
    if (std::string problem = QuotingProblem(command); !problem.empty()) return prefix + problem;
    const std::string_view program = RunProgram(command);
    // RunProgram gives an empty program when the command opens with a space.
    if (program.empty()) return prefix + "the command starts with a space; give the program first";
    if (!IsSafeProgramPath(program)) return prefix + ProgramPathProblem(program);
    std::string problem;
    const auto encoded = StoredCommand(command, codePage, problem);
    if (!encoded) return prefix + problem + " (see --codepage)";
    if (encoded->size() > kMaxRunCommand) return tooLong(encoded->size());
    stored = *encoded;
    return {};
}

// A name as Windows compares it: decoded, '/' read as '\', case folded.
std::string ComparableName(std::string_view stored, const CodePage& codePage) {
    // Stored bytes are decoded before folding, so two stored names compare equal only when they
    // name the same file on Windows.
    std::string name = codePage.Show(std::string(stored));
    std::replace(name.begin(), name.end(), '/', '\\');
    return fs::CaseFoldKey(name);
}

}  // namespace

std::string ReadStubSettingsOptions(const ParsedArgs& parsed, const CodePage& codePage,
                                    Branding& branding) {
    const auto run = parsed.Value("run");
    const bool temp = parsed.Has("temp");
    // With none of the four options given, the branding is left as it was.
    if (!run && !temp && !parsed.Has("switches") && !parsed.Has("silent")) return {};
    if (temp && !run)
        return "--temp needs --run: the private folder is removed once the program ends, so "
               "without a program to run the files would be gone at once";
    OwnedStubSettings settings;
    if (parsed.Has("switches")) settings.flags |= kHonourSwitches;
    if (parsed.Has("silent")) settings.flags |= kAlwaysSilent;
    if (temp) settings.flags |= kExtractToTemp;
    // On an error the settings are dropped, and `branding` is left untouched.
    if (run)
        if (std::string error = ReadRunCommand(*run, codePage, settings.runCommand); !error.empty())
            return error;
    branding.settings = std::move(settings);
    return {};
}

std::string RunProgramProblem(const OwnedStubSettings& settings, const CodePage& codePage,
                              const std::vector<std::string>& storedNames,
                              const std::string& source) {
    // Without a run command there is nothing to look for.
    if (settings.runCommand.empty()) return {};
    const std::string_view program = RunProgram(settings.runCommand);
    const std::string wanted = ComparableName(program, codePage);
    std::vector<std::string> below;  // entries whose last levels are the program's path
    for (const std::string& name : storedNames) {
        const std::string have = ComparableName(name, codePage);
        // An exact match ends the check; the guesses matter only when no entry matches.
        if (have == wanted) return {};
        // With program "tools\setup.exe", an entry "pack\tools\setup.exe" counts as a guess. The
        // required backslash keeps "xsetup.exe" from matching "setup.exe".
        if (have.size() > wanted.size() && have.ends_with("\\" + wanted))
            below.push_back(codePage.Show(name));
    }
    std::string text = "--run '" + Printable(codePage.Show(settings.runCommand)) +
                       "': the program '" + codePage.Show(std::string(program)) +
                       "' is not among " + source +
                       "; give its path inside the archive, as 'vexa list' shows it";
    // The likely slip: a folder packed by its name puts every entry below that name.
    std::stable_sort(below.begin(), below.end(), [](const std::string& a, const std::string& b) {
        // Shortest names come first; stable_sort keeps archive order among names of equal length.
        return a.size() < b.size();
    });
    constexpr size_t kShownGuesses = 3;
    // With three guesses the loop builds " (did you mean 'a', 'b' or 'c'?)"; with two, " (did you
    // mean 'a' or 'b'?)". The closing "'?)" is added after the loop.
    for (size_t i = 0; i < std::min(below.size(), kShownGuesses); ++i)
        text += (i == 0                                           ? " (did you mean '"
                 : i + 1 == std::min(below.size(), kShownGuesses) ? "' or '"
                                                                  : "', '") +
                below[i];
    if (!below.empty()) text += "'?)";
    return text;
}

std::vector<std::string> StubSettingsParts(const OwnedStubSettings& settings,
                                           const CodePage& codePage) {
    std::vector<std::string> parts;
    // The phrases always come in this order: switches, silent, run.
    if (settings.Has(kHonourSwitches)) parts.push_back("the command-line switches");
    if (settings.Has(kAlwaysSilent)) parts.push_back("always silent");
    if (!settings.runCommand.empty()) {
        std::string run = "'";
        run.append(codePage.Show(settings.runCommand)).append("' run after extraction");
        // The temp phrase appears only with a run command; ReadStubSettingsOptions never sets
        // kExtractToTemp without --run.
        if (settings.Has(kExtractToTemp))
            run.append(" in a private folder under %TEMP%, removed afterwards");
        parts.push_back(std::move(run));
    }
    return parts;
}

}  // namespace vexa::cli
