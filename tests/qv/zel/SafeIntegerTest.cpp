/*
 * Checks 32-bit unsigned arithmetic that throws OutOfRange instead of wrapping, and a numeric cast
 * that throws when the value doesn't fit the target type. The tests work in boundary pairs: the
 * last input that succeeds is compared by value, and the first that fails is expected to throw at
 * a given source name and number. Where an operation on a variable throws, the variable is read
 * again to show it kept its value. The tests share only constants, so their order doesn't matter.
 */
#include "qv/zel/SafeInteger.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "qv/zel/NumericCast.h"
#include "support/ErrorSite.h"

using qv::zel::ListGrowthCount;
using qv::zel::NumericCast;
using qv::zel::SafeInteger;
using qv::zel::exception::OutOfRange;

namespace {

// An expected failure names one of these two sources with a number: 125 for sums, 163 for
// products, 194 for doublings and 67 for casts.
constexpr const char* kSafe = "qv/zel/SafeInteger";
constexpr const char* kCast = "qv/zel/NumericCast";
// The low 32 bits are all zero, so an operand cut to 32 bits would turn into 0 and go unnoticed.
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;

TEST(SafeIntegerTest, AdditionFailsExactlyPastTheTopAndKeepsTheValue) {
    EXPECT_EQ(SafeInteger(0xFFFFFFFFU) + 0, 0xFFFFFFFFU);
    EXPECT_EQ(SafeInteger(0xFFFFFFF0U) + 0xF, 0xFFFFFFFFU);
    SafeInteger v(0xFFFFFFFFU);
    // The sum has to be checked before it is stored, or the next line would read the wrapped value
    // 0.
    EXPECT_THROWS_AT(OutOfRange, v += 1, kSafe, 125);
    EXPECT_EQ(v.Value(), 0xFFFFFFFFU);
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(1) + 0xFFFFFFFFU, kSafe, 125);
}

TEST(SafeIntegerTest, MultiplicationChecksThe64BitProduct) {
    // 65535 * 65537 = 2^32 - 1, the largest product that fits.
    EXPECT_EQ(SafeInteger(0xFFFFU) * 0x10001U, 0xFFFFFFFFU);
    EXPECT_EQ(SafeInteger(0) * 0xFFFFFFFFU, 0U);
    SafeInteger v(0x10000U);
    // The product is exactly 2^32, whose low 32 bits are 0, so a check made on the 32-bit result
    // would see nothing wrong.
    EXPECT_THROWS_AT(OutOfRange, v *= 0x10000U, kSafe, 163);
    EXPECT_EQ(v.Value(), 0x10000U);
}

// Operands of other integer types: one that is negative or wider than 32
// bits fails at its operation's site, even where its low 32 bits would give
// a result that fits; the value stays as it was.
TEST(SafeIntegerTest, OperandsOutsideTheUnsigned32BitRangeFail) {
    // The lambdas capture nothing, so they convert to plain function pointers and one loop can run
    // every form. The row 0 * 2^32 shows that the operand is judged by itself: the true product,
    // 0, would fit. In 3 * (2^32 + 2), the low bits alone would give 6.
    const struct {
        const char* what;
        std::uint32_t start;
        void (*apply)(SafeInteger&);
        int line;
    } cases[] = {
        {"5 + 2^32", 5, [](SafeInteger& v) { v = v + k2To32; }, 125},
        {"5 += 2^32", 5, [](SafeInteger& v) { v += k2To32; }, 125},
        {"0 + 2^64-1", 0, [](SafeInteger& v) { v = v + ~std::uint64_t{0}; }, 125},
        {"0 + -1", 0, [](SafeInteger& v) { v = v + -1; }, 125},
        {"0 += int8 -1", 0, [](SafeInteger& v) { v += std::int8_t{-1}; }, 125},
        {"0 + int64 min", 0, [](SafeInteger& v) { v = v + INT64_MIN; }, 125},
        {"3 * (2^32 + 2)", 3, [](SafeInteger& v) { v = v * (k2To32 + 2); }, 163},
        {"3 *= (2^32 + 2)", 3, [](SafeInteger& v) { v *= k2To32 + 2; }, 163},
        {"0 * 2^32", 0, [](SafeInteger& v) { v = v * k2To32; }, 163},
        {"1 * -1", 1, [](SafeInteger& v) { v = v * -1; }, 163},
        {"0 *= int64 -1", 0, [](SafeInteger& v) { v *= std::int64_t{-1}; }, 163},
        {"1 * int64 min", 1, [](SafeInteger& v) { v = v * INT64_MIN; }, 163},
    };
    for (const auto& c : cases) {
        SafeInteger v(c.start);
        EXPECT_THROWS_AT(OutOfRange, c.apply(v), kSafe, c.line) << c.what;
        // This matters most for the compound forms; in v = v + x the throw comes before the
        // assignment is reached.
        EXPECT_EQ(v.Value(), c.start) << c.what;
    }
}

// Operands of other types that hold an unsigned 32-bit value, and
// SafeIntegers on both sides, which are checked as well.
TEST(SafeIntegerTest, OperandsOfOtherTypesThatFitAreTaken) {
    // Several rows land exactly on the top value, such as 5 + 0xFFFFFFFA = 0xFFFFFFFF, so a limit
    // one too low would show up here.
    const struct {
        const char* what;
        std::uint32_t (*compute)();
        std::uint32_t expected;
    } cases[] = {
        {"5 + uint64", [] { return (SafeInteger(5) + std::uint64_t{0xFFFFFFFAU}).Value(); },
         0xFFFFFFFFU},
        {"0 += int64", [] { return (SafeInteger(0) += std::int64_t{0xFFFFFFFF}).Value(); },
         0xFFFFFFFFU},
        {"1 + int8", [] { return (SafeInteger(1) + std::int8_t{127}).Value(); }, 128},
        {"3 * size_t", [] { return (SafeInteger(3) * std::size_t{5}).Value(); }, 15},
        {"0xFFFFFFFF *= uint64 1",
         [] { return (SafeInteger(0xFFFFFFFFU) *= std::uint64_t{1}).Value(); }, 0xFFFFFFFFU},
        {"7 * int16 0", [] { return (SafeInteger(7) * std::int16_t{0}).Value(); }, 0},
        {"SafeInteger + SafeInteger", [] { return (SafeInteger(2) + SafeInteger(3)).Value(); }, 5},
        {"SafeInteger * SafeInteger",
         [] { return (SafeInteger(0xFFFFU) * SafeInteger(0x10001U)).Value(); }, 0xFFFFFFFFU},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.compute(), c.expected) << c.what;
    }
    // Each operand fits by itself; only the result, 2^32 here and in the next line, is out of
    // range.
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(1) + SafeInteger(0xFFFFFFFFU), kSafe, 125);
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(0x10000U) * SafeInteger(0x10000U), kSafe, 163);
}

TEST(SafeIntegerTest, DoublingStopsAtTheTopBit) {
    EXPECT_EQ(SafeInteger(0x7FFFFFFFU).Doubled(), 0xFFFFFFFEU);
    EXPECT_EQ(SafeInteger(0).Doubled(), 0U);
    // 0x80000000 is the smallest value whose double, 2^32, no longer fits.
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(0x80000000U).Doubled(), kSafe, 194);
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(0xFFFFFFFFU).Doubled(), kSafe, 194);
}

TEST(SafeIntegerTest, ListGrowthCount) {
    // The next count is 2n + 1 while that fits: 0x7FFFFFFF gives exactly 0xFFFFFFFF. From
    // 0x80000000 on it is n + 1, so growth goes on by single steps up to the top.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1},
                                                             {1, 3},
                                                             {3, 7},
                                                             {7, 15},
                                                             {0x7FFFFFFFU, 0xFFFFFFFFU},
                                                             {0x80000000U, 0x80000001U},
                                                             {0xFFFFFFFEU, 0xFFFFFFFFU}};
    for (const auto& [capacity, next] : cases) {
        EXPECT_EQ(ListGrowthCount(capacity), next) << capacity;
    }
    // At the top even n + 1 overflows, and the failure is expected at the same site as any other
    // sum.
    EXPECT_THROWS_AT(OutOfRange, ListGrowthCount(0xFFFFFFFFU), kSafe, 125);
}

TEST(NumericCastTest, NarrowsOnlyWhatFits) {
    EXPECT_EQ(NumericCast<std::uint32_t>(std::uint64_t{0xFFFFFFFFU}), 0xFFFFFFFFU);
    EXPECT_EQ(NumericCast<std::uint32_t>(std::uint64_t{0}), 0U);
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::uint32_t>(std::uint64_t{4294967296ULL}), kCast,
                     67);
    EXPECT_EQ(NumericCast<std::int32_t>(std::int64_t{-1}), -1);
    EXPECT_EQ(NumericCast<std::int32_t>(std::int64_t{-2147483648LL}), INT32_MIN);
    EXPECT_EQ(NumericCast<std::int32_t>(std::int64_t{2147483647}), INT32_MAX);
    // One past INT32_MAX; the next line goes one below INT32_MIN, so both ends of the signed range
    // are pinned.
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::int32_t>(std::int64_t{2147483648LL}), kCast, 67);
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::int32_t>(std::int64_t{-2147483649LL}), kCast, 67);
}

// A length taken as a pointer difference is signed; so is a value that may
// come in unsigned.
TEST(NumericCastTest, AcrossSignednessComparesValues) {
    const char text[8] = "abcdefg";
    EXPECT_EQ(NumericCast<std::uint32_t>(std::ptrdiff_t{text + 7 - text}), 7U);
    EXPECT_EQ(NumericCast<std::uint32_t>(std::int64_t{0xFFFFFFFFLL}), 0xFFFFFFFFU);
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::uint32_t>(std::int64_t{0x100000000LL}), kCast,
                     67);
    // The difference is -1, which a plain conversion would turn into 0xFFFFFFFF, a huge length.
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::uint32_t>(std::ptrdiff_t{text - (text + 1)}),
                     kCast, 67);
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::uint32_t>(std::int32_t{-1}), kCast, 67);
    EXPECT_EQ(NumericCast<std::int32_t>(std::uint64_t{0x7FFFFFFFU}), INT32_MAX);
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::int32_t>(std::uint64_t{0x80000000U}), kCast, 67);
    // Source and target have the same width here, so no bits would be lost; it fails because 2^31
    // as a value is above INT32_MAX.
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::int32_t>(std::uint32_t{0x80000000U}), kCast, 67);
}

}  // namespace
