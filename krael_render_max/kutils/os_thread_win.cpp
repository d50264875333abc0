#include "kutils/os_thread.h"

#include <iterator>

namespace KUtils {
namespace {

constexpr DWORD kThreadNameException = 0x406D1388;

LONG CALLBACK swallowThreadName(EXCEPTION_POINTERS* exception)
{
    return exception->ExceptionRecord->ExceptionCode == kThreadNameException ? EXCEPTION_CONTINUE_EXECUTION
                                                                             : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void setDebuggerThreadName(const char* name)
{
    // Only a debugger listens, and a host's crash reporter must not be bothered with every piece of work.
    if (!IsDebuggerPresent())
        return;

    constexpr ULONG_PTR kNameRecord = 0x1000;
    constexpr ULONG_PTR kCallingThread = 0xFFFFFFFF;
    const ULONG_PTR arguments[] = {kNameRecord, reinterpret_cast<ULONG_PTR>(name), kCallingThread};
    if (void* handler = AddVectoredExceptionHandler(TRUE, swallowThreadName)) {
        RaiseException(kThreadNameException, 0, std::size(arguments), arguments);
        RemoveVectoredExceptionHandler(handler);
    }
}

bool waitForEventOrInput(Event& event, DWORD milliseconds)
{
    constexpr DWORD kAnyMessage = 0x1DFF; // All input, touch and pointer included, and all posted messages.
    const HANDLE handle = event.handle();
    return MsgWaitForMultipleObjectsEx(1, &handle, milliseconds, kAnyMessage, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

void dispatchOneMessage()
{
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        return;
    if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam)); // It is meant for the application's own loop.
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace KUtils
