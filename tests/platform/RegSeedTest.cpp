// The emulated registry seeds itself at first use from the file named by
// QV_PLATFORM_REGISTRY (data/seed.reg, set by the build): the values up to its
// malformed line, which is reported on standard error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Registry.h"
#include "platform/emulated/Hooks.h"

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

// A seed that is no regular file, or a file too large to be a registry's,
// gives one line on standard error and an empty registry; a pipe without a
// writer or a device without an end is never waited for or read through.
TEST(RegSeedTest, ASeedThatIsNoRegularFileOrTooLargeLeavesTheRegistryEmpty) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("qv-regseed-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path pipe = folder / "pipe.reg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    const fs::path large = folder / "large.reg";
    {
        std::FILE* f = std::fopen(large.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Quorvane]\n",
            f);
        std::fclose(f);
        fs::resize_file(large, (std::uintmax_t{16} << 20) + 1);
    }
    const char* const original = std::getenv("QV_PLATFORM_REGISTRY");
    const std::string restore = original != nullptr ? original : "";
    for (const fs::path& seed : {pipe, folder, fs::path("/dev/zero"), large}) {
        SCOPED_TRACE(seed.string());
        ::setenv("QV_PLATFORM_REGISTRY", seed.c_str(), 1);
        ::testing::internal::CaptureStderr();
        emulated::ReseedRegistry();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(seed.string()), std::string::npos) << err;
        HKEY key = nullptr;
        EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Quorvane", 0, KEY_READ, &key), 0);
    }
    ::setenv("QV_PLATFORM_REGISTRY", restore.c_str(), 1);
    emulated::ReseedRegistry();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace qv::platform
