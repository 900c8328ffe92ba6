/*
 * Creates destination folders level by level and provides the path helpers used around them.
 * EnsureDirectoryPath cuts the path in place at each backslash to test one prefix at a time. It
 * creates any missing prefix, asking the user at most once through a DirectoryPrompts. An optional
 * KnownDirectories remembers levels already tested or made, so later files skip those tests.
 */
#include "paths.h"

#include <cstring>
#include <cwchar>

#include "run_log.h"
#include "unique_handle.h"

namespace sfx {

using vexa::win32::FileHandle;

namespace {

constexpr char kCreateQuestion[] = "This directory does not exist, create now?";
constexpr char kCreateFailed[] = "Error creating directory";

// Entering the folder proves it exists; as a side effect, the process's current directory is left
// at the last existing level tested.
bool DirectoryExists(const wchar_t* prefix) {
    return ::SetCurrentDirectoryW(prefix) != FALSE;
}

}  // namespace

bool MessageBoxPrompts::ConfirmCreate() {
    return ::MessageBoxA(owner_, kCreateQuestion, "Error", MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

void MessageBoxPrompts::CreationFailed() {
    ReportError(RunMode::Interactive, kCreateFailed, owner_);
}

void SilentPrompts::CreationFailed() {
    ReportError(RunMode::Silent, kCreateFailed);
}

void AppendBackslash(wchar_t* path) {
    const size_t length = std::wcslen(path);
    if (length == 0 || path[length - 1] != L'\\') {
        path[length] = L'\\';
        path[length + 1] = L'\0';
    }
}

bool EnsureDirectoryPath(wchar_t* path, bool ask, DirectoryPrompts& prompts,
                         KnownDirectories* known) {
    AppendBackslash(path);
    const size_t length = std::wcslen(path);
    // The full path, with its trailing backslash, is added only after its last level, so a hit
    // means every level was already ensured.
    if (known && known->Contains(path)) return true;
    bool agreed = false;
    // For "C:\a\b" (now "C:\a\b\"), the levels tested are "C:\a\" and "C:\a\b\".
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == L':') {
            ++i;  // the backslash of a drive root is never tested or created
            continue;
        }
        if (path[i] != L'\\') continue;
        // Each level in turn, as the path up to its backslash.
        const wchar_t kept = path[i + 1];
        path[i + 1] = L'\0';
        bool exists = (known && known->Contains(path)) || DirectoryExists(path);
        // `agreed` lets one Yes cover every deeper level; without `ask`, each missing level is
        // created with no question.
        if (!exists && (!ask || agreed || prompts.ConfirmCreate())) {
            agreed = true;
            exists = ::CreateDirectoryW(path, nullptr) != FALSE;
            if (!exists) prompts.CreationFailed();
        }
        // (not existing here: the user said no, or it could not be made)
        if (exists && known) known->Add(path);
        path[i + 1] = kept;
        if (!exists) return false;
    }
    return true;
}

void GetDirectoryPart(wchar_t* out, size_t outSize, const wchar_t* path) {
    const wchar_t* last = std::wcsrchr(path, L'\\');
    const size_t length = last ? size_t(last - path) + 1 : 0;
    // Copying stops at outSize - 1 so that `out` always ends with its terminator.
    const size_t copied = length < outSize ? length : outSize - 1;
    std::wmemcpy(out, path, copied);
    out[copied] = L'\0';
}

bool FileExists(const wchar_t* path) {
    // Most destinations do not exist yet; the attributes say so without opening anything.
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Sharing read and write lets a file that another process has open still count as existing.
    const FileHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return bool(file);
}

}  // namespace sfx
