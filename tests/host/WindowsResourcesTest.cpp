// The version resources and the demo host's manifest, read back from the
// built files as Windows reads them: through the system's version and
// resource calls, which the module itself never makes (so they are no part
// of the seam, and this Windows-only test calls the system directly). With
// QV_SHIPPED_BIN set, the files of that folder are read instead of the build's
// (the MSI's test reads the installed ones, stripped and signed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// After the C++ headers: in Microsoft's mode the system's annotation macros
// (__in, ...) would rewrite their names.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

std::wstring Wide(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

// The built file, or the one of that name in QV_SHIPPED_BIN.
std::wstring Shipped(const char* built) {
    const std::wstring path = Wide(built);
    const char* folder = std::getenv("QV_SHIPPED_BIN");
    if (folder == nullptr || *folder == '\0') {
        return path;
    }
    return Wide(folder) + L"\\" + path.substr(path.find_last_of(L"/\\") + 1);
}

// A value of the US English, Unicode string table, or "<none>".
std::wstring Text(const std::vector<BYTE>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) {
        return L"<none>";
    }
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(WindowsResourcesTest, VersionResourcesReadBackWithTheProjectsVersion) {
    struct Case {
        std::wstring path;
        bool hasVersion;
        DWORD fileType;
        const wchar_t* description;
    };
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const Case cases[] = {
        {Shipped(QV_PAGE_MODULE_PATH), true, VFT_DLL,
         L"Initial Value page of the variable-properties dialog"},
        {Shipped(QV_HOST_PATH), true, VFT_APP, L"Initial Value page demo host"},
        // A program made without one: the call fails, with the system's reason.
        {self, false, 0, nullptr},
    };
    const std::wstring version = Wide(QV_VERSION);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        DWORD ignored = 0;
        SetLastError(0);
        const DWORD size = GetFileVersionInfoSizeW(c.path.c_str(), &ignored);
        if (!c.hasVersion) {
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
            continue;
        }
        ASSERT_GT(size, 0u) << GetLastError();
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(c.path.c_str(), 0, size, block.data()));

        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS,
                  static_cast<DWORD>(MAKELONG(QV_VERSION_MINOR, QV_VERSION_MAJOR)));
        EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, QV_VERSION_PATCH)));
        EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
        EXPECT_EQ(fixed->dwFileType, c.fileType);

        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
        ASSERT_EQ(length, 4u);
        const auto* language = static_cast<const WORD*>(value);
        EXPECT_EQ(language[0], 0x0409);  // US English
        EXPECT_EQ(language[1], 1200);    // Unicode

        const std::wstring file = c.path.substr(c.path.find_last_of(L"/\\") + 1);
        EXPECT_EQ(Text(block, L"FileDescription"), c.description);
        EXPECT_EQ(Text(block, L"OriginalFilename"), file);
        EXPECT_EQ(Text(block, L"InternalName"), file);
        EXPECT_EQ(Text(block, L"FileVersion"), version);
        EXPECT_EQ(Text(block, L"ProductVersion"), version);
        EXPECT_EQ(Text(block, L"ProductName"), L"Initial Value page");
        EXPECT_EQ(Text(block, L"CompanyName"), L"Quorvane");
        EXPECT_EQ(Text(block, L"LegalCopyright"), L"Copyright (C) 2026 Quorvane");
    }
}

TEST(WindowsResourcesTest, TheHostsManifestAsksForWhatItNeeds) {
    const HMODULE host = LoadLibraryExW(Shipped(QV_HOST_PATH).c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(host, nullptr) << GetLastError();
    const HRSRC found = FindResourceW(host, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no application manifest";
    const char* data = static_cast<const char*>(LockResource(LoadResource(host, found)));
    const std::string manifest(data, SizeofResource(host, found));
    FreeLibrary(host);
    for (const char* wanted : {
             "level=\"asInvoker\"",
             ">PerMonitorV2</dpiAwareness>",
             ">true</longPathAware>",
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
         }) {
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted << "\n" << manifest;
    }
}

}  // namespace
