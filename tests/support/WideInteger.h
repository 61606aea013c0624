// Integers of 128 bits in standard C++, for oracles that want the plain
// arithmetic on a type wider than the code's: modulo 2^128 in two's
// complement, as the 128-bit types of the compilers that have one. Division
// truncates toward zero, a right shift of a negative number fills with ones,
// and a conversion to a narrower integer keeps the low bits. Integers convert
// to it implicitly (signed ones sign-extended), and it converts explicitly.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace qv::test {

template <bool Signed>
class WideInteger {
  public:
    constexpr WideInteger() = default;

    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    constexpr WideInteger(T value)  // implicit, as the built-in integers convert
        : low(static_cast<std::uint64_t>(value)), high(SignFill(value)) {}

    // The same bits in the other signedness.
    constexpr explicit WideInteger(const WideInteger<!Signed>& other)
        : low(other.Low()), high(other.High()) {}

    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    constexpr explicit operator T() const {
        return static_cast<T>(low);
    }

    constexpr std::uint64_t Low() const { return low; }
    constexpr std::uint64_t High() const { return high; }
    constexpr bool IsNegative() const { return Signed && (high >> 63) != 0; }

    // The four 32-bit limbs, the lowest first.
    constexpr std::array<std::uint32_t, 4> Limbs() const {
        return {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
                static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)};
    }
    static constexpr WideInteger FromLimbs(const std::array<std::uint32_t, 4>& limbs) {
        return Halves(limbs[0] | std::uint64_t{limbs[1]} << 32,
                      limbs[2] | std::uint64_t{limbs[3]} << 32);
    }

    friend constexpr WideInteger operator~(WideInteger a) { return Halves(~a.low, ~a.high); }
    friend constexpr WideInteger operator-(WideInteger a) { return ~a + 1; }

    friend constexpr WideInteger operator+(WideInteger a, WideInteger b) {
        const std::uint64_t sumLow = a.low + b.low;
        return Halves(sumLow, a.high + b.high + (sumLow < a.low ? 1 : 0));
    }
    friend constexpr WideInteger operator-(WideInteger a, WideInteger b) { return a + -b; }
    constexpr WideInteger& operator+=(WideInteger b) { return *this = *this + b; }

    // Schoolbook multiplication on 32-bit limbs, keeping the low 128 bits.
    friend constexpr WideInteger operator*(WideInteger a, WideInteger b) {
        const std::array<std::uint32_t, 4> x = a.Limbs();
        const std::array<std::uint32_t, 4> y = b.Limbs();
        std::array<std::uint32_t, 4> product{};
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; i + j < 4; ++j) {
                const std::uint64_t t = std::uint64_t{x[i]} * y[j] + product[i + j] + carry;
                product[i + j] = static_cast<std::uint32_t>(t);
                carry = t >> 32;
            }
        }
        return FromLimbs(product);
    }

    // Long division of the magnitudes: by 32-bit limbs for a divisor below
    // 2^32, else one bit at a time. b must not be 0.
    friend constexpr WideInteger operator/(WideInteger a, WideInteger b) {
        const Unsigned dividend = a.Magnitude();
        const Unsigned divisor = b.Magnitude();
        Unsigned quotient = 0;
        if (divisor.High() == 0 && (divisor.Low() >> 32) == 0) {
            const std::uint64_t d = divisor.Low();
            std::array<std::uint32_t, 4> limbs = dividend.Limbs();
            std::uint64_t remainder = 0;
            for (std::size_t i = 4; i-- > 0;) {
                const std::uint64_t part = (remainder << 32) | limbs[i];
                limbs[i] = static_cast<std::uint32_t>(part / d);
                remainder = part % d;
            }
            quotient = Unsigned::FromLimbs(limbs);
        } else {
            Unsigned remainder = 0;
            for (int bit = 127; bit >= 0; --bit) {
                remainder = (remainder << 1) | ((dividend >> bit) & 1);
                if (remainder >= divisor) {
                    remainder = remainder - divisor;
                    quotient = quotient | (Unsigned{1} << bit);
                }
            }
        }
        const WideInteger result(quotient);
        return a.IsNegative() != b.IsNegative() ? -result : result;
    }

    friend constexpr WideInteger operator&(WideInteger a, WideInteger b) {
        return Halves(a.low & b.low, a.high & b.high);
    }
    friend constexpr WideInteger operator|(WideInteger a, WideInteger b) {
        return Halves(a.low | b.low, a.high | b.high);
    }
    // Shifts by 0 to 127 bits.
    friend constexpr WideInteger operator<<(WideInteger a, int n) {
        if (n == 0) {
            return a;
        }
        if (n >= 64) {
            return Halves(0, a.low << (n - 64));
        }
        return Halves(a.low << n, (a.high << n) | (a.low >> (64 - n)));
    }
    friend constexpr WideInteger operator>>(WideInteger a, int n) {
        const std::uint64_t fill = a.IsNegative() ? ~std::uint64_t{0} : 0;
        if (n == 0) {
            return a;
        }
        if (n >= 64) {
            return Halves((a.high >> (n - 64)) | (n == 64 ? 0 : fill << (128 - n)), fill);
        }
        return Halves((a.low >> n) | (a.high << (64 - n)), (a.high >> n) | (fill << (64 - n)));
    }

    friend constexpr bool operator==(WideInteger a, WideInteger b) {
        return a.low == b.low && a.high == b.high;
    }
    friend constexpr bool operator!=(WideInteger a, WideInteger b) { return !(a == b); }
    friend constexpr bool operator<(WideInteger a, WideInteger b) {
        if (a.high != b.high) {
            return a.IsNegative() != b.IsNegative() ? a.IsNegative() : a.high < b.high;
        }
        return a.low < b.low;
    }
    friend constexpr bool operator>(WideInteger a, WideInteger b) { return b < a; }
    friend constexpr bool operator<=(WideInteger a, WideInteger b) { return !(b < a); }
    friend constexpr bool operator>=(WideInteger a, WideInteger b) { return !(a < b); }

  private:
    using Unsigned = WideInteger<false>;

    template <typename T>
    static constexpr std::uint64_t SignFill(T value) {
        if constexpr (std::is_signed_v<T>) {
            return value < 0 ? ~std::uint64_t{0} : 0;
        } else {
            return 0;
        }
    }
    static constexpr WideInteger Halves(std::uint64_t lowHalf, std::uint64_t highHalf) {
        WideInteger w;
        w.low = lowHalf;
        w.high = highHalf;
        return w;
    }
    constexpr Unsigned Magnitude() const { return Unsigned(IsNegative() ? -*this : *this); }

    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

using Int128 = WideInteger<true>;
using UInt128 = WideInteger<false>;

}  // namespace qv::test
