#include "default_destination.h"

#include <windows.h>

#include <cwchar>

extern "C" {
char DefaultDestination[256] = "\0???";
}

namespace sfx {

bool GetDefaultDestination(wchar_t* out) {
    out[0] = L'\0';
    const DWORD length = ::GetModuleFileNameW(nullptr, out, kDefaultDestinationSize);
    if (length == 0 || length >= kDefaultDestinationSize) {
        out[0] = L'\0';
        return false;
    }
    // The folder, with its backslash: the name after it goes.
    if (wchar_t* last = std::wcsrchr(out, L'\\')) last[1] = L'\0';
    return true;
}

}  // namespace sfx
