// The stub's private window messages, which workers send or post to the extraction dialog.
#pragma once

#include <windows.h>

namespace sfx {

// Posted by a worker to end the dialog (the first parameter is the dialog's result): the
// dialog is ended on its own thread.
constexpr UINT kEndDialogMessage = WM_APP + 1;

// Sent by the worker to the dialog, with a `const DialogUpdate*` as the second parameter.
constexpr UINT kApplyUpdateMessage = WM_APP + 2;

}  // namespace sfx
