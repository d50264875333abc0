#pragma once

#include "kutils/error_info.h"
#include "kutils/grow_array.h"
#include "kutils/plugin_base.h"

#include <atomic>
#include <cstdarg>

namespace KUtils {

/// The lower the level, the more important the message.
enum class MessageLevel : int {
    Log = 0, ///< Error chains and lines for the render log.
    Error = 9998,
    Warning = 19998,
    Info = 20000,
    Threads = 30000,
    Debug = 39998,
};

/// Hears of the abort requests that a progress callback receives.
class AbortListener {
public:
    virtual ~AbortListener() = default;
    virtual void setAbort(bool abort) = 0;
};

/// The sink for the progress and the messages of a long operation, and the source of its abort requests.
///
/// Any thread may change the total. Listeners are added and removed by the thread that owns the callback.
class ProgressCallback : public PluginBase {
public:
    virtual bool resetTotal();
    /// Stores at least 1 and returns the previous total.
    virtual int setTotal(int total);
    virtual int getTotal() const;
    virtual void addTotal(int amount);

    virtual void setCurrent(int current) = 0;
    virtual int getCurrent() const = 0;
    /// The caption of the current step, in UTF-8.
    virtual void setText(const char* text) = 0;

    /// Non-zero when an abort was requested. A parallel run hands the value on to its shares, and returns it.
    virtual int isAborted() = 0;
    /// Tells every listener, in list order.
    virtual void setAbort(bool abort);

    /// False when the listener is already present, or memory ran out.
    virtual bool addListener(AbortListener* listener);
    /// The last listener takes the place of the removed one. False when absent.
    virtual bool removeListener(AbortListener* listener);
    virtual bool hasListener(AbortListener* listener) const;

    /// Whether a thread that waits on behalf of this callback must keep its window messages flowing.
    virtual bool wantsMessagePump() const = 0;
    /// Refreshes the display.
    virtual void update() = 0;

    /// Called when a parallel run has been set up, and when its threads have completed.
    virtual void beginParallel() = 0;
    virtual void endParallel() = 0;

    /// Called around each step of an operation.
    virtual void begin() {}
    virtual void end() {}

    KUTILS_PRINTF(3, 4) void print(MessageLevel level, const char* format, ...);
    KUTILS_PRINTF(2, 3) void printDebug(const char* format, ...);
    KUTILS_PRINTF(2, 3) void printInfo(const char* format, ...);
    KUTILS_PRINTF(2, 3) void printWarning(const char* format, ...);
    KUTILS_PRINTF(2, 3) void printError(const char* format, ...);
    /// One line for each record, from the outermost operation down to the first failure.
    void printErrorChain(const ErrorInfoRef& error);

    /// Where every message ends up.
    virtual void vprint(MessageLevel level, const char* format, std::va_list arguments) = 0;

private:
    std::atomic<int> total_ = 0;
    GrowArray<AbortListener*> listeners_;
};

} // namespace KUtils
