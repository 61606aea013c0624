// File-system queries on the drive map.
#include "platform/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/Error.h"
#include "platform/emulated/DriveMap.h"
#include "platform/emulated/Hooks.h"

namespace qv::platform {

namespace {

constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr char16_t kTempDirectory[] = u"C:\\Temp\\";

std::atomic<std::uint32_t> g_tempPathError{0};

// The error Windows gives for a path that cannot be opened.
DWORD MissingPathError(const std::string& host) {
    // The file itself is missing when its folder exists.
    std::string parent = host;
    while (parent.size() > 1 && parent.back() == '/') {
        parent.pop_back();
    }
    const std::size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : parent.substr(0, slash));
    struct stat st {};
    const bool trailing = !host.empty() && host.back() == '/';
    if (!trailing && ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_PATH_NOT_FOUND;
}

}  // namespace

DWORD GetTempPathW(DWORD nBufferLength, WCHAR* lpBuffer) {
    if (const std::uint32_t error = g_tempPathError.load(); error != 0) {
        SetLastError(error);
        return 0;
    }
    std::string host;
    emulated::ToHostPath(kTempDirectory, host);
    emulated::CreateHostFolders(host);  // a system's temporary directory exists
    constexpr DWORD length = sizeof kTempDirectory / sizeof kTempDirectory[0] - 1;
    if (lpBuffer == nullptr || nBufferLength < length + 1) {
        return length + 1;
    }
    for (DWORD i = 0; i <= length; ++i) {
        lpBuffer[i] = kTempDirectory[i];
    }
    return length;
}

DWORD GetFileAttributesW(const WCHAR* lpFileName) {
    std::string host;
    switch (emulated::ToHostPath(lpFileName, host)) {
        case emulated::PathMapping::Mapped:
            break;
        case emulated::PathMapping::Empty:
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_FILE_ATTRIBUTES;
        case emulated::PathMapping::NoSuchDrive:
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_FILE_ATTRIBUTES;
        case emulated::PathMapping::NetworkPath:
            SetLastError(ERROR_BAD_NETPATH);  // no computer is reachable
            return INVALID_FILE_ATTRIBUTES;
    }
    if (emulated::HasInvalidNameCharacter(lpFileName)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : MissingPathError(host));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (::access(host.c_str(), W_OK) != 0 && !S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

namespace emulated {

void FailGetTempPath(std::uint32_t error) {
    g_tempPathError.store(error);
}

}  // namespace emulated

}  // namespace qv::platform
