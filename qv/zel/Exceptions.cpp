/*
 * Gives the error types their out-of-line members: a macro builds, for each derived type, a fixed
 * text and a fixed code that override the base class's general pair.
 */
#include "qv/zel/Exceptions.h"

namespace qv::zel::exception {

Exception::~Exception() = default;
const char* Exception::what() const noexcept {
    return "unspecified exception";
}
std::int32_t Exception::GetErrorCode() const noexcept {
    return -1;
}

// The codes passed in have the top bit set, so they exceed the signed 32-bit maximum. The casts
// keep the bit pattern, and callers see a negative number: 0x8ABC7007 comes back as -1967362041.
#define QV_PLAIN_ERROR_DEF(Name, code, text)                                \
    Name::~Name() = default;                                                \
    const char* Name::what() const noexcept {                               \
        return text;                                                        \
    }                                                                       \
    std::int32_t Name::GetErrorCode() const noexcept {                      \
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(code)); \
    }

QV_PLAIN_ERROR_DEF(OutOfRange, 0x8ABC7007U, "Out of range")
QV_PLAIN_ERROR_DEF(UnableToConvert, 0x8ABC7034U, "Unable to convert.")
QV_PLAIN_ERROR_DEF(InvalidArgument, 0x8ABC700FU, "Invalid argument(s)")
QV_PLAIN_ERROR_DEF(ObjectAlreadyExists, 0x8ABC7009U, "Object already exists")
QV_PLAIN_ERROR_DEF(InvalidOperation, 0x8ABC700EU, "Invalid operation")
QV_PLAIN_ERROR_DEF(InvalidLocale, 0x8ABC7024U, "Invalid locale")

#undef QV_PLAIN_ERROR_DEF

}  // namespace qv::zel::exception
