/*
 * Checks a wrapper around a loaded library: how it completes the name, loads in its constructor,
 * looks up exports and lets go of the library. A failed load raises nothing by itself; it shows in
 * IsLoaded, and as an exception only when an export is asked for in the throwing form. Loads are
 * counted by the system for the whole process, so the tests balance each load with a release, and
 * the last one uses a library that is not loaded beforehand to see what is left. The options are
 * given partly as enumerators and partly as bools, so both forms are covered.
 */
#include "qv/zel/osdep/SharedLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Error.h"
#include "platform/Library.h"
#include "qv/zel/osdep/OSException.h"
#include "support/ErrorSite.h"

using qv::zel::DllString;
using qv::zel::DllWString;
using qv::zel::osdep::SharedLibrary;
using qv::zel::osdep::WinError;
using OnDestroy = SharedLibrary::OnDestroy;
using OnFailure = SharedLibrary::OnFailure;
using Search = SharedLibrary::Search;

namespace {

// A library every system has, one of its exports, and its full path.
#ifdef _WIN32
constexpr const char16_t* kSystemLibrary = u"kernel32.dll";
constexpr const char16_t* kSystemLibraryPath = u"C:\\windows\\system32\\kernel32.dll";
constexpr const char* kExport = "lstrlenA";
using ExportType = int (*)(const char*);
// Gives the address back the type of the real export before calling it; the step through void
// (*)() keeps compilers from warning about a cast between unlike function types.
int CallExport(qv::platform::FARPROC f) {
    return reinterpret_cast<ExportType>(reinterpret_cast<void (*)()>(f))("abc");
}
#else
constexpr const char16_t* kSystemLibrary = u"libc.so.6";
constexpr const char16_t* kSystemLibraryPath = u"Z:\\lib\\x86_64-linux-gnu\\libc.so.6";
constexpr const char* kExport = "strlen";
using ExportType = std::size_t (*)(const char*);
// strlen returns std::size_t, so its result is narrowed to int to give both platforms the same
// signature. For "abc" both return 3.
int CallExport(qv::platform::FARPROC f) {
    return static_cast<int>(reinterpret_cast<ExportType>(reinterpret_cast<void (*)()>(f))("abc"));
}
#endif

std::u16string Name(const SharedLibrary& library) {
    return std::u16string(library.GetName().Text(), library.GetName().Size());
}

TEST(SharedLibraryTest, NamesWithoutAnExtensionGetDll) {
    struct Case {
        const char16_t* name;
        const char16_t* normalised;
    };
    // ".dll" is added only when the part after the last backslash has no full stop, so the one in
    // "dir.d" does not count. "lib." ends in a full stop and stays as it is. So do names with
    // nothing after a backslash or colon, and the empty name.
    const Case cases[] = {
        {u"mpr", u"mpr.dll"},
        {u"mpr.dll", u"mpr.dll"},
        {u"C:\\dir\\mpr", u"C:\\dir\\mpr.dll"},
        {u"C:\\dir.d\\mpr", u"C:\\dir.d\\mpr.dll"},
        {u"lib.old", u"lib.old"},
        {u"lib.", u"lib."},
        {u"C:\\dir\\", u"C:\\dir\\"},
        {u"C:", u"C:"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        // The constructor tries to load at once, and most of these libraries need not exist. The
        // name is completed whether or not the load succeeds.
        const SharedLibrary library(DllWString(c.name), OnDestroy::Unload, Search::Standard);
        EXPECT_EQ(Name(library), std::u16string(c.normalised));
    }
}

TEST(SharedLibraryTest, LoadsASystemLibraryAndFindsItsExports) {
    SharedLibrary library(DllWString(kSystemLibrary), OnDestroy::Unload, Search::Standard);
    ASSERT_TRUE(library.IsLoaded());
    const qv::platform::FARPROC narrow = library.GetProcedure(DllString(kExport), OnFailure::Throw);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(CallExport(narrow), 3);
    const std::string name(kExport);
    const std::u16string wideName(name.begin(), name.end());
    // The wide form of the name must lead to the same address as the narrow one.
    EXPECT_EQ(library.GetProcedure(DllWString(wideName.c_str()), OnFailure::GiveNull), narrow);

    // A full path with the altered search path.
    SharedLibrary byPath(DllWString(kSystemLibraryPath), true, true);
    ASSERT_TRUE(byPath.IsLoaded());
    // In the bool form false means throw, so a missing export would end the test here with an
    // exception.
    EXPECT_NE(byPath.GetProcedure(DllString(kExport), false), nullptr);
}

TEST(SharedLibraryTest, MissingExportIsTheSystemsError) {
    SharedLibrary library(DllWString(kSystemLibrary), OnDestroy::Unload, Search::Standard);
    // The bool stands for OnFailure: true gives null, as GiveNull does, and false, used below,
    // throws.
    EXPECT_EQ(library.GetProcedure(DllString("qvNoSuchExport"), true), nullptr);
    EXPECT_EQ(library.GetProcedure(DllWString(u"qvNoSuchExport"), OnFailure::GiveNull), nullptr);
    try {
        library.GetProcedure(DllString("qvNoSuchExport"), false);
        ADD_FAILURE() << "did not throw";
    } catch (const WinError& e) {
        EXPECT_STREQ(e.GetFile(), "qv/zel/osdep/SharedLibrary");
        // The file and line are part of what the exception reports, so the test pins the number.
        // It differs from the 165 of a library that is not loaded.
        EXPECT_EQ(e.GetLine(), 175);
        EXPECT_EQ(e.GetOSErrorCode(),
                  static_cast<std::int32_t>(qv::platform::ERROR_PROC_NOT_FOUND));
    }
}

TEST(SharedLibraryTest, LibraryThatIsNotLoadedReportsItOnlyWhenAskedForAnExport) {
    // Both ways of searching must behave the same when the library cannot be found.
    for (const Search search : {Search::Standard, Search::AlteredPath}) {
        SharedLibrary library(DllWString(u"qv-no-such-library"), OnDestroy::Unload, search);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.GetProcedure(DllString(kExport), OnFailure::GiveNull), nullptr);
        try {
            library.GetProcedure(DllWString(u"anything"), OnFailure::Throw);
            ADD_FAILURE() << "did not throw";
        } catch (const WinError& e) {
            EXPECT_STREQ(e.GetFile(), "qv/zel/osdep/SharedLibrary");
            EXPECT_EQ(e.GetLine(), 165);
            EXPECT_STREQ(e.what(), "library not loaded");
            // There was no failed lookup to take a system code from, so this case carries a code
            // of its own and not ERROR_PROC_NOT_FOUND.
            EXPECT_EQ(e.GetOSErrorCode(), 9999);
            EXPECT_EQ(e.GetErrorCode(), 42);
        }
    }
    SharedLibrary unnamed(DllWString(u""), OnDestroy::Unload, Search::Standard);
    EXPECT_FALSE(unnamed.IsLoaded());
    // Loading with an empty name must neither throw nor load anything.
    unnamed.Load();
    EXPECT_FALSE(unnamed.IsLoaded());
}

TEST(SharedLibraryTest, UnloadAndLoadAgain) {
    // With Keep the destructor releases nothing, so the test itself gives back the last load at
    // its end.
    SharedLibrary library(DllWString(kSystemLibrary), OnDestroy::Keep, Search::Standard);
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_THROW(library.GetProcedure(DllString(kExport), OnFailure::Throw), WinError);
    library.Unload();  // nothing to release
    // Load uses the name the object has kept, so it works again after an Unload.
    library.Load();
    EXPECT_NE(library.GetProcedure(DllString(kExport), OnFailure::Throw), nullptr);
    library.Unload();
}

// The network provider's library is not loaded by the test program itself,
// so whether it is loaded shows what the objects did.
TEST(SharedLibraryTest, OnlyUnloadOnDestroyReleasesInTheDestructor) {
    const char16_t* mpr = u"mpr.dll";
    // If something else held the library, it would stay loaded after each release below, and the
    // checks would say nothing about the wrapper.
    if (qv::platform::GetModuleHandleW(mpr) != nullptr) {
        GTEST_SKIP() << "mpr.dll is loaded already";
    }
    {
        SharedLibrary library(DllWString(u"mpr"), OnDestroy::Keep, Search::Standard);
        ASSERT_TRUE(library.IsLoaded());
        // Keep concerns only the destructor: an explicit Unload still releases.
        library.Unload();
        EXPECT_EQ(qv::platform::GetModuleHandleW(mpr), nullptr);
        // Loading twice takes two loads: one release leaves it loaded.
        library.Load();
        library.Load();
        library.Unload();
        EXPECT_NE(qv::platform::GetModuleHandleW(mpr), nullptr);
        // GetModuleHandleW does not add to the count of loads, so this call gives back the one
        // load that the object's single Unload left over.
        qv::platform::FreeLibrary(qv::platform::GetModuleHandleW(mpr));
        EXPECT_EQ(qv::platform::GetModuleHandleW(mpr), nullptr);
    }
    { SharedLibrary released(DllWString(u"mpr"), true, false); }
    // The object lived only inside the braces above, so its destructor has already run and
    // released the library.
    EXPECT_EQ(qv::platform::GetModuleHandleW(mpr), nullptr);
    { SharedLibrary kept(DllWString(u"mpr"), false, false); }
    const qv::platform::HMODULE left = qv::platform::GetModuleHandleW(mpr);
    EXPECT_NE(left, nullptr);
    // Gives back the load that the kept object left behind, so that the library is not loaded when
    // the test ends.
    qv::platform::FreeLibrary(left);
}

}  // namespace
