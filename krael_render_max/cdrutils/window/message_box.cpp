#include "cdrutils/window/message_box.h"

#include "cdrutils/log.h"
#include "cdrutils/window/message_dialog.h"
#include "cdrutils/window/ui_thread.h"
#include "maxsdk/core.h"
#include "maxsdk/param_block.h"

namespace CDRUtils {

namespace {

constinit HINSTANCE messageBoxInstance = nullptr;

struct Wording {
    const char* title;
    const char* logPrefix; ///< Null for a message that is not logged.
};

Wording wordingOf(MessageSeverity severity)
{
    switch (severity) {
    case MessageSeverity::Error:
        return {"Cindra FX Error", "[ERROR]"};
    case MessageSeverity::Warning:
        return {"Cindra FX Warning", "[WARNING]"};
    case MessageSeverity::Information:
        return {"Cindra FX Information", "[INFO]"};
    default:
        return {"Cindra FX", nullptr};
    }
}

/// One bit of an int-array parameter.
class MuteBit {
public:
    MuteBit(IParamBlock2& block, ParamID id, unsigned bit)
        : block_(block), id_(id), element_(int(bit / 32)), mask_(int(1u << bit % 32))
    {}

    bool exists() const { return element_ < block_.Count(id_); }
    bool isSet() const { return exists() && (word() & mask_); }
    void set() { block_.SetValue(id_, 0, word() | mask_, element_); }

    void makeRoom()
    {
        const int zero = 0;
        while (!exists() && block_.Append(id_, 1, &zero)) {
        }
    }

private:
    int word() const { return block_.GetInt(id_, 0, element_); }

    IParamBlock2& block_;
    ParamID id_;
    int element_;
    int mask_;
};

} // namespace

void setMessageBoxInstance(HINSTANCE instance)
{
    messageBoxInstance = instance;
}

MessageResult showMessageBox(const char* message, MessageSeverity severity, const MessageBoxOptions& options)
{
    const Wording wording = wordingOf(severity);
    if (wording.logPrefix)
        logMessage("%s %s\n", wording.logPrefix, message);
    if (!isUIThread())
        return MessageResult::NotShown;

    const Interface& core = *GetCOREInterface();
    if (core.IsNetworkRenderServer())
        return options.buttons == MessageButtons::AbortRetryIgnore ? MessageResult::Ignore : MessageResult::NotShown;
    return runMessageDialog(wording.title, message, severity, options, messageBoxInstance, core.GetMAXHWnd());
}

MessageResult showMutableMessage(const char* message, IParamBlock2* block, int16_t paramId, int bit,
                                 MessageSeverity severity, const char* linkCaption, const char* linkTarget)
{
    if (!isUIThread() || !block)
        return MessageResult::NotShown;

    MuteBit mute(*block, paramId, bit);
    mute.makeRoom();
    if (mute.isSet()) {
        logMessage("Message (Muted): %s\n", message);
        return MessageResult::NotShown;
    }

    bool dontShowAgain = false;
    const MessageResult result = showMessageBox(
        message, severity, {.linkCaption = linkCaption, .linkTarget = linkTarget, .dontShowAgain = &dontShowAgain});
    if (dontShowAgain)
        mute.set();
    return result;
}

bool isMessageMuted(IParamBlock2* block, int16_t paramId, int bit)
{
    return !block || MuteBit(*block, paramId, bit).isSet();
}

} // namespace CDRUtils
