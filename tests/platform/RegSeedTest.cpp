// The emulated registry seeds itself at first use from the file named by
// QV_PLATFORM_REGISTRY (data/seed.reg, set by the build): the values up to its
// malformed line, which is reported on standard error.
#include <gtest/gtest.h>

#include <string>

#include "platform/Registry.h"

namespace qv::platform {
namespace {

TEST(RegSeedTest, TheFirstRegistryCallSeedsFromTheFileUpToItsMalformedLine) {
    // Nothing in this program has touched the registry before.
    ::testing::internal::CaptureStderr();
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\Common\\Installer",
                                      0, KEY_READ, &key);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened, 0);
    EXPECT_NE(err.find("seed.reg:9: "), std::string::npos) << err;

    char16_t text[32] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"QVPUBAPPDATADIR", nullptr, &type,
                               reinterpret_cast<BYTE*>(text), &size),
              0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(text), u"C:\\Data\\");
    EXPECT_EQ(size, sizeof(u"C:\\Data\\"));
    EXPECT_NE(RegQueryValueExW(key, u"AfterTheError", nullptr, nullptr, nullptr, &size), 0);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quorvane\\Common\\ZEL Shared", 0,
                            KEY_READ, &key),
              0);
    DWORD mode = 0;
    size = sizeof mode;
    ASSERT_EQ(RegQueryValueExW(key, u"ShowReleaseAsserts", nullptr, &type,
                               reinterpret_cast<BYTE*>(&mode), &size),
              0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(mode, 2U);
    RegCloseKey(key);
}

}  // namespace
}  // namespace qv::platform
