#include "cdrutils/window/message_dialog.h"

#include <cstdio>

namespace CDRUtils {

MessageResult runMessageDialog(const char* title, const char* message, MessageSeverity,
                               const MessageBoxOptions& options, HINSTANCE, HWND)
{
    std::fprintf(stderr, "%s: %s\n", title, message);
    if (options.dontShowAgain)
        *options.dontShowAgain = false;
    // A notice counts as read, but nobody has answered a question.
    return options.buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Dismissed;
}

} // namespace CDRUtils
