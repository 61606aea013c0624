// The registry rules the module relies on, checked against the real registry
// under Wine and against the emulated one on Linux, so that the two agree.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/Registry.h"
#include "support/RegistryScratchKey.h"

namespace qv::platform {
namespace {

using test::RegistryScratchKey;

// Writes keys and values below a scratch key and checks the exact error codes, sizes and untouched
// bytes that the registry calls give back. Expected results are fixed numbers, and outputs are
// often filled with a marker such as 0xEE first, so that a call that wrote nothing can be told
// from one that wrote zero. The path is relative to HKEY_LOCAL_MACHINE: the fixture sets the key
// up there, and some tests open it a second time by path to get handles with other rights or
// another view.
constexpr char16_t kScratch[] = u"Software\\Quorvane\\QvRegistryTest";

class RegistryTest : public ::testing::Test {
  protected:
    RegistryScratchKey scratch{HKEY_LOCAL_MACHINE, kScratch};

    // The size and type of a value, from a query without data buffer.
    LONG Size(const char16_t* name, DWORD& type, DWORD& size) {
        // Markers that no test expects as a real answer, so a caller can see whether the query
        // wrote to type and size.
        type = 0xEEEE;
        size = 0xEEEE;
        return RegQueryValueExW(scratch.Handle(), name, nullptr, &type, nullptr, &size);
    }
};

TEST_F(RegistryTest, ValuesComeBackAsStoredWithTheirSizes) {
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // Type and length need not agree: strings may lack a terminator or have an odd length, and a
    // REG_DWORD may have 0, 3 or 8 bytes. They are stored and returned without being corrected.
    const std::vector<Case> cases = {
        {u"terminated", REG_SZ, RegistryScratchKey::Utf16Bytes(u"AB", true)},
        {u"unterminated", REG_SZ, RegistryScratchKey::Utf16Bytes(u"AB", false)},
        {u"odd", REG_SZ, {0x41, 0, 0x42, 0, 0x43}},
        {u"empty", REG_SZ, {}},
        {u"expand", REG_EXPAND_SZ, RegistryScratchKey::Utf16Bytes(u"%TEMP%\\x", true)},
        {u"dword0", REG_DWORD, {}},
        {u"dword3", REG_DWORD, {1, 2, 3}},
        {u"dword8", REG_DWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"bigendian", REG_DWORD_BIG_ENDIAN, {1, 2, 3, 4}},
        {u"odd type", 0x12345, {9}},
    };
    for (const Case& c : cases) {
        // The case's index, found from its address in the vector; this needs c to be a reference
        // and not a copy.
        SCOPED_TRACE(::testing::Message() << "value " << static_cast<int>(&c - cases.data()));
        scratch.Set(c.name, c.type, c.bytes);
        DWORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(Size(c.name, type, size), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.bytes.size());

        // Eight spare bytes follow the value, but the call is told only the value's own length. A
        // terminator added to an unterminated string would show up in them.
        std::vector<BYTE> data(c.bytes.size() + 8, 0xEE);
        size = static_cast<DWORD>(c.bytes.size());
        type = 0;
        ASSERT_EQ(RegQueryValueExW(scratch.Handle(), c.name, nullptr, &type, data.data(), &size),
                  0);
        EXPECT_EQ(size, c.bytes.size());
        EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + size), c.bytes);
        // The first spare byte, which exists even for an empty value, where size is 0.
        EXPECT_EQ(data[size], 0xEE) << "wrote past the size given";
    }
}

TEST_F(RegistryTest, AStringWithoutTerminatorGetsOneInALargerBufferButKeepsItsSize) {
    scratch.SetString(u"s", u"AB", REG_SZ, false);
    scratch.SetString(u"t", u"AB", REG_SZ, true);
    BYTE data[16];
    std::fill(std::begin(data), std::end(data), 0xEE);
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(scratch.Handle(), u"s", nullptr, nullptr, data, &size), 0);
    // Two characters of two bytes. The terminator added at bytes 4 and 5 is not counted, and byte
    // 6 shows that nothing more was written.
    EXPECT_EQ(size, 4U);
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(data[5], 0);
    EXPECT_EQ(data[6], 0xEE);

    std::fill(std::begin(data), std::end(data), 0xEE);
    size = sizeof data;
    ASSERT_EQ(RegQueryValueExW(scratch.Handle(), u"t", nullptr, nullptr, data, &size), 0);
    // The stored terminator counts, giving three times two bytes, and no second one is added.
    EXPECT_EQ(size, 6U);
    EXPECT_EQ(data[6], 0xEE);
}

TEST_F(RegistryTest, ABufferTooSmallGetsMoreDataTheSizeAndTheTypeAndStaysUntouched) {
    scratch.SetDword(u"d", 0x01020304);
    scratch.SetString(u"s", u"text");
    for (const char16_t* name : {u"d", u"s"}) {
        BYTE data[3] = {0xEE, 0xEE, 0xEE};
        // One byte short for the DWORD, and far too small for "text", which takes 10 bytes with
        // its terminator.
        DWORD size = 3;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExW(scratch.Handle(), name, nullptr, &type, data, &size),
                  static_cast<LONG>(ERROR_MORE_DATA));
        EXPECT_EQ(size, name[0] == u'd' ? 4U : 10U);
        EXPECT_EQ(type, name[0] == u'd' ? REG_DWORD : REG_SZ);
        EXPECT_EQ(data[0], 0xEE);
    }
}

TEST_F(RegistryTest, MissingValuesAndKeysAreFileNotFoundAndLeaveTheOutputsAlone) {
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(Size(u"missing", type, size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // Still the marker set by Size, so a failed query does not touch the type, although it does
    // set the size to 0.
    EXPECT_EQ(type, 0xEEEEU);
    EXPECT_EQ(size, 0U) << "a size-only query reports 0";
    BYTE data[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(scratch.Handle(), u"missing", nullptr, &type, data, &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(size, sizeof data) << "a buffer's size stays";
    EXPECT_EQ(data[0], 0xEE);
    // A null name asks for the key's default value.
    EXPECT_EQ(Size(nullptr, type, size), static_cast<LONG>(ERROR_FILE_NOT_FOUND))
        << "no default value was set";

    // A value that is not null, so the check below proves that a failed open clears the handle.
    HKEY key = reinterpret_cast<HKEY>(0x5555);
    EXPECT_EQ(RegOpenKeyExW(scratch.Handle(), u"NoSuchKey\\Deeper", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);
}

TEST_F(RegistryTest, NamesIgnoreCase) {
    scratch.SetDword(u"MixedCase", 7);
    scratch.CreateSubkey(u"SubKey");
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(Size(u"MIXEDcase", type, size), 0);
    HKEY key = nullptr;
    // Every part of the path differs in case from the name the key was created with.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\quorvane\\qvregistrytest\\subkey", 0,
                            KEY_READ, &key),
              0);
    EXPECT_EQ(RegCloseKey(key), 0);
}

TEST_F(RegistryTest, PathsAndHandlesThatAreNotValid) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(nullptr, u"Software", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_BAD_PATHNAME));

    // Doubled and trailing backslashes count once.
    scratch.CreateSubkey(u"Sub");
    for (const char16_t* path :
         {u"Software\\Quorvane\\QvRegistryTest\\", u"Software\\Quorvane\\\\QvRegistryTest\\Sub"}) {
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), 0);
        EXPECT_EQ(RegCloseKey(key), 0);
        // The variable still holds the old handle value, which must no longer be accepted.
        EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE)) << "closed twice";
    }
    EXPECT_EQ(RegCloseKey(nullptr), static_cast<LONG>(ERROR_INVALID_HANDLE));
    // A predefined hive can be closed without an error, unlike a null handle.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), 0);
}

TEST_F(RegistryTest, AHandleMayOnlyDoWhatItWasOpenedFor) {
    scratch.SetDword(u"d", 1);
    HKEY readOnly = nullptr;
    // This access mask allows reading values but not setting them.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kScratch, 0, 0x20009, &readOnly), 0);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(readOnly, u"d", nullptr, nullptr, nullptr, &size), 0);
    const BYTE one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValueExW(readOnly, u"d", 0, REG_DWORD, one, 4),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegCloseKey(readOnly), 0);

    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kScratch, 0, KEY_SET_VALUE, &writeOnly), 0);
    // The value exists, so the refusal comes from the handle's rights; KEY_SET_VALUE does not
    // include reading.
    EXPECT_EQ(RegQueryValueExW(writeOnly, u"d", nullptr, nullptr, nullptr, &size),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegCloseKey(writeOnly), 0);
}

TEST_F(RegistryTest, TheThirtyTwoBitViewOfSoftwareLivesBelowWow6432Node) {
    // Names the 32-bit branch by its full path, so both copies of the key can be filled without a
    // view flag.
    RegistryScratchKey view32{HKEY_LOCAL_MACHINE,
                              u"Software\\WOW6432Node\\Quorvane\\QvRegistryTest"};
    view32.SetDword(u"view", 32);
    scratch.SetDword(u"view", 64);
    // No flag must give the same as the 64-bit flag, so the default view is the 64-bit one: only
    // KEY_WOW64_32KEY reads 32.
    for (const REGSAM flag : {REGSAM{0}, KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kScratch, 0, KEY_READ | flag, &key), 0);
        DWORD value = 0;
        DWORD size = sizeof value;
        ASSERT_EQ(RegQueryValueExW(key, u"view", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                   &size),
                  0);
        EXPECT_EQ(value, flag == KEY_WOW64_32KEY ? 32U : 64U) << "flag " << flag;
        RegCloseKey(key);
    }
    // Other keys than Software are the same in both views.
    HKEY system = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System", 0, KEY_READ | KEY_WOW64_32KEY, &system),
              0);
    RegCloseKey(system);
}

TEST_F(RegistryTest, AnUnreachableComputerIsABadNetworkPath) {
    HKEY remote = reinterpret_cast<HKEY>(0x5555);
    // The null hive gives the same error as the valid ones, so the unreachable computer is what
    // gets reported.
    for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY{nullptr}}) {
        EXPECT_EQ(RegConnectRegistryW(u"\\\\QV-NO-SUCH-COMPUTER", hive, &remote),
                  static_cast<LONG>(ERROR_BAD_NETPATH));
        // Unlike a failed RegOpenKeyExW, a failed connection leaves the output handle as it was.
        EXPECT_EQ(remote, reinterpret_cast<HKEY>(0x5555));
    }
    // No name is this computer.
    ASSERT_EQ(RegConnectRegistryW(u"", HKEY_LOCAL_MACHINE, &remote), 0);
    EXPECT_EQ(RegCloseKey(remote), 0);
}

TEST_F(RegistryTest, AHandleOfADeletedKeyAnswersKeyDeleted) {
    scratch.CreateSubkey(u"Doomed");
    HKEY doomed = nullptr;
    // Opened before the deletion, so that a handle to the deleted key is left to test.
    ASSERT_EQ(RegOpenKeyExW(scratch.Handle(), u"Doomed", 0, KEY_ALL_ACCESS, &doomed), 0);
    // The child makes the plain delete fail; RegDeleteTreeW then removes both.
    scratch.CreateSubkey(u"Doomed\\Child");
    EXPECT_EQ(RegDeleteKeyW(scratch.Handle(), u"Doomed"), static_cast<LONG>(ERROR_ACCESS_DENIED))
        << "a key with subkeys is not deleted";
    ASSERT_EQ(RegDeleteTreeW(scratch.Handle(), u"Doomed"), 0);
    DWORD size = 0;
    // There never was a value x, yet the answer is that the key is deleted, not that the value is
    // missing.
    EXPECT_EQ(RegQueryValueExW(doomed, u"x", nullptr, nullptr, nullptr, &size),
              static_cast<LONG>(ERROR_KEY_DELETED));
    // The handle outlives its key and still has to be closed.
    EXPECT_EQ(RegCloseKey(doomed), 0);
    EXPECT_EQ(RegDeleteTreeW(scratch.Handle(), u"Doomed"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryTest, KeysAndValuesCanBeUsedFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // One counter for each thread, so the threads never write to the same element and need no
    // lock.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads run; the rest can be
        // shared by reference because the threads are joined before it goes away.
        threads.emplace_back([&, t] {
            // Serves both as the name of a subkey and as the name of a value of the scratch key,
            // so the threads share a parent but not a name.
            const std::u16string name = u"thread" + std::u16string(1, char16_t(u'0' + t));
            for (DWORD round = 0; round < kRounds; ++round) {
                HKEY key = nullptr;
                DWORD value = 0;
                DWORD size = sizeof value;
                // Different for each thread and round: round 5 of thread 2 stores 22. A value left
                // from another round or mixed up between threads is noticed.
                const DWORD stored = round * kThreads + static_cast<DWORD>(t);
                // The steps run in order and stop at the first that fails, so a round counts as
                // one failure at most. The key is closed before it is deleted.
                const bool ok =
                    RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                    (std::u16string(kScratch) + u"\\" + name).c_str(), 0, nullptr,
                                    0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == 0 &&
                    RegSetValueExW(scratch.Handle(), name.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&stored), sizeof stored) == 0 &&
                    RegQueryValueExW(scratch.Handle(), name.c_str(), nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&value), &size) == 0 &&
                    value == stored && RegCloseKey(key) == 0 &&
                    RegDeleteKeyW(scratch.Handle(), name.c_str()) == 0;
                failures[t] += ok ? 0 : 1;
            }
        });
    }
    // Joining comes before the counters are read and before the fixture's key, which the threads
    // use, is destroyed.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace qv::platform
