// Checked unsigned 32-bit arithmetic for sizes, counts and byte counts.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qv/zel/Exceptions.h"

namespace qv::zel {

class SafeInteger {
  public:
    constexpr SafeInteger() noexcept = default;
    constexpr SafeInteger(std::uint32_t v) noexcept : value(v) {}  // NOLINT: implicit by design

    constexpr std::uint32_t Value() const noexcept { return value; }
    constexpr operator std::uint32_t() const noexcept { return value; }

    // Fails when the sum would pass 0xFFFFFFFF; the value stays as it was.
    SafeInteger& operator+=(std::uint32_t addend) {
        if (addend > 0xFFFFFFFFU - value) {
            throw exception::WithLocation(exception::OutOfRange(), "qv/zel/SafeInteger", 125);
        }
        value += addend;
        return *this;
    }

    // The page side's multiplication: the 64-bit product must fit 32 bits.
    SafeInteger& operator*=(std::uint32_t factor) {
        const std::uint64_t product = std::uint64_t{value} * factor;
        if (product > 0xFFFFFFFFU) {
            throw exception::WithLocation(exception::OutOfRange(), "qv/zel/SafeInteger", 163);
        }
        value = static_cast<std::uint32_t>(product);
        return *this;
    }

    // The utility layer's doubling (wide byte counts, growth capacities).
    SafeInteger Doubled() const {
        if (value >= 0x80000000U) {
            throw exception::WithLocation(exception::OutOfRange(), "qv/zel/SafeInteger", 194);
        }
        return SafeInteger(value * 2U);
    }

  private:
    std::uint32_t value = 0;
};

// Templates, so that an operand of any integer type picks these over the
// built-in operators on the converted value.
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
SafeInteger operator+(SafeInteger a, T b) {
    return a += static_cast<std::uint32_t>(b);
}
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
SafeInteger operator*(SafeInteger a, T b) {
    return a *= static_cast<std::uint32_t>(b);
}

// Next capacity of a full list: doubled while that is possible, plus one.
// Capacities run 0, 1, 3, 7, 15, ...
inline std::uint32_t ListGrowthCount(std::uint32_t capacity) {
    SafeInteger next = capacity < 0x80000000U ? capacity * 2U : capacity;
    next += 1;
    return next;
}

}  // namespace qv::zel
