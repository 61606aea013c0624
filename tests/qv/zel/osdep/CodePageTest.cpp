#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AnsiToWide.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/WideToAnsi.h"
#include "qv/zel/osdep/_GetCodePageID.h"
#include "support/ErrorSite.h"

namespace ex = qv::zel::exception;
using qv::zel::DllString;
using qv::zel::DllWString;
using qv::zel::osdep::_GetCodePageID;
using qv::zel::osdep::AnsiToWide;
using qv::zel::osdep::WideToAnsi;
using qv::zel::osdep::WinError;
namespace platform = qv::platform;

namespace {

// Asks for the size first, then converts into a buffer of exactly that size. The end pointer goes
// in as the limit of the room and comes back as the end of what was written, so both passes must
// give the same length. An empty result is fine too, as &out[0] is then the string's terminator.
std::u16string ToWide(const std::string& narrow, const char* encoding) {
    const char* first = narrow.data();
    const char* last = first + narrow.size();
    std::u16string out(AnsiToWide(first, last, encoding), u'\0');
    char16_t* end = &out[0] + out.size();
    EXPECT_EQ(AnsiToWide(first, last, encoding, &out[0], end), out.size());
    EXPECT_EQ(end, &out[0] + out.size());
    return out;
}

// The same two passes in the other direction. The result is counted in bytes, which can be more
// than the characters given: U+3042 takes two in cp932.
std::string ToAnsi(const std::u16string& wide, const char* encoding) {
    const char16_t* first = wide.data();
    const char16_t* last = first + wide.size();
    std::string out(WideToAnsi(first, last, encoding), '\0');
    char* end = &out[0] + out.size();
    EXPECT_EQ(WideToAnsi(first, last, encoding, &out[0], end), out.size());
    EXPECT_EQ(end, &out[0] + out.size());
    return out;
}

TEST(GetCodePageIDTest, KnowsThreeNamesExactly) {
    EXPECT_EQ(_GetCodePageID(""), 0u);
    EXPECT_EQ(_GetCodePageID("US-ASCII"), 20127u);
    EXPECT_EQ(_GetCodePageID("cp932"), 932u);
    // Names are compared exactly: other case, a trailing blank or a bare page number is not
    // accepted.
    for (const char* name : {"CP932", "us-ascii", "utf-8", "US-ASCII ", "1252"}) {
        SCOPED_TRACE(name);
        EXPECT_THROWS_AT(ex::InvalidLocale, _GetCodePageID(name), "qv/zel/osdep/_GetCodePageID",
                         58);
        // Also when there is nothing to convert.
        const char* empty = "";
        char16_t out[1];
        char16_t* outLast = out;
        // The name is looked up before the empty range is noticed, so a wrong name is reported
        // even when no character would need it.
        EXPECT_THROWS_AT(ex::InvalidLocale, AnsiToWide(empty, empty, name, out, outLast),
                         "qv/zel/osdep/_GetCodePageID", 58);
        EXPECT_THROWS_AT(ex::InvalidLocale, WideToAnsi(u"", u"", name),
                         "qv/zel/osdep/_GetCodePageID", 58);
    }
}

TEST(AnsiToWideTest, EmptyRangeConvertsToNothing) {
    const char* text = "abc";
    EXPECT_EQ(AnsiToWide(text, text, ""), 0u);
    // The buffer is filled beforehand so that a stray write, such as a terminator, would show.
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    char16_t* outLast = out + 4;
    EXPECT_EQ(AnsiToWide(text, text, "cp932", out, outLast), 0u);
    // With nothing converted the end pointer moves back to the start of the buffer, not left at
    // the limit passed in.
    EXPECT_EQ(outLast, out);
    EXPECT_EQ(out[0], u'x');

    char bytes[2] = {'x', 'x'};
    char* bytesLast = bytes + 2;
    const char16_t* empty = u"";  // one literal: two need not share their address
    EXPECT_EQ(WideToAnsi(empty, empty, "US-ASCII", bytes, bytesLast), 0u);
    EXPECT_EQ(bytesLast, bytes);
}

TEST(AnsiToWideTest, ConvertsWithoutWritingATerminator) {
    const char* text = "abc";
    EXPECT_EQ(AnsiToWide(text, text + 3, ""), 3u);
    char16_t out[5] = {u'x', u'x', u'x', u'x', u'x'};
    char16_t* outLast = out + 5;
    EXPECT_EQ(AnsiToWide(text, text + 3, "", out, outLast), 3u);
    EXPECT_EQ(outLast, out + 3);
    // Three units are written into room for five and the two x after them survive, so callers that
    // need a terminator must add it themselves.
    EXPECT_EQ(std::u16string(out, 5), u"abcxx");

    char bytes[5] = {'x', 'x', 'x', 'x', 'x'};
    char* bytesLast = bytes + 5;
    const char16_t* wide = u"abc";
    EXPECT_EQ(WideToAnsi(wide, wide + 3, "", bytes, bytesLast), 3u);
    EXPECT_EQ(bytesLast, bytes + 3);
    EXPECT_EQ(std::string(bytes, 5), "abcxx");
}

TEST(AnsiToWideTest, TooLittleRoomIsInsufficientBuffer) {
    const char* text = "abc";
    char16_t out[2];
    char16_t* outLast = out + 2;
    try {
        AnsiToWide(text, text + 3, "", out, outLast);
        // ADD_FAILURE lets the test go on to the second half, where FAIL would return from it.
        ADD_FAILURE() << "did not throw";
    } catch (const WinError& e) {
        EXPECT_STREQ(e.GetFile(), "qv/zel/osdep/AnsiToWide");
        EXPECT_EQ(e.GetLine(), 173);
        // 122 is ERROR_INSUFFICIENT_BUFFER, passed on from the system.
        EXPECT_EQ(e.GetOSErrorCode(), 122);
    }
    // A double-byte character needs both bytes of room.
    const char16_t* wide = u"\u3042";
    char bytes[1];
    char* bytesLast = bytes + 1;
    try {
        WideToAnsi(wide, wide + 1, "cp932", bytes, bytesLast);
        ADD_FAILURE() << "did not throw";
    } catch (const WinError& e) {
        EXPECT_STREQ(e.GetFile(), "qv/zel/osdep/WideToAnsi");
        EXPECT_EQ(e.GetLine(), 178);
        EXPECT_EQ(e.GetOSErrorCode(), 122);
    }
}

TEST(AnsiToWideTest, RangesBeyondTheSignedLimitAreOutOfRange) {
    // Only the length is taken; nothing is read.
    static const char base[1] = {'a'};
    const auto first = base;
    // The length is 2^31, one more than a signed 32-bit count can hold. The end is computed as an
    // integer because pointer arithmetic may not leave the array.
    const auto last = reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(base) +
                                                    std::uintptr_t{0x80000000U});
    EXPECT_THROWS_AT(ex::OutOfRange, AnsiToWide(first, last, ""), "qv/zel/NumericCast", 67);
}

// Serves both directions: decoding takes narrow as input and expects wide, encoding the reverse.
struct DecodeCase {
    const char* encoding;
    std::string narrow;
    std::u16string wide;
};

TEST(AnsiToWideTest, InvalidBytesBecomeTheSystemsReplacement) {
    // Rows with a NUL give the length explicitly, or the string would end there. For US-ASCII,
    // 0xC3 without its high bit is 0x43, a C. In cp932 a lead byte and an unfit second byte
    // together become one U+30FB, so "\x82\x20x" yields two characters; a NUL after the lead byte
    // is kept, so that row yields three.
    const DecodeCase cases[] = {
        // The ANSI page decodes every byte, the unassigned ones to C1 controls.
        {"", std::string("\x80\x81\x8d\x9d\xff"), u"\u20ac\u0081\u008d\u009d\u00ff"},
        // US-ASCII drops the high bit.
        {"US-ASCII", std::string("a\x80\xc3\xff"), std::u16string(u"a\0C\x7f", 4)},
        // Shift-JIS: a lead byte takes the next byte with it.
        {"cp932", std::string("\x82\xa0"), u"\u3042"},
        {"cp932", std::string("x\x82"), u"x\u30fb"},
        {"cp932", std::string("\x82\x20x"), u"\u30fbx"},
        {"cp932", std::string("\x82\0x", 3), std::u16string(u"\u30fb\0x", 3)},  // not the NUL
        {"cp932", std::string("\x85\x40"), u"\u30fb"},
        {"cp932", std::string("\x80\xa0\xb1\xfd"), u"\u0080\uf8f0\uff71\uf8f1"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(ToWide(c.narrow, c.encoding), c.wide);
    }
}

TEST(WideToAnsiTest, UnrepresentableCharactersBecomeTheSystemsDefaults) {
    // Some characters have a near relative in the page and become it, as U+0100 becomes A; the
    // others become a question mark. U+10000 is two UTF-16 units in the source and gives two
    // question marks, one for each half.
    const DecodeCase cases[] = {
        {"", std::string("\x80\xe9\x92?"), u"\u20ac\u00e9\u2019\u4e00"},
        {"", "A", u"\u0100"},  // best fit
        {"", "??", u"\U00010000"},
        {"US-ASCII", "eAA?", u"\u00e9\u0100\uff21\u20ac"},
        {"cp932", std::string("\x82\xa0\x88\xea?a"), u"\u3042\u4e00\u20aca"},
        {"cp932", "?", u"\xd800"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(ToAnsi(c.wide, c.encoding), c.narrow);
    }
}

// The single-byte pages convert every byte alone, whatever stands around it.
TEST(SingleBytePageTest, EveryByteDecodesAndComesBack) {
    std::string bytes;
    // Counting down puts byte b at index 255 - b, which the lookups below rely on.
    for (int b = 255; b >= 0; --b) {
        bytes.push_back(static_cast<char>(b));
    }
    const std::u16string wide = ToWide(bytes, "");
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[255 - 0x41], u'A');
    EXPECT_EQ(wide[255 - 0x80], u'\u20ac');
    EXPECT_EQ(wide[255 - 0x9f], u'\u0178');
    EXPECT_EQ(wide[255 - 0xe9], u'\u00e9');
    // In the ANSI page all 256 bytes have distinct characters, so nothing is lost on the way back.
    EXPECT_EQ(ToAnsi(wide, ""), bytes);

    const std::u16string ascii = ToWide(bytes, "US-ASCII");
    ASSERT_EQ(ascii.size(), 256u);
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        // Two bytes share each result here, for example 0x41 and 0xC1 both give A, so this page
        // has no way back to test.
        EXPECT_EQ(ascii[i], static_cast<char16_t>((255 - i) & 0x7f)) << i;
    }
}

// A character beyond ASCII at every place in and between runs of ASCII longer
// than the blocks the pages convert at a time, in both directions: in 1252
// one the table gives and one that is its own number; in US-ASCII the high
// bit dropped on the way in; characters the page lacks get a best fit or the
// default.
TEST(SingleBytePageTest, ACharacterAmongASCIIKeepsItsPlace) {
    const std::string ascii(70, 'a');
    const std::u16string wideAscii(ascii.begin(), ascii.end());
    const struct {
        const char* encoding;
        char narrow;
        char16_t wide;
        bool bothWays;
    } cases[] = {
        {"", '\x80', u'\u20AC', true},       {"", '\xE9', u'\u00E9', true},
        {"", '\x81', u'\u0081', true},       {"", 'A', u'\u0100', false},
        {"", '?', u'\u4E00', false},         {"US-ASCII", 'e', u'\u00E9', false},
        {"US-ASCII", '?', u'\u20AC', false},
    };
    for (const auto& c : cases) {
        for (std::size_t at = 0; at <= ascii.size(); ++at) {
            SCOPED_TRACE(testing::Message() << c.encoding << " U+" << std::hex
                                            << static_cast<unsigned>(c.wide) << " at " << at);
            const std::string narrow = ascii.substr(0, at) + c.narrow + ascii.substr(at);
            const std::u16string wide = wideAscii.substr(0, at) + c.wide + wideAscii.substr(at);
            EXPECT_EQ(ToAnsi(wide, c.encoding), narrow);
            if (c.bothWays) {
                EXPECT_EQ(ToWide(narrow, c.encoding), wide);
            }
        }
    }
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        const std::string narrow = ascii.substr(0, at) + "\xE9" + ascii.substr(at);
        const std::u16string stripped = wideAscii.substr(0, at) + u'i' + wideAscii.substr(at);
        EXPECT_EQ(ToWide(narrow, "US-ASCII"), stripped) << at;
    }
}

TEST(SingleBytePageTest, SizeQueryReportsTheDefaultItWouldUse) {
    const char16_t text[] = u"a\u4e00\u20ac";
    // The flag says whether the euro sign alone needs the default character: 1252 contains it,
    // 20127 does not.
    for (const auto& [page, used] :
         {std::pair<platform::UINT, platform::BOOL>{1252, platform::FALSE},
          {20127, platform::TRUE}}) {
        // 2 is neither TRUE nor FALSE, so a call that never sets the flag fails the check.
        platform::BOOL usedDefault = 2;
        EXPECT_EQ(
            platform::WideCharToMultiByte(page, 0, text, 2, nullptr, 0, nullptr, &usedDefault), 2)
            << page;
        EXPECT_EQ(usedDefault, platform::TRUE) << page;
        // The flag is still TRUE from the call before, so for 1252 the function has to clear it,
        // not merely leave it alone.
        EXPECT_EQ(
            platform::WideCharToMultiByte(page, 0, text + 2, 1, nullptr, 0, nullptr, &usedDefault),
            1)
            << page;
        EXPECT_EQ(usedDefault, used) << page;
        char out[4] = {};
        // Three characters need three bytes in either page and there is room for two, so the call
        // returns 0 and not a partial count.
        EXPECT_EQ(platform::WideCharToMultiByte(page, 0, text, 3, out, 2, nullptr, nullptr), 0);
        EXPECT_EQ(platform::GetLastError(), platform::ERROR_INSUFFICIENT_BUFFER);
        // A length of -1 means up to and including the terminator, hence 4 for "abc".
        EXPECT_EQ(platform::MultiByteToWideChar(page, 0, "abc", -1, nullptr, 0), 4);
    }
}

TEST(ConversionConstructorTest, NarrowAndBackInTheAnsiPage) {
    const DllWString wide("abc");
    EXPECT_EQ(wide.Size(), 3u);
    EXPECT_EQ(wide.Capacity(), 3u);
    // Four units are compared so that the terminator is checked too; the capacity of 3 does not
    // count it.
    EXPECT_EQ(std::u16string(wide.Text(), 4), std::u16string(u"abc\0", 4));
    const DllString narrow(wide);
    EXPECT_STREQ(narrow.Text(), "abc");
    EXPECT_EQ(narrow.Capacity(), 3u);

    const DllWString cafe("Caf\xe9 \x80");
    EXPECT_EQ(std::u16string(cafe.Text()), u"Caf\u00e9 \u20ac");
    EXPECT_STREQ(DllString(cafe).Text(), "Caf\xe9 \x80");
}

TEST(ConversionConstructorTest, EmptySourcesGiveTheEmptyString) {
    // The cast makes the null a narrow text, so it is the converting constructor that has to
    // accept it.
    for (const DllWString& w : {DllWString(static_cast<const char*>(nullptr)), DllWString("")}) {
        EXPECT_TRUE(w.IsEmpty());
        EXPECT_EQ(*w.Text(), u'\0');
    }
    // The braces matter: with parentheses this would declare a function.
    const DllString n{DllWString()};
    EXPECT_TRUE(n.IsEmpty());
    EXPECT_EQ(*n.Text(), '\0');
}

}  // namespace
