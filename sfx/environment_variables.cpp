#include "environment_variables.h"

#include <windows.h>

#include <cwchar>

namespace sfx {

namespace {

bool IsVariableName(const wchar_t* begin, const wchar_t* end) {
    if (begin == end) return false;
    for (const wchar_t* c = begin; c != end; ++c)
        if (*c == L'\\' || *c == L'/') return false;
    return true;
}

}  // namespace

Expansion ExpandEnvironmentVariables(const wchar_t* text, wchar_t* out, size_t outSize,
                                     wchar_t* unknown, size_t unknownSize) {
    size_t length = 0;  // written to `out` so far
    // Appends `count` characters, keeping room for the NUL; false when they do not fit.
    const auto append = [&](const wchar_t* from, size_t count) {
        if (length + count >= outSize) return false;
        std::wmemcpy(out + length, from, count);
        length += count;
        return true;
    };
    const wchar_t* rest = text;
    while (const wchar_t* open = std::wcschr(rest, L'%')) {
        const wchar_t* close = std::wcschr(open + 1, L'%');
        if (!close) break;
        if (!IsVariableName(open + 1, close)) {
            // Plain text up to the second sign, which may open a name of its own.
            if (!append(rest, size_t(close - rest))) return Expansion::TooLong;
            rest = close;
            continue;
        }
        if (!append(rest, size_t(open - rest))) return Expansion::TooLong;
        const size_t nameLength = size_t(close - open - 1);
        if (nameLength >= unknownSize) return Expansion::TooLong;
        std::wmemcpy(unknown, open + 1, nameLength);
        unknown[nameLength] = L'\0';
        ::SetLastError(ERROR_SUCCESS);
        // The value goes straight to its place; a value that does not fit gives its size.
        const DWORD valueLength =
            ::GetEnvironmentVariableW(unknown, out + length, DWORD(outSize - length));
        // A variable set to the empty text reports no error.
        if (valueLength == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return Expansion::UnknownVariable;
        if (valueLength >= outSize - length) return Expansion::TooLong;
        length += valueLength;
        rest = close + 1;
    }
    if (!append(rest, std::wcslen(rest))) return Expansion::TooLong;
    out[length] = L'\0';
    unknown[0] = L'\0';
    return Expansion::Done;
}

}  // namespace sfx
