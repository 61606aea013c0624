// Which folders a load by bare name searches: LOAD_LIBRARY_SEARCH_SYSTEM32
// names the system folder alone, and SetDefaultDllDirectories restricts every
// later load of the process. The default cannot be undone, so the checks
// before it and after it run in one test, in that order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Error.h"
#include "platform/Library.h"

namespace {

using namespace qv::platform;

// The probe library, built beside this program.
const std::u16string kProbe = u"" QV_PROBE_NAME;

std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The load's error, or 0 when it loaded (the load is released again).
DWORD LoadError(HMODULE module) {
    if (module == nullptr) {
        return GetLastError();
    }
    EXPECT_TRUE(FreeLibrary(module));
    return 0;
}

TEST(DllSearchTest, SearchFlagsAndTheProcessDefaultKeepOtherFoldersOut) {
    // The system's network provider library is found in the system folder.
    EXPECT_EQ(LoadError(LoadLibraryExW(u"mpr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)), 0u);
    // A library the standard search finds, outside the system folder: on
    // Windows the probe in the program's folder, on Linux a library of the
    // host's loader.
#ifdef _WIN32
    const std::u16string outside = kProbe;
#else
    const std::u16string outside = u"libc.so.6";
#endif
    EXPECT_EQ(LoadError(LoadLibraryW(outside.c_str())), 0u);
    EXPECT_EQ(LoadError(LoadLibraryExW(outside.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)),
              static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // The altered search path and a search flag exclude each other.
    EXPECT_EQ(
        LoadError(LoadLibraryExW(u"mpr.dll", nullptr,
                                 LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_WITH_ALTERED_SEARCH_PATH)),
        static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    for (const DWORD flags : {DWORD{0}, LOAD_WITH_ALTERED_SEARCH_PATH}) {
        SetLastError(0);
        EXPECT_FALSE(SetDefaultDllDirectories(flags)) << flags;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << flags;
    }

    // A copy of the probe under a name of its own in the current folder,
    // which the standard search looks in on Windows.
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path folder = before / "dll-search-current";
    std::filesystem::create_directories(folder);
    const std::string planted = "qv_planted_probe.dll";
    std::filesystem::copy_file(std::filesystem::path(QV_PROBE_PATH), folder / planted,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder);
#ifdef _WIN32
    EXPECT_EQ(LoadError(LoadLibraryW(Utf16(planted).c_str())), 0u);
#endif

    ASSERT_TRUE(SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    // The current folder is searched no more; the program's folder and the
    // system folder still are.
    EXPECT_EQ(LoadError(LoadLibraryW(Utf16(planted).c_str())),
              static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadError(LoadLibraryW(kProbe.c_str())), 0u);
    EXPECT_EQ(LoadError(LoadLibraryW(u"mpr.dll")), 0u);
    EXPECT_EQ(LoadError(LoadLibraryExW(u"mpr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)), 0u);

    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

}  // namespace
