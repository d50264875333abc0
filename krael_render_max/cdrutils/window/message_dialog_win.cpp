#include "cdrutils/window/message_dialog.h"

#include "cdrutils/log.h"
#include "cdrutils/string.h"
#include "cdrutils/window/dialog_template.h"
#include "kutils/utf8.h"

#include <shellapi.h>

#include <span>

namespace CDRUtils {

namespace {

using ControlKind = CdrDlgCtor::ControlKind;

constexpr int kMessageId = 4282;
constexpr int kIconId = 4283;
constexpr int kCheckBoxId = 4284;
constexpr int kLinkId = 4285;
constexpr UINT_PTR kCountdownTimer = 1;
constexpr uint32_t kButtonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr uint32_t kDefaultButtonStyle = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;

struct Button {
    MessageResult id;
    const char* caption;
};

constexpr Button kOk = {MessageResult::Ok, "OK"};
constexpr Button kYes = {MessageResult::Yes, "Yes"};
constexpr Button kRetry = {MessageResult::Retry, "Retry"};

/// Of a custom box, the first custom button that is shown; none when the box has no button at all.
Button defaultButton(const MessageBoxOptions& options)
{
    switch (options.buttons) {
    case MessageButtons::YesNo:
        return kYes;
    case MessageButtons::AbortRetryIgnore:
        return kRetry;
    case MessageButtons::Custom:
        for (size_t i = 0; i < options.customCaptions.size(); ++i)
            if (options.customCaptions[i])
                return {MessageResult(int(MessageResult::Custom1) + int(i)), nullptr};
        return {MessageResult::Dismissed, nullptr};
    default:
        return kOk;
    }
}

struct MessageBoxState {
    MessageSeverity severity;
    Button defaultButton; ///< Enter presses it, and it has the focus and the default border.
    int countdown;
    bool dontShow = false;
    char linkTarget[2048] = {};
};

uint32_t styleOf(MessageResult id, const Button& defaultButton)
{
    return id == defaultButton.id ? kDefaultButtonStyle : kButtonStyle;
}

/// Right-aligned, in the order given.
void addStandardButtons(CdrDlgCtor& dialog, std::initializer_list<Button> buttons, const Button& defaultButton)
{
    constexpr int kPitch = 51;
    int16_t x = int16_t(334 - kPitch * (buttons.size() - 1));
    for (const Button& button : buttons) {
        dialog.addControl(ControlKind::Button, int(button.id), KUtils::Utf8String(button.caption).wide(),
                          styleOf(button.id, defaultButton), {x, 82, 50, 14});
        x += kPitch;
    }
}

void addCustomButtons(CdrDlgCtor& dialog, std::span<const WCHAR* const> captions, const Button& defaultButton)
{
    int16_t x = 313;
    for (int i = int(captions.size()) - 1; i >= 0; --i) {
        if (!captions[i])
            continue;
        const MessageResult id = MessageResult(int(MessageResult::Custom1) + i);
        dialog.addControl(ControlKind::Button, int(id), captions[i], styleOf(id, defaultButton), {x, 82, 70, 14});
        x -= 71;
    }
}

void addButtons(CdrDlgCtor& dialog, const MessageBoxOptions& options)
{
    const Button defaults = defaultButton(options);
    switch (options.buttons) {
    case MessageButtons::Ok:
        return addStandardButtons(dialog, {kOk}, defaults);
    case MessageButtons::YesNo:
        return addStandardButtons(dialog, {kYes, {MessageResult::No, "No"}}, defaults);
    case MessageButtons::AbortRetryIgnore:
        return addStandardButtons(dialog, {{MessageResult::Abort, "Abort"}, kRetry, {MessageResult::Ignore, "Ignore"}},
                                  defaults);
    case MessageButtons::Custom:
        return addCustomButtons(dialog, options.customCaptions, defaults);
    }
}

HeapArray<uint32_t> buildTemplate(const char* title, const char* message, const MessageBoxOptions& options)
{
    using KUtils::Utf8String;
    CdrDlgCtor dialog;
    dialog.setDialog(Utf8String(title).wide(), {0, 0, 391, 102}, WS_POPUP | WS_CAPTION | DS_CENTER | DS_FIXEDSYS, 0);
    addButtons(dialog, options);
    if (options.linkCaption && options.linkTarget && *options.linkTarget)
        dialog.addControl(ControlKind::Button, kLinkId, Utf8String(options.linkCaption).wide(), kButtonStyle,
                          {55, 58, 323, 18});
    if (options.dontShowAgain)
        dialog.addControl(ControlKind::Button, kCheckBoxId, TEXT("Do not show this message again"),
                          WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, {7, 85, 126, 10});
    dialog.addControl(ControlKind::Static, kIconId, TEXT(""), WS_VISIBLE | SS_ICON, {7, 7, 20, 20});
    dialog.addControl(ControlKind::Static, kMessageId, Utf8String(message).wide(), WS_VISIBLE | SS_LEFT,
                      {48, 7, 336, 47});
    return dialog.build();
}

const WCHAR* iconOf(MessageSeverity severity)
{
    switch (severity) {
    case MessageSeverity::Error:
        return IDI_HAND;
    case MessageSeverity::Question:
        return IDI_QUESTION;
    case MessageSeverity::Warning:
        return IDI_EXCLAMATION;
    default:
        return IDI_ASTERISK;
    }
}

/// Sets the focus itself, which the dialog manager would otherwise give to the first button in the template.
void onInit(HWND dialog, const MessageBoxState& state)
{
    SendDlgItemMessageW(dialog, kIconId, STM_SETICON, WPARAM(LoadIconW(nullptr, iconOf(state.severity))), 0);
    if (state.countdown > 0)
        SetTimer(dialog, kCountdownTimer, 1000, nullptr);
    // Enter presses the button that has the focus, so the default button takes it; only a button that is shown can
    // be the default.
    const HWND button = GetDlgItem(dialog, int(state.defaultButton.id));
    if (button)
        SendMessageW(dialog, DM_SETDEFID, WPARAM(state.defaultButton.id), 0);
    SetFocus(button ? button : dialog);
}

void close(HWND dialog, MessageResult result)
{
    KillTimer(dialog, kCountdownTimer);
    EndDialog(dialog, INT_PTR(result));
}

bool isButton(MessageResult id)
{
    return id == MessageResult::Ok || (id >= MessageResult::Abort && id <= MessageResult::No) ||
           (id >= MessageResult::Custom1 && id <= MessageResult::Custom5);
}

void onCommand(HWND dialog, MessageBoxState& state, int id)
{
    if (id == kLinkId) {
        if (KUtils::Utf8String target(state.linkTarget); const WCHAR* const wide = target.wide())
            ShellExecuteW(dialog, TEXT("open"), wide, nullptr, nullptr, SW_SHOWDEFAULT);
    } else if (isButton(MessageResult(id))) {
        // Enter sends OK when no button is the default, as in a box without buttons; only a shown button answers.
        if (!GetDlgItem(dialog, id))
            return;
        state.dontShow = IsDlgButtonChecked(dialog, kCheckBoxId) == BST_CHECKED;
        close(dialog, MessageResult(id));
    } else if (id != kCheckBoxId) {
        close(dialog, MessageResult::Dismissed);
    }
}

void onCountdownTick(HWND dialog, MessageBoxState& state)
{
    --state.countdown;
    if (const Button& button = state.defaultButton; button.caption)
        SetDlgItemTextW(dialog, int(button.id),
                        CdrString::formatted("%s (%d)", button.caption, state.countdown).wide());
    if (state.countdown <= 0)
        close(dialog, MessageResult::Yes);
}

INT_PTR CALLBACK messageBoxDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    auto* const state = reinterpret_cast<MessageBoxState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (!state)
        return FALSE;

    switch (message) {
    case WM_INITDIALOG:
        onInit(dialog, *state);
        return FALSE; // The focus is set.
    case WM_COMMAND:
        onCommand(dialog, *state, LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        onCountdownTick(dialog, *state);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

MessageResult runMessageDialog(const char* title, const char* message, MessageSeverity severity,
                               const MessageBoxOptions& options, HINSTANCE instance, HWND parent)
{
    const HeapArray<uint32_t> dialogTemplate = buildTemplate(title, message, options);
    if (!dialogTemplate)
        return MessageResult::NotShown;

    MessageBoxState state = {severity, defaultButton(options), options.countdownSeconds};
    if (options.linkTarget)
        copyString(state.linkTarget, options.linkTarget, sizeof state.linkTarget);
    const INT_PTR result = DialogBoxIndirectParamW(instance, reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.get()),
                                                   parent, messageBoxDlgProc, LPARAM(&state));
    if (options.dontShowAgain)
        *options.dontShowAgain = state.dontShow;
    return result < 0 ? MessageResult::NotShown : MessageResult(result);
}

} // namespace CDRUtils
