#include "destination_edit.h"

#include <cwchar>

#include "environment_variables.h"
#include "resource.h"

namespace sfx {

namespace {

wchar_t g_startDirectory[MAX_PATH + 1];
// The longest text to resolve: a base of up to MAX_PATH characters, a backslash, an edit's
// text (expanded) and the NUL.
constexpr size_t kCombinedSize = MAX_PATH + 1 + kEditBufferSize + 1;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool HasDrive(const wchar_t* path) {
    const wchar_t c = path[0];
    return ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) && path[1] == L':';
}

// The length of the part of `base` that names its volume: "X:" or "\\server\share".
size_t VolumeLength(const wchar_t* base) {
    if (HasDrive(base)) return 2;
    if (IsSeparator(base[0]) && IsSeparator(base[1])) {
        const wchar_t* end = base + 2;
        for (int levels = 0; *end; ++end)
            if (IsSeparator(*end) && ++levels == 2) break;
        return size_t(end - base);
    }
    return 0;
}

}  // namespace

void RememberStartDirectory() {
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH + 1, g_startDirectory);
    if (length == 0 || length >= MAX_PATH + 1) g_startDirectory[0] = L'\0';
}

const wchar_t* StartDirectory() {
    return g_startDirectory;
}

bool ResolveDestination(const wchar_t* text, const wchar_t* base, wchar_t* out, size_t outSize) {
    // The part of `base` put before `text`: none for a text with a drive or a network path
    // ("X:name" is relative to that drive's own directory), the volume for a text from a root, and
    // all of it otherwise.
    size_t baseLength = 0;
    bool separator = false;  // a backslash between the two
    const bool absolute = HasDrive(text) || (IsSeparator(text[0]) && IsSeparator(text[1]));
    if (!absolute && (text[0] == L'\0' || IsSeparator(text[0]))) {
        baseLength = VolumeLength(base);
        separator = text[0] == L'\0';
    } else if (!absolute) {
        baseLength = std::wcslen(base);
        separator = baseLength && !IsSeparator(base[baseLength - 1]);
    }
    const size_t textLength = std::wcslen(text);
    if (baseLength + textLength + 2 > kCombinedSize) return false;
    wchar_t combined[kCombinedSize];
    std::wmemcpy(combined, base, baseLength);
    combined[baseLength] = L'\\';
    std::wmemcpy(combined + baseLength + separator, text, textLength + 1);
    const DWORD length = ::GetFullPathNameW(combined, DWORD(outSize), out, nullptr);
    if (length == 0 || length >= outSize) {
        out[0] = L'\0';
        return false;
    }
    return true;
}

bool ReadDestinationEdit(HWND dialog, wchar_t* out, size_t outSize) {
    const HWND edit = ::GetDlgItem(dialog, IDC_DESTINATION);
    const int length = ::GetWindowTextLengthW(edit);
    if (length < 0 || size_t(length) + 2 > outSize) return false;
    ::GetDlgItemTextW(dialog, IDC_DESTINATION, out, int(outSize - 1));
    return true;
}

ResolvedDestination ResolveDestinationText(const wchar_t* typed) {
    using Problem = ResolvedDestination::Problem;
    ResolvedDestination destination;
    if (std::wcslen(typed) > kEditChars) {
        destination.problem = Problem::TooLong;
        return destination;
    }
    std::wcscpy(destination.typed, typed);
    wchar_t expanded[kEditBufferSize];
    switch (ExpandEnvironmentVariables(destination.typed, expanded, kEditChars + 1,
                                       destination.unknownVariable, kEditBufferSize)) {
        case Expansion::Done:
            break;
        case Expansion::UnknownVariable:
            destination.problem = Problem::UnknownVariable;
            return destination;
        case Expansion::TooLong:
            destination.problem = Problem::TooLong;
            return destination;
    }
    if (!ResolveDestination(expanded, StartDirectory(), destination.path, kEditChars + 1))
        destination.problem = Problem::TooLong;
    return destination;
}

ResolvedDestination ReadResolvedDestination(HWND dialog) {
    wchar_t typed[kEditBufferSize];
    if (!ReadDestinationEdit(dialog, typed, kEditBufferSize)) {
        ResolvedDestination destination;
        destination.problem = ResolvedDestination::Problem::TooLong;
        return destination;
    }
    return ResolveDestinationText(typed);
}

}  // namespace sfx
