/*
 * Keeps an atomic total and an unlocked list of abort listeners, and turns the print calls into
 * calls of vprint, which the implementation supplies. The calls named after a level go to vprint
 * directly, while printErrorChain builds each line first and sends it through print.
 */
#include "kutils/progress_callback.h"

#include "kutils/char_buffer.h"

#include <algorithm>

namespace KUtils {

bool ProgressCallback::resetTotal()
{
    total_ = 0;
    return true;
}

int ProgressCallback::setTotal(int total)
{
    // One atomic step, so no other thread's change slips in between reading the old total and
    // storing the new one.
    return total_.exchange(std::max(total, 1));
}

int ProgressCallback::getTotal() const
{
    return total_;
}

void ProgressCallback::addTotal(int amount)
{
    total_ += amount;
}

void ProgressCallback::setAbort(int abort)
{
    // A listener must not remove itself from here: the last one would move into its place, which
    // the loop then passes over.
    for (AbortListener* listener : listeners_)
        listener->setAbort(abort);
}

bool ProgressCallback::addListener(AbortListener* listener)
{
    return !hasListener(listener) && listeners_.append(listener);
}

bool ProgressCallback::removeListener(AbortListener* listener)
{
    const auto found = std::ranges::find(listeners_, listener);
    if (found == listeners_.end())
        return false;
    // With A, B and C in the list, removing A leaves C, B, which changes the order that setAbort
    // follows. The last listener is copied onto itself and cut off.
    const int last = listeners_.count() - 1;
    *found = listeners_[last];
    listeners_.truncate(last);
    return true;
}

bool ProgressCallback::hasListener(AbortListener* listener) const
{
    return std::ranges::find(listeners_, listener) != listeners_.end();
}

void ProgressCallback::print(MessageLevel level, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    vprint(level, format, arguments);
    va_end(arguments);
}

void ProgressCallback::printDebug(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    vprint(MessageLevel::Debug, format, arguments);
    va_end(arguments);
}

void ProgressCallback::printInfo(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    vprint(MessageLevel::Info, format, arguments);
    va_end(arguments);
}

void ProgressCallback::printWarning(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    vprint(MessageLevel::Warning, format, arguments);
    va_end(arguments);
}

void ProgressCallback::printError(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    vprint(MessageLevel::Error, format, arguments);
    va_end(arguments);
}

void ProgressCallback::printErrorChain(const ErrorInfoRef& error)
{
    if (!error)
        return print(MessageLevel::Log, "%s", "No error");

    char storage[500];
    CharBuffer line(storage, sizeof storage);
    for (const ErrorInfo* record = error.get(); record; record = record->cause.get()) {
        line.clear();
        // Causes are indented by two spaces however deep they lie: code 3 from a function load
        // reads "  [load] 3: no file".
        if (record != error.get())
            line.append("  ");
        if (record->function) {
            line.append("[");
            line.append(record->function);
            line.append("] ");
        }
        line.appendInt(record->code);
        if (record->message[0] != '\0') {
            line.append(": ");
            line.append(record->message);
        }
        // The line is an argument, not the format, so that a percent sign in a message is printed
        // as it stands.
        print(MessageLevel::Log, "%s", line.data());
    }
}

} // namespace KUtils
