#include "qv/zel/osdep/RegKey.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/Library.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/OSException.h"

namespace qv::zel::osdep {

namespace {

using namespace platform;

// The numbers passed with it are fixed identifiers that logs and callers
// compare; not line numbers.
constexpr const char* kSource = "qv/zel/osdep/RegKey";

// READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS: what a standard
// account has on HKEY_LOCAL_MACHINE.
constexpr REGSAM kReadAccess = 0x20009;
// The same plus KEY_SET_VALUE | KEY_CREATE_SUB_KEY.
constexpr REGSAM kWriteAccess = 0x2000F;

void SelectHive(std::int32_t selector, HKEY& hive, REGSAM& extraAccess) {
    hive = nullptr;
    extraAccess = 0;
    switch (selector) {
        case RegKey::CurrentUser:
            hive = HKEY_CURRENT_USER;
            break;
        case RegKey::LocalMachine:
            hive = HKEY_LOCAL_MACHINE;
            break;
        case RegKey::ClassesRoot:
            hive = HKEY_CLASSES_ROOT;
            break;
        case RegKey::Users:
            hive = HKEY_USERS;
            break;
        case RegKey::LocalMachine32:
            hive = HKEY_LOCAL_MACHINE;
            extraAccess = KEY_WOW64_32KEY;
            break;
        case RegKey::LocalMachine64:
            hive = HKEY_LOCAL_MACHINE;
            extraAccess = KEY_WOW64_64KEY;
            break;
        default:
            break;  // a null root: the open fails
    }
}

// Remote registry access may have opened a connection to the computer's
// inter-process share; drop it so that it does not outlive the key. The
// library comes from the system folder alone: by its bare name one in the
// current folder or on the path could answer. The name is built first, so
// that nothing can throw while the library is held.
void CancelIpcConnection(const DllWString& machine) {
    const DllWString share(machine, DllWString(u"\\ipc$"));
    const HMODULE mpr = LoadLibraryExW(u"mpr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (mpr == nullptr) {
        return;
    }
    // Through the generic function type, the one an export's address may be
    // cast from without complaint.
    const auto cancel = reinterpret_cast<WNetCancelConnection2WProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(mpr, "WNetCancelConnection2W")));
    if (cancel != nullptr) {
        cancel(share.Text(), 0, FALSE);  // nothing to do when it fails
    }
    FreeLibrary(mpr);
}

}  // namespace

RegKey::RegKey(std::int32_t hive, const DllWString& subkey, bool readOnly, bool create,
               const char16_t* rootPath, const char16_t* machineName)
    : RegKey(hive, subkey, readOnly, create, rootPath, machineName, nullptr) {}

std::unique_ptr<RegKey> RegKey::OpenIfPresent(std::int32_t hive, const DllWString& subkey,
                                              bool readOnly, bool create, const char16_t* rootPath,
                                              const char16_t* machine) {
    LONG failure = 0;
    std::unique_ptr<RegKey> opened(
        new RegKey(hive, subkey, readOnly, create, rootPath, machine, &failure));
    if (failure != 0) {
        opened.reset();
    }
    return opened;
}

RegKey::RegKey(std::int32_t hive, const DllWString& subkey, bool readOnly, bool create,
               const char16_t* rootPath, const char16_t* machineName, LONG* failure)
    : key(std::make_unique<KeyRecord>()), machine(machineName) {
    HKEY hiveKey = nullptr;
    REGSAM extraAccess = 0;
    SelectHive(hive, hiveKey, extraAccess);

    if (machine.IsEmpty()) {
        root = hiveKey;
    } else {
        const LONG result = RegConnectRegistryW(machine.Text(), hiveKey, &root);
        if (result != 0) {
            throw exception::WithLocation(WinError(result), kSource, 159);
        }
    }

    // Whatever fails from here on closes the connection again.
    try {
        // The default root ends in a backslash; a caller's own root brings its
        // own separator.
        const DllWString path(DllWString(rootPath != nullptr ? rootPath : u"Software\\Quorvane\\"),
                              subkey);
        const REGSAM rights = (readOnly && !create ? kReadAccess : kWriteAccess) | extraAccess;
        const LONG result =
            create ? RegCreateKeyExW(root, path.Text(), 0, nullptr, REG_OPTION_NON_VOLATILE, rights,
                                     nullptr, &key->handle, nullptr)
                   : RegOpenKeyExW(root, path.Text(), 0, rights, &key->handle);
        if (result != 0 && failure != nullptr) {
            *failure = result;
            key->handle = nullptr;
            if (!machine.IsEmpty()) {
                RegCloseKey(root);
                root = nullptr;
            }
            return;
        }
        if (result != 0) {
            throw exception::WithLocation(WinError(result), kSource, 191);
        }
    } catch (...) {
        if (!machine.IsEmpty()) {
            RegCloseKey(root);
        }
        throw;
    }
}

RegKey::~RegKey() {
    if (key->handle != nullptr) {  // null only after a failed OpenIfPresent
        RegCloseKey(key->handle);
    }
    key.reset();
    if (!machine.IsEmpty() && root != nullptr) {
        RegCloseKey(root);
        try {
            CancelIpcConnection(machine);
        } catch (const std::exception&) {
            // Only building the names can fail; the key is closed regardless.
        }
    }
}

std::uint32_t RegKey::ReadDword(const DllWString& name, std::uint32_t defaultValue,
                                bool throwOnError) const {
    DWORD size = 0;
    LONG result = RegQueryValueExW(key->handle, name.Text(), nullptr, nullptr, nullptr, &size);
    if (result != 0) {
        if (throwOnError) {
            throw exception::WithLocation(WinError(result), kSource, 421);
        }
        return defaultValue;
    }
    if (size != sizeof(std::uint32_t)) {
        if (throwOnError) {
            throw exception::WithLocation(exception::InvalidOperation(), kSource, 418);
        }
        return defaultValue;
    }
    DWORD type = REG_NONE;
    BYTE data[sizeof(std::uint32_t)] = {};
    size = sizeof data;
    result = RegQueryValueExW(key->handle, name.Text(), nullptr, &type, data, &size);
    if (result != 0) {
        if (throwOnError) {
            throw exception::WithLocation(WinError(result), kSource, 415);
        }
        return defaultValue;
    }
    if (type != REG_DWORD) {
        if (throwOnError) {
            throw exception::WithLocation(exception::InvalidOperation(), kSource, 412);
        }
        return defaultValue;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

std::uint32_t RegKey::ReadDword(const DllWString& name) const {
    return ReadDword(name, 0, true);
}

DllWString RegKey::ReadString(const DllWString& name, const DllWString& defaultValue,
                              bool throwOnError) const {
    return ReadStringOr(name, &defaultValue, throwOnError);
}

DllWString RegKey::ReadString(const DllWString& name) const {
    return ReadStringOr(name, nullptr, true);
}

DllWString RegKey::ReadStringOr(const DllWString& name, const DllWString* defaultValue,
                                bool throwOnError) const {
    DWORD size = 0;
    LONG result = RegQueryValueExW(key->handle, name.Text(), nullptr, nullptr, nullptr, &size);
    if (result != 0) {
        if (throwOnError) {
            throw exception::WithLocation(WinError(result), kSource, 335);
        }
    } else {
        // Room for the data, an odd byte included, and a terminator; zeroed,
        // so that nothing past the data is ever read as text.
        std::vector<char16_t> buffer(size / 2 + 2, u'\0');
        DWORD type = REG_NONE;
        result = RegQueryValueExW(key->handle, name.Text(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(buffer.data()), &size);
        if (result != 0) {
            if (throwOnError) {
                throw exception::WithLocation(WinError(result), kSource, 332);
            }
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // Whole characters only: a stray last byte of an odd size is no
            // character. Stored with or without terminator, the text ends at
            // its first NUL.
            const char16_t* first = buffer.data();
            const char16_t* last = std::find(first, first + size / 2, u'\0');
            return DllWString(first, last);
        } else if (throwOnError) {
            throw exception::WithLocation(exception::InvalidOperation(), kSource, 329);
        }
    }
    return defaultValue != nullptr ? DllWString(*defaultValue) : DllWString();
}

}  // namespace qv::zel::osdep
