// RegKey where only the emulated registry can show or stage it: the access
// asked for, an account that may not write HKEY_LOCAL_MACHINE, a reachable
// remote computer, failed allocations, and handles left open.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Error.h"
#include "platform/Library.h"
#include "platform/Registry.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/RegKey.h"
#include "support/AllocationGuard.h"
#include "support/ErrorSite.h"
#include "support/StringText.h"

namespace qv::zel::osdep {
namespace {

using namespace platform;
using namespace platform::emulated;

constexpr char kSite[] = "qv/zel/osdep/RegKey";
constexpr char16_t kServer[] = u"\\\\FILESERVER";

using qv::test::Text;
using Access = RegKey::Access;
using Missing = RegKey::Missing;
using OnFailure = RegKey::OnFailure;

// Sets HKEY_LOCAL_MACHINE\Software\Quorvane\<sub> "where" = text on a computer
// (null: this one).
void Seed(const char16_t* machine, const char16_t* sub, std::u16string_view text) {
    // Starts as the predefined local hive; a remote name replaces it with a connection handle, and
    // only that one is closed at the end.
    HKEY hive = HKEY_LOCAL_MACHINE;
    if (machine != nullptr) {
        // The connection must succeed, so a test that seeds a remote computer calls
        // AddRemoteComputer first.
        ASSERT_EQ(RegConnectRegistryW(machine, HKEY_LOCAL_MACHINE, &hive), 0);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hive, (std::u16string(u"Software\\Quorvane\\") + sub).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    const std::u16string data(text);
    // The size is in bytes and includes the closing NUL: "local" is stored as (5 + 1) * 2 = 12
    // bytes.
    ASSERT_EQ(RegSetValueExW(key, u"where", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>((data.size() + 1) * 2)),
              0);
    RegCloseKey(key);
    if (machine != nullptr) {
        RegCloseKey(hive);
    }
}

// Gives the system's error number of the WinError that f throws, or -1 if f returns normally. An
// exception of another type passes through to the test.
template <class F>
std::int32_t WinErrorCode(F&& f) {
    try {
        f();
    } catch (const WinError& e) {
        return e.GetOSErrorCode();
    }
    return -1;
}

class RegKeyHookTest : public test::AllocationGuardTest {
  protected:
    // The order matters: the registry is emptied before the seed is written, and handles are
    // counted last, so the count is the baseline that TearDown compares with.
    void SetUp() override {
        AllocationGuardTest::SetUp();
        ResetRegistry();
        ClearMprCancelCalls();
        Seed(nullptr, u"Common\\ZEL Shared", u"local");
        handlesAtStart = OpenRegistryHandles();
    }
    void TearDown() override {
        // Checked before the registry is reset, so the count is the one the test left behind. This
        // makes each test in the fixture a check for leaked handles, including those where a
        // constructor throws.
        EXPECT_EQ(OpenRegistryHandles(), handlesAtStart) << "registry handles left open";
        EXPECT_EQ(GetModuleHandleW(u"mpr.dll"), nullptr) << "mpr.dll left loaded";
        ResetRegistry();
        AllocationGuardTest::TearDown();
    }

    std::size_t handlesAtStart = 0;
};

TEST_F(RegKeyHookTest, AsksForReadAccessOnlyWhenReadOnlyWithoutCreate) {
    struct Case {
        std::int32_t selector;
        bool readOnly;
        bool create;
        std::uint32_t mask;
    };
    // Read access is asked for only with readOnly set and create clear; the other combinations
    // share the wider mask. The 32-bit selector adds 0x200 to either mask and the 64-bit one adds
    // 0x100, so 0x20009 becomes 0x20209 or 0x20109.
    const Case cases[] = {
        {RegKey::LocalMachine, true, false, 0x20009},
        {RegKey::LocalMachine, false, false, 0x2000F},
        {RegKey::LocalMachine, true, true, 0x2000F},
        {RegKey::LocalMachine, false, true, 0x2000F},
        {RegKey::CurrentUser, true, false, 0x20009},
        {RegKey::LocalMachine32, true, false, 0x20209},
        {RegKey::LocalMachine32, false, true, 0x2020F},
        {RegKey::LocalMachine64, true, false, 0x20109},
        {RegKey::LocalMachine64, true, true, 0x2010F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selector << " " << c.readOnly << c.create);
        try {
            RegKey key(c.selector, u"Common\\ZEL Shared", c.readOnly, c.create);
        } catch (const WinError&) {
            // The 32-bit view and the user hive lack the key; the request counts.
        }
        // The last request is remembered even when it was refused, so it can be read after the key
        // is gone or was never built.
        const RegistryOpen open = LastRegistryOpen();
        EXPECT_EQ(open.create, c.create);
        EXPECT_EQ(open.samDesired, c.mask);
        EXPECT_EQ(open.options, 0U);
        EXPECT_EQ(open.subKey, u"Software\\Quorvane\\Common\\ZEL Shared");
    }
}

TEST_F(RegKeyHookTest, AStandardAccountOpensHklmReadOnlyButCannotWriteOrCreate) {
    SetLocalMachineWritable(false);
    {
        const RegKey key(RegKey::LocalMachine, u"Common\\ZEL Shared", Access::ReadOnly,
                         Missing::Fail);
        EXPECT_EQ(Text(key.ReadString(u"where")), u"local");
    }
    const struct {
        const char16_t* sub;
        Access access;
        // The second row fails although the key exists and only reading is wanted, because the
        // create flag asks for write access.
        Missing missing;
    } refused[] = {
        {u"Common\\ZEL Shared", Access::ReadWrite, Missing::Fail},
        {u"Common\\ZEL Shared", Access::ReadOnly, Missing::Create},
        {u"Common\\New", Access::ReadOnly, Missing::Create},
    };
    for (const auto& r : refused) {
        EXPECT_THROWS_AT(WinError, RegKey(RegKey::LocalMachine, r.sub, r.access, r.missing), kSite,
                         191);
        // The key is built a second time because the check above looks at the site and this one at
        // the system's number.
        EXPECT_EQ(WinErrorCode([&] { RegKey(RegKey::LocalMachine, r.sub, r.access, r.missing); }),
                  static_cast<std::int32_t>(ERROR_ACCESS_DENIED));
    }
    // This switch is not part of the fixture object, and SetUp writes to the local machine hive
    // for each test, so writing is allowed again here.
    SetLocalMachineWritable(true);
}

TEST_F(RegKeyHookTest, ARemoteKeyReadsThatComputerAndCancelsItsIpcConnectionWhenClosed) {
    AddRemoteComputer(kServer);
    // The same path holds "local" on this computer, so the text read tells which registry was
    // opened.
    Seed(kServer, u"Common\\ZEL Shared", u"remote");
    {
        // The inner scope sets the moment of closing: no cancel call may be recorded inside it,
        // and exactly one after it.
        const RegKey key(RegKey::LocalMachine, u"Common\\ZEL Shared", Access::ReadOnly,
                         Missing::Fail, nullptr, kServer);
        EXPECT_EQ(Text(key.ReadString(u"where")), u"remote");
        EXPECT_TRUE(MprCancelCalls().empty()) << "cancelled while the key is open";
    }
    const std::vector<MprCancelCall> calls = MprCancelCalls();
    ASSERT_EQ(calls.size(), 1U);
    // The connection's name is the machine name as given with \ipc$ appended.
    EXPECT_EQ(calls[0].name, u"\\\\FILESERVER\\ipc$");
    EXPECT_EQ(calls[0].flags, 0U);
    EXPECT_EQ(calls[0].force, 0);

    // The name is passed as given.
    ClearMprCancelCalls();
    {
        // Lower case still reaches the computer added in capitals, yet the cancel call must carry
        // the caller's spelling.
        const RegKey key(RegKey::LocalMachine, u"Common\\ZEL Shared", Access::ReadOnly,
                         Missing::Fail, nullptr, u"\\\\fileserver");
    }
    ASSERT_EQ(MprCancelCalls().size(), 1U);
    EXPECT_EQ(MprCancelCalls()[0].name, u"\\\\fileserver\\ipc$");
}

TEST_F(RegKeyHookTest, ALocalKeyCancelsNoConnection) {
    {
        const RegKey key(RegKey::LocalMachine, u"Common\\ZEL Shared", Access::ReadOnly,
                         Missing::Fail);
    }
    {
        // An empty machine name counts as this computer, just like a null one.
        const RegKey key(RegKey::LocalMachine, u"Common\\ZEL Shared", Access::ReadOnly,
                         Missing::Fail, nullptr, u"");
    }
    EXPECT_TRUE(MprCancelCalls().empty());
}

TEST_F(RegKeyHookTest, AFailedRemoteOpenClosesTheConnection) {
    AddRemoteComputer(kServer);
    // The connection is already made when opening the key fails. A constructor that throws never
    // gets its destructor run, so the connection has to be closed on the way out.
    EXPECT_THROWS_AT(
        WinError,
        RegKey(RegKey::LocalMachine, u"Missing", Access::ReadOnly, Missing::Fail, nullptr, kServer),
        kSite, 191);
    // Only these hives can be reached over the network.
    for (const std::int32_t selector :
         {std::int32_t{RegKey::CurrentUser}, std::int32_t{RegKey::ClassesRoot}, std::int32_t{6}}) {
        // These fail at the connecting step, hence 159 and not the 191 of a key that cannot be
        // opened.
        EXPECT_THROWS_AT(
            WinError,
            RegKey(selector, u"Common", Access::ReadOnly, Missing::Fail, nullptr, kServer), kSite,
            159);
    }
    // Handles are checked by the fixture. The failed open cancels nothing.
    EXPECT_TRUE(MprCancelCalls().empty());
}

TEST_F(RegKeyHookTest, EveryFailedAllocationLeavesNothingOpen) {
    AddRemoteComputer(kServer);
    Seed(kServer, u"Common\\ZEL Shared", u"remote");
    bool done = false;
    // Each pass makes a later allocation fail, until one pass has no failure left to meet. If the
    // body allocated 5 times, passes 1 to 5 would throw and pass 6 would set done. The bound of
    // 100 ends a loop that would never get there.
    for (std::uint64_t n = 1; !done && n < 100; ++n) {
        SCOPED_TRACE(n);
        // Counted outside the inner scope, so the key, the fallback and the failure guard are gone
        // when the counts are compared.
        const std::int64_t blocks = LiveBlocks();
        {
            ScopedAllocationFailure failure(n);
            try {
                const RegKey key(RegKey::LocalMachine, u"Common\\ZEL Shared", Access::ReadOnly,
                                 Missing::Fail, nullptr, kServer);
                const DllWString fallback(u"fallback");
                EXPECT_EQ(Text(key.ReadString(u"where", &fallback, OnFailure::GiveDefault)),
                          u"remote");
                EXPECT_EQ(Text(key.ReadString(u"missing", &fallback, OnFailure::GiveDefault)),
                          u"fallback");
                // Reached only when nothing above threw, so both reads have been checked in full
                // at least once.
                done = true;
            } catch (const BadAllocation&) {
            }
        }
        EXPECT_EQ(OpenRegistryHandles(), handlesAtStart);
        EXPECT_EQ(LiveBlocks(), blocks);
    }
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace qv::zel::osdep
