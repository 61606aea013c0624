// Linux only: the emulated file system, libraries and shell folders, and the
// failures their hooks make.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Library.h"
#include "platform/Shell.h"
#include "platform/emulated/DriveMap.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/AccessDenied.h"
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/osdep/CriticalSection.h"
#include "qv/zel/osdep/SharedLibrary.h"
#include "qv/zel/osdep/path.h"
#include "support/AllocationGuard.h"
#include "support/ErrorSite.h"

namespace emu = qv::platform::emulated;
namespace ex = qv::zel::exception;
using qv::zel::DllString;
using qv::zel::DllWString;
using qv::zel::osdep::SharedLibrary;

namespace {

// Exercises the emulated Windows layer directly, then the path, library and allocation code that
// runs on top of it. Drive C: maps below the directory named by QV_PLATFORM_ROOT, which must be
// set before the run, and drive Z: maps to the root of the host. The Fail hooks set state that
// outlasts the call, so a test arms one, makes its calls and disarms it with 0 or false before it
// ends. The log of cancelled connections lasts in the same way and is cleared around its test. The
// allocation tests use scoped failures instead, which end with their block.
TEST(DriveMapTest, MapsWindowsPathsOntoTheHost) {
    const char* root = std::getenv("QV_PLATFORM_ROOT");
    ASSERT_NE(root, nullptr) << "tests run with a drive C: of their own";
    EXPECT_EQ(emu::DriveCRoot(), std::string(root));
    const std::string c = emu::DriveCRoot();
    struct Case {
        const char16_t* windows;
        std::string host;
    };
    // Both slashes and either case of the drive letter are accepted. Extra ".." steps stop at the
    // drive's root, so C:\a\..\..\b gives /b below it, and dots at the end of a name are dropped,
    // so "a." becomes "a". A path with no drive and a leading backslash is taken from the host's
    // root, as on Z:.
    const Case cases[] = {
        {u"C:\\a\\b", c + "/a/b"},
        {u"c:/a", c + "/a"},
        {u"C:", c},
        {u"C:\\", c + "/"},
        {u"C:x", c + "/x"},
        {u"C:\\a\\", c + "/a/"},
        {u"C:\\a\\..\\..\\b", c + "/b"},
        {u"C:\\a.\\.\\b.", c + "/a/b"},
        {u"C:\\a\\\\b", c + "/a/b"},
        {u"Z:\\usr\\lib", "/usr/lib"},
        {u"Z:\\", "/"},
        {u"\\usr", "/usr"},
        {u"\\\\?\\C:\\a\\..\\b", c + "/b"},
        {u"rel\\x", "rel/x"},
        {u"C:\\caf\u00e9", c + "/caf\xc3\xa9"},
    };
    for (const Case& k : cases) {
        std::string host;
        EXPECT_EQ(emu::ToHostPath(k.windows, host), emu::PathMapping::Mapped);
        EXPECT_EQ(host, k.host);
    }
    std::string host;
    EXPECT_EQ(emu::ToHostPath(u"", host), emu::PathMapping::Empty);
    EXPECT_EQ(emu::ToHostPath(nullptr, host), emu::PathMapping::Empty);
    EXPECT_EQ(emu::ToHostPath(u"D:\\x", host), emu::PathMapping::NoSuchDrive);
    EXPECT_EQ(emu::ToHostPath(u"\\\\server\\share", host), emu::PathMapping::NetworkPath);
    EXPECT_EQ(emu::ToDriveZPath("/usr/bin/x"), u"Z:\\usr\\bin\\x");
    EXPECT_EQ(emu::ToDriveZPath("/"), u"Z:\\");
}

TEST(TempPathHookTest, TemporaryDirectoryIsEmptyWhenTheSystemCannotReportIt) {
    emu::FailGetTempPath(qv::platform::ERROR_PATH_NOT_FOUND);
    const DllWString temp = qv::zel::osdep::GetTempDirectory();
    // The hook is disarmed before the checks, since the last one calls GetTempDirectory again and
    // expects the normal answer.
    emu::FailGetTempPath(0);
    EXPECT_TRUE(temp.IsEmpty());
    EXPECT_EQ(std::u16string(qv::zel::osdep::GetTempDirectory().Text()), u"C:\\Temp\\");
}

TEST(ModuleFileNameTest, ExecutableIsAZPath) {
    char exe[4096] = {};
    // readlink writes no terminator, so one byte is held back and the zero-filled array supplies
    // it.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string expected = std::string("Z:") + exe;
    for (char& ch : expected) {
        ch = ch == '/' ? '\\' : ch;
    }
    char buffer[4096];
    const auto n = qv::platform::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buffer), expected);

    // Too small: truncated and terminated, the result is the buffer's size.
    char small[5];
    // Cleared first, so that the error read below can only come from the call that truncates.
    qv::platform::SetLastError(0);
    EXPECT_EQ(qv::platform::GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(qv::platform::GetLastError(), qv::platform::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, expected.substr(0, 4).c_str());

    emu::FailGetModuleFileName(qv::platform::ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(qv::platform::GetModuleFileNameA(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(qv::platform::GetLastError(), qv::platform::ERROR_NOT_ENOUGH_MEMORY);
    emu::FailGetModuleFileName(0);
}

TEST(ShellFolderHookTest, EachLookupFailsOnItsOwn) {
    char path[qv::platform::MAX_PATH] = {};
    // The flag picks which of the two switches of FailShellFolder applies: the first makes lookups
    // with flag 0 fail, the second those with flag 1. Failure shows as a negative result.
    auto lookup = [&](qv::platform::DWORD flag) {
        return qv::platform::SHGetFolderPathA(nullptr, qv::platform::CSIDL_COMMON_APPDATA, nullptr,
                                              flag, path);
    };
    EXPECT_EQ(lookup(0), qv::platform::S_OK);
    EXPECT_STREQ(path, "C:\\ProgramData");
    emu::FailShellFolder(true, false);
    EXPECT_LT(lookup(0), 0);
    EXPECT_EQ(lookup(1), qv::platform::S_OK);
    emu::FailShellFolder(false, true);
    EXPECT_EQ(lookup(0), qv::platform::S_OK);
    EXPECT_LT(lookup(1), 0);
    emu::FailShellFolder(true, true);
    EXPECT_LT(lookup(0), 0);
    EXPECT_LT(lookup(1), 0);
    emu::FailShellFolder(false, false);
    EXPECT_EQ(lookup(1), qv::platform::S_OK);
}

TEST(BuiltinMprTest, CancelConnectionCallsAreRecorded) {
    emu::ClearMprCancelCalls();
    SharedLibrary mpr(DllWString(u"mpr"), SharedLibrary::OnDestroy::Unload,
                      SharedLibrary::Search::Standard);
    // The pointer leads into the library that mpr unloads when destroyed, so it may be called only
    // while mpr is in scope.
    const auto cancel = reinterpret_cast<qv::platform::WNetCancelConnection2WProc>(
        reinterpret_cast<void (*)()>(mpr.GetProcedure(DllString("WNetCancelConnection2W"),
                                                      SharedLibrary::OnFailure::Throw)));
    EXPECT_EQ(cancel(u"\\\\host\\ipc$", 0, qv::platform::TRUE), 0u);
    const auto calls = emu::MprCancelCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, u"\\\\host\\ipc$");
    EXPECT_EQ(calls[0].flags, 0u);
    EXPECT_EQ(calls[0].force, qv::platform::TRUE);
    emu::ClearMprCancelCalls();
    EXPECT_TRUE(emu::MprCancelCalls().empty());
    // With GiveNull a procedure that the library lacks comes back as null, where Throw would raise
    // an exception.
    EXPECT_EQ(
        mpr.GetProcedure(DllString("WNetAddConnection2W"), SharedLibrary::OnFailure::GiveNull),
        nullptr);
}

TEST(NetworkPathTest, ShareThatCannotBeReachedIsCreatedAndRefused) {
    // The first prefix tried is the share; no computer is reachable here.
    EXPECT_THROWS_AT(ex::AccessDenied, qv::zel::osdep::CreateDirectories(u"\\\\srv\\share\\d\\"),
                     "qv/zel/osdep/path", 610);
}

class OsdepAllocationTest : public qv::test::AllocationGuardTest {};

TEST_F(OsdepAllocationTest, CriticalSectionFailsOnlyForWantOfMemory) {
    // The count starts at 1, so this fails the very first allocation made in the scope.
    emu::ScopedAllocationFailure fail(1);
    EXPECT_THROW(qv::zel::osdep::CriticalSection(), qv::zel::BadAllocation);
}

// Nothing is checked in the loop; the fixture's base does the leak check. For a small n the join
// throws and the directory call is not reached. Once n is beyond the allocations made, the
// directory call still throws because its parent does not exist, so the handler has to accept more
// than BadAllocation.
TEST_F(OsdepAllocationTest, FailuresInsidePathOperationsLeakNothing) {
    // Every allocation of a join and of a failing directory creation in turn.
    for (std::uint64_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        emu::ScopedAllocationFailure fail(n);
        try {
            qv::zel::osdep::JoinPath(DllWString(u"C:\\a"), DllWString(u"b"));
            qv::zel::osdep::MakeDirectory(u"C:\\qv-no-parent\\child");
        } catch (const std::exception&) {
        }
    }
}

}  // namespace
