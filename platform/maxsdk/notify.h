#pragma once

/// Application-wide events.
enum class Notification {
    NodeObjectReplaced = 68, ///< `callParam` is the `INode*`.
};

struct NotifyInfo {
    Notification code;
    void* callParam = nullptr;
};

using NotifyProc = void (*)(void* param, NotifyInfo* info);

/// Main thread only. A library must take its procedures back before it is unloaded.
bool RegisterNotification(NotifyProc proc, void* param, Notification code);
bool UnRegisterNotification(NotifyProc proc, void* param, Notification code);
void BroadcastNotification(Notification code, void* callParam);
