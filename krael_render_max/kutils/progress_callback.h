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

/// Hears of the abort requests that a progress callback receives. The callback calls `setAbort` through the
/// renderer's table, where it is the sixth operation.
class AbortListener {
public:
    virtual ~AbortListener() = default;

    // Of the renderer's interface; a progress callback never calls them.
    virtual void reservedOperation1() {}
    virtual void reservedOperation2() {}
    virtual void reservedOperation3() {}
    virtual void reservedOperation4() {}

    virtual void setAbort(int abort) = 0;
};

/// The sink for the progress and the messages of a long operation, and the source of its abort requests.
///
/// The renderer and its host call these through their own table, so every operation keeps its place; the ones
/// named "reserved" belong to their interface and are not used here. An implementation answers the pure ones.
///
/// Any thread may change the total. Listeners are added and removed by the thread that owns the callback.
class ProgressCallback : public PluginBase {
public:
    virtual bool resetTotal();
    virtual int reservedQuery1() = 0;
    /// Stores at least 1 and returns the previous total.
    virtual int setTotal(int total);
    virtual int getTotal() const;
    virtual void addTotal(int amount);

    virtual void setCurrent(int current) = 0;
    virtual int getCurrent() const = 0;
    virtual void reservedOperation1() = 0;
    /// The caption of the current step, in UTF-8.
    virtual void setText(const char* text) = 0;

    /// Non-zero when an abort was requested. A parallel run hands the value on to its shares, and returns it.
    virtual int isAborted() = 0;
    virtual int reservedQuery2() = 0;
    /// Tells every listener, in list order.
    virtual void setAbort(int abort);

    /// False when the listener is already present, or memory ran out.
    virtual bool addListener(AbortListener* listener);
    /// The last listener takes the place of the removed one. False when absent.
    virtual bool removeListener(AbortListener* listener);
    virtual bool hasListener(AbortListener* listener) const;

    /// Whether a thread that waits on behalf of this callback must keep its window messages flowing.
    virtual bool wantsMessagePump() const = 0;
    /// Refreshes the display.
    virtual void update() = 0;

    virtual int reservedQuery3() = 0;
    virtual void reservedOperation2() = 0;

    KUTILS_PRINTF(3, 4) virtual void print(MessageLevel level, const char* format, ...);

    virtual void reservedOperation3() = 0;
    virtual void reservedOperation4() = 0;

    /// Called when a parallel run has been set up, and when its threads have completed.
    virtual void beginParallel() = 0;
    virtual void endParallel() = 0;

    virtual void reservedOperation5() = 0;
    virtual void reservedOperation6() = 0;

    /// Called around each step of an operation.
    virtual void begin() {}
    virtual void end() {}

    virtual void reservedOperation7() {}
    virtual void reservedOperation8() {}

    KUTILS_PRINTF(2, 3) virtual void printDebug(const char* format, ...);
    KUTILS_PRINTF(2, 3) virtual void printWarning(const char* format, ...);
    /// One line for each record, from the outermost operation down to the first failure.
    virtual void printErrorChain(const ErrorInfoRef& error);
    KUTILS_PRINTF(2, 3) virtual void printError(const char* format, ...);
    KUTILS_PRINTF(2, 3) virtual void printInfo(const char* format, ...);

    virtual void reservedOperation9() {}

    /// Where every message ends up.
    virtual void vprint(MessageLevel level, const char* format, std::va_list arguments) = 0;

private:
    static constexpr int kDoubling = -1; ///< The growth step of the listener list, as the renderer's own has it.

    std::atomic<int> total_ = 0;
    GrowArray<AbortListener*> listeners_{kDoubling};
};

} // namespace KUtils
