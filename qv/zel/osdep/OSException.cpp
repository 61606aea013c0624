#include "qv/zel/osdep/OSException.h"

#include <cerrno>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/Message.h"

namespace qv::zel::osdep {

// ---- OSException ----

OSException::OSException() : message("Unknown error") {}

OSException::OSException(const DllString& text, std::int32_t code)
    : message(text), osErrorCode(code) {}

OSException::~OSException() = default;

const char* OSException::what() const noexcept {
    return message.Text();
}

std::int32_t OSException::GetErrorCode() const noexcept {
    return 42;
}

std::int32_t OSException::GetOSErrorCode() const noexcept {
    return osErrorCode;
}

// ---- PosixError ----

// The number is read before anything allocates: allocation may change it.
PosixError::PosixError() : PosixError(*platform::_errno()) {}

PosixError::PosixError(int runtimeError)
    : OSException(DllString(platform::strerror(runtimeError)), runtimeError) {}

PosixError::~PosixError() = default;

std::int32_t PosixError::GetErrorCode() const noexcept {
    switch (osErrorCode) {
        case 0:
            return 0;
        case ENOENT:
            return 7;
        default:
            return 42;
    }
}

// ---- WinError ----

// The last error is read before anything allocates: allocation may change it.
WinError::WinError() : WinError(static_cast<std::int32_t>(platform::GetLastError())) {}

WinError::WinError(std::int32_t code) {
    osErrorCode = code;
    LoadSystemText();
}

WinError::WinError(const DllString& text, std::int32_t code) : OSException(text, code) {}

WinError::~WinError() = default;

namespace {

// Releases the system's text on every way out.
class LocalText {
  public:
    LocalText() = default;
    ~LocalText() {
        if (text != nullptr) {
            platform::LocalFree(text);
        }
    }
    LocalText(const LocalText&) = delete;
    LocalText& operator=(const LocalText&) = delete;

    char* text = nullptr;
};

}  // namespace

void WinError::LoadSystemText() {
    LocalText buffer;
    const platform::DWORD length = platform::FormatMessageA(
        platform::FORMAT_MESSAGE_FROM_SYSTEM | platform::FORMAT_MESSAGE_IGNORE_INSERTS |
            platform::FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<platform::DWORD>(osErrorCode), 0,
        reinterpret_cast<char*>(&buffer.text), 0, nullptr);
    if (length == 0 || buffer.text == nullptr) {
        return;  // "Unknown error" stays
    }
    // System texts end in a full stop, CR and LF: the text ends before the
    // first CR, and loses the full stop in front of it. Another character
    // there belongs to the text and stays.
    std::uint32_t end = 0;
    while (end < length && buffer.text[end] != '\r') {
        ++end;
    }
    if (end < length && end > 0 && buffer.text[end - 1] == '.') {
        --end;
    }
    message.Assign(buffer.text, end);
}

std::int32_t WinError::GetErrorCode() const noexcept {
    using namespace platform;
    switch (static_cast<DWORD>(osErrorCode)) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return 7;
        case ERROR_TOO_MANY_OPEN_FILES:
            return 11;
        case ERROR_ACCESS_DENIED:
            return static_cast<std::int32_t>(E_ACCESSDENIED);
        case ERROR_INVALID_HANDLE:
        case ERROR_INVALID_PARAMETER:
            return 1;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return 2;
        case ERROR_BAD_FORMAT:
            return 23;
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_WRITE_PROTECT:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return 8;
        case ERROR_BAD_UNIT:
            return 37;
        case ERROR_CRC:
            return -508;
        case ERROR_HANDLE_EOF:
            return 4;
        case ERROR_HANDLE_DISK_FULL:
            return 9;
        case ERROR_FILE_EXISTS:
            return -98;
        default:
            return 42;
    }
}

}  // namespace qv::zel::osdep
