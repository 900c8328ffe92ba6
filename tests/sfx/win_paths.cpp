/*
 * Win32 path and file helpers for the tests: they map slash paths to Windows paths, create and
 * remove directory trees, read and write whole files in binary, and list folder contents. Removal
 * works through the wide API so that names the ANSI code page cannot spell are deleted too; the
 * other helpers use ANSI calls or std streams with the path as given. Listings leave out "." and
 * "..", and names are sorted so results compare directly as vectors.
 */
#include "win_paths.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "unique_handle.h"

namespace sfxtest {

namespace {

// The "\*" pattern lists the directory's own entries. A missing or unreadable directory produces
// no calls, and `visit` receives each name with its attributes.
template <class Visit>
void ForEachEntry(const std::string& directory, Visit visit) {
    WIN32_FIND_DATAA data;
    const vexa::win32::FindHandle find(::FindFirstFileA((directory + "\\*").c_str(), &data));
    if (!find) return;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") visit(name, data.dwFileAttributes);
    } while (::FindNextFileA(find.Get(), &data));
}

}  // namespace

// Only the original's first character decides the drive: "/tmp/x" becomes "Z:\tmp\x", which is
// Wine's default mapping of the Unix root, while a relative path only has its slashes flipped.
std::string WindowsPath(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '/', '\\');
    if (!path.empty() && path[0] == '/') result = "Z:" + result;
    return result;
}

namespace {

// Wide, so that names the ANSI code page cannot spell (a destination such as "日本") go too.
void RemoveTreeWide(const std::wstring& path) {
    // Removal is depth-first. Attributes are reset to normal before each delete because DeleteFile
    // refuses read-only files, and each directory is removed after its children. Failures are
    // ignored.
    WIN32_FIND_DATAW data;
    const vexa::win32::FindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTreeWide(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(find.Get(), &data));
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace

void RemoveTree(const std::string& path) {
    // With -1 the count includes the terminating NUL, which the resize then drops. The buffer of
    // at least 1 keeps that resize from underflowing when the conversion fails.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(length > 0 ? length : 1), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    RemoveTreeWide(wide);
}

bool MakeDirectories(const std::string& path) {
    // The scan starts at 3 to skip a drive root such as "C:\"; "C:\a\b" creates "C:\a" and then
    // "C:\a\b". A part that already exists as a directory is accepted, while a file of that name
    // fails.
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            const std::string prefix = path.substr(0, i);
            if (!::CreateDirectoryA(prefix.c_str(), nullptr) && !IsDirectory(prefix)) return false;
        }
    }
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& content) {
    // Binary mode writes "\r\n" and "\n" unchanged, and the result reflects the stream's state
    // after the write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return bool(out);
}

std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Only a failed open gives nullopt; an empty file gives "".
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t Attributes(const std::string& path) {
    // A missing path gives INVALID_FILE_ATTRIBUTES, which the tests compare against.
    return ::GetFileAttributesA(path.c_str());
}

bool IsDirectory(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    ForEachEntry(directory, [&](const std::string& name, DWORD) { names.push_back(name); });
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::wstring> DirectoryEntries(const std::wstring& directory) {
    // The same listing through the wide API, for names the ANSI code page cannot spell.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    const vexa::win32::FindHandle find(::FindFirstFileW((directory + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring WideFromUtf8(const std::string& text) {
    // Same two-call pattern as Wide, from UTF-8; an empty input gives an empty result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

}  // namespace sfxtest
