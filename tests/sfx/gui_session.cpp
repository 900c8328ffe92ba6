/*
 * Launches a process and drives its windows from outside through window messages. One of the
 * constructors starts the process, WaitForDialog finds its visible top-level window by caption and
 * stores it in dialog_, and the per-control methods then address controls of that stored dialog by
 * id. Message boxes and other dialogs are told apart by class and by whether they have the
 * message-box text control. Button presses are posted rather than sent, so a modal box that a
 * press opens does not block the caller. The window waits poll through WaitUntil and also stop
 * once the process has ended.
 */
#include "gui_session.h"

#include <commctrl.h>

#include <algorithm>
#include <thread>

namespace sfxtest {

namespace {

// The static control holding a message box's text.
constexpr int kMessageBoxTextId = 0xFFFF;

// Carries the process id into the EnumWindows callback through its LPARAM and collects the
// matches, so it must outlive the EnumWindows call.
struct FindContext {
    DWORD processId;
    std::vector<HWND> windows;
};

// Keeps each window owned by the process being sought; returning TRUE lets the enumeration go on
// over all top-level windows.
BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
    auto* context = reinterpret_cast<FindContext*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == context->processId) context->windows.push_back(window);
    return TRUE;
}

// Hidden windows are dropped, so a dialog that has been created but not yet shown is not found.
std::vector<HWND> VisibleTopLevelWindows(DWORD processId) {
    std::vector<HWND> windows = TopLevelWindows(processId);
    std::erase_if(windows, [](HWND window) { return !::IsWindowVisible(window); });
    return windows;
}

// Longer class names come back truncated to 63 characters, which is enough to compare against the
// short dialog class name.
std::string ClassName(HWND window) {
    char name[64] = "";
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD processId) {
    FindContext context{processId, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&context));
    return context.windows;
}

// The condition is tested before the first sleep, so one that already holds returns true at once;
// the deadline is checked only after a failed test, and the defaults give roughly 7500 tries (15 s
// at 2 ms).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds interval) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// The buffer is one larger than the reported length to hold WM_GETTEXT's terminator, and it is
// then cut to the copied count: a 5-character caption gets a 6-byte buffer and is resized to 5.
std::string WindowText(HWND window) {
    const LRESULT length = ::SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(size_t(length) + 1, '\0');
    const LRESULT copied =
        ::SendMessageA(window, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(size_t(copied));
    return text;
}

SfxProcess::SfxProcess(const std::string& exe, const std::string& workingDirectory,
                       const std::string& arguments) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // The program path is quoted so a path containing spaces stays the first token of the command
    // line.
    std::string commandLine = "\"" + exe + "\"";
    if (!arguments.empty()) commandLine += " " + arguments;
    // On failure the object stays empty: Started() is false and processId_ stays 0.
    if (!::CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          workingDirectory.c_str(), &startup, &info))
        return;
    // The primary thread's handle is not needed, so it is handed to a KernelObject scoped to this
    // constructor.
    const vexa::win32::KernelObject thread(info.hThread);
    process_.Reset(info.hProcess);
    processId_ = info.dwProcessId;
}

SfxProcess::SfxProcess(const std::wstring& exe, const std::wstring& workingDirectory,
                       const std::wstring& arguments) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          workingDirectory.c_str(), &startup, &info))
        return;
    const vexa::win32::KernelObject thread(info.hThread);
    process_.Reset(info.hProcess);
    processId_ = info.dwProcessId;
}

// Only a process still running is terminated, with exit code 99, and the wait of up to 5 seconds
// lets it finish ending before the handle goes.
SfxProcess::~SfxProcess() {
    if (process_ && Running()) {
        ::TerminateProcess(process_.Get(), 99);
        ::WaitForSingleObject(process_.Get(), 5000);
    }
}

// Each poll compares the caption exactly; an exit of the process ends the wait early, which gives
// null. A dialog found once stays in dialog_ for all later calls.
HWND SfxProcess::WaitForDialog(const std::string& caption) {
    WaitUntil([&] {
        for (HWND window : VisibleTopLevelWindows(processId_))
            if (WindowText(window) == caption) dialog_ = window;
        return dialog_ != nullptr || !Running();
    });
    return dialog_;
}

// Windows of the dialog class that have the kMessageBoxTextId control count as message boxes, the
// stored dialog excepted; a button is listed only if it exists and is visible.
std::vector<MessageBoxView> SfxProcess::MessageBoxes() const {
    std::vector<MessageBoxView> boxes;
    for (HWND window : VisibleTopLevelWindows(processId_)) {
        if (window == dialog_ || ClassName(window) != "#32770") continue;
        const HWND text = ::GetDlgItem(window, kMessageBoxTextId);
        if (!text) continue;  // some other dialog, such as the folder picker
        MessageBoxView view;
        view.window = window;
        view.caption = WindowText(window);
        view.text = WindowText(text);
        view.owner = ::GetWindow(window, GW_OWNER);
        for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
            const HWND button = ::GetDlgItem(window, id);
            if (button && ::IsWindowVisible(button)) view.buttons.push_back(id);
        }
        boxes.push_back(view);
    }
    return boxes;
}

std::vector<HWND> SfxProcess::OtherDialogs() const {
    std::vector<HWND> dialogs;
    for (HWND window : VisibleTopLevelWindows(processId_))
        if (window != dialog_ && ClassName(window) == "#32770" &&
            !::GetDlgItem(window, kMessageBoxTextId))
            dialogs.push_back(window);
    return dialogs;
}

// When several boxes share the caption, the last one enumerated in the final poll is returned.
std::optional<MessageBoxView> SfxProcess::WaitForMessageBox(const std::string& caption) {
    std::optional<MessageBoxView> found;
    WaitUntil([&] {
        for (const MessageBoxView& box : MessageBoxes())
            if (box.caption == caption) found = box;
        return found.has_value() || !Running();
    });
    return found;
}

// The BN_CLICKED notification carries the button's handle, as the button itself would send it;
// success means the box was destroyed or hidden within the default limit.
bool SfxProcess::Answer(const MessageBoxView& box, int button) {
    const HWND control = ::GetDlgItem(box.window, button);
    ::PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(control));
    return WaitUntil([&] { return !::IsWindow(box.window) || !::IsWindowVisible(box.window); });
}

// Nothing confirms that the press took effect; callers wait on what it causes.
void SfxProcess::Press(int id) {
    ::PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog_, id)));
}

void SfxProcess::SetText(int id, const std::string& text) {
    ::SendMessageA(::GetDlgItem(dialog_, id), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(text.c_str()));
}

void SfxProcess::SetText(int id, const std::wstring& text) {
    ::SendMessageW(::GetDlgItem(dialog_, id), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(text.c_str()));
}

// Reads at most 1023 characters plus the terminator.
std::wstring SfxProcess::WideText(int id) const {
    wchar_t text[1024] = L"";
    ::SendMessageW(::GetDlgItem(dialog_, id), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

std::string SfxProcess::Text(int id) const {
    return WindowText(::GetDlgItem(dialog_, id));
}

bool SfxProcess::Enabled(int id) const {
    return ::IsWindowEnabled(::GetDlgItem(dialog_, id));
}

// Only BST_CHECKED counts, so an indeterminate three-state box reads as unchecked.
bool SfxProcess::Checked(int id) const {
    return ::SendMessageA(::GetDlgItem(dialog_, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SfxProcess::Click(int id) {
    ::SendMessageA(::GetDlgItem(dialog_, id), BM_CLICK, 0, 0);
}

// Reads the position of the control with id 1004.
int SfxProcess::ProgressPosition() const {
    return int(::SendMessageA(::GetDlgItem(dialog_, 1004), PBM_GETPOS, 0, 0));
}

std::vector<std::string> SfxProcess::ListItems(int id) const {
    // Read as UTF-16: that is the form a list box hands to another process reliably.
    const HWND list = ::GetDlgItem(dialog_, id);
    std::vector<std::string> items;
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_ERR is negative, so a failed length query ends the listing early.
        const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
        if (length < 0) break;
        std::wstring wide(size_t(length) + 1, L'\0');
        const LRESULT copied =
            ::SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&wide[0]));
        // The copied count is clamped to the length asked for, and a negative count leaves the
        // item empty.
        wide.resize(copied < 0 ? 0 : std::min(size_t(copied), size_t(length)));
        // Two bytes per UTF-16 unit plus one leaves room for a double-byte ANSI code page.
        std::string item(wide.size() * 2 + 1, '\0');
        const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), &item[0],
                                                int(item.size()), nullptr, nullptr);
        item.resize(size_t(bytes > 0 ? bytes : 0));
        items.push_back(item);
    }
    return items;
}

// Both messages go to control 1000, not to the dialog; the key-up lParam sets a repeat count of 1,
// bit 30 (key was down) and bit 31 (key being released).
void SfxProcess::PressKey(WPARAM virtualKey) {
    // The dialog's message loop turns the key into the command of its default or cancel id.
    const HWND target = ::GetDlgItem(dialog_, 1000);
    ::PostMessageA(target, WM_KEYDOWN, virtualKey, 1);
    ::PostMessageA(target, WM_KEYUP, virtualKey, 1 | (1u << 30) | (1u << 31));
}

void SfxProcess::CloseBox() {
    ::PostMessageA(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The limit is converted to a DWORD of milliseconds; the exit code is read only once the process
// object has signalled.
std::optional<DWORD> SfxProcess::WaitForExit(std::chrono::milliseconds limit) {
    if (::WaitForSingleObject(process_.Get(), DWORD(limit.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.Get(), &code);
    return code;
}

// A zero-time wait gives WAIT_TIMEOUT only while the process has not ended; a failed wait reads as
// not running.
bool SfxProcess::Running() const {
    return ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
}

}  // namespace sfxtest
