/*
 * Runs a callable on a new Windows thread and waits for it, so the caller's callable outlives its
 * use there.
 */
#include "app/StackThread.h"

#include <windows.h>

#include <string>

namespace tovik::app {

namespace {

DWORD WINAPI runWork(LPVOID work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

}

void runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work)
{
    // Without this flag the size would set the initially committed stack, not the reserved one.
    HANDLE thread = CreateThread(nullptr, stackBytes, runWork, const_cast<std::function<void()>*>(&work),
        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        throw ThreadStartError("system error " + std::to_string(GetLastError()));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}
