// Linux only: the shell lookups failing.
#include <gtest/gtest.h>

#include <string>

#include "platform/emulated/Hooks.h"
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"
#include "support/AllocationGuard.h"

namespace emu = qv::platform::emulated;
using qv::zel::DllWString;
using qv::zel::osdep::GetCommonAppDataDirectory;

namespace {

// The failure switches outlive a test object, so the fixture clears them after each test, whether
// it passed or not.
class ShellFailureTest : public qv::test::AllocationGuardTest {
  protected:
    void SetUp() override {
        AllocationGuardTest::SetUp();
        // A stored installer directory would be used before the shell is asked, and the forced
        // failures would never be met.
        emu::ResetRegistry();  // no installer setting
    }
    void TearDown() override {
        // Switched off before the base class finishes, so its own work runs with the shell lookups
        // restored.
        emu::FailShellFolder(false, false);
        AllocationGuardTest::TearDown();
    }
    static std::u16string Directory() {
        const DllWString d = GetCommonAppDataDirectory();
        return std::u16string(d.Text(), d.Size());
    }
};

TEST_F(ShellFailureTest, DefaultPathStandsInForTheCurrentOne) {
    // The first switch fails the lookup of the current path, the second that of the default path.
    emu::FailShellFolder(true, false);
    EXPECT_EQ(Directory(), u"C:\\ProgramData\\Quorvane");
}

TEST_F(ShellFailureTest, BothLookupsFailingLeaveTheTemporaryDirectory) {
    emu::FailShellFolder(true, true);
    EXPECT_EQ(Directory(), u"C:\\Temp\\Quorvane Common App Data");
}

TEST_F(ShellFailureTest, AllocationFailuresReachTheCaller) {
    for (std::uint64_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        emu::ScopedAllocationFailure fail(n, true);
        // Running out of memory must not be taken for a failed lookup: the caller gets the error,
        // not one of the fallback directories. n moves the refused allocation along the call.
        EXPECT_THROW(GetCommonAppDataDirectory(), qv::zel::BadAllocation);
    }
}

}  // namespace
