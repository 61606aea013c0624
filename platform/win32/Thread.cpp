/*
 * Starts threads through the C runtime, and waits on, queries and closes their handles through
 * Windows. The caller owns the handle from _beginthreadex and must pass it to CloseHandle, which
 * does not stop the thread.
 */
#include "platform/Thread.h"

#include <process.h>
#include <windows.h>

namespace qv::platform {

// Failure is a result of 0 with errno set.
std::uintptr_t _beginthreadex(void* security, unsigned int stack_size, ThreadProcedure procedure,
                              void* arglist, unsigned int initflag, unsigned int* thrdaddr) {
    // x86-64 has one calling convention, so the procedure types agree.
    return ::_beginthreadex(security, stack_size,
                            reinterpret_cast<_beginthreadex_proc_type>(procedure), arglist,
                            initflag, thrdaddr);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return ::WaitForSingleObject(hHandle, dwMilliseconds);
}

// A thread still running reports STILL_ACTIVE, so wait for it to end before trusting the code.
BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode) {
    return ::GetExitCodeThread(hThread, reinterpret_cast<::DWORD*>(lpExitCode));
}

BOOL CloseHandle(HANDLE hObject) {
    return ::CloseHandle(hObject);
}

void Sleep(DWORD dwMilliseconds) {
    ::Sleep(dwMilliseconds);
}

}  // namespace qv::platform
