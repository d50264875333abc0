/*
 * Names the thread through prctl, which keeps 15 bytes, and reduces waiting to the event alone.
 */
#include "kutils/os_thread.h"

#include <sys/prctl.h>

namespace KUtils {

void setDebuggerThreadName(const char* name)
{
    prctl(PR_SET_NAME, name);
}

bool waitForEventOrInput(Event& event, DWORD milliseconds)
{
    return event.wait(milliseconds);
}

void dispatchOneMessage() {}

} // namespace KUtils
