// The extraction dialog: destination, Extract, Browse and Close.
#pragma once

#include <windows.h>

namespace sfx {

// The last parameter of WM_INITDIALOG is the ExtractionState the dialog and its workers share.
INT_PTR CALLBACK ExtractDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace sfx
