// A machine for release-assertion tests: the settings key of its own, the
// installer's setting pointing into a scratch folder (so that the log lands
// there), and no module log at the start or the end of a test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Registry.h"
#include "qv/zel/osdep/AppendInternalEvent.h"
#include "support/EventLogFiles.h"
#include "support/RegistryScratchKey.h"
#include "support/ScratchFolder.h"

namespace qv::test {

// Where the installer's setting of the common application-data folder lives.
inline constexpr const char16_t* kInstallerKey = u"Software\\Quorvane\\Common\\Installer";

// As if the module had been unloaded and loaded again.
inline void ResetModuleLog() {
    zel::osdep::CloseModuleLogForTests();
}

template <class Base = ::testing::Test>
class ReleaseAssertFixture : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        ResetModuleLog();
        installer.SetString(u"QVPUBAPPDATADIR", folder.Path());
    }
    void TearDown() override {
        ResetModuleLog();
        Base::TearDown();
    }

    static void ResetModuleLog() { test::ResetModuleLog(); }

    void RemoveSettings() { settings.reset(); }

    std::u16string LogDirectory() const { return folder.Path() + u"\\ZEL\\Error Logs"; }

    // Where this executable's assertions go.
    std::u16string ExecutableLogPath() const {
        return LogDirectory() + u"\\" + eventlog::ExecutableLogName();
    }

    ScratchFolder folder;
    RegistryScratchKey installer{platform::HKEY_LOCAL_MACHINE, kInstallerKey};
    std::optional<RegistryScratchKey> settings{std::in_place, platform::HKEY_LOCAL_MACHINE,
                                               u"Software\\Quorvane\\Common\\ZEL Shared"};
};

using ReleaseAssertTest = ReleaseAssertFixture<>;

}  // namespace qv::test
