#include "dialog/plugins/initialvalue/ValueCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "support/ErrorSite.h"
#include "support/ScopedGlobalLocale.h"
#include "support/StringText.h"

using qv::test::ClassicWith;
using qv::test::ScopedGlobalLocale;
using qv::variable::dialog::plugins::AnalogToString;
using qv::variable::dialog::plugins::StringToUnsigned;
using qv::variable::dialog::plugins::UnsignedToString;
using qv::zel::DllString;
using qv::zel::exception::UnableToConvert;

namespace {

using qv::test::Text;

// White space before the number is skipped, a plus sign is accepted, and reading ends at the first
// character that is no decimal digit, so "12 34" gives 12 and "1.9" gives 1.
TEST(StringToUnsignedTest, ReadsTheLeadingDecimalNumber) {
    // Decimal only: 0x1F reads as 0, the reading stops at the x.
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"42", 42},
        {"   42", 42},
        {"42   ", 42},
        {"42abc", 42},
        {"\t\n42", 42},
        {"+7", 7},
        {"0", 0},
        {"007", 7},
        {"0x1F", 0},
        {"12 34", 12},
        {"4294967295", 4294967295U},
        {"1.9", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToUnsigned(DllString(c.text)), c.value) << c.text;
    }
}

TEST(StringToUnsignedTest, NoNumberInRangeFailsWithoutASite) {
    // 4294967296 is one more than 32 bits can hold, and the twenty nines exceed 64 bits as well,
    // so neither may wrap round to a small value.
    for (const char* text :
         {"abc", "   ", "", "+", "-", "x1", "4294967296", "99999999999999999999"}) {
        EXPECT_THROWS_AT(UnableToConvert, StringToUnsigned(DllString(text)), nullptr, 0)
            << '"' << text << '"';
    }
    // This block would pass silently if nothing were thrown; the loop above already proves that
    // "abc" throws.
    try {
        StringToUnsigned(DllString("abc"));
    } catch (const UnableToConvert& e) {
        EXPECT_STREQ(e.what(), "Unable to convert.");
        EXPECT_EQ(static_cast<std::uint32_t>(e.GetErrorCode()), 0x8ABC7034U);
    }
}

TEST(UnsignedToStringTest, PlainDecimalDigits) {
    for (const std::uint32_t value : {0U, 7U, 10U, 255U, 1000000U, 4294967295U}) {
        const DllString text = UnsignedToString(value);
        EXPECT_EQ(Text(text), std::to_string(value));
        EXPECT_EQ(StringToUnsigned(text), value);
    }
}

TEST(UnsignedToStringTest, AFailedWriteFailsWithoutASite) {
    const ScopedGlobalLocale refusing(ClassicWith<qv::test::RefusingNumPut>());
    EXPECT_THROWS_AT(UnableToConvert, UnsignedToString(255), nullptr, 0);
}

TEST(AnalogToStringTest, SixDecimalsWithAPointWhateverTheProcessLocale) {
    const ScopedGlobalLocale comma(ClassicWith<qv::test::DecimalComma>());
    EXPECT_EQ(Text(AnalogToString(0.0)), "0.000000");
    EXPECT_EQ(Text(AnalogToString(-2.5)), "-2.500000");
    EXPECT_EQ(Text(AnalogToString(127.0)), "127.000000");
    // The value rounds to zero at six decimals but keeps its sign. The next one shows that large
    // values are written out in full, without an exponent.
    EXPECT_EQ(Text(AnalogToString(-0.0000001)), "-0.000000");
    EXPECT_EQ(Text(AnalogToString(1e20)), "100000000000000000000.000000");
}

}  // namespace
