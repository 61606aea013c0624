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

namespace detail {
// Whether `value` is within the range of To, compared by value whatever the
// signedness of either type (a negative value never fits an unsigned type).
template <class To, class From>
constexpr bool FitsIn(From value) noexcept {
    using ToLimits = std::numeric_limits<To>;
    if constexpr (std::is_signed_v<From> == std::is_signed_v<To>) {
        if constexpr (sizeof(From) > sizeof(To)) {
            return value >= static_cast<From>(ToLimits::min()) &&
                   value <= static_cast<From>(ToLimits::max());
        } else {
            return true;
        }
    } else if constexpr (std::is_signed_v<From>) {
        if (value < 0) {
            return false;
        }
        if constexpr (sizeof(From) > sizeof(To)) {
            return static_cast<std::make_unsigned_t<From>>(value) <= ToLimits::max();
        } else {
            return true;
        }
    } else if constexpr (sizeof(From) >= sizeof(To)) {
        return value <= static_cast<std::make_unsigned_t<To>>(ToLimits::max());
    } else {
        return true;
    }
}
}  // namespace detail

// Checked narrowing: NumericCast<std::uint32_t> of a size, a count or a
// pointer difference, NumericCast<std::int32_t> of a signed value. A value
// outside the target's range throws OutOfRange.
template <class To, class From>
To NumericCast(From value) {
    static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
    static_assert(!std::is_same_v<To, bool> && !std::is_same_v<From, bool>);
    if (!detail::FitsIn<To>(value)) {
        detail::ThrowNumericCastOutOfRange();
    }
    return static_cast<To>(value);
}

}  // namespace qv::zel
