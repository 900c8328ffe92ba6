/*
 * Turns a command's arguments into checked values and reports problems in one style. ParseCommand
 * runs first, and when it returns nothing the caller stops with the exit code it set: success
 * after printing the usage text for --help, or the usage status after a parse error. The option
 * readers each look up one value, use a default when the option is absent, and return nothing
 * after reporting through UsageError when the text is invalid. OpenArchive reports a failed open
 * but leaves the exit status to the caller.
 */
#include "command_line.h"

#include "encoder_pool.h"

namespace vexa::cli {

int UsageError(const std::string& command, const std::string& text, Console& console) {
    console.Error(command, text);
    // The hint follows the error, so each usage error ends by pointing at the command's own help.
    console.err << "Try 'vexa " << command << " --help'.\n";
    return kExitUsage;
}

std::optional<ParsedArgs> ParseCommand(const std::string& command, const Args& args,
                                       const std::vector<OptionDef>& defs, const char* usage,
                                       Console& console, int& exitCode) {
    std::string error;
    auto parsed = ParseOptions(args, defs, error);
    if (!parsed) {
        exitCode = UsageError(command, error, console);
        return std::nullopt;
    }
    if (parsed->help) {
        console.out << usage;
        exitCode = kExitSuccess;
        return std::nullopt;
    }
    return parsed;
}

std::optional<unsigned> ThreadsOption(const std::string& command, const ParsedArgs& parsed,
                                      Console& console) {
    const auto text = parsed.Value("threads");
    // Only a given value is range-checked; the default count is returned as the machine reports
    // it.
    if (!text) return pack::DefaultThreadCount();
    unsigned value = 0;
    // The two-digit limit keeps the accumulated value at 99 or below, so it cannot overflow.
    // Non-digits still feed the sum but clear `valid`: "8" and "08" give 8, while "0", "65" and
    // "1x" are rejected.
    bool valid = !text->empty() && text->size() <= 2;
    for (char c : *text) {
        if (c < '0' || c > '9') valid = false;
        value = value * 10 + unsigned(c - '0');
    }
    if (!valid || value < 1 || value > 64) {
        UsageError(command, "--threads needs a number from 1 to 64, not '" + *text + "'", console);
        return std::nullopt;
    }
    return value;
}

const OptionDef kMethodOption = {"method", 'm', true};

std::optional<Method> MethodOption(const std::string& command, const ParsedArgs& parsed,
                                   Method fallback, Console& console) {
    const auto text = parsed.Value("method");
    if (!text) return fallback;
    if (*text == "fast") return Method::Fast;
    if (*text == "small") return Method::Small;
    UsageError(command, "--method is 'small' or 'fast', not '" + *text + "'", console);
    return std::nullopt;
}

const OptionDef kCodePageOption = {"codepage", 0, true};

std::optional<CodePage> CodePageOption(const std::string& command, const ParsedArgs& parsed,
                                       Console& console) {
    const auto text = parsed.Value("codepage");
    if (!text) return CodePage::FromNumber(CodePage::kDefault);
    const auto codePage = CodePage::Parse(*text);
    // An unparsed code page is reported here and the empty optional is still returned, so the
    // caller gets nothing.
    if (!codePage)
        UsageError(command,
                   "--codepage needs a Windows ANSI code page (874, 932, 936, 949, 950 or "
                   "1250-1258), not '" +
                       *text + "'",
                   console);
    return codePage;
}

bool OpenArchive(const std::string& command, const std::string& path, ArchiveReader& reader,
                 Console& console) {
    const Result result = reader.Open(path);
    // A failed open goes through console.Error rather than UsageError, so no help hint is printed.
    if (result != Result::Success) console.Error(command, OpenFailureText(path, result));
    return result == Result::Success;
}

}  // namespace vexa::cli
