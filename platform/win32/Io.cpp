#include "platform/Io.h"

namespace {
// The seam's values, taken before the runtime's macros of the same names.
namespace seam = qv::platform;
constexpr int kFlags[] = {seam::_O_RDONLY, seam::_O_WRONLY, seam::_O_RDWR,
                          seam::_O_APPEND, seam::_O_CREAT,  seam::_O_TRUNC,
                          seam::_O_EXCL,   seam::_O_TEXT,   seam::_O_BINARY};
constexpr int kSharing[] = {seam::_SH_DENYRW, seam::_SH_DENYWR, seam::_SH_DENYRD, seam::_SH_DENYNO};
constexpr int kPermissions[] = {seam::_S_IREAD, seam::_S_IWRITE};
}  // namespace

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

static_assert(kFlags[0] == _O_RDONLY && kFlags[1] == _O_WRONLY && kFlags[2] == _O_RDWR);
static_assert(kFlags[3] == _O_APPEND && kFlags[4] == _O_CREAT && kFlags[5] == _O_TRUNC);
static_assert(kFlags[6] == _O_EXCL && kFlags[7] == _O_TEXT && kFlags[8] == _O_BINARY);
static_assert(kSharing[0] == _SH_DENYRW && kSharing[1] == _SH_DENYWR && kSharing[2] == _SH_DENYRD &&
              kSharing[3] == _SH_DENYNO);
static_assert(kPermissions[0] == _S_IREAD && kPermissions[1] == _S_IWRITE);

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
