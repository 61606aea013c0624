#include "platform/Io.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace qv::platform {

int _wsopen_s(int* pfh, const WCHAR* filename, int oflag, int shflag, int pmode) {
    return ::_wsopen_s(pfh, reinterpret_cast<const wchar_t*>(filename), oflag, shflag, pmode);
}

int _read(int fd, void* buffer, unsigned int count) {
    return ::_read(fd, buffer, count);
}

int _write(int fd, const void* buffer, unsigned int count) {
    return ::_write(fd, buffer, count);
}

LONG _lseek(int fd, LONG offset, int origin) {
    return ::_lseek(fd, offset, origin);
}

int _close(int fd) {
    return ::_close(fd);
}

int _setmode(int fd, int mode) {
    return ::_setmode(fd, mode);
}

std::intptr_t _get_osfhandle(int fd) {
    return ::_get_osfhandle(fd);
}

int _open_osfhandle(std::intptr_t osfhandle, int flags) {
    return ::_open_osfhandle(osfhandle, flags);
}

int _chsize_s(int fd, std::int64_t size) {
    return ::_chsize_s(fd, size);
}

}  // namespace qv::platform
