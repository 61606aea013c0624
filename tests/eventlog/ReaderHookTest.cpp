// The reader while the system fails it: each open, read, seek and lock call
// failing in turn, and files that are no regular files (a pipe with no
// writer, a device). Every run prints what a sound run prints, or a part of
// it and one line on standard error with status 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "eventlog/Reader.h"
#include "platform/Registry.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogFiles.h"
#include "support/ReaderRun.h"
#include "support/RegistryScratchKey.h"
#include "support/ScratchFolder.h"

namespace {

namespace emulated = qv::platform::emulated;
using qv::zel::DllWString;

using Result = qv::test::ReaderResult;
using qv::test::RunReader;

std::size_t LinesOf(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

// The log spans three blocks of rows, so that failures meet the reading
// ahead as well.
TEST(ReaderHookTest, EveryFailedCallEndsInTheWholeOutputOrInStatusTwo) {
    qv::test::ScratchFolder scratch;
    const std::u16string log = scratch / u"log.html";
    {
        qv::zel::osdep::InternalEventLog writer(DllWString(log.c_str()), 4500, 0);
        for (int i = 0; i < 4600; ++i) {
            ASSERT_TRUE(writer.LogEvent(qv::zel::osdep::AbsTimeMin, 1000, "m", 1,
                                        ("e " + std::to_string(i)).c_str()));
        }
    }
    const std::string path(log.begin(), log.end());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", path}, {"--last", "3", path}, {"--check", path}}) {
        const Result sound = RunReader(args);
        ASSERT_EQ(sound.status, 0);
        for (emulated::DescriptorCall kind :
             {emulated::DescriptorCall::Open, emulated::DescriptorCall::Read,
              emulated::DescriptorCall::Seek, emulated::DescriptorCall::Lock}) {
            bool reachedEnd = false;
            for (std::uint64_t n = 1; n < 200 && !reachedEnd; ++n) {
                SCOPED_TRACE(args[0] + " call " + std::to_string(static_cast<int>(kind)) + " #" +
                             std::to_string(n));
                const std::uint64_t before = emulated::DescriptorCalls(kind);
                Result r;
                {
                    emulated::ScopedDescriptorFailure failure(kind, n, EIO);
                    r = RunReader(args);
                }
                reachedEnd = emulated::DescriptorCalls(kind) - before < n;
                if (r.status == 0) {
                    EXPECT_EQ(r.out, sound.out);
                } else {
                    EXPECT_EQ(r.status, 2);
                    EXPECT_EQ(LinesOf(r.err), 1U) << r.err;
                    EXPECT_EQ(sound.out.compare(0, r.out.size(), r.out), 0);
                }
            }
            EXPECT_TRUE(reachedEnd);
        }
    }
}

// Opening never waits for a pipe's writer, and reads nothing from a device.
TEST(ReaderHookTest, APipeOrADeviceIsRefusedAtOnce) {
    qv::test::ScratchFolder scratch;
    const std::string pipe = qv::test::HostPathOf(scratch / u"pipe.html").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    for (const std::string& path :
         {"Z:" + pipe, std::string("Z:/dev/zero"), std::string("Z:/dev/null")}) {
        for (const char* mode : {"--check", "--json", "--follow"}) {
            const Result r = RunReader({mode, path});
            EXPECT_EQ(r.status, 2) << path;
            EXPECT_EQ(r.err, "qv-eventlog: " + path + ": no regular file, or it may not be read\n");
        }
    }
}

// A common folder whose path the system refuses is one line and status 2;
// one that does not exist yet lists nothing.
TEST(ReaderHookTest, AFolderThatCannotBeListedIsStatusTwo) {
    qv::test::ScratchFolder scratch;
    qv::test::RegistryScratchKey installer{qv::platform::HKEY_LOCAL_MACHINE,
                                           u"Software\\Quorvane\\Common\\Installer"};
    installer.SetString(u"QVPUBAPPDATADIR", scratch / u"bad|name");
    Result r = RunReader({"--list"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(LinesOf(r.err), 1U) << r.err;
    installer.SetString(u"QVPUBAPPDATADIR", scratch / u"none");
    r = RunReader({"--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(LinesOf(r.err), 1U);
}

}  // namespace
