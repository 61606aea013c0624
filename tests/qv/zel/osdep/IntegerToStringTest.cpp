/*
 * Checks the text of unsigned 32-bit numbers in bases 2 to 36, with capital letters for digits
 * above 9, and the line reported for each refusal. Most tests go through IntegerToString; the last
 * calls detail::WriteDigits directly, with areas small enough to run out.
 */
#include "qv/zel/osdep/IntegerToString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/ErrorSite.h"
#include "qv/zel/Exceptions.h"
#include "support/StringText.h"

namespace qv::zel::osdep {
namespace {

using exception::UnableToConvert;

using qv::test::Text;

TEST(IntegerToString, DigitsInBasesTwoToThirtySix) {
    struct Case {
        std::uint32_t value, base;
        const char16_t* expected;
    };
    // Base 36 turns at its last digit: 35 is "Z" and 36 is "10". Zero still gives one digit.
    const Case cases[] = {
        {0, 10, u"0"},
        {0, 2, u"0"},
        {4294967295U, 10, u"4294967295"},
        {255, 16, u"FF"},
        {0xDEADBEEF, 16, u"DEADBEEF"},
        {35, 36, u"Z"},
        {36, 36, u"10"},
        {4294967295U, 36, u"1Z141Z3"},
        {4294967295U, 7, u"211301422353"},
        {8, 8, u"10"},
        {1, 2, u"1"},
        {5, 3, u"12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(IntegerToString(c.value, c.base)), c.expected) << c.value << " " << c.base;
    }
}

TEST(IntegerToString, ThirtyTwoOnesFillTheWorkArea) {
    // The largest value in the smallest base gives the longest text, 32 digits.
    const DllWString s = IntegerToString(4294967295U, 2);
    EXPECT_EQ(Text(s), std::u16string(32, u'1'));
    EXPECT_EQ(s.Capacity(), 32u);
}

TEST(IntegerToString, BasesOutsideTheRangeFail) {
    const char* const source = "qv/zel/osdep/IntegerToString";
    // Base 0 reports another line than the other bad bases.
    EXPECT_THROWS_AT(UnableToConvert, IntegerToString(10, 0), source, 53);
    for (const std::uint32_t base : {1U, 37U, 0xFFFFFFFFU}) {
        EXPECT_THROWS_AT(UnableToConvert, IntegerToString(10, base), source, 33);
        // Zero is refused too, though its text would be a single digit.
        EXPECT_THROWS_AT(UnableToConvert, IntegerToString(0, base), source, 33);
    }
}

TEST(IntegerToString, DigitsBeyondTheWorkAreaFail) {
    // No 32-bit number has more digits than the area has room for, so only a
    // smaller area shows the check.
    char16_t area[4] = {};
    // Four units hold three digits and the terminator, so 999 fits and 1000 does not. The text is
    // read from the returned pointer.
    EXPECT_EQ(std::u16string(detail::WriteDigits(999, 10, area, 4)), u"999");
    char16_t small[4] = {};
    EXPECT_THROWS_AT(UnableToConvert, detail::WriteDigits(1000, 10, small, 4),
                     "qv/zel/osdep/IntegerToString", 64);
    char16_t none[1] = {};
    // The terminator takes the only unit, leaving no room even for "0".
    EXPECT_THROWS_AT(UnableToConvert, detail::WriteDigits(0, 10, none, 1),
                     "qv/zel/osdep/IntegerToString", 64);
}

}  // namespace
}  // namespace qv::zel::osdep
