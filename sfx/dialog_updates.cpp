/*
 * Batches the worker's display changes. Every setter writes into one pending DialogUpdate and
 * flushes once at least kFlushIntervalMs have passed since the last flush. Flush hands the batch
 * to the dialog's thread by SendMessage, which blocks until ApplyDialogUpdate has written it into
 * the controls. Because it blocks, pending_ can be passed by pointer and cleared as soon as the
 * call returns.
 */
#include "dialog_updates.h"

#include <commctrl.h>

#include "resource.h"
#include "text_format.h"
#include "window_messages.h"

namespace sfx {

namespace {
// Often enough to look continuous, rarely enough to cost nothing next to the extraction.
constexpr DWORD kFlushIntervalMs = 50;
}  // namespace

void ApplyDialogUpdate(HWND dialog, const DialogUpdate& update) {
    if (update.hasCurrentFile) ::SetDlgItemTextA(dialog, IDC_CURRENT_FILE, update.currentFile);
    if (!update.extracted.empty()) {
        // Names are added with redraw switched off, then the list is repainted once.
        const HWND list = ::GetDlgItem(dialog, IDC_EXTRACTED_LIST);
        // One repaint for the batch rather than one per name.
        ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        for (const std::string& name : update.extracted)
            ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(list, nullptr, TRUE);
    }
    if (update.hasCompleted) ::SetDlgItemTextA(dialog, IDC_COMPLETED, update.completed);
    // A negative value means the bar is unchanged.
    if (update.progress >= 0)
        ::SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, WPARAM(update.progress), 0);
}

// The first interval counts from construction, so an early change waits up to one interval unless
// Flush is called.
DialogUpdates::DialogUpdates(HWND dialog) : dialog_(dialog), lastFlush_(::GetTickCount()) {}

void DialogUpdates::SetCurrentFile(const char* name) {
    FormatText(pending_.currentFile, sizeof pending_.currentFile, "Current file: %s", name);
    pending_.hasCurrentFile = true;
    FlushWhenDue();
}

void DialogUpdates::SetCompleted(uint64_t completed, uint64_t total) {
    FormatText(pending_.completed, sizeof pending_.completed,
               "Extracted files completed: %I64u of %I64u", completed, total);
    pending_.hasCompleted = true;
    FlushWhenDue();
}

void DialogUpdates::AddExtracted(const char* name) {
    pending_.extracted.emplace_back(name);
    FlushWhenDue();
}

void DialogUpdates::SetProgress(int percent) {
    pending_.progress = percent;
    FlushWhenDue();
}

void DialogUpdates::Flush() {
    // The timestamp is reset even when nothing is pending, which restarts the interval.
    lastFlush_ = ::GetTickCount();
    if (!pending_.hasCurrentFile && !pending_.hasCompleted && pending_.extracted.empty() &&
        pending_.progress < 0)
        return;
    // A silent run has no dialog; it only drops what it gathered.
    if (dialog_)
        ::SendMessageA(dialog_, kApplyUpdateMessage, 0, reinterpret_cast<LPARAM>(&pending_));
    pending_.hasCurrentFile = false;
    pending_.hasCompleted = false;
    pending_.extracted.clear();
    pending_.progress = -1;
}

void DialogUpdates::FlushWhenDue() {
    // Unsigned subtraction survives the tick count wrapping: a last flush at 0xFFFFFFF0 and now
    // 0x20 gives 0x30, which is 48 ms.
    if (::GetTickCount() - lastFlush_ >= kFlushIntervalMs) Flush();
}

}  // namespace sfx
