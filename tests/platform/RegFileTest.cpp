// The .reg text that seeds the emulated registry: what each form sets, and
// what a malformed file reports and keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/RegFile.h"

namespace qv::platform {
namespace {

using namespace emulated;

// Feeds .reg text to the emulated registry and reads the outcome back through the ordinary
// registry calls, so parsing and storing are checked together. Load applies a text and captures
// its complaints, while Query and KeyExists look at what was stored. The registry is state shared
// by the whole process, so the fixture resets it around each test, and loops over several texts
// reset it again for each one. The last tests call the parser alone with damaged input, then seed
// from a file named by an environment variable.
const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// The default state, with found false, stands for a missing key as well as a missing value.
struct Stored {
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

Stored Query(HKEY hive, const char16_t* key, const char16_t* name) {
    Stored s;
    HKEY k = nullptr;
    if (RegOpenKeyExW(hive, key, 0, KEY_READ, &k) != 0) {
        return s;
    }
    DWORD size = 0;
    // Without a buffer the call gives only type and size, which sizes the vector for the second
    // call.
    if (RegQueryValueExW(k, name, nullptr, &s.type, nullptr, &size) == 0) {
        s.bytes.resize(size);
        // An empty value makes this a call with size 0, which must succeed too for the value to
        // count as found.
        s.found = RegQueryValueExW(k, name, nullptr, &s.type, s.bytes.data(), &size) == 0;
    }
    RegCloseKey(k);
    return s;
}

bool KeyExists(HKEY hive, const char16_t* key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(hive, key, 0, KEY_READ, &k) != 0) {
        return false;
    }
    RegCloseKey(k);
    return true;
}

// The bytes a REG_SZ value is expected to hold: low byte first, then a two-byte terminator. For
// example "a" gives 61 00 00 00, and an empty text gives 00 00.
std::vector<BYTE> Utf16(std::u16string_view text) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Loads text and returns what it wrote on standard error.
std::string Load(const std::string& text, unsigned* errorLine = nullptr) {
    ::testing::internal::CaptureStderr();
    // The result is the line number of the error, or 0 when the text was accepted.
    const unsigned line = LoadRegistryText(text, "test.reg");
    if (errorLine != nullptr) {
        *errorLine = line;
    }
    return ::testing::internal::GetCapturedStderr();
}

class RegFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetRegistry(); }
    void TearDown() override { ResetRegistry(); }
};

TEST_F(RegFileTest, EachFormSetsItsTypeAndBytes) {
    struct Case {
        std::string line;  // below [HKEY_LOCAL_MACHINE\Software\Quorvane\T]
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // The number in hex(...) is the value's type, itself in hexadecimal: hex(b) is type 11,
    // REG_QWORD. The bytes are kept as written whatever the type, so dword3 is a REG_DWORD of
    // three bytes. A dword: value is always four bytes, low byte first, so fFfF becomes FF FF 00
    // 00. A backslash at the end of a line continues the list, and a trailing comma is accepted.
    const std::vector<Case> cases = {
        {"\"ShowReleaseAsserts\"=dword:00000002", u"ShowReleaseAsserts", REG_DWORD, {2, 0, 0, 0}},
        {"\"short\"=DWORD:fFfF", u"short", REG_DWORD, {0xFF, 0xFF, 0, 0}},
        {"\"QVPUBAPPDATADIR\"=\"C:\\\\Data\\\\\"", u"QVPUBAPPDATADIR", REG_SZ,
         Utf16(u"C:\\Data\\")},
        {"\"say \\\"hi\\\"\"=\"a\\\"b\"", u"say \"hi\"", REG_SZ, Utf16(u"a\"b")},
        {"\"empty\"=\"\"", u"empty", REG_SZ, Utf16(u"")},
        {"@=\"default\"", u"", REG_SZ, Utf16(u"default")},
        {"\"spaced\" = dword:1", u"spaced", REG_DWORD, {1, 0, 0, 0}},
        {"\"bin\"=hex:01,ff,0A", u"bin", REG_BINARY, {0x01, 0xFF, 0x0A}},
        {"\"nothing\"=hex:", u"nothing", REG_BINARY, {}},
        {"\"expand\"=hex(2):25,00,41,00,25,00,00,00", u"expand", REG_EXPAND_SZ, Utf16(u"%A%")},
        {"\"q\"=hex(b):01,02,03,04,\\\n  05,06,07,\\\n  08",
         u"q",
         REG_QWORD,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"\"dword3\"=hex(4):01,02,03", u"dword3", REG_DWORD, {1, 2, 3}},
        {"\"odd type\"=hex(12345):7f,", u"odd type", 0x12345, {0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Without this, a key or value left by an earlier case could hide a failure of this one.
        ResetRegistry();
        EXPECT_EQ(Load(kHeader + "\n[HKEY_LOCAL_MACHINE\\Software\\Quorvane\\T]\n" + c.line + "\n"),
                  "");
        const Stored s = Query(HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\T", c.name);
        ASSERT_TRUE(s.found);
        EXPECT_EQ(s.type, c.type);
        EXPECT_EQ(s.bytes, c.bytes);
    }
}

TEST_F(RegFileTest, HivesKeysCommentsAndDeletions) {
    // Mixes line ends: the header ends in a bare line feed, the rest in CR LF. The text also uses
    // a short hive name in lower case, doubled and trailing backslashes, a key deletion with a
    // leading minus and a value deletion with "=-".
    const std::string text = kHeader +
                             "; a comment\r\n"
                             "\r\n"
                             "[hkcu\\Software\\\\Doubled\\]\r\n"
                             "\"a\"=dword:1\r\n"
                             "[HKEY_USERS\\.DEFAULT\\Empty Key]\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n"
                             "\"x\"=dword:1\r\n"
                             "[-HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Kept]\r\n"
                             "\"y\"=dword:1\r\n"
                             "\"z\"=dword:1\r\n"
                             "\"y\"=-\r\n";
    EXPECT_EQ(Load(text), "");
    EXPECT_TRUE(Query(HKEY_CURRENT_USER, u"Software\\Doubled", u"a").found);
    // A section without values still creates its key.
    EXPECT_TRUE(KeyExists(HKEY_USERS, u".DEFAULT\\Empty Key"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Gone"));
    EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, u"Software\\Kept", u"y").found);
    // Query also reports not found for a missing key, so finding z shows that only the value y
    // went and the key stayed.
    EXPECT_TRUE(Query(HKEY_LOCAL_MACHINE, u"Software\\Kept", u"z").found);
}

TEST_F(RegFileTest, TextInUtf8Utf16OrTheAnsiCodePage) {
    // Stops in the middle of the string, so that each file can add the last letter in its own
    // encoding.
    const std::string body = "\n[HKEY_LOCAL_MACHINE\\Software\\T]\n\"s\"=\"caf";
    const std::vector<std::string> files = {
        kHeader + body + "\xC3\xA9\"\n",                   // UTF-8
        "\xEF\xBB\xBF" + kHeader + body + "\xC3\xA9\"\n",  // UTF-8 with its mark
        kHeader + body + "\xE9\"\n",                       // code page 1252
    };
    std::string utf16 = "\xFF\xFE";
    // Putting a zero after each byte gives little-endian UTF-16, which works because the
    // characters here are all below 0x100 and E9 is also the letter's Unicode number.
    for (char c : kHeader + body + "\xE9\"\n") {
        utf16 += c;
        utf16 += '\0';
    }
    // In files[2] the byte E9 is followed by a quote, which is not valid UTF-8, so the text has to
    // be read in the code page instead.
    for (const std::string& file : {files[0], files[1], files[2], utf16}) {
        ResetRegistry();
        EXPECT_EQ(Load(file), "");
        EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\T", u"s").bytes, Utf16(u"caf\u00E9"));
    }
}

TEST_F(RegFileTest, AMalformedLineIsReportedWithItsNumberAndEndsTheFile) {
    struct Case {
        std::string bad;
        unsigned line;  // of the bad statement
    };
    // Line 1 the header, 2 the key, 3 a good value, then the bad line(s), then
    // a good value that must not be set.
    const std::vector<Case> cases = {
        {"garbage", 4},
        {"[HKEY_NOWHERE\\Software]", 4},
        {"[HKEY_LOCAL_MACHINE\\Software", 4},
        {"[HKEY_LOCAL_MACHINE\\Software] trailing", 4},
        {"\"no equals\"", 4},
        {"\"unclosed=dword:1", 4},
        {"\"bad\\escape\"=dword:1", 4},
        {"\"v\"=\"unclosed", 4},
        {"\"v\"=\"text\" more", 4},
        {"\"v\"=dword:123456789", 4},
        {"\"v\"=dword:", 4},
        {"\"v\"=dword:12g4", 4},
        {"\"v\"=hex:1,2,zz", 4},
        {"\"v\"=hex:123", 4},
        {"\"v\"=hex:01,,02", 4},
        {"\"v\"=hex(7:00", 4},
        {"\"v\"=hex():00", 4},
        {"\"v\"=qword:1", 4},
        {"\"v\"=hex:01,\\\n  02,zz", 4},
        {"\n\n\"v\"=hex:01,\\\n  02,xx", 6},
        {"[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]", 4},
        // Names no terminated name can reach.
        {"[HKEY_LOCAL_MACHINE\\Software\\A" + std::string(1, '\0') + "B]", 4},
        {"\"N" + std::string(1, '\0') + "M\"=dword:1", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        ResetRegistry();
        unsigned line = 0;
        const std::string err = Load(kHeader +
                                         "[HKEY_LOCAL_MACHINE\\Software\\T]\n"
                                         "\"before\"=dword:1\n" +
                                         c.bad + "\n\"after\"=dword:1\n",
                                     &line);
        EXPECT_EQ(line, c.line);
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with, for example, "test.reg:4: ".
        EXPECT_EQ(err.rfind("test.reg:" + std::to_string(c.line) + ": ", 0), 0U) << err;
        // What came before the bad line stays set; an error does not undo it.
        EXPECT_TRUE(Query(HKEY_LOCAL_MACHINE, u"Software\\T", u"before").found);
        EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, u"Software\\T", u"after").found);
    }
}

TEST_F(RegFileTest, WhatCannotBeginAFile) {
    unsigned line = 0;
    // The header of the older .reg format is refused, and the key after it is not created.
    EXPECT_NE(Load("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\T]\n", &line), "");
    EXPECT_EQ(line, 1U);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\T"));
    EXPECT_NE(Load("\n" + kHeader, &line), "") << "the header must be the first line";
    EXPECT_EQ(line, 1U);
    EXPECT_NE(Load(kHeader + "\"v\"=dword:1\n", &line), "") << "a value before any key";
    EXPECT_EQ(line, 2U);
    EXPECT_EQ(Load("", &line), "") << "an empty file sets nothing and is no error";
    // The previous load left 2 here, so the 0 comes from this one.
    EXPECT_EQ(line, 0U);
}

TEST_F(RegFileTest, ArbitraryBytesNeverCrashTheReader) {
    // Holds zero bytes inside a key path and inside a value name. The length is taken with sizeof
    // less one, since reading it as a C string would stop at the first of them.
    const char kNuls[] = "[HKEY_LOCAL_MACHINE\\\0\\x]\n\"\0\"=hex(0):";
    const std::vector<std::string> inputs = {
        std::string("\xFF"),
        std::string("\xFF\xFE\x00", 3),
        std::string("\xFF\xFE\x00\xD8", 4),  // a lone high surrogate
        std::string("\xEF\xBB"),
        std::string("\xEF\xBB\xBF\xC3"),
        kHeader + std::string(kNuls, sizeof kNuls - 1),
        kHeader + "[HKEY_LOCAL_MACHINE\\S]\n\"v\"=hex:" + std::string(100000, ',') + "\n",
        kHeader + "[HKEY_LOCAL_MACHINE\\S]\n\"v\"=hex:\\\n\\\n\\",
        kHeader + "[" + std::string(10000, '\\') + "]",
        kHeader + "[]\n[-]\n[HKLM]\n@=-\n",
        kHeader + "\"" + std::string(5000, '\\'),
    };
    for (const std::string& input : inputs) {
        const RegFileContents contents = ReadRegFile(input);
        // An error text must come with a line number; input that happens to be accepted passes as
        // well.
        EXPECT_TRUE(contents.errorLine != 0 || contents.error.empty());
    }
    // A whole hive named without a key: the hive itself, never deleted.
    ResetRegistry();
    // The outcome of the load is not checked, only its effect: the deletion leaves the hive's
    // Software key in place, and the value goes to the hive's own root.
    Load(kHeader + "[-HKEY_LOCAL_MACHINE]\n[HKLM]\n\"root\"=dword:5\n");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software"));
    EXPECT_TRUE(Query(HKEY_LOCAL_MACHINE, u"", u"root").found);
}

TEST_F(RegFileTest, ReseedingReadsTheFileNamedByTheEnvironment) {
    const std::string path = ::testing::TempDir() + "qv_regfile_test.reg";
    {
        // The inner block closes the stream, so the whole text is in the file before it is read.
        std::ofstream out(path, std::ios::binary);
        out << kHeader << "[HKEY_LOCAL_MACHINE\\Software\\Seeded]\n\"v\"=dword:7\n";
    }
    ASSERT_EQ(setenv("QV_PLATFORM_REGISTRY", path.c_str(), 1), 0);
    ReseedRegistry();
    EXPECT_EQ(Query(HKEY_LOCAL_MACHINE, u"Software\\Seeded", u"v").bytes,
              (std::vector<BYTE>{7, 0, 0, 0}));
    // The variable is still set here, so a reset does not read the file again; only reseeding
    // does.
    ResetRegistry();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Seeded")) << "reset forgets the seed";

    // The variable now names a file that is gone, which must give a message and a registry without
    // the seed.
    std::remove(path.c_str());
    ::testing::internal::CaptureStderr();
    ReseedRegistry();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot read " + path), std::string::npos) << err;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software")) << "the registry starts empty";
    // Keeps a later reseed in this process from looking for the removed file.
    unsetenv("QV_PLATFORM_REGISTRY");
}

}  // namespace
}  // namespace qv::platform
