#include "platform/Thread.h"

namespace {
// The seam's values, taken before the system's macros of the same names.
namespace seam = qv::platform;
constexpr seam::DWORD kWait[] = {seam::INFINITE, seam::WAIT_OBJECT_0, seam::WAIT_TIMEOUT,
                                 seam::WAIT_FAILED, seam::STILL_ACTIVE};
}  // namespace

#include <process.h>
#include <windows.h>

static_assert(kWait[0] == INFINITE && kWait[1] == WAIT_OBJECT_0 && kWait[2] == WAIT_TIMEOUT);
static_assert(kWait[3] == WAIT_FAILED && kWait[4] == STILL_ACTIVE);

namespace qv::platform {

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

BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode) {
    static_assert(sizeof(::DWORD) == sizeof(DWORD));
    return ::GetExitCodeThread(hThread, reinterpret_cast<::DWORD*>(lpExitCode));
}

BOOL CloseHandle(HANDLE hObject) {
    return ::CloseHandle(hObject);
}

void Sleep(DWORD dwMilliseconds) {
    ::Sleep(dwMilliseconds);
}

}  // namespace qv::platform
