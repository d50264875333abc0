/*
 * Keeps one process-wide list of procedures and calls those registered for an event, in list
 * order.
 */
#include "maxsdk/notify.h"

#include "maxsdk/tab.h"

namespace {

struct Listener {
    NotifyProc proc = nullptr;
    void* param = nullptr;
    Notification code{};

    bool operator==(const Listener&) const = default;
};

Tab<Listener> listeners;

} // namespace

bool RegisterNotification(NotifyProc proc, void* param, Notification code)
{
    return listeners.Append({proc, param, code});
}

bool UnRegisterNotification(NotifyProc proc, void* param, Notification code)
{
    const int index = listeners.Find({proc, param, code});
    listeners.Delete(index, 1);
    return index >= 0;
}

void BroadcastNotification(Notification code, void* callParam)
{
    NotifyInfo info{code, callParam};
    // Walks a copy, so a procedure may register or unregister during the call; one removed
    // meanwhile is still called in this round.
    for (const Listener& listener : Tab<Listener>(listeners))
        if (listener.code == code)
            listener.proc(listener.param, &info);
}
