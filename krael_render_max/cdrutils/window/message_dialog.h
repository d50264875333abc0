#pragma once

#include "cdrutils/window/message_box.h"

namespace CDRUtils {

/// The visible half of `showMessageBox`: a modal dialog on Windows, a line on stderr elsewhere.
MessageResult runMessageDialog(const char* title, const char* message, MessageSeverity severity,
                               const MessageBoxOptions& options, HINSTANCE instance, HWND parent);

} // namespace CDRUtils
