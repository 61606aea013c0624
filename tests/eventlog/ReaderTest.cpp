// The reader against logs the module itself wrote (fresh, wrapped, resized,
// mended) and damaged copies of them: the rows it prints, oldest first, are
// those the module's next opening keeps, and its verdict is that opening's.
#include "eventlog/Reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogFiles.h"
#include "support/ReaderRun.h"
#include "support/RegistryScratchKey.h"
#include "support/ScratchFolder.h"
#include "support/StrictJson.h"

namespace {

using namespace qv::test::eventlog;
using qv::zel::DllWString;
using qv::zel::osdep::AbsTimeMin;
using qv::zel::osdep::InternalEventLog;

using Result = qv::test::ReaderResult;
using qv::test::RunReader;

// Splits at each newline. The newline that ends the text opens no further line, so "a\nb\n" gives
// two strings and an empty text none, which lets the tests take the size of the result as the
// number of rows printed. A last line without its newline is still returned: `end` is then npos
// and substr stops at the end of the text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Cuts each UTF-16 unit down to one char, with no encoding applied. That suits ASCII paths; a unit
// such as U+009D becomes the single byte 0x9D, which the test of echoed arguments relies on.
std::string Narrow(const std::u16string& path) {
    return std::string(path.begin(), path.end());
}

// Each test gets its own fixture object. The tests produce a log with Write or by patching bytes,
// run the reader on it, and compare what it printed.
class ReaderTest : public ::testing::Test {
  protected:
    // Appends `count` events "<name> i" to the log at `path` of `rows` rows.
    static void Write(const std::u16string& path, std::uint32_t rows, int count,
                      const std::string& name) {
        // The log object lives for this call alone, so it is gone before the reader runs. The
        // constructor does work of its own: with a `count` of 0 the call merely opens the file,
        // which creates, resizes or mends it, and several tests use it for just that.
        InternalEventLog log(DllWString(path.c_str()), rows, 0);
        for (int i = 0; i < count; ++i) {
            const std::string text = name + " " + std::to_string(i);
            // AbsTimeMin is shown as an empty time, so the expected lines hold no clock reading.
            // The module name carries <, & and > so that each row also exercises the conversion of
            // markup characters.
            ASSERT_TRUE(log.LogEvent(AbsTimeMin, 1000, "qv/zel/osdep/Reader<&>", 7, text.c_str()));
        }
    }
    // The descriptions --json prints, in order, and the newest flags.
    static std::vector<std::string> Descriptions(const Result& r) {
        // Expects each line to be one row's object. The 15 skipped characters are the length of
        // "description":" with its quotes. The "newest" key serves as the end mark: quotes inside
        // a description are escaped, so the text cannot contain that mark itself. The result stays
        // in its escaped JSON form.
        std::vector<std::string> found;
        for (const std::string& line : Lines(r.out)) {
            const std::size_t at = line.find("\"description\":\"") + 15;
            found.push_back(line.substr(at, line.find("\",\"newest\"") - at));
        }
        return found;
    }

    // Must stay declared before `log`, whose initializer uses it: members are initialized in the
    // order of their declaration.
    qv::test::ScratchFolder scratch;
    std::u16string log = scratch / u"log.html";
};

TEST_F(ReaderTest, AWrappedRingIsPrintedOldestFirstWithItsTextsAsWritten) {
    // Seven events in five rows: events 0 to 4 fill rows 1 to 5, then 5 and 6 overwrite rows 1 and
    // 2. The oldest left is event 2 in row 3, the newest event 6 in row 2, so the output has to
    // begin at row 3 and go round the end of the file.
    Write(log, 5, 7, "a<b & \"c\"");
    const Result json = RunReader({"--json", Narrow(log)});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0],
              "{\"row\":3,\"time\":\"\",\"priority\":1000,\"module\":\"qv/zel/osdep/Reader<&>\","
              "\"line\":7,\"description\":\"a<b & \\\"c\\\" 2\",\"newest\":false}");
    EXPECT_EQ(Descriptions(json), (std::vector<std::string>{
                                      "a<b & \\\"c\\\" 2", "a<b & \\\"c\\\" 3", "a<b & \\\"c\\\" 4",
                                      "a<b & \\\"c\\\" 5", "a<b & \\\"c\\\" 6"}));
    EXPECT_NE(lines[4].find("\"row\":2,"), std::string::npos);
    EXPECT_NE(lines[4].find("\"newest\":true}"), std::string::npos);

    const Result text = RunReader({Narrow(log)});
    const std::vector<std::string> rows = Lines(text.out);
    ASSERT_EQ(rows.size(), 5U);
    // Two characters for the newest mark, then the cells with two blanks between them. The empty
    // time leaves just its separator, hence four blanks before 1000 here, and a star with three
    // blanks on the newest row.
    EXPECT_EQ(rows[0], "    1000  qv/zel/osdep/Reader<&>  7  a<b & \"c\" 2");
    EXPECT_EQ(rows[4], "*   1000  qv/zel/osdep/Reader<&>  7  a<b & \"c\" 6");

    const Result last = RunReader({"--json", "--last", "2", Narrow(log)});
    EXPECT_EQ(Descriptions(last),
              (std::vector<std::string>{"a<b & \\\"c\\\" 5", "a<b & \\\"c\\\" 6"}));
    // Zero is a valid count that prints nothing, unlike -1, which the command line test expects to
    // be refused.
    EXPECT_EQ(RunReader({"--last", "0", Narrow(log)}).out, "");

    const Result check = RunReader({"--check", Narrow(log)});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "well-formed: capacity 5, 5 rows in use, newest row 2\n");
}

// A log of many blocks, wrapped, read ahead a block at a time and printed
// in more than one block of output: every mode reads it whole and in order.
TEST_F(ReaderTest, ALogOfManyBlocksIsReadWholeInEveryMode) {
    // Events 0 to 299 are overwritten by the last 300, so 300 to 5299 remain and the newest sits
    // in row 5300 - 5000 = 300. The file is 643 + 685 * 5000 = 3425643 bytes long.
    Write(log, 5000, 5300, "w");
    std::vector<std::string> expected;
    for (int i = 300; i < 5300; ++i) {
        expected.push_back("w " + std::to_string(i));
    }
    const Result json = RunReader({"--json", Narrow(log)});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Descriptions(json), expected);
    const Result text = RunReader({Narrow(log)});
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), expected.size());
    // The samples are 0, 997 and so on up to 4985. They never hit the last index, 4999, whose line
    // starts with a star and is compared separately.
    for (std::size_t i = 0; i < lines.size(); i += 997) {
        EXPECT_EQ(lines[i], "    1000  qv/zel/osdep/Reader<&>  7  " + expected[i]);
    }
    EXPECT_EQ(lines.back(), "*   1000  qv/zel/osdep/Reader<&>  7  w 5299");
    // These are events 3800 to 5299, which lie in rows 3801 to 5000 and then 1 to 300, so the tail
    // asked for also crosses the end of the ring.
    EXPECT_EQ(Descriptions(RunReader({"--json", "--last", "1500", Narrow(log)})),
              std::vector<std::string>(expected.end() - 1500, expected.end()));
    EXPECT_EQ(RunReader({"--check", Narrow(log)}).out,
              "well-formed: capacity 5000, 5000 rows in use, newest row 300\n");
}

TEST_F(ReaderTest, FreshAndResizedLogsHoldWhatTheModuleKept) {
    // A fresh log names its last row as the newest although no row is in use; the first event then
    // goes to row 1.
    Write(log, 4, 0, "none");
    EXPECT_EQ(RunReader({"--check", Narrow(log)}).out,
              "well-formed: capacity 4, 0 rows in use, newest row 4\n");
    const Result empty = RunReader({"--json", Narrow(log)});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");

    // Six events in four rows leave e 2 to e 5, of which the shrinking drops e 2. The kept three
    // fill rows 1 to 3, so after the growth g 0 lands in row 4, the newest row in the last check.
    Write(log, 4, 6, "e");
    Write(log, 3, 0, "");  // shrinks to the newest three
    const Result shrunk = RunReader({"--json", Narrow(log)});
    EXPECT_EQ(Descriptions(shrunk), (std::vector<std::string>{"e 3", "e 4", "e 5"}));
    Write(log, 10, 1, "g");  // grows, keeping them
    EXPECT_EQ(Descriptions(RunReader({"--json", Narrow(log)})),
              (std::vector<std::string>{"e 3", "e 4", "e 5", "g 0"}));
    EXPECT_EQ(RunReader({"--check", Narrow(log)}).out,
              "well-formed: capacity 10, 4 rows in use, newest row 4\n");
}

// A damaged copy is read as the module's opening would settle it: the rows
// printed before the module mends the file are the rows after, and once it
// is mended the check finds nothing.
TEST_F(ReaderTest, ADamagedLogShowsTheRowsItsMendingKeeps) {
    // One kind of damage: `bytes` overwrites the same number of bytes at `at`, so the length of
    // the file and all other offsets stay as they are. `finding` is the first line --check must
    // print, and `rowsAfter` the number of rows that survive.
    struct Case {
        const char* damage;
        std::size_t at;  // offset in the file
        std::string bytes;
        const char* finding;
        std::size_t rowsAfter;
    };
    // The header takes 618 bytes and each row 685, so row n starts at 618 + 685 * (n - 1). Row 2
    // starts at 1303.
    const std::size_t row2 = 618 + 685;
    // The file opens with two markers of 18 bytes, the rows in use and then the newest row, each
    // with its number at offset 4; "xyz" over the first number makes it read 0. The footer starts
    // at 618 + 685 * 5 = 4043, so damage 3 bytes into it is reported at 4046. With seven events in
    // five rows the newest row is 2, which makes a highlighted row 1 a finding.
    const Case cases[] = {
        {"markers", 4, "xyz", "markers: rows in use reads 0, the rows make it 5", 5},
        // The number as it should be, the text not: the finding shows the text.
        {"marker text", 18 + 5, "x",
         "markers: newest row 2 written \"<!--2x        -->\", not "
         "\"<!--2         -->\"",
         5},
        {"header", 200, "#", "header: line 4 of 6 differs from byte 200", 5},
        {"fixed text", row2 + 100, "<", "row 2: prefix or fixed texts damaged, texts readable", 5},
        {"highlight", 618, kNewestPrefix.substr(0, 42), "row 1: highlighted, not the newest", 5},
        {"footer", 618 + 685 * 5 + 3, "X", "footer: differs from byte 4046", 5},
        {"unreadable row", row2 + 685 + 80, std::string(500, 'z'),
         "row 3: unreadable, fixed parts gone", 4},
    };
    Write(log, 5, 7, "d");
    const std::string sound = ReadBytes(log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        std::string bytes = sound;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        WriteBytes(log, bytes);
        const Result check = RunReader({"--check", Narrow(log)});
        // Damage is status 1 for --check alone. Printing the rows of the same file stays at status
        // 0 and mentions the damage on the error stream.
        EXPECT_EQ(check.status, 1);
        const std::vector<std::string> lines = Lines(check.out);
        ASSERT_GE(lines.size(), 2U);
        EXPECT_EQ(lines[0], c.finding);
        // rfind with position 0 tries no other position, so this tests whether the line starts
        // with the text.
        EXPECT_EQ(lines.back().rfind("readable: " + std::to_string(c.rowsAfter) + " rows", 0), 0U)
            << lines.back();
        // Has to run before the log is opened by Write below, which mends the file and would leave
        // nothing damaged to read.
        const Result before = RunReader({"--json", Narrow(log)});
        EXPECT_EQ(before.status, 0);
        EXPECT_NE(before.err.find("damaged"), std::string::npos);
        EXPECT_EQ(Descriptions(before).size(), c.rowsAfter);

        // The capacity must be the 5 the log was made with; another number would make this opening
        // a resize too.
        Write(log, 5, 0, "");  // the module's opening mends it
        EXPECT_EQ(RunReader({"--check", Narrow(log)}).status, 0);
        const Result after = RunReader({"--json", Narrow(log)});
        // Compares the whole output, so row numbers, order and newest flags must survive the
        // mending as well as the descriptions.
        EXPECT_EQ(after.out, before.out);
        WriteBytes(log, sound);
    }
}

// A log cut short keeps its rows: the module's next opening fills it up
// again, and the reader says so and shows them, whether the cut falls in a
// row or where a smaller log would end.
TEST_F(ReaderTest, ALogCutShortKeepsTheRowsItStillHolds) {
    Write(log, 10, 3, "c");
    const std::string sound = ReadBytes(log);
    // The whole file has 643 + 685 * 10 = 7493 bytes, and the three events end at 618 + 685 * 3 =
    // 2673. A cut at 3000 falls in the unused row 4; one at 2698 gives exactly the length of a
    // sound log of three rows; one at 700 falls inside row 1, so no row is left whole.
    for (const std::size_t cut :
         {std::size_t{3000}, std::size_t{643 + 685 * 3}, std::size_t{700}}) {
        SCOPED_TRACE(cut);
        WriteBytes(log, sound.substr(0, cut));
        const std::size_t rows = cut == 700 ? 0 : 3;
        const Result check = RunReader({"--check", Narrow(log)});
        EXPECT_EQ(check.status, 1) << check.err;
        const std::vector<std::string> lines = Lines(check.out);
        ASSERT_GE(lines.size(), 2U);
        // The capacity is taken from the file's markers, not worked out from its length. Otherwise
        // the cut at 2698 bytes would pass for a log of three rows.
        EXPECT_EQ(lines[0], "length: " + std::to_string(cut) +
                                " bytes, not the 7493 of the capacity the markers name");
        EXPECT_EQ(lines.back().rfind("readable: " + std::to_string(rows) + " rows (capacity 10", 0),
                  0U)
            << lines.back();
        const Result before = RunReader({"--json", Narrow(log)});
        EXPECT_EQ(before.status, 0);
        EXPECT_NE(before.err.find("damaged"), std::string::npos);
        EXPECT_EQ(Descriptions(before).size(), rows);
        EXPECT_EQ(RunReader({Narrow(log)}).status, 0);

        Write(log, 10, 0, "");  // the module's opening fills it up
        EXPECT_EQ(RunReader({"--check", Narrow(log)}).status, 0);
        // Filling the file up adds no visible rows: the output is the same as before, and empty
        // both times for the cut at 700.
        EXPECT_EQ(RunReader({"--json", Narrow(log)}).out, before.out);
    }
}

TEST_F(ReaderTest, BytesLostAtTheEndAreALengthFinding) {
    Write(log, 3, 2, "l");
    std::string bytes = ReadBytes(log);
    // The footer takes the last 25 bytes, so losing 10 cuts into it and leaves the rows alone. The
    // wrong length is reported first, then the footer.
    bytes.resize(bytes.size() - 10);
    WriteBytes(log, bytes);
    const Result check = RunReader({"--check", Narrow(log)});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(Lines(check.out)[0],
              "length: 2688 bytes, not the 2698 of the capacity the markers name");
    EXPECT_EQ(Lines(check.out)[1], "footer: cut off with the file");
}

TEST_F(ReaderTest, WhatIsNoLogIsStatusTwoInOneLine) {
    const std::u16string text = scratch / u"notes.txt";
    WriteBytes(text, "just some text\n");
    const std::u16string sized = scratch / u"sized.html";
    // Exactly the length of a log of two rows, so the length cannot give it away and the content
    // has to be judged.
    std::string noise(643 + 685 * 2, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // The noise is computed from the index, so each run tests the same bytes.
        noise[i] = static_cast<char>((i * 2654435761U) >> 13);
    }
    WriteBytes(sized, noise);
    // A file too short for a log, noise of a fitting length, a folder, and a path where nothing
    // exists: each must end the same way, with status 2, no output and a single error line.
    for (const std::u16string& path : {text, sized, scratch.Path(), scratch / u"missing.html"}) {
        SCOPED_TRACE(Narrow(path));
        for (const char* mode : {"--check", "--json"}) {
            const Result r = RunReader({mode, Narrow(path)});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(Lines(r.err).size(), 1U) << r.err;
        }
    }
    EXPECT_EQ(ReadBytes(text), "just some text\n");  // never written
}

// Code page 1252's unassigned bytes 0x8D, 0x90 and 0x9D are the C1 controls
// U+008D, U+0090 and U+009D (a terminal takes U+009D for the start of a
// command, and swallows what follows).
TEST_F(ReaderTest, TextsAreConvertedFromTheAnsiCodePageAndKeptFromTheTerminal) {
    Write(log, 3, 0, "");
    std::string bytes = ReadBytes(log);
    // A description with a C0 control, a backslash, two characters of code
    // page 1252 beyond ASCII (e acute, the euro sign) and the C1 controls;
    // a time with a C1 control.
    const std::string description = "tab\there \\ \xE9\x80 \x8D\x90\x9D end";
    // Patches row 1 in place: the 42 bytes of prefix mark it as the newest, the time follows at
    // offset 42 and the description at 419. Each replacement has the length of what it replaces,
    // or the later offsets would shift.
    bytes.replace(618, 42, kNewestPrefix);
    // The literal is in two parts because a hex escape takes all hex digits after it: written in
    // one, the 2 would join \x9D.
    bytes.replace(618 + 42, 6,
                  "1\x9D"
                  "2:00");
    bytes.replace(618 + 419, description.size(), description);
    // Both markers must agree with the patched row, one row in use and row 1 the newest, or the
    // file would count as damaged.
    bytes.replace(0, 36, Marker(1) + Marker(1));
    WriteBytes(log, bytes);
    const Result r = RunReader({"--json", Narrow(log)});
    EXPECT_EQ(r.status, 0) << r.err;
    // JSON keeps the controls as escapes. The bytes E9 and 80 come out as the UTF-8 of U+00E9 and
    // U+20AC.
    EXPECT_EQ(Descriptions(r), std::vector<std::string>{"tab\\there \\\\ \xC3\xA9\xE2\x82\xAC "
                                                        "\\u008d\\u0090\\u009d end"});
    EXPECT_NE(r.out.find("\"time\":\"1\\u009d2:00\""), std::string::npos) << r.out;
    // The text form puts a question mark for each control, the tab included. The eight blanks
    // after the time are the separators around the empty priority, module and line cells.
    EXPECT_EQ(Lines(RunReader({Narrow(log)}).out)[0],
              "* 1?2:00        tab?here \\ \xC3\xA9\xE2\x82\xAC ??? end");

    // This registry value leads --list to the scratch folder; the logs it lists are in ZEL\Error
    // Logs below that. The log at the top of the scratch folder must therefore not show up in the
    // listing.
    qv::test::RegistryScratchKey installer{qv::platform::HKEY_LOCAL_MACHINE,
                                           u"Software\\Quorvane\\Common\\Installer"};
    installer.SetString(u"QVPUBAPPDATADIR", scratch.Path());
    const std::u16string folder = scratch / u"ZEL\\Error Logs";
    std::filesystem::create_directories(qv::test::HostPathOf(folder));
    WriteBytes(folder + u"\\c1.html", bytes);
    EXPECT_EQ(RunReader({"--list"}).out, "c1.html  3 rows  1 in use  newest 1?2:00\n");

    // An argument's control characters are not echoed into an error line:
    // ESC, and 0x9D, a C1 control in code page 1252 (Windows hands programs
    // their arguments so) and no character of UTF-8 (elsewhere).
    const Result missing = RunReader({"--check", Narrow(scratch / u"x\x1B[2J\x9D.html")});
    EXPECT_EQ(missing.status, 2);
    // Just the control character is replaced; the printable rest of the escape sequence stays, so
    // the path can still be recognized.
    EXPECT_NE(missing.err.find("x?[2J"), std::string::npos) << missing.err;
    for (const char* control : {"\x1B", "\x9D", "\xC2\x9D"}) {
        EXPECT_EQ(missing.err.find(control), std::string::npos) << missing.err;
    }
    EXPECT_EQ(RunReader({"--bogus\x1B"}).err,
              "qv-eventlog: unknown option --bogus? (--help lists the options)\n");
}

// A priority or line is a JSON number only when its cell holds one: a
// reader of JSON refuses a leading zero.
TEST_F(ReaderTest, PrioritiesAndLinesAreNumbersOnlyWhenTheyAreJsonNumbers) {
    Write(log, 6, 0, "");
    std::string bytes = ReadBytes(log);
    // Each cell's text with the JSON value expected for it. A number is printed bare when it is
    // plain digits without a leading zero, so 0 and 100 are bare while 0100 and 00 are quoted. So
    // is -5, although JSON would allow it as a number.
    const std::pair<const char*, const char*> cells[] = {
        {"0100", "\"0100\""}, {"0", "0"},       {"100", "100"},
        {"12x", "\"12x\""},   {"-5", "\"-5\""}, {"00", "\"00\""},
    };
    std::uint32_t r = 0;
    for (const auto& [cell, json] : cells) {
        // The increment happens here, so below this line `r` is the number of the row being
        // written, counted from 1, and r == 6 picks the last row as the newest.
        const std::size_t row = 618 + 685 * r++;
        bytes.replace(row, 42, r == 6 ? kNewestPrefix : kOrdinaryPrefix);
        // The priority cell is at offset 112 of the row and the line cell at 404. Both get the
        // same text, so one table serves both checks.
        bytes.replace(row + 112, std::strlen(cell), cell);
        bytes.replace(row + 404, std::strlen(cell), cell);
        bytes.replace(row + 419, 1, "d");
    }
    // Six rows in use with row 6 the newest: the oldest is row 1, so output line i belongs to
    // cells[i].
    bytes.replace(0, 36, Marker(6) + Marker(6));
    WriteBytes(log, bytes);
    const Result result = RunReader({"--json", Narrow(log)});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 6U);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(cells[i].first);
        qv::test::json::Value v;
        std::string why;
        ASSERT_TRUE(qv::test::json::Reader::Read(lines[i], v, why)) << why << ": " << lines[i];
        // The comma belongs to the search: it ends the value, so an expected 0 cannot be satisfied
        // by a longer number that starts with 0.
        EXPECT_NE(lines[i].find(std::string("\"priority\":") + cells[i].second + ","),
                  std::string::npos);
        EXPECT_NE(lines[i].find(std::string("\"line\":") + cells[i].second + ","),
                  std::string::npos);
    }
}

// The judge of the JSON lines takes what the standard takes, and nothing
// else.
TEST(StrictJsonTest, TakesJsonTextsAndRefusesTheRest) {
    // Covers blanks around a value, negative zero, both cases of the exponent, an escaped
    // surrogate pair, raw UTF-8 of two and four bytes, and a bare number as the whole text.
    for (const char* valid :
         {"{}", " [1, -0, 0.5, 1e-3, 2E+7] ", "{\"a\":{\"b\":[true,false,null]}}",
          "\"\\u00e9\\ud83d\\ude00\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\xC3\xA9\xF0\x9F\x98\x80\"",
          "0"}) {
        qv::test::json::Value v;
        std::string why;
        EXPECT_TRUE(qv::test::json::Reader::Read(valid, v, why)) << valid << ": " << why;
    }
    // Malformed numbers come first, then broken structure, a raw tab, an unknown escape and lone
    // surrogates. The byte strings are UTF-8 that must be refused: an overlong form, an encoded
    // surrogate, a value above U+10FFFF and a sequence without its continuation bytes. An unclosed
    // string, a second value and misspelled literals end the list.
    for (const char* invalid : {"",
                                "0100",
                                "-",
                                "1.",
                                ".5",
                                "1e",
                                "+1",
                                "{\"a\" 1}",
                                "{\"a\":1,}",
                                "[1 2]",
                                "{1:2}",
                                "\"a\tb\"",
                                "\"\\x41\"",
                                "\"\\ud800\"",
                                "\"\\udc00x\"",
                                "\"\xC0\xAF\"",
                                "\"\xED\xA0\x80\"",
                                "\"\xF4\x90\x80\x80\"",
                                "\"\xE9\"",
                                "\"abc",
                                "{} {}",
                                "nul",
                                "True"}) {
        qv::test::json::Value v;
        std::string why;
        EXPECT_FALSE(qv::test::json::Reader::Read(invalid, v, why)) << invalid;
    }
}

TEST_F(ReaderTest, AWrongCommandLineIsStatusTwo) {
    // In order: no arguments, an unknown option, --last without its count, a negative count, two
    // paths, two modes at once, and a path given to --list, which takes none.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--bogus", "x"},
                                                 {"--last"},
                                                 {"--last", "-1", "x"},
                                                 {"a", "b"},
                                                 {"--check", "--json", "x"},
                                                 {"--list", "x"}}) {
        const Result r = RunReader(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(Lines(r.err).size(), 1U);
    }
    const Result help = RunReader({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--json", "--check", "--follow", "--last N", "--list", "1252", "Exit status:"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

// A writer that holds its lock longer than a reader waits does not stop the
// reader: it reads without the lock and checks that no append went on.
TEST_F(ReaderTest, AHeldLockIsWaitedForABoundedTimeThenReadAround) {
    Write(log, 5, 7, "h");
    // Read before the lock is taken, as the output to compare with. Nothing is appended in
    // between, so reading around the lock must give the same bytes.
    const Result free = RunReader({"--json", Narrow(log)});
    qv::zel::osdep::BinaryFile writer;
    ASSERT_EQ(
        writer.TryOpenPlain(DllWString(log.c_str()), qv::zel::osdep::BinaryFile::Missing::Fail), 0);
    // Held until both modes have run, so neither run can succeed by waiting for its release.
    ASSERT_TRUE(writer.Lock(0));
    for (const char* mode : {"--json", "--check"}) {
        const Result held = RunReader({mode, Narrow(log)});
        EXPECT_EQ(held.status, 0) << held.err;
        if (std::string(mode) == "--json") {
            EXPECT_EQ(held.out, free.out);
        }
    }
    writer.Unlock();
}

TEST_F(ReaderTest, AnOutputThatCannotBeWrittenIsStatusTwo) {
    Write(log, 5, 7, "o");
    const std::u16string sink = scratch / u"sink.txt";
    // The file must exist, because opening with "rb" does not create it. The stream is then open
    // for reading alone, so whatever the reader writes to it fails.
    WriteBytes(sink, "");
    for (const char* mode : {"--json", "--last"}) {
        std::FILE* out = std::fopen(qv::test::HostPathOf(sink).string().c_str(), "rb");
        ASSERT_NE(out, nullptr);
        std::vector<std::string> args{mode};
        if (std::string(mode) == "--last") {
            args.push_back("3");
        }
        args.push_back(Narrow(log));
        // Run is called directly so that the test can hand it this stream as the output.
        EXPECT_EQ(qv::eventlog::Run(args, out, stderr), 2) << mode;
        std::fclose(out);
    }
}

TEST_F(ReaderTest, TheListingNamesEachLogOfTheCommonFolder) {
    qv::test::RegistryScratchKey installer{qv::platform::HKEY_LOCAL_MACHINE,
                                           u"Software\\Quorvane\\Common\\Installer"};
    installer.SetString(u"QVPUBAPPDATADIR", scratch.Path());
    const std::u16string folder = scratch / u"ZEL\\Error Logs";
    std::filesystem::create_directories(qv::test::HostPathOf(folder));
    // A folder without logs is an empty listing, not an error.
    EXPECT_EQ(RunReader({"--list"}).out, "");
    Write(folder + u"\\alpha.html", 4, 2, "a");
    Write(folder + u"\\beta.html", 2, 0, "");
    // A file that is no log gets a line saying so and does not change the exit status, whereas
    // naming such a file to --check or --json is status 2.
    WriteBytes(folder + u"\\gamma.html", "no log");
    const Result r = RunReader({"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The two events of alpha.html have an empty time, so nothing follows "newest " on its line.
    // The log that never took an event says "no rows" there.
    EXPECT_EQ(r.out,
              "alpha.html  4 rows        2 in use  newest \n"
              "beta.html   2 rows        0 in use  no rows\n"
              "gamma.html  no event log\n");
}

}  // namespace
