// The C runtime's error numbers, in the Windows runtime's numbering and with
// its texts, and its wide directory creation on the drive map.
#include "platform/CRuntime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/emulated/DriveMap.h"
#include "platform/emulated/FileHandle.h"
#include "platform/emulated/RuntimeError.h"

namespace qv::platform {

namespace {

thread_local int t_runtimeError = 0;

// Windows runtime numbers that differ from the host's.
constexpr int kEDEADLK = 36;
constexpr int kENAMETOOLONG = 38;
constexpr int kENOLCK = 39;
constexpr int kENOSYS = 40;
constexpr int kENOTEMPTY = 41;
constexpr int kEILSEQ = 42;

}  // namespace

int* _errno() {
    return &t_runtimeError;
}

const char* strerror(int errnum) {
    // 1..34 are numbered alike on both systems; the rest map back for the text.
    int host = -1;
    if (errnum >= 0 && errnum <= 34 && errnum != 15 && errnum != 26) {
        host = errnum;
    } else {
        switch (errnum) {
            case kEDEADLK:
                host = EDEADLK;
                break;
            case kENAMETOOLONG:
                host = ENAMETOOLONG;
                break;
            case kENOLCK:
                host = ENOLCK;
                break;
            case kENOSYS:
                host = ENOSYS;
                break;
            case kENOTEMPTY:
                host = ENOTEMPTY;
                break;
            case kEILSEQ:
                host = EILSEQ;
                break;
            default:
                break;
        }
    }
    if (host == 0) {
        return "Success";
    }
    if (host < 0) {
        return "Unknown error";
    }
    // The host's texts are static tables for known numbers.
    return ::strerror(host);
}

int _wmkdir(const WCHAR* dirname) {
    std::string host;
    switch (emulated::ToHostPath(dirname, host)) {
        case emulated::PathMapping::Mapped:
            break;
        case emulated::PathMapping::Empty:
        case emulated::PathMapping::NoSuchDrive:
        case emulated::PathMapping::NetworkPath:
            t_runtimeError = ENOENT;
            return -1;
    }
    if (emulated::HasInvalidNameCharacter(dirname)) {
        t_runtimeError = EINVAL;
        return -1;
    }
    // Below a held folder, in that folder wherever the host has moved it.
    const emulated::AnchoredPath at(host);
    if (::mkdirat(at.Folder(), at.Rest(), 0777) == 0) {
        return 0;
    }
    const int hostError = errno;
    if (hostError == ENOTDIR) {
        // A file in the way of a parent: Windows finds no such path. A file
        // in the way of the directory itself is EEXIST on both.
        struct stat st {};
        std::string self = host;
        while (self.size() > 1 && self.back() == '/') {
            self.pop_back();
        }
        t_runtimeError = ::stat(self.c_str(), &st) == 0 ? EEXIST : ENOENT;
        return -1;
    }
    emulated::SetRuntimeErrorFromHost(hostError);
    return -1;
}

namespace emulated {

int RuntimeErrorFromHost(int hostErrno) {
    if (hostErrno >= 0 && hostErrno <= 34) {
        return hostErrno;
    }
    switch (hostErrno) {
        case EDEADLK:
            return kEDEADLK;
        case ENAMETOOLONG:
            return kENAMETOOLONG;
        case ENOLCK:
            return kENOLCK;
        case ENOSYS:
            return kENOSYS;
        case ENOTEMPTY:
            return kENOTEMPTY;
        case EILSEQ:
            return kEILSEQ;
        case ELOOP:
            return ENOENT;
        case EDQUOT:
            return ENOSPC;
        default:
            return EINVAL;
    }
}

void SetRuntimeErrorFromHost(int hostErrno) {
    t_runtimeError = RuntimeErrorFromHost(hostErrno);
}

}  // namespace emulated

}  // namespace qv::platform
