#include "qv/zel/SafeInteger.h"

#include <gtest/gtest.h>

#include "qv/zel/NumericCast.h"
#include "support/ErrorSite.h"

using qv::zel::ListGrowthCount;
using qv::zel::NumericCast;
using qv::zel::SafeInteger;
using qv::zel::exception::OutOfRange;

namespace {

constexpr const char* kSafe = "qv/zel/SafeInteger";
constexpr const char* kCast = "qv/zel/NumericCast";

TEST(SafeIntegerTest, AdditionFailsExactlyPastTheTopAndKeepsTheValue) {
    EXPECT_EQ(SafeInteger(0xFFFFFFFFU) + 0, 0xFFFFFFFFU);
    EXPECT_EQ(SafeInteger(0xFFFFFFF0U) + 0xF, 0xFFFFFFFFU);
    SafeInteger v(0xFFFFFFFFU);
    EXPECT_THROWS_AT(OutOfRange, v += 1, kSafe, 125);
    EXPECT_EQ(v.Value(), 0xFFFFFFFFU);
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(1) + 0xFFFFFFFFU, kSafe, 125);
}

TEST(SafeIntegerTest, MultiplicationChecksThe64BitProduct) {
    EXPECT_EQ(SafeInteger(0xFFFFU) * 0x10001U, 0xFFFFFFFFU);
    EXPECT_EQ(SafeInteger(0) * 0xFFFFFFFFU, 0U);
    SafeInteger v(0x10000U);
    EXPECT_THROWS_AT(OutOfRange, v *= 0x10000U, kSafe, 163);
    EXPECT_EQ(v.Value(), 0x10000U);
}

TEST(SafeIntegerTest, DoublingStopsAtTheTopBit) {
    EXPECT_EQ(SafeInteger(0x7FFFFFFFU).Doubled(), 0xFFFFFFFEU);
    EXPECT_EQ(SafeInteger(0).Doubled(), 0U);
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(0x80000000U).Doubled(), kSafe, 194);
    EXPECT_THROWS_AT(OutOfRange, SafeInteger(0xFFFFFFFFU).Doubled(), kSafe, 194);
}

TEST(SafeIntegerTest, ListGrowthCount) {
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
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::int32_t>(std::int64_t{2147483648LL}), kCast, 67);
    EXPECT_THROWS_AT(OutOfRange, NumericCast<std::int32_t>(std::int64_t{-2147483649LL}), kCast, 67);
}

}  // namespace
