/*
 * Makes symbolic links for tests. On Windows it calls CreateSymbolicLinkA. Under Wine, detected by
 * an ntdll export, it gets the link's Unix name from a Wine kernel32 export and runs /bin/ln.
 * MakeLink reports success only if the link's path then has attributes.
 */
#include <windows.h>

#include "make_link.h"

namespace testlinks {

namespace {

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeUnixLink(const std::string& link, const std::string& target) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    // GetProcAddress's result is cast through a plain function pointer to the wanted signature.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    // Passing -1 counts the terminating NUL, so the wide buffer holds it too.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide.data(), length);
    char* unixLink = unixName(wide.c_str());
    if (!unixLink) return false;
    std::string unixTarget = target;
    for (char& c : unixTarget)
        if (c == '\\') c = '/';
    // -sfn replaces whatever already has the link's name, and the target's backslashes become Unix
    // slashes.
    std::string line = "/bin/ln -sfn \"" + unixTarget + "\" \"" + unixLink + "\"";
    ::HeapFree(::GetProcessHeap(), 0, unixLink);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    // Wine does not wait for a Unix process: the link is looked for until it appears.
    for (int tries = 0; tries < 500 && !Exists(link); ++tries) ::Sleep(10);
    return true;
}

}  // namespace

bool UnderWine() {
    return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

bool MakeLink(const std::string& link, const std::string& target, bool directory) {
    if (UnderWine()) {
        if (!MakeUnixLink(link, target)) return false;
    } else if (!::CreateSymbolicLinkA(link.c_str(), target.c_str(),
                                      (directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        return false;
    }
    return Exists(link);
}

}  // namespace testlinks
