/*
 * Shows the system folder picker and turns the chosen item into a file-system path. Each call
 * looks up its five functions through SystemFunction and gives up with Unavailable when any is
 * missing, before anything is initialised. COM is then initialised for the call's duration by a
 * ComApartment, and the item list the picker returns is held by a PickedItem that frees it. Both
 * release in reverse order of declaration, so the list is freed while COM is still initialised.
 */
#include "folder_picker.h"

#include <objbase.h>
#include <shlobj.h>

#include "system_libraries.h"

namespace sfx {

namespace {

using vexa::win32::SystemFunction;

// The picker's functions, typed by their declarations; any of them may be missing.
struct PickerFunctions {
    decltype(::CoInitialize)* coInitialize;
    decltype(::CoUninitialize)* coUninitialize;
    decltype(::CoTaskMemFree)* coTaskMemFree;
    decltype(::SHBrowseForFolderW)* browseForFolder;
    decltype(::SHGetPathFromIDListW)* pathFromIdList;

    bool Complete() const {
        return coInitialize && coUninitialize && coTaskMemFree && browseForFolder && pathFromIdList;
    }
};

PickerFunctions LoadPickerFunctions() {
    return {
        SystemFunction<decltype(::CoInitialize)>(kComLibrary, "CoInitialize"),
        SystemFunction<decltype(::CoUninitialize)>(kComLibrary, "CoUninitialize"),
        SystemFunction<decltype(::CoTaskMemFree)>(kComLibrary, "CoTaskMemFree"),
        SystemFunction<decltype(::SHBrowseForFolderW)>("shell32.dll", "SHBrowseForFolderW"),
        SystemFunction<decltype(::SHGetPathFromIDListW)>("shell32.dll", "SHGetPathFromIDListW"),
    };
}

// COM for the picker's new dialog style, for the duration of one Browse.
class ComApartment {
  public:
    // CoUninitialize is kept only when CoInitialize succeeded; S_FALSE also counts, since that
    // call needs its matching uninitialise too, while a failure leaves nothing to undo.
    explicit ComApartment(const PickerFunctions& functions)
        : uninitialise_(SUCCEEDED(functions.coInitialize(nullptr)) ? functions.coUninitialize
                                                                   : nullptr) {}
    ~ComApartment() {
        if (uninitialise_) uninitialise_();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    decltype(::CoUninitialize)* uninitialise_;
};

// The item list the picker hands out.
class PickedItem {
  public:
    PickedItem(ITEMIDLIST* list, const PickerFunctions& functions)
        : list_(list), free_(functions.coTaskMemFree) {}
    ~PickedItem() {
        if (list_) free_(list_);
    }
    PickedItem(const PickedItem&) = delete;
    PickedItem& operator=(const PickedItem&) = delete;

    ITEMIDLIST* Get() const { return list_; }

  private:
    ITEMIDLIST* list_;
    decltype(::CoTaskMemFree)* free_;
};

}  // namespace

FolderPick PickFolder(HWND owner, wchar_t (&path)[MAX_PATH]) {
    const PickerFunctions functions = LoadPickerFunctions();
    if (!functions.Complete()) return FolderPick::Unavailable;
    const ComApartment com(functions);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = L"Select the folder to extract to";
    // Only folders with a file-system path can be chosen, and the new dialog style is the one that
    // needs COM.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_UAHINT;  // 0x0141
    // Declared after `com`, so the list is freed before COM is uninitialised.
    const PickedItem picked(functions.browseForFolder(&info), functions);
    // Null means the user cancelled.
    if (!picked.Get()) return FolderPick::None;
    // `path` is a MAX_PATH buffer, as SHGetPathFromIDListW needs; an item without a file-system
    // path makes it fail, which reads as None.
    return functions.pathFromIdList(picked.Get(), path) ? FolderPick::Picked : FolderPick::None;
}

}  // namespace sfx
