// The shell's special folders on the drive map.
#include "platform/Shell.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/emulated/DriveMap.h"
#include "platform/emulated/Hooks.h"

namespace qv::platform {

namespace {

constexpr char kCommonAppData[] = "C:\\ProgramData";

// These switches make folder lookups fail on demand. SHGetFolderPathA consults the one that
// matches the path type it is asked for.
std::atomic<bool> g_failCurrent{false};
std::atomic<bool> g_failDefault{false};

}  // namespace

HRESULT SHGetFolderPathA(HWND hwnd, int csidl, void* hToken, DWORD dwFlags, char* pszPath) {
    (void)hwnd;
    (void)hToken;
    constexpr int CSIDL_FLAG_CREATE = 0x8000;
    // The create flag is masked off before the comparison, so the folder is accepted with or
    // without it.
    if (pszPath == nullptr || (csidl & ~CSIDL_FLAG_CREATE) != CSIDL_COMMON_APPDATA ||
        (dwFlags != SHGFP_TYPE_CURRENT && dwFlags != SHGFP_TYPE_DEFAULT)) {
        if (pszPath != nullptr) {
            *pszPath = '\0';
        }
        return E_INVALIDARG;
    }
    if ((dwFlags == SHGFP_TYPE_CURRENT ? g_failCurrent : g_failDefault).load()) {
        *pszPath = '\0';
        return E_FAIL;
    }
    std::string host;
    emulated::ToHostPath(u"C:\\ProgramData", host);
    emulated::CreateHostFolders(host);  // the folder exists on every system
    // The size includes the terminator, 15 bytes in all. No buffer length is passed in, so the
    // caller must provide at least that much.
    std::memcpy(pszPath, kCommonAppData, sizeof kCommonAppData);
    return S_OK;
}

namespace emulated {

// Both switches are overwritten on each call, so passing false twice restores normal lookups.
void FailShellFolder(bool current, bool defaultPath) {
    g_failCurrent.store(current);
    g_failDefault.store(defaultPath);
}

}  // namespace emulated

}  // namespace qv::platform
