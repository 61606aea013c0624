// Threads of the C runtime and the kernel's waiting on them.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace qv::platform {

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 0x00000103;

// The thread procedure; its result becomes the thread's exit code.
using ThreadProcedure = unsigned int (*)(void* argument);

// Starts a thread running procedure(arglist). Returns its handle, to be
// closed with CloseHandle, or 0 with the runtime error number set.
std::uintptr_t _beginthreadex(void* security, unsigned int stack_size, ThreadProcedure procedure,
                              void* arglist, unsigned int initflag, unsigned int* thrdaddr);

// WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT, or WAIT_FAILED with
// the last error set.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// The exit code, or STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE hThread, DWORD* lpExitCode);

BOOL CloseHandle(HANDLE hObject);

// Suspends the calling thread for at least that many milliseconds.
void Sleep(DWORD dwMilliseconds);

}  // namespace qv::platform
