#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

class IParamBlock2;

namespace CDRUtils {

/// Chooses the title, the icon and the prefix in the log. The values are those of the Windows message box.
enum class MessageSeverity : int {
    None = 0,
    Error = 0x10,
    Question = 0x20,
    Warning = 0x30,
    Information = 0x40,
};

enum class MessageButtons : int {
    Ok = 0,
    AbortRetryIgnore = 2,
    YesNo = 4,
    Custom = 7,
};

/// How a box ended. The value of a button is its control id.
enum class MessageResult : int {
    Dismissed = 0, ///< Esc, or the close box.
    Ok = 1,
    NotShown = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    Custom1 = 63,
    Custom2 = 64,
    Custom3 = 65,
    Custom4 = 66,
    Custom5 = 67,
};

struct MessageBoxOptions {
    MessageButtons buttons = MessageButtons::Ok;
    /// With both (UTF-8), the box has a button that opens the target, a web page or a file.
    const char* linkCaption = nullptr;
    const char* linkTarget = nullptr;
    /// Adds "Do not show this message again", and receives whether it was ticked when a button closed the box.
    bool* dontShowAgain = nullptr;
    /// When positive, the box closes by itself after this many seconds, with `Yes` whatever its buttons.
    int countdownSeconds = -1;
    /// For `MessageButtons::Custom`; a null caption has no button.
    std::array<const WCHAR*, 5> customCaptions = {};
};

/// The module on whose behalf boxes are shown. Called at set-up.
void setMessageBoxInstance(HINSTANCE instance);

/// Logs the message (UTF-8) and shows it in a modal box. Off a UI thread and on a network render server it is only
/// logged, and the result is `NotShown`; on a server an Abort/Retry/Ignore box answers `Ignore`.
MessageResult showMessageBox(const char* message, MessageSeverity severity, const MessageBoxOptions& options = {});

/// Shows a message that the user can mute for one object. The mute state is bit number `bit` of the int-array
/// parameter `paramId`, which grows as needed. A muted message is only logged; off a UI thread, or without a block,
/// nothing happens at all.
MessageResult showMutableMessage(const char* message, IParamBlock2* block, int16_t paramId, int bit,
                                 MessageSeverity severity, const char* linkCaption = nullptr,
                                 const char* linkTarget = nullptr);

/// Without a block every message counts as muted.
bool isMessageMuted(IParamBlock2* block, int16_t paramId, int bit);

} // namespace CDRUtils
