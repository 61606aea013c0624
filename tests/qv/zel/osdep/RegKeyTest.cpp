// RegKey on the registry itself: under Wine the real one, on Linux the
// emulated one. Every test works in keys of its own and removes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Registry.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/RegKey.h"
#include "support/ErrorSite.h"
#include "support/RegistryScratchKey.h"
#include "support/StringText.h"

namespace qv::zel::osdep {
namespace {

using exception::InvalidOperation;
using platform::BYTE;
using platform::DWORD;
using test::RegistryScratchKey;
using Access = RegKey::Access;
using Missing = RegKey::Missing;
using OnFailure = RegKey::OnFailure;

constexpr char kSite[] = "qv/zel/osdep/RegKey";
constexpr char16_t kSubkey[] = u"QvRegKeyTest";  // below Software\Quorvane
// No test stores this number, so getting it back shows that the default was used and not a stored
// value.
constexpr std::uint32_t kDefault = 0xD5D5D5D5;

// The system's number of the WinError that f throws; -1 for none.
template <class F>
std::int32_t WinErrorCode(F&& f) {
    try {
        f();
    } catch (const WinError& e) {
        return e.GetOSErrorCode();
    }
    return -1;
}

using qv::test::Text;

// Gives each test its own key below the local machine hive. Values are written through scratch and
// read back through RegKey, so the class under test is never used to prepare its own input.
class RegKeyTest : public ::testing::Test {
  protected:
    RegistryScratchKey scratch{platform::HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\QvRegKeyTest"};

    // Opens read-only and without creating, so the key must exist already; scratch, built before
    // the test body runs, sees to that. The result is constructed directly in the caller's
    // variable, so no handle is copied.
    static RegKey Open() { return RegKey(RegKey::LocalMachine, kSubkey, true, false); }
};

TEST_F(RegKeyTest, ReadsDwordsAndStrings) {
    scratch.SetDword(u"ShowReleaseAsserts", 2);
    // The top bit is set, which would show a value that was treated as signed or cut short on the
    // way.
    scratch.SetDword(u"High", 0x89ABCDEF);
    const RegKey key = Open();
    EXPECT_EQ(key.ReadDword(u"ShowReleaseAsserts"), 2U);
    // A value that can be read wins over the default whichever way the failure flag is set.
    EXPECT_EQ(key.ReadDword(u"High", kDefault, true), 0x89ABCDEFU);
    EXPECT_EQ(key.ReadDword(u"High", kDefault, false), 0x89ABCDEFU);
    EXPECT_EQ(key.ReadDword(u"High", kDefault, OnFailure::GiveDefault), 0x89ABCDEFU);
}

TEST_F(RegKeyTest, StringsEndAtTheirFirstNulOrTheEndOfTheirWholeCharacters) {
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
        std::u16string text;
    };
    // The second argument says whether a closing NUL is stored with the text.
    const auto utf16 = RegistryScratchKey::Utf16Bytes;
    // The odd count holds 5 bytes: two whole characters, A and B, and a leftover byte that is
    // dropped. The inner NUL is built with an explicit length of 5, as a plain literal would stop
    // at ab. Expandable strings come back with their variables unexpanded.
    const std::vector<Case> cases = {
        {u"terminated", platform::REG_SZ, utf16(u"C:\\Data\\", true), u"C:\\Data\\"},
        {u"unterminated", platform::REG_SZ, utf16(u"C:\\Data", false), u"C:\\Data"},
        {u"inner NUL", platform::REG_SZ, utf16(std::u16string(u"ab\0cd", 5), true), u"ab"},
        {u"no bytes", platform::REG_SZ, {}, u""},
        {u"only NUL", platform::REG_SZ, {0, 0}, u""},
        {u"odd count", platform::REG_SZ, {0x41, 0, 0x42, 0, 0x43}, u"AB"},
        {u"one byte", platform::REG_SZ, {0x41}, u""},
        {u"expand", platform::REG_EXPAND_SZ, utf16(u"%SystemRoot%\\x", true), u"%SystemRoot%\\x"},
        {u"expand unterminated", platform::REG_EXPAND_SZ, utf16(u"%TEMP%", false), u"%TEMP%"},
        {u"non-ASCII", platform::REG_SZ, utf16(u"caf\u00E9 \U0001F600", true),
         u"caf\u00E9 \U0001F600"},
    };
    for (const Case& c : cases) {
        scratch.Set(c.name, c.type, c.bytes);
    }
    const RegKey key = Open();
    const DllWString fallback(u"fallback");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(Text(key.ReadString(c.name)), c.text);
        // Short and odd values are successes, not failures: the one without bytes must give an
        // empty text here, not the fallback.
        EXPECT_EQ(Text(key.ReadString(c.name, &fallback, OnFailure::GiveDefault)), c.text);
    }
}

TEST_F(RegKeyTest, ReadDwordFailuresThrowAtTheirSitesOrGiveTheDefault) {
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;  // not stored for "missing"
        // The number the exception must carry; 421 also marks the row whose value is never stored.
        int line;
    };
    // The size is judged before the type. The rows with 412 hold 4 bytes of a wrong type, while
    // those with 418 have some other size; the qword, wrong in both, reports 418.
    const std::vector<Case> cases = {
        {u"missing", 0, {}, 421},
        {u"string of 4 bytes", platform::REG_SZ, {0x41, 0, 0, 0}, 412},
        {u"qword", platform::REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 418},
        {u"dword of 0 bytes", platform::REG_DWORD, {}, 418},
        {u"dword of 3 bytes", platform::REG_DWORD, {1, 2, 3}, 418},
        {u"dword of 8 bytes", platform::REG_DWORD, {1, 2, 3, 4, 5, 6, 7, 8}, 418},
        {u"big-endian dword", platform::REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, 412},
        {u"binary of 4 bytes", platform::REG_BINARY, {1, 0, 0, 0}, 412},
    };
    for (const Case& c : cases) {
        if (c.line != 421) {
            scratch.Set(c.name, c.type, c.bytes);
        }
    }
    const RegKey key = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.line == 421) {
            // A missing value is the system's own error and carries its number. Values of the
            // wrong type or size were read without a system error, so they raise InvalidOperation
            // instead.
            EXPECT_THROWS_AT(WinError, key.ReadDword(c.name), kSite, 421);
            EXPECT_EQ(WinErrorCode([&] { key.ReadDword(c.name, kDefault, OnFailure::Throw); }),
                      static_cast<std::int32_t>(platform::ERROR_FILE_NOT_FOUND));
        } else {
            EXPECT_THROWS_AT(InvalidOperation, key.ReadDword(c.name), kSite, c.line);
            EXPECT_THROWS_AT(InvalidOperation, key.ReadDword(c.name, kDefault, OnFailure::Throw),
                             kSite, c.line);
        }
        // The default covers each kind of failure in the table, the wrong types and sizes as well
        // as the missing value.
        EXPECT_EQ(key.ReadDword(c.name, kDefault, false), kDefault);
    }
}

TEST_F(RegKeyTest, ReadStringFailuresThrowAtTheirSitesOrGiveTheDefault) {
    scratch.Set(u"multi", platform::REG_MULTI_SZ, {0x61, 0, 0, 0, 0, 0});
    scratch.SetDword(u"dword", 1);
    // These are the bytes of a valid string "a", so only the type can be the reason for refusing
    // it.
    scratch.Set(u"binary", platform::REG_BINARY, {0x61, 0, 0, 0});
    scratch.Set(u"none", platform::REG_NONE, {});
    const RegKey key = Open();

    EXPECT_THROWS_AT(WinError, key.ReadString(u"missing"), kSite, 335);
    EXPECT_EQ(WinErrorCode([&] { key.ReadString(u"missing", nullptr, OnFailure::Throw); }),
              static_cast<std::int32_t>(platform::ERROR_FILE_NOT_FOUND));
    for (const char16_t* name : {u"multi", u"dword", u"binary", u"none"}) {
        // The four wrong types share one number, apart from the 335 of a missing value.
        EXPECT_THROWS_AT(InvalidOperation, key.ReadString(name), kSite, 329);
    }

    const DllWString fallback(u"D:\\Fallback\\");
    for (const char16_t* name : {u"missing", u"multi", u"dword", u"binary", u"none"}) {
        EXPECT_EQ(Text(key.ReadString(name, fallback, false)), u"D:\\Fallback\\");
        EXPECT_EQ(Text(key.ReadString(name, &fallback, OnFailure::GiveDefault)), u"D:\\Fallback\\");
        // With no fallback given, a failed read yields an empty string, which the caller cannot
        // tell from a stored empty one.
        EXPECT_EQ(Text(key.ReadString(name, nullptr, OnFailure::GiveDefault)), u"");
    }
}

TEST_F(RegKeyTest, AReadThatThrowsLeavesTheKeyUsable) {
    scratch.SetDword(u"good", 5);
    scratch.SetString(u"text", u"t");
    const RegKey key = Open();
    // Each value is read as the other's type first; the same key must then still read both
    // correctly.
    EXPECT_THROW(key.ReadDword(u"text"), InvalidOperation);
    EXPECT_THROW(key.ReadString(u"good"), InvalidOperation);
    EXPECT_EQ(key.ReadDword(u"good"), 5U);
    EXPECT_EQ(Text(key.ReadString(u"text")), u"t");
}

TEST_F(RegKeyTest, OpeningAMissingKeyOrWithABadSelectorFailsAtLine191) {
    EXPECT_THROWS_AT(
        WinError,
        RegKey(RegKey::LocalMachine, u"QvRegKeyTest\\Missing", Access::ReadOnly, Missing::Fail),
        kSite, 191);
    EXPECT_EQ(WinErrorCode([] {
                  RegKey(RegKey::LocalMachine, u"QvRegKeyTest\\Missing", Access::ReadOnly,
                         Missing::Fail);
              }),
              static_cast<std::int32_t>(platform::ERROR_FILE_NOT_FOUND));
    // A bad selector fails at the same site as a missing key, with or without the create flag.
    // Only the system's number tells them apart: ERROR_INVALID_HANDLE here, ERROR_FILE_NOT_FOUND
    // above.
    for (const std::int32_t selector : {6, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(selector);
        EXPECT_THROWS_AT(WinError, RegKey(selector, kSubkey, Access::ReadOnly, Missing::Fail),
                         kSite, 191);
        EXPECT_THROWS_AT(WinError, RegKey(selector, kSubkey, Access::ReadWrite, Missing::Create),
                         kSite, 191);
        EXPECT_EQ(WinErrorCode([&] { RegKey(selector, kSubkey, Access::ReadOnly, Missing::Fail); }),
                  static_cast<std::int32_t>(platform::ERROR_INVALID_HANDLE));
    }
}

TEST_F(RegKeyTest, TheCreateFlagCreatesTheKeyEvenWhenReadOnlyIsSet) {
    for (const Access access : {Access::ReadOnly, Access::ReadWrite}) {
        // Each access gets a subkey of its own; with a shared one, the second pass would find the
        // key already made by the first.
        const std::u16string sub =
            access == Access::ReadOnly ? u"QvRegKeyTest\\ReadOnly" : u"QvRegKeyTest\\Writable";
        // Shows that the key is absent beforehand, so finding it later is the work of the create
        // flag.
        EXPECT_THROW(RegKey(RegKey::LocalMachine, sub.c_str(), access, Missing::Fail), WinError);
        { RegKey created(RegKey::LocalMachine, sub.c_str(), access, Missing::Create); }
        // Opened with Missing::Fail after the creating object is gone, which proves that the key
        // outlives it.
        const RegKey opened(RegKey::LocalMachine, sub.c_str(), Access::ReadOnly, Missing::Fail);
        EXPECT_EQ(opened.ReadDword(u"missing", kDefault, OnFailure::GiveDefault), kDefault);
        // Once there, the create flag just opens it.
        const RegKey again(RegKey::LocalMachine, sub.c_str(), Access::ReadOnly, Missing::Create);
    }
}

TEST_F(RegKeyTest, TheRootIsJoinedToTheSubkeyWithoutASeparator) {
    RegistryScratchKey joined{platform::HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\QvRegKeyTestBar"};
    joined.SetDword(u"where", 1);
    // A decoy: if a separator were put between root and subkey, this key would open without error,
    // but it has no "where", so the read would give kDefault instead of 1.
    scratch.CreateSubkey(u"Bar");
    const RegKey key(RegKey::LocalMachine, u"Bar", Access::ReadOnly, Missing::Fail,
                     u"Software\\Quorvane\\QvRegKeyTest");
    EXPECT_EQ(key.ReadDword(u"where", kDefault, OnFailure::GiveDefault), 1U)
        << "opened QvRegKeyTest\\Bar instead";

    // A root of the caller's own with its own separator.
    scratch.SetDword(u"where", 2);
    // This root brings its own backslash, so the joined path is the fixture's key. The capitals do
    // no harm, as registry key names ignore case.
    const RegKey own(RegKey::LocalMachine, u"QvRegKeyTest", Access::ReadOnly, Missing::Fail,
                     u"SOFTWARE\\Quorvane\\");
    EXPECT_EQ(own.ReadDword(u"where"), 2U);
}

TEST_F(RegKeyTest, EachSelectorOpensItsHiveAndView) {
    struct Hive {
        platform::HKEY hive;
        const char16_t* root;  // where the selector's keys live there
        // Differs in each row, so the number read back identifies the hive and view that were
        // opened.
        std::uint32_t mark;
    };
    // The root path is given for every selector, so that each one's path is
    // valid in its hive.
    const std::vector<Hive> hives = {
        {platform::HKEY_CURRENT_USER, u"Software\\Quorvane\\", 10},
        {platform::HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\", 11},
        {platform::HKEY_CLASSES_ROOT, u"Software\\Quorvane\\", 12},
        {platform::HKEY_USERS, u".DEFAULT\\Software\\Quorvane\\", 13},
        {platform::HKEY_LOCAL_MACHINE, u"Software\\WOW6432Node\\Quorvane\\", 14},
    };
    // Holds the scratch keys until the test ends; being held by pointer, they stay in place while
    // the vector grows.
    std::vector<std::unique_ptr<RegistryScratchKey>> keys;
    for (const Hive& h : hives) {
        // This row is the key the fixture already owns, so a second owner for the same path is
        // avoided.
        if (&h == &hives[1]) {
            scratch.SetDword(u"mark", h.mark);  // the fixture's own key
            continue;
        }
        keys.push_back(
            std::make_unique<RegistryScratchKey>(h.hive, std::u16string(h.root) + kSubkey));
        keys.back()->SetDword(u"mark", h.mark);
    }
    struct Selector {
        std::int32_t selector;
        std::size_t hive;
    };
    // The second number is an index into hives. The plain and the 64-bit local machine selectors
    // both lead to row 1, the 32-bit one to row 4.
    const Selector selectors[] = {{RegKey::CurrentUser, 0},    {RegKey::LocalMachine, 1},
                                  {RegKey::ClassesRoot, 2},    {RegKey::Users, 3},
                                  {RegKey::LocalMachine32, 4}, {RegKey::LocalMachine64, 1}};
    for (const Selector& s : selectors) {
        SCOPED_TRACE(s.selector);
        // The 32-bit selector gets the ordinary local machine path, not the WOW6432Node one. The
        // view itself must redirect it, so the mark read is 14 and not 11.
        const char16_t* root =
            s.selector == RegKey::LocalMachine32 ? hives[1].root : hives[s.hive].root;
        const RegKey key(s.selector, kSubkey, Access::ReadOnly, Missing::Fail, root);
        EXPECT_EQ(key.ReadDword(u"mark"), hives[s.hive].mark);
    }
}

// The same opening without a throw where the key cannot be opened; a failed
// connection still throws.
TEST_F(RegKeyTest, OpenIfPresentGivesNullForAKeyThatCannotBeOpened) {
    scratch.SetDword(u"ShowReleaseAsserts", 2);
    const auto key = RegKey::OpenIfPresent(RegKey::LocalMachine, kSubkey, true, false);
    // Stops the test here, since the next check reads through the pointer.
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->ReadDword(u"ShowReleaseAsserts"), 2U);
    EXPECT_EQ(RegKey::OpenIfPresent(RegKey::LocalMachine, u"QvRegKeyTest\\Missing", true, false),
              nullptr);
    // A bad selector also gives null, so the caller cannot tell it from a missing key.
    EXPECT_EQ(RegKey::OpenIfPresent(6, kSubkey, true, false), nullptr);
    // Null is for the key alone: an unreachable computer throws at the same site as in the
    // constructor.
    EXPECT_THROWS_AT(WinError,
                     RegKey::OpenIfPresent(RegKey::LocalMachine, kSubkey, true, false, nullptr,
                                           u"\\\\QV-NO-SUCH-COMPUTER"),
                     kSite, 159);
}

TEST_F(RegKeyTest, AnUnreachableComputerFailsAtLine159) {
    const char16_t* machine = u"\\\\QV-NO-SUCH-COMPUTER";
    EXPECT_THROWS_AT(
        WinError,
        RegKey(RegKey::LocalMachine, kSubkey, Access::ReadOnly, Missing::Fail, nullptr, machine),
        kSite, 159);
    // The system's number shows that the name was not found on the network, as opposed to a key
    // missing on a computer that answered.
    EXPECT_EQ(WinErrorCode([&] {
                  RegKey(RegKey::LocalMachine, kSubkey, Access::ReadOnly, Missing::Fail, nullptr,
                         machine);
              }),
              static_cast<std::int32_t>(platform::ERROR_BAD_NETPATH));
    // The connection comes first, whatever the selector.
    EXPECT_THROWS_AT(WinError,
                     RegKey(6, kSubkey, Access::ReadOnly, Missing::Fail, nullptr, machine), kSite,
                     159);
}

TEST_F(RegKeyTest, AnEmptyMachineNameIsThisComputer) {
    scratch.SetDword(u"here", 3);
    // The name is not null but empty, and must be treated as no name: the value was written to the
    // local registry.
    const RegKey key(RegKey::LocalMachine, kSubkey, Access::ReadOnly, Missing::Fail, nullptr, u"");
    EXPECT_EQ(key.ReadDword(u"here"), 3U);
}

}  // namespace
}  // namespace qv::zel::osdep
