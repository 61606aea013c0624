#include "qv/zel/osdep/BinaryFile.h"

#include <cerrno>

#include "platform/CRuntime.h"
#include "platform/Io.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/OSException.h"

namespace qv::zel::osdep {

BinaryFile::~BinaryFile() {
    Close();
}

int BinaryFile::TryOpen(const DllWString& path, std::uint32_t flags) {
    if (IsOpen()) {
        *platform::_errno() = EINVAL;
        return -1;
    }
    int oflag = platform::kO_BINARY;
    if (flags & WriteOnly) {
        oflag |= platform::kO_WRONLY;
    }
    if (flags & ReadWrite) {
        oflag |= platform::kO_RDWR;
    }
    if (flags & Truncate) {
        oflag |= platform::kO_TRUNC;
    }
    if (flags & Create) {
        oflag |= platform::kO_CREAT;
    }
    int fd = -1;
    if (platform::_wsopen_s(&fd, path.Text(), oflag, platform::kSH_DENYNO,
                            platform::kS_IREAD | platform::kS_IWRITE) != 0) {
        return -1;
    }
    descriptor = fd;
    return 0;
}

void BinaryFile::Open(const DllWString& path, std::uint32_t flags) {
    if (TryOpen(path, flags) != 0) {
        throw exception::WithLocation(PosixError(), "qv/zel/osdep/BinaryFile", 250);
    }
}

void BinaryFile::Close() noexcept {
    if (IsOpen()) {
        platform::_close(descriptor);
        descriptor = -1;
    }
}

std::int32_t BinaryFile::Read(void* buffer, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    return platform::_read(descriptor, buffer, NumericCast<std::uint32_t>(std::uint64_t{count}));
}

std::int32_t BinaryFile::Write(const void* data, std::size_t count) {
    if (!IsOpen()) {
        return -1;
    }
    return platform::_write(descriptor, data, NumericCast<std::uint32_t>(std::uint64_t{count}));
}

std::int32_t BinaryFile::Seek(std::int32_t offset, int origin) {
    if (!IsOpen()) {
        return -1;
    }
    return platform::_lseek(descriptor, offset, origin);
}

}  // namespace qv::zel::osdep
