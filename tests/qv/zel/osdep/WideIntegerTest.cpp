// The 128-bit integers of the time oracle: each operation against values
// worked out apart, at the carries, signs and shifts where a slip would hide.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/WideInteger.h"

namespace qv::test {
namespace {

// Compares results as two 64-bit halves, so a carry, borrow or sign that fails to cross the middle
// shows up directly. HasHalves reads them through High and Low, and FromHalves builds operands
// that do not fit in 64 bits. Negative values are written as two's complement: a high half of
// kAllBits with a low half of kAllBits - n is -(n + 1).
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

// Serves both signednesses; the expected halves are raw bits, and a mismatch prints both pairs in
// hexadecimal.
template <bool Signed>
::testing::AssertionResult HasHalves(WideInteger<Signed> w, std::uint64_t high, std::uint64_t low) {
    if (w.High() == high && w.Low() == low) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "got 0x" << w.High() << " " << w.Low()
                                         << ", expected 0x" << high << " " << low;
}

// Relies on the shift and the OR of the type under test, so a fault in those can surface in tests
// of other operations.
UInt128 FromHalves(std::uint64_t high, std::uint64_t low) {
    return (UInt128{high} << 64) | low;
}

TEST(WideInteger, ConvertsAsTheBuiltInIntegers) {
    EXPECT_TRUE(HasHalves(Int128{std::int64_t{-5}}, kAllBits, kAllBits - 4));
    // The sign of the source decides the filling: a negative 64-bit value fills the high half even
    // of an unsigned result.
    EXPECT_TRUE(HasHalves(UInt128{std::int64_t{-1}}, kAllBits, kAllBits));
    EXPECT_TRUE(HasHalves(UInt128{kAllBits}, 0, kAllBits));
    EXPECT_EQ(static_cast<std::int64_t>(Int128{-5}), -5);
    EXPECT_EQ(static_cast<std::uint32_t>(FromHalves(7, 0x123456789ULL)), 0x23456789U);
    EXPECT_TRUE(HasHalves(Int128(FromHalves(kAllBits, 3)), kAllBits, 3));
}

TEST(WideInteger, AddsAndSubtractsModulo2To128) {
    EXPECT_TRUE(HasHalves(UInt128{kAllBits} + 1, 1, 0));
    // The carry leaves both halves: 2^128 - 1 + 2 wraps to 1.
    EXPECT_TRUE(HasHalves(FromHalves(kAllBits, kAllBits) + 2, 0, 1));
    EXPECT_TRUE(HasHalves(UInt128{0} - 1, kAllBits, kAllBits));
    EXPECT_TRUE(HasHalves(FromHalves(1, 0) - 1, 0, kAllBits));
    EXPECT_TRUE(HasHalves(-Int128{1}, kAllBits, kAllBits));
    Int128 sum = -2;
    sum += 3;
    // -2 has a high half of all ones, which the carry out of the low half must turn to zero.
    EXPECT_TRUE(HasHalves(sum, 0, 1));
}

TEST(WideInteger, MultipliesKeepingTheLow128Bits) {
    // (2^64 - 1)^2 is 2^128 - 2^65 + 1, so the high half is 2^64 - 2 and the low half 1.
    EXPECT_TRUE(HasHalves(UInt128{kAllBits} * kAllBits, kAllBits - 1, 1));
    EXPECT_TRUE(HasHalves(
        FromHalves(0x123456789abcdef0ULL, 0xfedcba9876543210ULL) * UInt128{0x0fedcba987654321ULL},
        0x3212849961ef529cULL, 0xcdeec6cd7a44a410ULL));
    EXPECT_TRUE(HasHalves(Int128{-3} * 7, kAllBits, kAllBits - 20));
    EXPECT_TRUE(HasHalves(Int128{-3} * -7, 0, 21));
}

TEST(WideInteger, DividesTruncatingTowardZero) {
    const UInt128 big = (UInt128{1} << 100) + 12345;
    EXPECT_TRUE(HasHalves(big / 10000000, 0x1ad7, 0xf29abcaf485787a6ULL));
    // Truncation makes this the exact negative of the quotient above, although the division leaves
    // a remainder.
    EXPECT_TRUE(HasHalves(-Int128(big) / 10000000, 0xffffffffffffe528ULL, 0x0d654350b7a8785aULL));
    // -3, where rounding down would give -4.
    EXPECT_TRUE(HasHalves(Int128{-7} / 2, kAllBits, kAllBits - 2));
    EXPECT_TRUE(HasHalves(Int128{7} / -2, kAllBits, kAllBits - 2));
    EXPECT_TRUE(HasHalves(Int128{-7} / -2, 0, 3));
    EXPECT_TRUE(HasHalves(UInt128{kAllBits} / kAllBits, 0, 1));
    // A divisor with an empty low half: (2^128 - 1) / 2^64 is 2^64 - 1.
    EXPECT_TRUE(HasHalves(FromHalves(kAllBits, kAllBits) / FromHalves(1, 0), 0, kAllBits));
}

TEST(WideInteger, ShiftsBothHalvesAndFillsWithTheSign) {
    EXPECT_TRUE(HasHalves(UInt128{1} << 127, std::uint64_t{1} << 63, 0));
    EXPECT_TRUE(HasHalves(UInt128{3} << 63, 1, std::uint64_t{1} << 63));
    EXPECT_TRUE(HasHalves((UInt128{1} << 127) >> 127, 0, 1));
    // A shift by exactly 64 needs care, since C++ leaves shifting a 64-bit integer by its full
    // width undefined.
    EXPECT_TRUE(HasHalves(FromHalves(5, 0) >> 64, 0, 5));
    EXPECT_TRUE(HasHalves(FromHalves(kAllBits, 0) >> 1, kAllBits >> 1, std::uint64_t{1} << 63));
    const Int128 lowest = Int128(UInt128{1} << 127);
    EXPECT_TRUE(HasHalves(lowest >> 64, kAllBits, std::uint64_t{1} << 63));
    EXPECT_TRUE(HasHalves((lowest + 5) >> 70, kAllBits, 0xfe00000000000000ULL));
    // A signed right shift rounds down, unlike division: (-2^100 - 3) / 8 becomes -2^97 - 1.
    EXPECT_TRUE(HasHalves((-Int128(UInt128{1} << 100) - 3) >> 3, 0xfffffffdffffffffULL, kAllBits));
    EXPECT_TRUE(HasHalves(Int128{-1} >> 127, kAllBits, kAllBits));
    EXPECT_TRUE(HasHalves(FromHalves(6, 9) & FromHalves(3, 12), 2, 8));
}

TEST(WideInteger, ComparesBySignThenMagnitude) {
    const Int128 lowest = Int128(UInt128{1} << 127);
    const Int128 highest = Int128(~(UInt128{1} << 127));
    EXPECT_LT(lowest, Int128{-1});
    EXPECT_LT(Int128{-1}, Int128{0});
    EXPECT_LT(Int128{0}, highest);
    EXPECT_LT(Int128{-2}, Int128{-1});
    // The high halves decide first: 2^64 has a low half of zero, yet exceeds 2^64 - 1.
    EXPECT_GT(Int128(FromHalves(1, 0)), Int128{kAllBits});
    // In the unsigned type the top bit is magnitude, not a sign.
    EXPECT_GT(UInt128{1} << 127, UInt128{1});
    EXPECT_LE(Int128{-1}, Int128{-1});
    EXPECT_GE(Int128{0}, lowest);
    EXPECT_NE(FromHalves(1, 0), UInt128{0});
}

}  // namespace
}  // namespace qv::test
