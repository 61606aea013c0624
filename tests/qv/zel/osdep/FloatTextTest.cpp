/*
 * Checks the conversions between double and text in both directions, for the value or text
 * produced and for the place where a failed conversion reports its error. The locale argument
 * steers much of this: "C" is unaffected by the global locale, while a null name picks up whatever
 * global locale the test has installed for its scope. Expected results are either written out by
 * hand or taken from a standard stream imbued with the classic locale. The last tests combine both
 * directions, on several threads at once and as a round trip through six decimals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/FloatToString.h"
#include "qv/zel/osdep/StringToFloat.h"
#include "support/ErrorSite.h"
#include "support/ScopedGlobalLocale.h"
#include "support/StringText.h"

using qv::test::ClassicWith;
using qv::test::ScopedGlobalLocale;
using qv::zel::DllString;
using qv::zel::exception::UnableToConvert;
using qv::zel::osdep::FloatNotation;
using qv::zel::osdep::FloatToString;
using qv::zel::osdep::StringToFloat;

namespace {

// The number given beside a site in the throw checks tells apart failures of one type: reading
// uses 58 for the locale and 63 for the text, writing uses 51, 65 and 110. Edits that move the
// throwing statements have to be matched here.
constexpr const char* kReadSite = "qv/zel/osdep/StringToFloat";
constexpr const char* kWriteSite = "qv/zel/osdep/FloatToString";
constexpr const char* kUnknownLocale = "no-such-locale";

using qv::test::Text;

// Each halving adds one decimal place (0.5, 0.25, 0.125), so 1074 halvings need exactly 1074
// places, and no finite double needs more.
constexpr std::int64_t kMostDigits = 1074;  // those of 2^-1074

std::string Fixed6(double value) {
    return Text(FloatToString(value, "C", FloatNotation::Fixed, 6));
}

TEST(StringToFloatTest, ReadsTheLeadingNumberInTheClassicLocale) {
    // Reading skips leading blanks and stops at the first character that cannot continue the
    // number, so "1,5" gives 1.0: the classic decimal point is a dot and the comma ends the
    // number.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},     {"   1.5", 1.5}, {"\t\n1.5", 1.5}, {"1.5abc", 1.5}, {"1,5", 1.0},
        {"-0.25", -0.25}, {".5", 0.5},     {"1e3", 1000.0},  {"+2", 2.0},     {"1.5E-3", 0.0015},
        {"7 8", 7.0},     {"0", 0.0},      {"-0", -0.0},     {"1.5 ", 1.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToFloat(DllString(c.text), "C"), c.value) << c.text;
    }
    // The table cannot show the sign of zero, because -0.0 == 0.0 holds; the sign bit has to be
    // checked by itself.
    EXPECT_TRUE(std::signbit(StringToFloat(DllString("-0"), "C")));
}

TEST(StringToFloatTest, ANumberBeginningWith0xEndsAtTheXOnEveryLibrary) {
    // Input that reads 0x as hexadecimal, as some standard libraries do.
    const ScopedGlobalLocale hexadecimal(ClassicWith<qv::test::HexadecimalNumGet>());
    // A stream takes the global locale when it is constructed, so this one must come after the
    // scoped locale. Reading 16 + 10 = 26 proves that the facet is in force; otherwise the cases
    // below could pass without testing anything.
    std::istringstream direct("0x1A");
    double read = 0.0;
    direct >> read;
    ASSERT_EQ(read, 26.0) << "the stand-in reads hexadecimal";

    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0x1A", 0.0}, {"0X1A", 0.0},  {"  0x1A", 0.0}, {"-0x1A", -0.0}, {"+0x5", 0.0},
        {"0x", 0.0},   {"10x1", 10.0}, {"0.5x1", 0.5},  {"00x1", 0.0},   {"1e3", 1000.0},
    };
    for (const auto& c : cases) {
        // The null name goes through the hexadecimal facet installed above, the "C" call below
        // does not; both must give the same value.
        const double value = StringToFloat(DllString(c.text), nullptr);
        EXPECT_EQ(value, c.value) << c.text;
        // For "-0x1A" the number read is "-0", and its minus must survive although the rest of the
        // text is dropped.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        EXPECT_EQ(StringToFloat(DllString(c.text), "C"), c.value) << c.text;
    }
    // Here no digit stands before the x, so there is no zero to return and the read fails.
    EXPECT_THROWS_AT(UnableToConvert, StringToFloat(DllString("x1A"), nullptr), kReadSite, 63);
}

TEST(StringToFloatTest, TextWithoutANumberFailsAtLine63) {
    // Besides texts without digits, these include "1e", whose exponent lacks digits, and "1e999",
    // which is beyond the range of a double; neither falls back to a partial or clamped value.
    for (const char* text : {"abc", "   ", "", "inf", "nan", "-", ".", "e5", "1e", "1e999"}) {
        EXPECT_THROWS_AT(UnableToConvert, StringToFloat(DllString(text), "C"), kReadSite, 63)
            << '"' << text << '"';
    }
}

TEST(StringToFloatTest, AnUnknownLocaleFailsAtLine58WhateverTheText) {
    // "abc" and "" would fail at 63 under a known locale. Getting 58 for them shows that the
    // locale is settled before the text is looked at.
    for (const char* text : {"1.5", "abc", ""}) {
        EXPECT_THROWS_AT(UnableToConvert, StringToFloat(DllString(text), kUnknownLocale), kReadSite,
                         58)
            << text;
    }
}

TEST(StringToFloatTest, NullLocaleReadsWithTheProcessDefault) {
    const ScopedGlobalLocale comma(ClassicWith<qv::test::DecimalComma>());
    EXPECT_EQ(StringToFloat(DllString("1,5"), nullptr), 1.5);
    // A named locale is not affected by the process default.
    EXPECT_EQ(StringToFloat(DllString("1,5"), "C"), 1.0);
}

TEST(StringToFloatTest, AStreamInTheBadStateFailsAtLine63) {
    const ScopedGlobalLocale refusing(ClassicWith<qv::test::RefusingNumGet>());
    EXPECT_THROWS_AT(UnableToConvert, StringToFloat(DllString("1.5"), nullptr), kReadSite, 63);
    // The failure just before must leave nothing behind that spoils the next conversion.
    EXPECT_EQ(StringToFloat(DllString("1.5"), "C"), 1.5);
}

TEST(FloatToStringTest, FixedSixDecimalsInTheClassicLocale) {
    // The two tiny values lie on either side of half a unit in the sixth place: 0.0000006 rounds
    // up to 0.000001, 0.0000004 down to zero. A negative value that rounds to zero keeps its
    // minus.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.500000"},
        {-2.5, "-2.500000"},
        {0.0, "0.000000"},
        {1234567.0, "1234567.000000"},  // no digit grouping
        {0.0000006, "0.000001"},
        {0.0000004, "0.000000"},
        {-0.0000004, "-0.000000"},
        {-0.0, "-0.000000"},
        {1e20, "100000000000000000000.000000"},
        {0.1, "0.100000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fixed6(c.value), c.text) << c.value;
    }
    // Every digit of the integer part, however large.
    const std::string largest = Fixed6(std::numeric_limits<double>::max());
    // The largest double is about 1.8e308, which has 309 integer digits; the point and six
    // decimals add 7.
    EXPECT_EQ(largest.size(), 309U + 7U);
    EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
    EXPECT_EQ(largest.substr(309), ".000000");
}

TEST(FloatToStringTest, ScientificAndOtherPrecisions) {
    EXPECT_EQ(Text(FloatToString(1.5, "C", FloatNotation::Scientific, 6)), "1.500000e+00");
    EXPECT_EQ(Text(FloatToString(-123456.0, "C", FloatNotation::Scientific, 6)), "-1.234560e+05");
    EXPECT_EQ(Text(FloatToString(1e-300, "C", FloatNotation::Scientific, 2)), "1.00e-300");
    // With precision 0 no decimal point is written either.
    EXPECT_EQ(Text(FloatToString(1.4, "C", FloatNotation::Fixed, 0)), "1");
    EXPECT_EQ(Text(FloatToString(1.4, "C", FloatNotation::Scientific, 0)), "1e+00");
    EXPECT_EQ(Text(FloatToString(0.125, "C", FloatNotation::Fixed, 3)), "0.125");
}

TEST(FloatToStringTest, TheLargestPrecisionGivesEveryDigitOfADouble) {
    const double smallest = std::numeric_limits<double>::denorm_min();
    const std::string text = Text(FloatToString(smallest, "C", FloatNotation::Fixed, kMostDigits));
    ASSERT_EQ(text.size(), 2U + 1074U);
    EXPECT_EQ(text.substr(0, 2), "0.");
    // 2^-1074 ends in ...625, its last digit at the 1074th place.
    EXPECT_EQ(text.substr(text.size() - 3), "625");
    // One leading digit, the point, 1074 decimals and the four characters of "e+00".
    EXPECT_EQ(Text(FloatToString(1.5, "C", FloatNotation::Scientific, kMostDigits)).size(),
              1U + 1U + 1074U + 4U);
}

TEST(FloatToStringTest, ANegativePrecisionFailsAtLine51) {
    // A negative precision is refused before any locale is made.
    EXPECT_THROWS_AT(UnableToConvert, FloatToString(1.5, "C", FloatNotation::Fixed, -1), kWriteSite,
                     51);
    EXPECT_THROWS_AT(UnableToConvert,
                     FloatToString(1.5, kUnknownLocale, FloatNotation::Scientific, -1), kWriteSite,
                     51);
    // The low 32 bits of this minimum are all zero, so a sign check made after narrowing to 32
    // bits would take it for a precision of 0.
    EXPECT_THROWS_AT(
        UnableToConvert,
        FloatToString(1.5, "C", FloatNotation::Fixed, std::numeric_limits<std::int64_t>::min()),
        kWriteSite, 51);
}

TEST(FloatToStringTest, APrecisionBeyondTheDigitsOfADoubleWritesWhatTheStreamWould) {
    const double smallest = std::numeric_limits<double>::denorm_min();
    for (const bool scientific : {false, true}) {
        for (const double value : {1.5, -smallest, 1e300, 0.0}) {
            std::ostringstream stream;
            stream.imbue(std::locale::classic());
            // The mask clears the other notation's flag, leaving exactly one set. The bool stands
            // for the notation in the calls as well: true is scientific, false is fixed.
            stream.setf(scientific ? std::ios_base::scientific : std::ios_base::fixed,
                        std::ios_base::floatfield);
            stream.precision(kMostDigits + 30);
            stream << value;
            EXPECT_EQ(Text(FloatToString(value, "C", scientific, kMostDigits + 30)), stream.str())
                << value << (scientific ? " scientific" : " fixed");
        }
    }
    // Far beyond what the stream could take: the digits, then zeros.
    const std::string many = Text(FloatToString(1.5, "C", true, 10000000));
    // Of the 10000000 decimals the first is the 5 in "1.5", which leaves 9999999 zeros before the
    // exponent.
    ASSERT_EQ(many.size(), 3U + 9999999U + 4U);
    EXPECT_EQ(many.substr(0, 3), "1.5");
    // The first character after the zeros is the "e", at index 3 + 9999999; any other digit among
    // them would be found earlier.
    EXPECT_EQ(many.find_first_not_of('0', 3), 3U + 9999999U);
    EXPECT_EQ(many.substr(many.size() - 4), "e+00");
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity has no decimals, so a large precision must not append zeros to it.
    EXPECT_EQ(Text(FloatToString(inf, "C", false, 5000)), Text(FloatToString(inf, "C", false, 6)));
}

TEST(FloatToStringTest, ATextTooLongForAModuleStringFailsAtLine110) {
    // Cut to 32 bits, the first two precisions would become 0 and 6 and yield a short, plausible
    // text instead of an error.
    for (const std::int64_t precision : {std::int64_t{1} << 32, (std::int64_t{1} << 32) + 6,
                                         std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_THROWS_AT(UnableToConvert, FloatToString(1.5, "C", false, precision), kWriteSite,
                         110)
            << precision;
    }
}

TEST(FloatToStringTest, AnUnknownLocaleFailsAtLine65) {
    EXPECT_THROWS_AT(UnableToConvert, FloatToString(1.5, kUnknownLocale, FloatNotation::Fixed, 6),
                     kWriteSite, 65);
    EXPECT_THROWS_AT(UnableToConvert,
                     FloatToString(1.5, kUnknownLocale, FloatNotation::Scientific, 0), kWriteSite,
                     65);
}

TEST(FloatToStringTest, NullLocaleWritesWithTheProcessDefault) {
    const ScopedGlobalLocale comma(ClassicWith<qv::test::DecimalComma>());
    EXPECT_EQ(Text(FloatToString(1.5, nullptr, FloatNotation::Fixed, 2)), "1,50");
    EXPECT_EQ(Text(FloatToString(1.5, "C", FloatNotation::Fixed, 2)), "1.50");
}

TEST(FloatToStringTest, AFailedWriteFailsAtLine110) {
    const ScopedGlobalLocale refusing(ClassicWith<qv::test::RefusingNumPut>());
    EXPECT_THROWS_AT(UnableToConvert, FloatToString(1.5, nullptr, FloatNotation::Fixed, 6),
                     kWriteSite, 110);
    // The refusing facet belongs to the global locale only, and the failed write must not affect
    // the next call.
    EXPECT_EQ(Text(FloatToString(1.5, "C", FloatNotation::Fixed, 6)), "1.500000");
}

// The classic locale's numbers go without a stream where the result is the
// same; a stream of that locale says what it must be: ties of the rounding,
// the largest and smallest values, every precision up to the digits of a
// double, and plain decimals read to the last of their 15 digits.
TEST(FloatTextTest, TheClassicLocaleWritesAndReadsAsItsStream) {
    // 0.125 at two decimals and 2.5, 0.5 and 1.5 at none are exact ties in fixed notation. The
    // last value carries through all its nines at low precisions, giving 1.00e+23 in scientific
    // notation with two decimals.
    const double values[] = {0.125,
                             2.5,
                             0.5,
                             1.5,
                             -0.0,
                             1e-7,
                             0.1,
                             5e-324,
                             1.7976931348623157e308,
                             -123456.789,
                             9.999999999999999e22};
    for (const bool scientific : {false, true}) {
        for (const double value : values) {
            for (const std::int64_t precision : {0, 1, 2, 6, 17, 400, 1074}) {
                std::ostringstream stream;
                stream.imbue(std::locale::classic());
                stream.setf(scientific ? std::ios_base::scientific : std::ios_base::fixed,
                            std::ios_base::floatfield);
                stream.precision(precision);
                stream << value;
                ASSERT_EQ(Text(FloatToString(value, "C", scientific, precision)), stream.str())
                    << value << (scientific ? " scientific " : " fixed ") << precision;
            }
        }
    }
    // 9007199254740993 is 2^53 + 1, which no double holds, so its reading depends on correct
    // rounding. "1.5.5" ends at the second point.
    const char* const texts[] = {"0",
                                 "-0",
                                 "12",
                                 "-12.5",
                                 "0.000000000000001",
                                 "999999999999999",
                                 "0.3",
                                 "1.000000",
                                 "123456.7890123",
                                 "9007199254740993",
                                 "1.",
                                 "-",
                                 "-.5",
                                 "1.5.5",
                                 "00012"};
    for (const char* text : texts) {
        std::istringstream stream{std::string(text)};
        stream.imbue(std::locale::classic());
        double expected = 0.0;
        stream >> expected;
        // A failed extraction leaves no value worth comparing, so the conversion must throw
        // instead. Reaching the end of the text after a number does not count as failure.
        if (stream.fail()) {
            EXPECT_THROW(StringToFloat(DllString(text), "C"), UnableToConvert) << text;
            continue;
        }
        const double read = StringToFloat(DllString(text), "C");
        EXPECT_EQ(read, expected) << text;
        EXPECT_EQ(std::signbit(read), std::signbit(expected)) << text;
    }
}

// The stream that conversions keep for reuse serves one call at a time;
// calls on other threads at the same time make their own, and every text is
// its own value's, under the locale it asked for.
TEST(FloatTextTest, ConversionsOnSeveralThreadsAtOnceKeepTheirOwnTexts) {
    // Installed before the threads start and kept until they are joined, so that every null-locale
    // call sees the same decimal comma.
    const ScopedGlobalLocale comma(ClassicWith<qv::test::DecimalComma>());
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                // Every thread and step has its own value, so a text that strayed from another
                // call is noticed. For t = 2 and i = 17 it is 2017.5, expected as "2017,5"; the
                // half is exact in binary, so both texts read back to an equal value.
                const double value = t * 1000 + i + 0.5;
                const std::string digits = std::to_string(t * 1000 + i);
                const DllString local = FloatToString(value, nullptr, false, 1);
                const DllString classic = FloatToString(value, "C", true, 10);
                if (Text(local) != digits + ",5" || StringToFloat(local, nullptr) != value ||
                    StringToFloat(classic, "C") != value) {
                    ++wrong;
                }
            }
        });
    }
    // Joining comes before the count is read, and before the counter and the scoped locale that
    // the threads use go away.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FloatTextTest, StoredTextsReadBack) {
    for (const double value : {0.0, 1.5, -2.5, 123456.125, 1e20, -0.0000004}) {
        const DllString text = FloatToString(value, "C", FloatNotation::Fixed, 6);
        // -0.0000004 is stored as "-0.000000" and reads back as negative zero, which this
        // comparison accepts as 0.0. The other values fit in six decimals and return unchanged.
        EXPECT_DOUBLE_EQ(StringToFloat(text, "C"), value == -0.0000004 ? 0.0 : value) << value;
    }
}

}  // namespace
