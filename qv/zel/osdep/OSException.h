// Operating-system errors: the native number, the system's own text for it,
// and the number translated into the code space of the error family.
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"

namespace qv::zel::osdep {

// Caught, never thrown itself.
class OSException : public exception::Exception {
  public:
    OSException();  // "Unknown error", native number 0
    OSException(const DllString& message, std::int32_t osErrorCode);
    OSException(const OSException& other) = default;
    OSException& operator=(const OSException& other) = default;
    ~OSException() override;

    const char* what() const noexcept override;
    std::int32_t GetErrorCode() const noexcept override;  // 42
    virtual std::int32_t GetOSErrorCode() const noexcept;

  protected:
    DllString message;
    std::int32_t osErrorCode = 0;
};

// A C-runtime error.
class PosixError : public OSException {
  public:
    PosixError();  // the current runtime error number and its text
    PosixError(const PosixError& other) = default;
    ~PosixError() override;

    std::int32_t GetErrorCode() const noexcept override;

  private:
    explicit PosixError(int runtimeError);
};

// A Win32 error.
class WinError : public OSException {
  public:
    WinError();  // the calling thread's last error
    explicit WinError(std::int32_t osErrorCode);
    // Text and number as given; no system text is looked up.
    WinError(const DllString& message, std::int32_t osErrorCode);
    WinError(const WinError& other) = default;
    ~WinError() override;

    std::int32_t GetErrorCode() const noexcept override;

  private:
    void LoadSystemText();
};

}  // namespace qv::zel::osdep
