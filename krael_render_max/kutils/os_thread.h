// What the thread pool needs of windows and debuggers. Linux has neither window messages nor a naming exception.
#pragma once

#include "kutils/event.h"

namespace KUtils {

/// Names the calling thread.
void setDebuggerThreadName(const char* name);

/// As Event::wait, but gives up early when a window message arrives for the calling thread.
bool waitForEventOrInput(Event& event, DWORD milliseconds);

/// Delivers one of the calling thread's window messages, if any is waiting.
void dispatchOneMessage();

} // namespace KUtils
