// Checked narrowing of 64-bit sizes and values to 32 bits.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "qv/zel/Exceptions.h"

namespace qv::zel {

namespace detail {
[[noreturn]] inline void ThrowNumericCastOutOfRange() {
    throw exception::WithLocation(exception::OutOfRange(), "qv/zel/NumericCast", 67);
}
}  // namespace detail

// NumericCast<std::uint32_t>(unsigned 64-bit) and NumericCast<std::int32_t>(signed 64-bit).
template <class To, class From>
To NumericCast(From value) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    // Equal signedness lets the limits of To keep their value when cast to a wider From below.
    static_assert(std::is_signed_v<To> == std::is_signed_v<From>,
                  "sizes narrow to unsigned, values to signed");
    // With equal signedness, a source no wider than To always fits, so no check is compiled.
    if constexpr (sizeof(From) > sizeof(To)) {
        // Both limits are accepted: for std::uint32_t, 0xFFFFFFFF passes, while 0x100000000 throws
        // instead of being cut to 0.
        if (value < static_cast<From>(std::numeric_limits<To>::min()) ||
            value > static_cast<From>(std::numeric_limits<To>::max())) {
            detail::ThrowNumericCastOutOfRange();
        }
    }
    return static_cast<To>(value);
}

}  // namespace qv::zel
