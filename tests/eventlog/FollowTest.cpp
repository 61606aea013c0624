// --follow look by look: the test writes between two looks what a writer
// process could write in the 50 ms between them, and judges what the
// follower printed against the rows the file held.
#include "eventlog/Follow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/ReaderRun.h"
#include "support/ScratchFolder.h"

namespace {

using qv::zel::DllWString;
using qv::zel::osdep::InternalEventLog;

class FollowTest : public ::testing::Test {
  protected:
    // Appends the events "<name> <first>" to "<name> <first + count - 1>" to
    // the log, opened with `rows` rows (a resize when it has others).
    void Write(std::uint32_t rows, int first, int count, const std::string& name) {
        InternalEventLog writer(DllWString(log.c_str()), rows, 0);
        for (int i = first; i < first + count; ++i) {
            ASSERT_TRUE(writer.LogEvent(qv::zel::osdep::AbsTime::Now(), 1000, "m", 1,
                                        (name + " " + std::to_string(i)).c_str()));
        }
    }
    // The events "<name> <first>" to "<name> <last>".
    static std::vector<std::string> Events(const std::string& name, int first, int last) {
        std::vector<std::string> events;
        for (int i = first; i <= last; ++i) {
            events.push_back(name + " " + std::to_string(i));
        }
        return events;
    }
    static std::vector<std::string> Join(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // What the follower printed: the descriptions of its JSON lines, and
    // whether any carried the newest mark.
    void Finish() {
        follower.reset();
        const std::string text = qv::test::Drain(out);
        err = qv::test::Drain(errors);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            const std::size_t from = line.find("\"description\":\"") + 15;
            printed.push_back(line.substr(from, line.find("\",\"newest\"") - from));
            marked = marked || line.find("\"newest\":true") != std::string::npos;
            at = end + 1;
        }
    }
    qv::eventlog::Follower& Start() {
        qv::eventlog::PrintOptions options;
        options.json = true;
        follower = std::make_unique<qv::eventlog::Follower>(std::string(log.begin(), log.end()),
                                                            options, out, errors);
        EXPECT_EQ(follower->Start(), 0);
        return *follower;
    }

    qv::test::ScratchFolder scratch;
    std::u16string log = scratch / u"follow.html";
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    std::unique_ptr<qv::eventlog::Follower> follower;
    std::vector<std::string> printed;
    std::string err;
    bool marked = false;
};

// A resize to 400 rows and back to 60 between two looks leaves a file of the
// same length and markers as before, holding other rows: all of them are
// printed, and the 20 overwritten before the second resize are said lost.
TEST_F(FollowTest, AFileReplacedBetweenTwoLooksIsToldByItsIdentityAndRows) {
    Write(60, 0, 80, "a");
    qv::eventlog::Follower& f = Start();
    Write(400, 0, 60, "b");
    Write(60, 0, 20, "c");
    EXPECT_TRUE(f.Look());
    Write(60, 20, 2, "c");
    EXPECT_TRUE(f.Look());
    EXPECT_TRUE(f.Look());
    Finish();
    EXPECT_EQ(printed, Join(Join(Events("a", 20, 79), Events("b", 20, 59)), Events("c", 0, 21)));
    EXPECT_EQ(err, "qv-eventlog: " + std::string(log.begin(), log.end()) +
                       ": some rows may have been overwritten before they could be read\n");
    EXPECT_FALSE(marked);
}

// A resize that keeps the last row printed: the rows after it, and no word
// of a loss.
TEST_F(FollowTest, AResizeThatKeepsTheLastRowPrintedGoesOnAfterIt) {
    Write(60, 0, 20, "a");
    qv::eventlog::Follower& f = Start();
    Write(400, 0, 10, "b");
    Write(60, 0, 10, "c");
    EXPECT_TRUE(f.Look());
    Finish();
    EXPECT_EQ(printed, Join(Join(Events("a", 0, 19), Events("b", 0, 9)), Events("c", 0, 9)));
    EXPECT_EQ(err, "");
}

// Into a ring of 3 rows: 4 events between two looks (the oldest of them
// overwritten), then exactly a ring's worth, then 5 more (at least 2 lost),
// then one: every row still in the file is printed once, in order.
TEST_F(FollowTest, AWholeRingBetweenTwoLooksIsReadAgainAndTheLossSaid) {
    Write(3, 0, 1, "e");
    qv::eventlog::Follower& f = Start();
    EXPECT_TRUE(f.Look());  // nothing new
    Write(3, 1, 4, "e");
    EXPECT_TRUE(f.Look());
    Write(3, 5, 3, "e");
    EXPECT_TRUE(f.Look());
    Write(3, 8, 5, "e");
    EXPECT_TRUE(f.Look());
    Write(3, 13, 1, "e");
    EXPECT_TRUE(f.Look());
    Finish();
    EXPECT_EQ(printed, (std::vector<std::string>{"e 0", "e 2", "e 3", "e 4", "e 5", "e 6", "e 7",
                                                 "e 10", "e 11", "e 12", "e 13"}));
    const std::string name = "qv-eventlog: " + std::string(log.begin(), log.end()) + ": ";
    EXPECT_EQ(err, name + "at least 1 row was overwritten before it could be read\n" + name +
                       "some rows may have been overwritten before they could be read\n" + name +
                       "at least 2 rows were overwritten before they could be read\n");
    EXPECT_FALSE(marked);
}

// Rows appended one look at a time, from an empty log, and --last.
TEST_F(FollowTest, AppendsArePrintedOnceEachFromTheLastOn) {
    Write(5, 0, 0, "");
    qv::eventlog::PrintOptions options;
    options.json = true;
    options.last = 1;
    follower = std::make_unique<qv::eventlog::Follower>(std::string(log.begin(), log.end()),
                                                        options, out, errors);
    ASSERT_EQ(follower->Start(), 0);
    Write(5, 0, 2, "g");
    EXPECT_TRUE(follower->Look());
    Write(5, 2, 1, "g");
    EXPECT_TRUE(follower->Look());
    EXPECT_TRUE(follower->Look());
    Write(5, 3, 4, "g");
    EXPECT_TRUE(follower->Look());
    Finish();
    EXPECT_EQ(printed, Events("g", 0, 6));
    EXPECT_EQ(err, "");
}

}  // namespace
