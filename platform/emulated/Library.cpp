// Libraries: the built-in network provider module "mpr.dll", everything else
// through the host's dynamic loader. The executable's path is a Z: path.
// A bare name goes to the host loader's own search, which never looks in the
// current folder; with LOAD_LIBRARY_SEARCH_ flags, or after the process set
// its default folders, it is looked for in those folders alone: the
// executable's folder and C:\Windows\System32 (the built-in library's home).
#include "platform/Library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/emulated/DriveMap.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/Unicode.h"

namespace qv::platform {

namespace {

// Serves library calls from two sources: a built-in module that exists only as the address of a
// static object, and the host's dlopen family. Loads and look-ups by name first normalise the
// name, then test it against the built-in names, and only then turn it into a host name. Later
// calls tell the two sources apart by comparing the handle with that address. The module's load
// count is atomic and its recorded calls sit behind a mutex.
struct BuiltinModule {
    std::atomic<int> loads{0};
};
BuiltinModule g_mpr;

// The object's address is the handle: unique and never null. It means nothing to the host loader,
// so each function that takes a handle must test for it before calling dlsym or dlclose.
HMODULE MprHandle() {
    return reinterpret_cast<HMODULE>(&g_mpr);
}

std::mutex g_mprLock;
std::vector<emulated::MprCancelCall> g_mprCalls;

std::atomic<std::uint32_t> g_moduleFileNameError{0};

// The LOAD_LIBRARY_SEARCH_ flags the system knows; the process's default
// folders, 0 until it sets them.
constexpr DWORD kSearchApplicationDir = 0x00000200;
constexpr DWORD kSearchUserDirs = 0x00000400;
constexpr DWORD kSearchFlags = kSearchApplicationDir | kSearchUserDirs |
                               LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
std::atomic<DWORD> g_defaultDllDirectories{0};

// Records the call and reports success without touching a connection. A null name is stored as an
// empty string, so the record does not tell the two apart.
DWORD CancelConnection2W(const WCHAR* lpName, DWORD dwFlags, BOOL fForce) {
    std::lock_guard<std::mutex> lock(g_mprLock);
    g_mprCalls.push_back(
        {lpName != nullptr ? std::u16string(lpName) : std::u16string(), dwFlags, fForce});
    return 0;  // NO_ERROR
}

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The name as the loader looks it up: without an extension, ".dll" is
// added; a trailing dot says "no extension" and goes.
std::u16string LoaderName(const WCHAR* name) {
    std::u16string n(name);
    std::size_t fileStart = 0;
    // Only dots in the last path component count as an extension: in "c:\lib.d\foo" fileStart ends
    // at 9, no dot follows, and the result is "c:\lib.d\foo.dll".
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (IsSeparator(n[i]) || n[i] == u':') {
            fileStart = i + 1;
        }
    }
    const std::size_t dot = n.find(u'.', fileStart);
    if (dot == std::u16string::npos) {
        n += u".dll";
    } else if (dot == n.size() - 1 && n.find(u'.', fileStart) == dot) {
        n.pop_back();
    }
    return n;
}

// The built-in library by its bare name or in the system folder.
bool IsMpr(const std::u16string& loaderName) {
    // The known names are lower case with backslashes, so only the caller's name is folded in the
    // comparison. "mpr" matches because LoaderName has made it "mpr.dll"; "mpr." has become "mpr"
    // and does not.
    static const std::u16string kNames[] = {u"mpr.dll", u"c:\\windows\\system32\\mpr.dll"};
    for (const std::u16string& known : kNames) {
        if (loaderName.size() != known.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < known.size() && same; ++i) {
            same = Lower(loaderName[i]) == known[i] || (known[i] == u'\\' && loaderName[i] == u'/');
        }
        if (same) {
            return true;
        }
    }
    return false;
}

bool HasSeparator(const std::u16string& name) {
    for (char16_t c : name) {
        if (IsSeparator(c) || c == u':') {
            return true;
        }
    }
    return false;
}

// The host name for the dynamic loader: a path goes through the drive map,
// a bare name is searched as the loader searches.
bool HostLibraryName(const std::u16string& loaderName, std::string& host) {
    if (HasSeparator(loaderName)) {
        return emulated::ToHostPath(loaderName.c_str(), host) == emulated::PathMapping::Mapped;
    }
    host = emulated::Utf16ToUtf8(loaderName);
    return true;
}

std::string ExecutablePath() {
    std::string exe(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", &exe[0], exe.size());
    exe.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return exe;
}

// A bare name in the folders the search flags name, in the documented
// order: the application's folder, then the system folder (no folder is ever
// added by the process here).
void* OpenInSearchFolders(const std::u16string& loaderName, DWORD search) {
    if ((search & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) != 0) {
        search |= kSearchApplicationDir | LOAD_LIBRARY_SEARCH_SYSTEM32;
    }
    if ((search & kSearchApplicationDir) != 0) {
        const std::string exe = ExecutablePath();
        const std::size_t slash = exe.rfind('/');
        if (slash != std::string::npos) {
            const std::string path = exe.substr(0, slash + 1) + emulated::Utf16ToUtf8(loaderName);
            if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                return handle;
            }
        }
    }
    if ((search & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
        const std::u16string system = u"C:\\Windows\\System32\\" + loaderName;
        std::string host;
        if (emulated::ToHostPath(system.c_str(), host) == emulated::PathMapping::Mapped) {
            return ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    return nullptr;
}

// search: the LOAD_LIBRARY_SEARCH_ flags of the call, 0 for the standard
// search (or the process's default folders, once it has set them).
HMODULE Load(const WCHAR* name, DWORD search) {
    if (name == nullptr || *name == u'\0') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::u16string loaderName = LoaderName(name);
    if (search == 0) {
        search = g_defaultDllDirectories.load();
    }
    if (IsMpr(loaderName)) {
        g_mpr.loads.fetch_add(1);
        return MprHandle();
    }
    void* handle = nullptr;
    if (search != 0 && !HasSeparator(loaderName)) {
        handle = OpenInSearchFolders(loaderName, search);
    } else {
        std::string host;
        handle = HostLibraryName(loaderName, host) ? ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL)
                                                   : nullptr;
    }
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

}  // namespace

HMODULE LoadLibraryW(const WCHAR* lpLibFileName) {
    return Load(lpLibFileName, 0);
}

HMODULE LoadLibraryExW(const WCHAR* lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    const DWORD search = dwFlags & kSearchFlags;
    if (hFile != nullptr || (dwFlags & ~(LOAD_WITH_ALTERED_SEARCH_PATH | kSearchFlags)) != 0 ||
        (search != 0 && (dwFlags & LOAD_WITH_ALTERED_SEARCH_PATH) != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The host loader already looks next to a library for its dependencies.
    return Load(lpLibFileName, search);
}

BOOL SetDefaultDllDirectories(DWORD DirectoryFlags) {
    if (DirectoryFlags == 0 || (DirectoryFlags & ~kSearchFlags) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_defaultDllDirectories.store(DirectoryFlags);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
    // Windows callers may pass an ordinal in the low 16 bits instead of a pointer. This test must
    // come before strcmp or dlsym reads the value as a string.
    if (lpProcName == nullptr || reinterpret_cast<std::uintptr_t>(lpProcName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);  // no export has an ordinal here
        return nullptr;
    }
    if (hModule == MprHandle()) {
        if (std::strcmp(lpProcName, "WNetCancelConnection2W") == 0) {
            // Through the generic function type, as any export is handed out.
            return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CancelConnection2W));
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // A null module means the program itself. The dlopen reference serves only the look-up and is
    // given back below; the program stays loaded, so the symbol remains valid.
    void* self = hModule != nullptr ? static_cast<void*>(hModule) : ::dlopen(nullptr, RTLD_NOW);
    void* symbol = ::dlsym(self, lpProcName);
    if (hModule == nullptr) {
        ::dlclose(self);
    }
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE hLibModule) {
    if (hLibModule == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (hLibModule == MprHandle()) {
        int loads = g_mpr.loads.load();
        // Lowers the count only while it is positive. A failed exchange reloads `loads`, so when
        // two threads free a count of 1, one takes it to 0 and the other gets
        // ERROR_INVALID_HANDLE.
        while (loads > 0 && !g_mpr.loads.compare_exchange_weak(loads, loads - 1)) {
        }
        if (loads <= 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        return TRUE;
    }
    if (::dlclose(hLibModule) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HMODULE GetModuleHandleW(const WCHAR* lpModuleName) {
    if (lpModuleName == nullptr) {
        return reinterpret_cast<HMODULE>(::dlopen(nullptr, RTLD_NOW));
    }
    const std::u16string loaderName = LoaderName(lpModuleName);
    if (IsMpr(loaderName)) {
        // The count is read but not raised: the caller gets a handle without owning a load.
        if (g_mpr.loads.load() > 0) {
            return MprHandle();
        }
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string host;
    // RTLD_NOLOAD finds a library only if it is already loaded, so a look-up never brings one in.
    void* handle = HostLibraryName(loaderName, host)
                       ? ::dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD)
                       : nullptr;
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ::dlclose(handle);  // the look-up took a load of its own
    return static_cast<HMODULE>(handle);
}

namespace {

// The executable's path as a Z: path; false with the last error set.
bool ExecutableZPath(HMODULE hModule, std::u16string& wide) {
    if (const std::uint32_t error = g_moduleFileNameError.load(); error != 0) {
        SetLastError(error);
        return false;
    }
    if (hModule != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);  // only the executable is known by path
        return false;
    }
    const std::string exe = ExecutablePath();
    if (exe.empty()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    wide = emulated::ToDriveZPath(exe);
    return true;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE hModule, WCHAR* lpFilename, DWORD nSize) {
    std::u16string wide;
    if (!ExecutableZPath(hModule, wide)) {
        return 0;
    }
    if (nSize == 0 || lpFilename == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (wide.size() >= nSize) {
        std::copy(wide.begin(), wide.begin() + (nSize - 1), lpFilename);
        lpFilename[nSize - 1] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::copy(wide.begin(), wide.end(), lpFilename);
    lpFilename[wide.size()] = u'\0';
    return static_cast<DWORD>(wide.size());
}

DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize) {
    std::u16string wide;
    if (!ExecutableZPath(hModule, wide)) {
        return 0;
    }
    std::string ansi(wide.size() * 2, '\0');
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &ansi[0],
                            static_cast<int>(ansi.size()), nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(length));
    if (nSize == 0 || lpFilename == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (ansi.size() >= nSize) {
        std::memcpy(lpFilename, ansi.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, ansi.data(), ansi.size() + 1);
    return static_cast<DWORD>(ansi.size());
}

namespace emulated {

std::vector<MprCancelCall> MprCancelCalls() {
    std::lock_guard<std::mutex> lock(g_mprLock);
    // The copy is made under the lock, so calls recorded later do not change what the caller
    // holds.
    return g_mprCalls;
}

void ClearMprCancelCalls() {
    std::lock_guard<std::mutex> lock(g_mprLock);
    g_mprCalls.clear();
}

void FailGetModuleFileName(std::uint32_t error) {
    g_moduleFileNameError.store(error);
}

}  // namespace emulated

}  // namespace qv::platform
