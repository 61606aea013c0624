/*
 * Builds the message once, in the constructor, so that what() only hands out a pointer into the
 * exception's own string.
 */
#include "qv/zel/AccessDenied.h"

namespace qv::zel::exception {

AccessDenied::AccessDenied(const DllWString& path) : message("Access denied: ") {
    message.Append(DllString(path));
}

AccessDenied::~AccessDenied() = default;

const char* AccessDenied::what() const noexcept {
    return message.Text();
}

std::int32_t AccessDenied::GetErrorCode() const noexcept {
    // The top bit is set, so the cast gives a negative number with the same bits.
    return static_cast<std::int32_t>(0x8ABC7019U);
}

}  // namespace qv::zel::exception
