#include "private_folder.h"

#include <sddl.h>

#include <cstring>
#include <cwchar>
#include <memory>

#include "system_function.h"
#include "text_format.h"
#include "unique_handle.h"

namespace sfx {

namespace {

using vexa::win32::FindHandle;
using vexa::win32::KernelObject;

// Local memory the security functions hand out.
struct LocalMemoryTraits {
    using Handle = void*;
    static Handle Empty() { return nullptr; }
    static void Release(Handle memory) { ::LocalFree(memory); }
};
using LocalMemory = vexa::win32::UniqueHandle<LocalMemoryTraits>;

// "D:P(A;OICI;FA;;;SID)": a protected DACL with one entry, full access for the current user,
// inherited by every file and folder below. Null when it cannot be built.
LocalMemory OwnerOnlyDescriptor() {
    const auto openToken =
        SystemFunction<decltype(::OpenProcessToken)>("advapi32.dll", "OpenProcessToken");
    const auto tokenInformation =
        SystemFunction<decltype(::GetTokenInformation)>("advapi32.dll", "GetTokenInformation");
    const auto sidToText = SystemFunction<decltype(::ConvertSidToStringSidA)>(
        "advapi32.dll", "ConvertSidToStringSidA");
    const auto textToDescriptor =
        SystemFunction<decltype(::ConvertStringSecurityDescriptorToSecurityDescriptorA)>(
            "advapi32.dll", "ConvertStringSecurityDescriptorToSecurityDescriptorA");
    if (!openToken || !tokenInformation || !sidToText || !textToDescriptor) return LocalMemory();

    HANDLE rawToken = nullptr;
    if (!openToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return LocalMemory();
    const KernelObject token(rawToken);
    alignas(8) unsigned char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    char* sidText = nullptr;
    if (!tokenInformation(token.Get(), TokenUser, user, sizeof user, &size) ||
        !sidToText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sidText))
        return LocalMemory();
    const LocalMemory sid(sidText);
    char descriptorText[256];
    FormatText(descriptorText, sizeof descriptorText, "D:P(A;OICI;FA;;;%s)", sidText);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!textToDescriptor(descriptorText, SDDL_REVISION_1, &descriptor, nullptr))
        return LocalMemory();
    return LocalMemory(descriptor);
}

// Removes `folder` (a buffer of MAX_PATH characters holding its path) and everything below it.
// The buffer is borrowed for the paths below and given back as it came.
void RemoveTree(wchar_t* folder) {
    const size_t length = std::wcslen(folder);
    if (length + 3 > MAX_PATH) return;
    std::wcscpy(folder + length, L"\\*");
    WIN32_FIND_DATAW found;
    const FindHandle search(::FindFirstFileW(folder, &found));
    while (search) {
        const wchar_t* name = found.cFileName;
        if (std::wcscmp(name, L".") != 0 && std::wcscmp(name, L"..") != 0 &&
            length + 2 + std::wcslen(name) < MAX_PATH) {
            std::wcscpy(folder + length + 1, name);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(folder);
            } else {
                // A link is removed as itself; what it points to is never followed.
                ::SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
                if (!::DeleteFileW(folder)) ::RemoveDirectoryW(folder);
            }
        }
        if (!::FindNextFileW(search.Get(), &found)) break;
    }
    folder[length] = L'\0';
    ::RemoveDirectoryW(folder);
}

// Writes "vexa-" and `value` as 12 hexadecimal digits at `out`, terminated.
void AppendFolderName(wchar_t* out, unsigned long long value) {
    std::wcscpy(out, L"vexa-");
    out += 5;
    for (int shift = 44; shift >= 0; shift -= 4)
        *out++ = L"0123456789abcdef"[(value >> shift) & 15];
    *out = L'\0';
}

}  // namespace

bool PrivateTempFolder::Create() {
    // Read and made wide: the ANSI interface would give a look-alike of a name its code page
    // lacks ("Łukasz" as "Lukasz"), which may be another user's folder.
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path_);
    constexpr size_t kNameLength = 5 + 12;
    if (length == 0 || length + kNameLength > MAX_PATH) {
        path_[0] = L'\0';
        return false;
    }
    const LocalMemory descriptor = OwnerOnlyDescriptor();
    if (!descriptor) {
        path_[0] = L'\0';
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    // A name nobody can guess ahead of time; one that exists already is never reused.
    LARGE_INTEGER counter;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        ::QueryPerformanceCounter(&counter);
        const unsigned long long salt =
            (static_cast<unsigned long long>(::GetCurrentProcessId() ^ DWORD(counter.QuadPart))
             << 16) |
            attempt;
        AppendFolderName(path_ + length, salt);
        if (::CreateDirectoryW(path_, &attributes)) return true;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    path_[0] = L'\0';
    return false;
}

void PrivateTempFolder::Remove() {
    if (!path_[0]) return;
    // The directory tests leave the program's own current directory inside the folder, and a
    // folder some process stands in cannot be removed: step out to its parent first.
    wchar_t parent[MAX_PATH + 1];
    std::wcscpy(parent, path_);
    if (wchar_t* last = std::wcsrchr(parent, L'\\')) last[1] = L'\0';
    ::SetCurrentDirectoryW(parent);
    for (int attempt = 0; attempt < 20; ++attempt) {
        RemoveTree(path_);
        if (::GetFileAttributesW(path_) == INVALID_FILE_ATTRIBUTES) break;
        ::Sleep(100);
    }
    path_[0] = L'\0';
}

}  // namespace sfx
