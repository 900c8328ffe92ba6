/*
 * Drives the extraction dialog, sharing the ExtractionState passed at WM_INITDIALOG through
 * DWLP_USER with the worker thread. Extract resolves the typed destination, writes the absolute
 * path back into the edit, resets the counters and starts ExtractThread on that same state. A
 * non-null currentStream, read and written under streamLock, is how the dialog tells that an
 * extraction is running. Close asks before cancelling a running extraction. The worker's batched
 * display changes arrive as kApplyUpdateMessage, and its final result arrives as
 * kEndDialogMessage.
 */
#include "dialog.h"

#include <cwchar>
#include <memory>
#include <mutex>

#include "buffer_sizes.h"
#include "command_line_text.h"
#include "default_destination.h"
#include "destination_edit.h"
#include "dialog_updates.h"
#include "exit_codes.h"
#include "extraction_state.h"
#include "folder_picker.h"
#include "resource.h"
#include "run_log.h"
#include "text_format.h"
#include "unique_handle.h"
#include "vexa.h"
#include "window_messages.h"
#include "worker.h"

namespace sfx {

using vexa::win32::KernelObject;

namespace {

// Valid only once WM_INITDIALOG has stored the state pointer.
ExtractionState& StateOf(HWND dialog) {
    return *reinterpret_cast<ExtractionState*>(::GetWindowLongPtrA(dialog, DWLP_USER));
}

void ShowDestinationTooLong(HWND dialog) {
    ReportError(RunMode::Interactive, "The destination directory is too long.", dialog);
}

// The error text is narrow, so the variable name goes through the ANSI code page, where characters
// the code page lacks appear as '?'.
void ShowUnknownVariable(HWND dialog, const wchar_t* name) {
    char text[kErrorTextSize];
    const std::unique_ptr<char[]> shown(AnsiArguments(name));
    FormatText(text, sizeof text, kUnknownVariableFormat, shown.get());
    ReportError(RunMode::Interactive, text, dialog);
}

void OnExtract(HWND dialog) {
    // The destination is checked before anything is reset or started, so a bad one leaves the
    // previous state and the Extract button as they were.
    ResolvedDestination destination = ReadResolvedDestination(dialog);
    switch (destination.problem) {
        case ResolvedDestination::Problem::None:
            break;
        case ResolvedDestination::Problem::TooLong:
            ShowDestinationTooLong(dialog);
            return;
        case ResolvedDestination::Problem::UnknownVariable:
            ShowUnknownVariable(dialog, destination.unknownVariable);
            return;
    }
    // The worker takes its destination from the edit, which now holds the absolute path.
    if (std::wcscmp(destination.typed, destination.path) != 0)
        ::SetDlgItemTextW(dialog, IDC_DESTINATION, destination.path);
    // The worker makes the destination once it has read the archive.
    ExtractionState& state = StateOf(dialog);
    // Reset before the thread starts, so a second run begins without the counts or cancel flag of
    // the first.
    state.completedCount = 0;
    state.totalCount = 0;
    state.cancelRequested = 0;
    {
        // Cleared under the same lock that ExtractionRunning and OnClose read it under.
        const std::lock_guard guard(state.streamLock);
        state.currentStream = nullptr;
    }
    ::EnableWindow(::GetDlgItem(dialog, IDC_EXTRACT), FALSE);
    // The worker is never waited for; its handle is not needed.
    const KernelObject thread(::CreateThread(nullptr, 0, ExtractThread, &state, 0, nullptr));
}

// Running is taken to mean that a stream is currently set.
bool ExtractionRunning(ExtractionState& state) {
    const std::lock_guard guard(state.streamLock);
    return state.currentStream != nullptr;
}

void OnClose(HWND dialog) {
    ExtractionState& state = StateOf(dialog);
    if (ExtractionRunning(state)) {
        if (::MessageBoxA(dialog, "Are you sure you wish to cancel extraction?", "Cancel",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // The flag and exit code are set before the stream is cancelled, so they are already in
        // place when the cancellation takes effect.
        state.cancelRequested = 1;
        state.exitCode = kExitCancelled;
        {
            const std::lock_guard guard(state.streamLock);
            // Checked again under the lock, because the stream may have been cleared while the
            // question box was open.
            if (state.currentStream) (void)vexa_CancelOperation(state.currentStream);
        }
        ::EnableWindow(::GetDlgItem(dialog, IDC_CLOSE), FALSE);
    }
    ::EndDialog(dialog, IDC_CLOSE);
}

void OnBrowse(HWND dialog) {
    // Cancelled, or an item without a file-system path: the destination stays as it was.
    wchar_t path[MAX_PATH] = L"";
    // Fills `path`, at most MAX_PATH characters, only when it returns Picked.
    const FolderPick pick = PickFolder(dialog, path);
    if (pick == FolderPick::Picked) ::SetDlgItemTextW(dialog, IDC_DESTINATION, path);
    // Without the system's picker the destination can still be typed.
    if (pick == FolderPick::Unavailable) ::EnableWindow(::GetDlgItem(dialog, IDC_BROWSE), FALSE);
}

}  // namespace

INT_PTR CALLBACK ExtractDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            ExtractionState& state = StateOf(dialog);
            state.dialog = dialog;
            ::SetDlgItemTextW(dialog, IDC_DESTINATION, state.initialDestination);
            if (state.overwriteTicked) ::CheckDlgButton(dialog, IDC_OVERWRITE, BST_CHECKED);
            // With extractAtOnce the destination cannot be changed, and Extract is posted so it
            // runs from the message loop once initialisation has returned.
            if (state.extractAtOnce) {
                ::EnableWindow(::GetDlgItem(dialog, IDC_DESTINATION), FALSE);
                ::EnableWindow(::GetDlgItem(dialog, IDC_BROWSE), FALSE);
                ::PostMessageA(dialog, WM_COMMAND, IDC_EXTRACT, 0);
            }
            // TRUE lets the system give focus to the default control.
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_EXTRACT:
                    OnExtract(dialog);
                    break;
                case IDC_CLOSE:
                    OnClose(dialog);
                    break;
                case IDC_BROWSE:
                    OnBrowse(dialog);
                    break;
                case IDC_DESTINATION:
                    // Counted atomically, because the count is shared with the worker thread
                    // through the state.
                    if (HIWORD(wParam) == EN_CHANGE) StateOf(dialog).destinationEdits.fetch_add(1);
                    break;
                default:
                    break;
            }
            return TRUE;
        case kApplyUpdateMessage:
            // The batch arrives by SendMessage, so the pointer stays valid until this call
            // returns.
            ApplyDialogUpdate(dialog, *reinterpret_cast<const DialogUpdate*>(lParam));
            return TRUE;
        case kEndDialogMessage:
            ::EndDialog(dialog, INT_PTR(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace sfx
