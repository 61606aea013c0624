#include "qv/zel/osdep/GetCommonAppDataDirectory.h"

#include "platform/File.h"
#include "platform/Shell.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/RegKey.h"
#include "qv/zel/osdep/ReleaseAssert.h"
#include "qv/zel/osdep/path.h"

namespace qv::zel::osdep {

namespace {

// The installer's setting, exactly as stored.
bool ReadInstallerSetting(DllWString& directory) {
    try {
        const RegKey key(RegKey::LocalMachine, DllWString(u"Common\\Installer"),
                         RegKey::Access::ReadOnly, RegKey::Missing::Fail);
        directory = key.ReadString(DllWString(u"QVPUBAPPDATADIR"));
        return true;
    } catch (const exception::Exception&) {
        return false;  // a missing key or value, or a value that is no string
    }
}

}  // namespace

DllWString GetCommonAppDataDirectory() {
    const CommonAppDataPlace place = LocateCommonAppDataDirectory();
    if (place.fallback != nullptr) {
        ReleaseAssert("false", place.fallback, "qv/zel/osdep/GetCommonAppDataDirectory", 61);
    }
    return place.appended.IsEmpty() ? place.given : JoinPath(place.given, place.appended);
}

CommonAppDataPlace LocateCommonAppDataDirectory() {
    DllWString directory;
    if (ReadInstallerSetting(directory)) {
        return {directory, DllWString()};
    }

    char folder[platform::MAX_PATH] = {};
    platform::HRESULT result = platform::SHGetFolderPathA(
        nullptr, platform::CSIDL_COMMON_APPDATA, nullptr, platform::SHGFP_TYPE_CURRENT, folder);
    if (result < 0) {
        result = platform::SHGetFolderPathA(nullptr, platform::CSIDL_COMMON_APPDATA, nullptr,
                                            platform::SHGFP_TYPE_DEFAULT, folder);
    }
    if (result >= 0) {
        return {DllWString(folder), DllWString(u"Quorvane")};
    }
    return {GetTempDirectory(), DllWString(u"Quorvane Common App Data"),
            "failed to get common appdata directory from both registry and SHGetFolderPath()"};
}

}  // namespace qv::zel::osdep
