// The emulated backend's UTF-8 and UTF-16 codec: what each rule set takes and
// refuses, where U+FFFD goes and where decoding picks up again, and that what
// the encoder writes the strict decoder reads back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/emulated/Unicode.h"

namespace qv::platform::emulated {
namespace {

// Built by count, because a literal holding just a zero would be taken as an empty string.
const std::u16string kNul(1, u'\0');

// The two texts are what the replacing decoder returns. The flags say whether Utf8ToUtf16IfValid
// returns that same text or nullopt under the same rules.
struct DecodeCase {
    const char* what;
    std::string bytes;
    std::u16string strict;  // what the strict rules give, U+FFFD for each refused byte
    bool strictValid;
    std::u16string loose;
    bool looseValid;
};

// Decoding resumes one byte after a refused one. In C3 C3 A9 the first C3 gives U+FFFD and the
// second still begins a whole U+00E9. A cut sequence therefore gives one U+FFFD for each of its
// bytes, not one for the sequence.
TEST(Utf8Decode, EachRuleSetTakesItsSequencesAndReplacesTheRest) {
    const std::u16string r = u"\uFFFD";
    // The loose rules check the shape of a sequence but not its value: C0 AF gives (0 << 6) |
    // 0x2F, a slash. ED A0 BD and ED B8 80 give D83D and DE00, which side by side in UTF-16 are
    // U+1F600. For U+110000, subtracting 0x10000 leaves 0x100000; its upper part 0x400 added to
    // D800 gives DC00, and its lower ten bits, 0, give DC00 again.
    const DecodeCase cases[] = {
        {"empty", "", u"", true, u"", true},
        {"ASCII with a null byte", std::string("a\0b", 3), u"a" + kNul + u"b", true,
         u"a" + kNul + u"b", true},
        {"two bytes", "\xC3\xA9", u"\u00E9", true, u"\u00E9", true},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC", true, u"\u20AC", true},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", true, u"\U0001F600", true},
        {"the encoded replacement character", "\xEF\xBF\xBD", r, true, r, true},
        {"U+0080, the least of two bytes", "\xC2\x80", u"\u0080", true, u"\u0080", true},
        {"U+0800, the least of three bytes", "\xE0\xA0\x80", u"\u0800", true, u"\u0800", true},
        {"U+10000, the least of four bytes", "\xF0\x90\x80\x80", u"\U00010000", true, u"\U00010000",
         true},
        {"U+D7FF, just below the surrogates", "\xED\x9F\xBF", u"\uD7FF", true, u"\uD7FF", true},
        {"U+E000, just above them", "\xEE\x80\x80", u"\uE000", true, u"\uE000", true},
        {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true, u"\U0010FFFF",
         true},

        {"overlong '/' in two bytes", "\xC0\xAF", r + r, false, u"/", true},
        {"overlong U+007F in two bytes", "\xC1\xBF", r + r, false, u"\x7F", true},
        {"overlong '/' in three bytes", "\xE0\x80\xAF", r + r + r, false, u"/", true},
        {"overlong U+07FF in three bytes", "\xE0\x9F\xBF", r + r + r, false, u"\u07FF", true},
        {"overlong U+0000 in four bytes", "\xF0\x80\x80\x80", r + r + r + r, false, kNul, true},
        {"overlong U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", r + r + r + r, false, u"\uFFFF",
         true},

        {"an encoded high surrogate", "\xED\xA0\x80", r + r + r, false, u"\xD800", true},
        {"an encoded low surrogate", "\xED\xBF\xBF", r + r + r, false, u"\xDFFF", true},
        {"a pair encoded half by half", "\xED\xA0\xBD\xED\xB8\x80", r + r + r + r + r + r, false,
         u"\U0001F600", true},

        // Above U+10FFFF the loose rules split the value as a pair would be,
        // which lands both halves among the low surrogates.
        {"U+110000", "\xF4\x90\x80\x80", r + r + r + r, false, u"\xDC00\xDC00", true},
        {"U+1FFFFF, the most four bytes spell", "\xF7\xBF\xBF\xBF", r + r + r + r, false,
         u"\xDFBF\xDFFF", true},
        {"a lead of five bytes", "\xF8\x88\x80\x80\x80", r + r + r + r + r, false,
         r + r + r + r + r, false},
        {"bytes that are never UTF-8", "\xFE\xFF", r + r, false, r + r, false},

        {"a lone continuation byte", "a\x80z", u"a" + r + u"z", false, u"a" + r + u"z", false},
        {"continuation bytes after a whole sequence", "\xC3\xA9\xA9\xBF", u"\u00E9" + r + r, false,
         u"\u00E9" + r + r, false},
        {"two bytes cut at the end", "a\xC3", u"a" + r, false, u"a" + r, false},
        {"three bytes cut at the end", "\xE2\x82", r + r, false, r + r, false},
        {"four bytes cut at the end", "\xF0\x9F\x98", r + r + r, false, r + r + r, false},
        {"three bytes broken by ASCII", "\xE2\x82z", r + r + u"z", false, r + r + u"z", false},
        {"two bytes broken by a new lead", "\xC3\xC3\xA9", r + u"\u00E9", false, r + u"\u00E9",
         false},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToUtf16(c.bytes, Utf8Rules::Strict), c.strict);
        EXPECT_EQ(Utf8ToUtf16(c.bytes, Utf8Rules::Loose), c.loose);
        // Validity needs its own flag, because U+FFFD in the output proves nothing: EF BF BD is a
        // valid spelling of that very character.
        EXPECT_EQ(Utf8ToUtf16IfValid(c.bytes, Utf8Rules::Strict),
                  c.strictValid ? std::optional(c.strict) : std::nullopt);
        EXPECT_EQ(Utf8ToUtf16IfValid(c.bytes, Utf8Rules::Loose),
                  c.looseValid ? std::optional(c.loose) : std::nullopt);
    }
}

TEST(Utf8Decode, ARefusedSequenceAnywhereRefusesTheWholeText) {
    // The bad bytes have long valid text on both sides, so neither a good start nor a good end may
    // hide them. Under the loose rules the same two bytes become one slash, 2001 units in all.
    const std::string text = std::string(1000, 'a') + "\xC0\xAF" + std::string(1000, 'b');
    EXPECT_EQ(Utf8ToUtf16IfValid(text, Utf8Rules::Strict), std::nullopt);
    const std::optional<std::u16string> loose = Utf8ToUtf16IfValid(text, Utf8Rules::Loose);
    ASSERT_TRUE(loose.has_value());
    EXPECT_EQ(*loose, std::u16string(1000, u'a') + u"/" + std::u16string(1000, u'b'));
}

TEST(Utf8Decode, AViewEndsWhereItSaysThoughTheBytesGoOn) {
    const std::string_view whole = "\xE2\x82\xAC";
    for (const Utf8Rules rules : {Utf8Rules::Strict, Utf8Rules::Loose}) {
        // The byte that would complete the sequence sits in memory right behind the view. A
        // decoder that read past the length would return U+20AC instead of two replacements.
        EXPECT_EQ(Utf8ToUtf16(whole.substr(0, 2), rules), u"\uFFFD\uFFFD");
        EXPECT_EQ(Utf8ToUtf16IfValid(whole.substr(0, 2), rules), std::nullopt);
    }
}

// The text after the round trip is kept apart from the input, since lone surrogates do not survive
// it.
struct EncodeCase {
    const char* what;
    std::u16string text;
    std::string bytes;
    std::u16string back;  // what the strict decoder makes of those bytes
};

TEST(Utf16Encode, PairsJoinAndLoneHalvesBecomeTheReplacementCharacter) {
    // Here the replacement character is its three UTF-8 bytes, whereas the decoding test uses the
    // single UTF-16 unit.
    const std::string r = "\xEF\xBF\xBD";
    // A high surrogate joins only with a low one directly after it. In D83D D83D DE00 the first
    // has no partner and is replaced, and the second still pairs with DE00. Each half of a
    // reversed pair is replaced by itself.
    const EncodeCase cases[] = {
        {"empty", u"", "", u""},
        {"ASCII with a null unit", u"a" + kNul + u"b", std::string("a\0b", 3), u"a" + kNul + u"b"},
        {"U+007F and U+0080", u"\x7F\u0080", "\x7F\xC2\x80", u"\x7F\u0080"},
        {"U+07FF and U+0800", u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", u"\u07FF\u0800"},
        {"U+D7FF and U+E000", u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
        {"U+FFFF", u"\uFFFF", "\xEF\xBF\xBF", u"\uFFFF"},
        {"a pair", u"\U0001F600", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"the first and the last pair", u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         u"\U00010000\U0010FFFF"},
        {"a lone high surrogate", u"\xD800", r, u"\uFFFD"},
        {"a lone low surrogate", u"\xDFFF", r, u"\uFFFD"},
        {"a high surrogate at the end", u"a\xD83D", "a" + r, u"a\uFFFD"},
        {"a pair the wrong way round", u"\xDE00\xD83D", r + r, u"\uFFFD\uFFFD"},
        {"two highs, then a low", u"\xD83D\xD83D\xDE00", r + "\xF0\x9F\x98\x80",
         u"\uFFFD\U0001F600"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16ToUtf8(c.text), c.bytes);
        // Reading back under the strict rules shows that the output holds no encoded surrogates,
        // which those rules would refuse.
        EXPECT_EQ(Utf8ToUtf16IfValid(c.bytes, Utf8Rules::Strict), std::optional(c.back));
    }
}

TEST(SurrogatePairs, SplitCombineAndTheRangesEdges) {
    struct Case {
        char32_t codePoint;
        char16_t high;
        char16_t low;
    };
    // 0x1F600 - 0x10000 is 0xF600. Its upper part 0x3D added to D800 gives D83D, and its lower ten
    // bits 0x200 added to DC00 give DE00. The other two rows have all twenty bits clear and all
    // set, which yields the first and last unit of each range.
    const Case cases[] = {
        {0x10000, 0xD800, 0xDC00},
        {0x1F600, 0xD83D, 0xDE00},
        {0x10FFFF, 0xDBFF, 0xDFFF},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print the code point as a number.
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(HighSurrogate(c.codePoint), c.high);
        EXPECT_EQ(LowSurrogate(c.codePoint), c.low);
        EXPECT_TRUE(IsHighSurrogate(c.high) && !IsLowSurrogate(c.high));
        EXPECT_TRUE(IsLowSurrogate(c.low) && !IsHighSurrogate(c.low));
        EXPECT_EQ(CombineSurrogates(c.high, c.low), c.codePoint);
    }
    struct Boundary {
        char32_t c;
        bool high;
        bool low;
    };
    // The values stand on both sides of each edge: D7FF|D800 opens the high range, DBFF|DC00
    // divides high from low, and DFFF|E000 closes the low range.
    const Boundary boundaries[] = {
        {0xD7FF, false, false}, {0xD800, true, false}, {0xDBFF, true, false},
        {0xDC00, false, true},  {0xDFFF, false, true}, {0xE000, false, false},
    };
    for (const Boundary& b : boundaries) {
        SCOPED_TRACE(static_cast<unsigned>(b.c));
        EXPECT_EQ(IsHighSurrogate(b.c), b.high);
        EXPECT_EQ(IsLowSurrogate(b.c), b.low);
        EXPECT_EQ(IsSurrogate(b.c), b.high || b.low);
    }
}

}  // namespace
}  // namespace qv::platform::emulated
