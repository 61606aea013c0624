/*
 * Checks where the common application data directory comes from. A string stored by the installer
 * in the registry wins and is returned unchanged; without one, the answer is the shell's common
 * folder with the product's subfolder added. The tests write the setting under a scratch key and
 * compare the result with a path they work out from the shell themselves.
 */
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/File.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/RegistryScratchKey.h"

using qv::test::RegistryScratchKey;
using qv::zel::DllWString;
using qv::zel::osdep::GetCommonAppDataDirectory;

namespace {

constexpr const char16_t* kInstallerKey = u"Software\\Quorvane\\Common\\Installer";

std::u16string Directory() {
    const DllWString d = GetCommonAppDataDirectory();
    return std::u16string(d.Text(), d.Size());
}

// The shell's folder followed by a backslash and "Quorvane".
std::u16string ShellDirectory() {
    char folder[qv::platform::MAX_PATH] = {};
    EXPECT_GE(qv::platform::SHGetFolderPathA(nullptr, qv::platform::CSIDL_COMMON_APPDATA, nullptr,
                                             qv::platform::SHGFP_TYPE_CURRENT, folder),
              0);
    const DllWString wide(folder);
    return std::u16string(wide.Text(), wide.Size()) + u"\\Quorvane";
}

TEST(CommonAppDataTest, InstallerSettingIsTakenAsStored) {
    // The key object lives to the end of the test, and each SetString replaces the value before
    // it.
    const RegistryScratchKey installer(qv::platform::HKEY_LOCAL_MACHINE, kInstallerKey);
    // None of these is checked or tidied: the folder need not exist, a trailing backslash stays
    // and a relative path stays relative.
    for (const char16_t* stored : {u"C:\\qv-no-such-folder", u"D:\\Shared\\", u"relative"}) {
        installer.SetString(u"QVPUBAPPDATADIR", stored);
        EXPECT_EQ(Directory(), std::u16string(stored));
    }
    // The type allows variables in the text, but %X% must come back unexpanded.
    installer.SetString(u"QVPUBAPPDATADIR", u"C:\\Expand\\%X%", qv::platform::REG_EXPAND_SZ);
    EXPECT_EQ(Directory(), u"C:\\Expand\\%X%");
}

TEST(CommonAppDataTest, WithoutAUsableSettingTheShellFolderAnswers) {
    const std::u16string shell = ShellDirectory();
    // If the shell had given no folder, only the suffix would be left and the comparisons below
    // would prove little.
    ASSERT_NE(shell, u"\\Quorvane");
    {
        const RegistryScratchKey installer(qv::platform::HKEY_LOCAL_MACHINE, kInstallerKey);
        EXPECT_EQ(Directory(), shell);  // the key without the value
        // The value now exists with the right name but as a number, and its type alone must rule
        // it out.
        installer.SetDword(u"QVPUBAPPDATADIR", 7);
        EXPECT_EQ(Directory(), shell);  // a value that is no string
        installer.SetString(u"OtherValue", u"C:\\Other");
        EXPECT_EQ(Directory(), shell);
    }
    EXPECT_EQ(Directory(), shell);  // no key at all
}

}  // namespace
