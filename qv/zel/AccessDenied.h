// A directory the system refused to create.
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"

namespace qv::zel::exception {

class AccessDenied : public Exception {
  public:
    // what(): "Access denied: " and the path in the ANSI code page.
    explicit AccessDenied(const DllWString& path);
    AccessDenied(const AccessDenied& other) = default;
    AccessDenied& operator=(const AccessDenied& other) = default;
    ~AccessDenied() override;

    const char* what() const noexcept override;
    std::int32_t GetErrorCode() const noexcept override;  // 0x8ABC7019

  private:
    DllString message;
};

}  // namespace qv::zel::exception
