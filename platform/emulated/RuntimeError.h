// Internal to the emulated backend: the C runtime's error number as the
// Windows runtime numbers it. Emulated runtime services report host failures
// through SetRuntimeErrorFromHost.
#pragma once

namespace qv::platform::emulated {

// The Windows runtime's number for a host errno value (EEXIST 17, ENOENT 2,
// EACCES 13, ...); host-only numbers become the closest Windows one.
int RuntimeErrorFromHost(int hostErrno);

// Sets the calling thread's runtime error number from a host errno value.
void SetRuntimeErrorFromHost(int hostErrno);

}  // namespace qv::platform::emulated
