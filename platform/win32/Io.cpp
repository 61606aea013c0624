#include "platform/Io.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace seam = qv::platform;
static_assert(seam::kO_RDONLY == _O_RDONLY && seam::kO_WRONLY == _O_WRONLY &&
              seam::kO_RDWR == _O_RDWR);
static_assert(seam::kO_APPEND == _O_APPEND && seam::kO_CREAT == _O_CREAT &&
              seam::kO_TRUNC == _O_TRUNC);
static_assert(seam::kO_EXCL == _O_EXCL && seam::kO_TEXT == _O_TEXT && seam::kO_BINARY == _O_BINARY);
static_assert(seam::kSH_DENYRW == _SH_DENYRW && seam::kSH_DENYWR == _SH_DENYWR &&
              seam::kSH_DENYRD == _SH_DENYRD && seam::kSH_DENYNO == _SH_DENYNO);
static_assert(seam::kS_IREAD == _S_IREAD && seam::kS_IWRITE == _S_IWRITE);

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
