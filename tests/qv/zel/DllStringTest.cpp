/*
 * Checks the two owning string classes, narrow and UTF-16, from their memory layout to searching
 * and comparing. Constructors reserve exactly what they need, Append reserves double when it has
 * to grow, and Assign gives storage back once less than half is used. Many tests therefore compare
 * Capacity() and the Text() pointer as well as the content, to tell whether storage was kept or
 * replaced. Sources that alias the string itself and null pointers are covered along the way.
 */
#include "qv/zel/DllString.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>

#include "qv/zel/Exceptions.h"
#include "support/ErrorSite.h"
#include "support/StringText.h"

using qv::zel::DllString;
using qv::zel::DllWString;

namespace {

constexpr std::uint32_t npos = DllWString::npos;

using qv::test::Text;

// The host reads the three pointers directly.
struct HostView {
    const void* start;
    const void* end;
    const void* limit;
};

// Appending to a full string of 3 needs 4 units and reserves 8, so end and limit point to
// different places and cannot be confused. The limit leaves out the terminator's unit. Standard
// layout and the size of three pointers rule out a hidden member such as a virtual table pointer.
TEST(DllStringLayoutTest, ThreePointersStartEndLimit) {
    static_assert(sizeof(DllString) == 3 * sizeof(void*));
    static_assert(sizeof(DllWString) == 3 * sizeof(void*));
    static_assert(std::is_standard_layout_v<DllString>);
    static_assert(std::is_standard_layout_v<DllWString>);
    DllWString s(u"abc");
    s.Append(u"d");
    HostView v;
    // The bytes are copied because reading the string through a HostView pointer would break the
    // aliasing rules.
    std::memcpy(&v, &s, sizeof v);
    EXPECT_EQ(v.start, s.Text());
    EXPECT_EQ(v.end, s.Text() + 4);
    EXPECT_EQ(v.limit, s.Text() + s.Capacity());
    EXPECT_EQ(*static_cast<const char16_t*>(v.end), u'\0');
}

TEST(DllStringTest, EmptyStringsAreTerminated) {
    const DllString n;
    const DllWString w;
    EXPECT_EQ(n.Size(), 0U);
    EXPECT_TRUE(n.IsEmpty());
    EXPECT_STREQ(n.Text(), "");
    EXPECT_EQ(w.Size(), 0U);
    EXPECT_TRUE(w.IsEmpty());
    EXPECT_EQ(w.Text()[0], u'\0');
    EXPECT_EQ(w.End(), w.Text());
    // A null source counts as empty text. The cast picks the constructor, since a bare nullptr has
    // no character type.
    EXPECT_TRUE(DllString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(DllWString(static_cast<const char16_t*>(nullptr)).IsEmpty());
}

TEST(DllStringTest, ConstructorsTakeExactlyTheSize) {
    EXPECT_EQ(DllString("hello").Capacity(), 5U);
    EXPECT_EQ(Text(DllString("hello", 3)), "hel");
    EXPECT_EQ(Text(DllWString(u"hello", 3)), u"hel");
    const char16_t text[] = u"range";
    // The range is half open: units 1, 2 and 3 are taken and unit 4 is not.
    const DllWString range(text + 1, text + 4);
    EXPECT_EQ(Text(range), u"ang");
    EXPECT_EQ(range.Capacity(), 3U);
    EXPECT_EQ(Text(DllWString(4, u'z')), u"zzzz");
    const DllWString cat(DllWString(u"ab"), DllWString(u"cde"));
    EXPECT_EQ(Text(cat), u"abcde");
    EXPECT_EQ(cat.Capacity(), 5U);
    const DllWString copy(cat);
    EXPECT_EQ(Text(copy), u"abcde");
    EXPECT_NE(copy.Text(), cat.Text());
    // Embedded zero units are copied as they stand.
    EXPECT_EQ(DllString("a\0b", 3).Size(), 3U);
}

// Growth doubles the size needed, not the old capacity. 5 units reserve 10, 8 still fit, and 11
// reserve 22, where doubling the old capacity would give 20.
TEST(DllStringTest, AppendDoublesTheRequiredCapacity) {
    DllWString s;
    s.Append(5, u'a');
    EXPECT_EQ(s.Capacity(), 10U);
    const char16_t* storage = s.Text();
    s.Append(u"bcd");
    EXPECT_EQ(s.Capacity(), 10U);
    EXPECT_EQ(s.Text(), storage);
    s.Append(DllWString(u"efg"));  // 11 needed
    EXPECT_EQ(s.Capacity(), 22U);
    EXPECT_EQ(Text(s), u"aaaaabcdefg");
    s.Append(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(s.Size(), 11U);
    const char16_t* grown = s.Text();
    s.Append(u"h");  // a single character into the free room
    EXPECT_EQ(Text(s), u"aaaaabcdefgh");
    EXPECT_EQ(s.Text(), grown);
    EXPECT_EQ(*s.End(), u'\0');

    DllString n;
    n.Append(DllString("12345"));
    EXPECT_EQ(n.Capacity(), 10U);
    EXPECT_EQ(Text(n), "12345");
    n.Append(DllString("6"));
    EXPECT_EQ(Text(n), "123456");
    EXPECT_EQ(n.Capacity(), 10U);
    EXPECT_EQ(n.Text()[6], '\0');
}

TEST(DllStringTest, AppendToItself) {
    DllWString w(u"abc");  // full: the storage moves while appending
    w.Append(w);
    EXPECT_EQ(Text(w), u"abcabc");
    DllString n("xyz");
    // The first append needs 6 and reserves 12. The second fills those 12 exactly and stays in
    // place, so it covers the case where source and target share one block.
    n.Append(n);
    n.Append(n);
    EXPECT_EQ(Text(n), "xyzxyzxyzxyz");
}

// Storage is trimmed when twice the new size is less than the capacity: 2 * 50 = 100 keeps the
// block, and 2 * 49 = 98 reduces it to 49.
TEST(DllStringTest, AssignTrimsOnlyBelowHalfUse) {
    DllWString s(10, u'x');
    const std::u16string hundred(100, u'h');
    s.Assign(hundred.data(), 100);
    EXPECT_EQ(s.Capacity(), 100U);
    s.Assign(hundred.data(), 50);
    EXPECT_EQ(s.Capacity(), 100U);  // 100 is not less than 100
    s.Assign(hundred.data(), 49);
    EXPECT_EQ(s.Capacity(), 49U);
    EXPECT_EQ(Text(s), std::u16string(49, u'h'));

    DllString n("abc");
    n.Assign("longer text");
    EXPECT_EQ(Text(n), "longer text");
    n.Assign(static_cast<const char*>(nullptr));
    EXPECT_TRUE(n.IsEmpty());
    EXPECT_STREQ(n.Text(), "");
}

TEST(DllStringTest, AssigningItsOwnTextChangesNothing) {
    DllWString s(u"hello");
    const char16_t* storage = s.Text();
    // A source that is the string's own start makes Assign do nothing, and the length is ignored
    // too. So 2 does not shorten the text, and 99 below does not read past its end.
    s.Assign(s.Text(), 2);
    EXPECT_EQ(Text(s), u"hello");
    EXPECT_EQ(s.Text(), storage);
    DllString n("hello");
    n.Assign(n.Text(), 99);
    EXPECT_EQ(Text(n), "hello");
    // Copy assignment goes the same way. Through a reference, as aliasing
    // code assigns a string to itself: compilers warn on the plain spelling.
    const DllString& same = n;
    n = same;
    EXPECT_EQ(Text(n), "hello");
}

TEST(DllStringTest, CopyAssignment) {
    DllString a("first");
    const DllString b("second value");
    a = b;
    EXPECT_EQ(Text(a), "second value");
    EXPECT_NE(a.Text(), b.Text());
}

TEST(DllStringTest, DestroyTwiceIsHarmless) {
    DllWString s(u"gone");
    s.Destroy();
    // The null pointer marks the storage as gone, so the second Destroy and the destructor find
    // nothing to release.
    EXPECT_EQ(s.Text(), nullptr);
    s.Destroy();
}

TEST(DllWStringTest, Substring) {
    const DllWString five(u"abcde");
    EXPECT_EQ(Text(DllWString(five, 0, npos)), u"abcde");
    EXPECT_EQ(Text(DllWString(five, 2, 10)), u"cde");
    EXPECT_EQ(Text(DllWString(five, 1, 2)), u"bc");
    // A start equal to the size is allowed and gives an empty string; counts that run past the end
    // are cut to what is there.
    EXPECT_EQ(Text(DllWString(five, 5, 1)), u"");
    // 2 + 0xFFFFFFFD is 0xFFFFFFFF, the largest 32-bit value.
    EXPECT_EQ(Text(DllWString(five, 2, 0xFFFFFFFDU)), u"cde");  // p + c still fits 32 bits
    // Position 6 lies beyond the 5 units. In the next check the position is fine, but 3 +
    // 0xFFFFFFFE is 0x100000001 and overflows, which is caught in a different place.
    EXPECT_THROWS_AT(qv::zel::exception::OutOfRange, DllWString(five, 6, 1), "qv/zel/NumericCast",
                     67);
    EXPECT_THROWS_AT(qv::zel::exception::OutOfRange, DllWString(five, 3, 0xFFFFFFFEU),
                     "qv/zel/SafeInteger", 125);
}

TEST(DllWStringTest, FindCharacter) {
    const DllWString s(u"abcabc");
    EXPECT_EQ(s.Find(u'b'), 1U);
    // The search includes its start: from unit 2 the next b is at 4.
    EXPECT_EQ(s.Find(u'b', 2), 4U);
    EXPECT_EQ(s.Find(u'z'), npos);
    EXPECT_EQ(s.Find(u'a', 6), npos);  // from the size
    EXPECT_EQ(s.Find(u'a', 100), npos);
    EXPECT_EQ(*s.At(2), u'c');
}

// The search runs downwards from the smaller of the given position and size minus pattern length.
// For ababa and a pattern of two that is 5 - 2 = 3, where ba matches at once and ab matches one
// lower. A longer pattern has no such start and has to be ruled out first.
TEST(DllWStringTest, FindLast) {
    const DllWString s(u"ababa");
    EXPECT_EQ(s.FindLast(DllWString(u"ba")), 3U);  // from npos: starts at 3
    EXPECT_EQ(s.FindLast(DllWString(u"ab")), 2U);
    EXPECT_EQ(s.FindLast(DllWString(u"ab"), 1), 0U);
    EXPECT_EQ(s.FindLast(DllWString(u"ba"), 0), npos);
    EXPECT_EQ(s.FindLast(DllWString(u"abababa")), npos);  // longer than the text
    EXPECT_EQ(s.FindLast(DllWString(u"zz")), npos);
    EXPECT_EQ(s.FindLast(DllWString()), 5U);  // empty: the smaller of q and the size
    EXPECT_EQ(s.FindLast(DllWString(), 2), 2U);
}

TEST(DllStringTest, EqualsIgnoringCase) {
    const DllString t("True");
    EXPECT_TRUE(t.EqualsIgnoreCase("true"));
    EXPECT_TRUE(t.EqualsIgnoreCase("TRUE"));
    EXPECT_TRUE(t.EqualsIgnoreCase("tRuE"));
    EXPECT_FALSE(t.EqualsIgnoreCase("True "));
    EXPECT_FALSE(t.EqualsIgnoreCase(" True"));
    EXPECT_FALSE(t.EqualsIgnoreCase("Tru"));
    // Null compares as empty text, so it differs from True but equals an empty string.
    EXPECT_FALSE(t.EqualsIgnoreCase(nullptr));
    EXPECT_TRUE(DllString().EqualsIgnoreCase(nullptr));
    EXPECT_TRUE(DllString("\xC4pfel").EqualsIgnoreCase("\xE4PFEL"));  // Latin-1 letters fold too
    // The locale's comparison, not the bytes': the soft hyphen counts for
    // nothing, the sharp s and the ligatures count as two letters.
    EXPECT_TRUE(DllString("Tr\xADue").EqualsIgnoreCase("TRUE"));
    // The e is written as an escape because a hex escape takes in all hex digits that follow, and
    // a plain e would become part of it.
    EXPECT_TRUE(DllString("Stra\xDF\x65").EqualsIgnoreCase("STRASSE"));  // \x65 is e
    EXPECT_TRUE(DllString("\xC6on").EqualsIgnoreCase("aeon"));
    // 0x8C is the OE ligature in Windows-1252; Latin-1 has no letter there.
    EXPECT_TRUE(DllString("\x8Cuvre").EqualsIgnoreCase("oeuvre"));
    // The sharp s matches exactly two letters, so neither one s nor three will do.
    EXPECT_FALSE(DllString("\xDF").EqualsIgnoreCase("s"));
    EXPECT_FALSE(DllString("\xDF").EqualsIgnoreCase("sss"));
}

}  // namespace
