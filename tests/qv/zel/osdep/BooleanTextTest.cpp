/*
 * Checks the conversion between truth values and a pair of words the caller chooses. Reading
 * compares the whole text with the word for true and then with the word for false, ignoring case
 * by the rules of the ANSI code page, and throws when neither matches. Writing returns a copy of
 * the chosen word, and the last test feeds that result back into the reader.
 */
#include <gtest/gtest.h>

#include <string>

#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/BooleanToString.h"
#include "qv/zel/osdep/StringToBoolean.h"
#include "support/ErrorSite.h"

using qv::zel::DllString;
using qv::zel::exception::UnableToConvert;
using qv::zel::osdep::BooleanToString;
using qv::zel::osdep::StringToBoolean;

namespace {

// The place the thrown error must name, which EXPECT_THROWS_AT compares together with the line.
constexpr const char* kSite = "qv/zel/osdep/StringToBoolean";

bool Read(const char* text) {
    return StringToBoolean(DllString(text), "True", "False");
}

TEST(StringToBooleanTest, TheTwoWordsInAnyCase) {
    for (const char* text : {"True", "true", "TRUE", "tRuE"}) {
        EXPECT_TRUE(Read(text)) << text;
    }
    for (const char* text : {"False", "false", "FALSE", "fALSe"}) {
        EXPECT_FALSE(Read(text)) << text;
    }
}

TEST(StringToBooleanTest, AnythingElseFailsAtLine44) {
    for (const char* text :
         {" True", "True ", "\tfalse", "1", "0", "yes", "T", "F", "", "Truex", "Fals", "True\n"}) {
        // The empty text fails here only because neither word is empty; a null or empty word would
        // match it.
        EXPECT_THROWS_AT(UnableToConvert, Read(text), kSite, 44) << '"' << text << '"';
    }
}

TEST(StringToBooleanTest, ComparesWholeTextsUpToTheTerminator) {
    // The stored size does not matter, only the text before its terminator.
    EXPECT_TRUE(StringToBoolean(DllString("true\0junk", 9), "True", "False"));
    // "tru" is only the beginning of the word, so a comparison limited to the length of the input
    // would wrongly accept it.
    EXPECT_THROWS_AT(UnableToConvert, StringToBoolean(DllString("tru"), "True", "False"), kSite,
                     44);
}

TEST(StringToBooleanTest, TheTrueWordIsTriedFirst) {
    // Without regard to case "yes" equals both words, so the answer true shows which one is
    // compared first.
    EXPECT_TRUE(StringToBoolean(DllString("yes"), "YES", "Yes"));
    EXPECT_TRUE(StringToBoolean(DllString("on"), "on", "off"));
    EXPECT_FALSE(StringToBoolean(DllString("OFF"), "on", "off"));
}

TEST(StringToBooleanTest, ANullWordIsTheEmptyText) {
    EXPECT_TRUE(StringToBoolean(DllString(""), nullptr, "False"));
    EXPECT_FALSE(StringToBoolean(DllString(""), "True", nullptr));
    EXPECT_THROWS_AT(UnableToConvert, StringToBoolean(DllString("x"), nullptr, nullptr), kSite, 44);
}

// The literals are split after the hex escapes because an escape takes every hex digit that
// follows: "\xC4CHT" would read the C as part of the number.
TEST(StringToBooleanTest, CaseIsIgnoredBeyondAscii) {
    // Code page 1252: A and O with diaeresis, capital and small.
    EXPECT_TRUE(StringToBoolean(DllString("\xC4"
                                          "CHT"),
                                "\xE4"
                                "cht",
                                "x"));
    EXPECT_FALSE(StringToBoolean(DllString("f\xF6"
                                           "o"),
                                 "x",
                                 "F\xD6"
                                 "O"));
}

TEST(BooleanToStringTest, CopiesTheChosenWord) {
    const DllString yes("True");
    const DllString no("False");
    const DllString t = BooleanToString(true, yes, no);
    const DllString f = BooleanToString(false, yes, no);
    EXPECT_STREQ(t.Text(), "True");
    EXPECT_STREQ(f.Text(), "False");
    EXPECT_NE(t.Text(), yes.Text());  // a copy, not shared storage
    EXPECT_NE(f.Text(), no.Text());
    // An empty word is a valid choice and comes back empty, not as an error.
    EXPECT_TRUE(BooleanToString(true, DllString(), no).IsEmpty());
}

TEST(BooleanTextTest, WrittenWordsReadBack) {
    for (const bool value : {true, false}) {
        EXPECT_EQ(StringToBoolean(BooleanToString(value, "True", "False"), "True", "False"), value);
    }
}

}  // namespace
