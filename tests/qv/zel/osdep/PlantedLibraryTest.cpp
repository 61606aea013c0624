// A library of the name the module loads, planted in the current folder of a
// machine whose search reaches that folder before the system folder
// (PlantedLibrary.cmake makes it so), is not what the module loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Library.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/RegKey.h"

namespace {

using qv::zel::DllWString;
using qv::zel::osdep::RegKey;

const std::filesystem::path kMark = "planted-mpr-loaded";

TEST(PlantedLibraryTest, ClosingARemoteKeyTakesMprFromTheSystemFolder) {
    ASSERT_TRUE(std::filesystem::exists("mpr.dll")) << "no planted mpr.dll in the current folder";
    std::filesystem::remove(kMark);
    // The local computer by name is a remote registry connection, which
    // closing drops through mpr.dll.
    const char* computer = std::getenv("COMPUTERNAME");
    ASSERT_NE(computer, nullptr);
    const std::string name = std::string("\\\\") + computer;
    const std::u16string machine(name.begin(), name.end());
    {
        RegKey key(RegKey::LocalMachine, DllWString(u"Microsoft"), RegKey::Access::ReadOnly,
                   RegKey::Missing::Fail, u"Software\\", machine.c_str());
    }
    EXPECT_FALSE(std::filesystem::exists(kMark)) << "the planted mpr.dll was loaded";
    ASSERT_EQ(qv::platform::GetModuleHandleW(u"mpr.dll"), nullptr) << "mpr.dll left loaded";

    // The plant is what a bare name finds here: without the system folder
    // alone, the module would have loaded it.
    const qv::platform::HMODULE planted = qv::platform::LoadLibraryW(u"mpr.dll");
    ASSERT_NE(planted, nullptr);
    EXPECT_TRUE(std::filesystem::exists(kMark)) << "the bare name found another mpr.dll";
    qv::platform::FreeLibrary(planted);
    std::filesystem::remove(kMark);
}

}  // namespace
