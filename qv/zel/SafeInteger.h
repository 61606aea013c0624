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

    // Fails when the sum would pass 0xFFFFFFFF, or when the addend itself is
    // negative or wider than 32 bits; the value stays as it was.
    template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
    SafeInteger& operator+=(T addend) {
        if (!Fits(addend) || static_cast<std::uint32_t>(addend) > 0xFFFFFFFFU - value) {
            throw exception::WithLocation(exception::OutOfRange(), "qv/zel/SafeInteger", 125);
        }
        value += static_cast<std::uint32_t>(addend);
        return *this;
    }

    // The page side's multiplication: the factor must be a 32-bit value and
    // the 64-bit product must fit 32 bits.
    template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
    SafeInteger& operator*=(T factor) {
        if (!Fits(factor)) {
            throw exception::WithLocation(exception::OutOfRange(), "qv/zel/SafeInteger", 163);
        }
        const std::uint64_t product = std::uint64_t{value} * static_cast<std::uint32_t>(factor);
        if (product > 0xFFFFFFFFU) {
            throw exception::WithLocation(exception::OutOfRange(), "qv/zel/SafeInteger", 163);
        }
        value = static_cast<std::uint32_t>(product);
        return *this;
    }

    // Both operands checked: without these, two SafeIntegers would meet in
    // the built-in operators on their converted values and wrap.
    SafeInteger& operator+=(SafeInteger addend) { return *this += addend.value; }
    SafeInteger& operator*=(SafeInteger factor) { return *this *= factor.value; }

    // The utility layer's doubling (wide byte counts, growth capacities).
    SafeInteger Doubled() const {
        if (value >= 0x80000000U) {
            throw exception::WithLocation(exception::OutOfRange(), "qv/zel/SafeInteger", 194);
        }
        return SafeInteger(value * 2U);
    }

  private:
    // An operand is taken only when it is an unsigned 32-bit value: casting
    // first would wrap a wider or negative one into a wrong result. A negative
    // one converts to 2^64 minus its magnitude, far above the range.
    template <class T>
    static constexpr bool Fits(T operand) noexcept {
        static_assert(sizeof(T) <= sizeof(std::uint64_t), "operands are at most 64 bits wide");
        return static_cast<std::uint64_t>(operand) <= 0xFFFFFFFFU;
    }

    std::uint32_t value = 0;
};

// Templates, so that an operand of any integer type picks these over the
// built-in operators on the converted value; the compound operators check it.
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
SafeInteger operator+(SafeInteger a, T b) {
    return a += b;
}
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
SafeInteger operator*(SafeInteger a, T b) {
    return a *= b;
}
inline SafeInteger operator+(SafeInteger a, SafeInteger b) {
    return a += b;
}
inline SafeInteger operator*(SafeInteger a, SafeInteger b) {
    return a *= b;
}

// Next capacity of a full list: doubled while that is possible, plus one.
// Capacities run 0, 1, 3, 7, 15, ...
inline std::uint32_t ListGrowthCount(std::uint32_t capacity) {
    SafeInteger next = capacity < 0x80000000U ? capacity * 2U : capacity;
    next += 1;
    return next;
}

}  // namespace qv::zel
