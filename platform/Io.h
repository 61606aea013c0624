// The C runtime's low-level file I/O on descriptors: a wide path opened with a
// sharing mode, then read, write, seek and close. Failures return -1 (or an
// error number from _wsopen_s) and set the runtime's error number (_errno()).
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace qv::platform {

// The runtime's _O_* open flags, _SH_* sharing modes and _S_I* permissions,
// with a k in front: Microsoft's headers define those names as macros (its
// iostreams include share.h), which would rewrite any declaration of them. The
// Win32 backend checks each value against the runtime's macro.

// Open flags.
constexpr int kO_RDONLY = 0x0000;
constexpr int kO_WRONLY = 0x0001;
constexpr int kO_RDWR = 0x0002;
constexpr int kO_APPEND = 0x0008;
constexpr int kO_CREAT = 0x0100;
constexpr int kO_TRUNC = 0x0200;
constexpr int kO_EXCL = 0x0400;
constexpr int kO_TEXT = 0x4000;
constexpr int kO_BINARY = 0x8000;

// Sharing modes.
constexpr int kSH_DENYRW = 0x10;
constexpr int kSH_DENYWR = 0x20;
constexpr int kSH_DENYRD = 0x30;
constexpr int kSH_DENYNO = 0x40;

// Permission of a file that kO_CREAT creates.
constexpr int kS_IWRITE = 0x0080;
constexpr int kS_IREAD = 0x0100;

// Stores the new descriptor in *pfh (-1 on failure) and returns 0, or the
// runtime error number, which is also set.
int _wsopen_s(int* pfh, const WCHAR* filename, int oflag, int shflag, int pmode);

// Bytes read (0 at the end of the file) or -1.
int _read(int fd, void* buffer, unsigned int count);

// Bytes written or -1.
int _write(int fd, const void* buffer, unsigned int count);

// The new position from the start of the file, or -1. The origins are the C
// library's SEEK_SET, SEEK_CUR and SEEK_END (0, 1, 2 everywhere).
LONG _lseek(int fd, LONG offset, int origin);

// 0 or -1.
int _close(int fd);

// Sets how the runtime writes and reads the descriptor: kO_TEXT translates
// line ends (a line feed written as CR LF), kO_BINARY moves the bytes as
// they are. The previous mode, or -1 (EBADF, EINVAL).
int _setmode(int fd, int mode);

// ---- descriptors and system file handles ----

// The system handle behind a descriptor (the descriptor keeps owning it), or
// -1 with EBADF.
std::intptr_t _get_osfhandle(int fd);

// A descriptor that takes over the system handle (closing the descriptor
// closes it), or -1. The flags are the access and binary flags above.
int _open_osfhandle(std::intptr_t osfhandle, int flags);

// Sets the file's length, cutting or extending it with zero bytes. 0, or the
// runtime error number, which is also set.
int _chsize_s(int fd, std::int64_t size);

}  // namespace qv::platform
