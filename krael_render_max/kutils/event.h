#pragma once

#include <windows.h>

namespace KUtils {

/// A signal between threads, not set to begin with. A waiter may destroy it as soon as its wait has succeeded.
class Event {
public:
    enum class Reset {
        Auto,   ///< A successful wait takes the signal away.
        Manual, ///< Stays set until reset().
    };

    Event() : Event(Reset::Auto) {}
    explicit Event(Reset reset) : handle_(CreateEventW(nullptr, reset == Reset::Manual, FALSE, nullptr)) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event()
    {
        if (handle_)
            CloseHandle(handle_);
    }

    /// False when the system could not create the event; waits then fail at once.
    bool isValid() const { return handle_ != nullptr; }
    HANDLE handle() const { return handle_; }

    void set() { SetEvent(handle_); }
    void reset() { ResetEvent(handle_); }

    /// True when the event was set within the time.
    bool wait(DWORD milliseconds = INFINITE) { return WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE handle_;
};

} // namespace KUtils
