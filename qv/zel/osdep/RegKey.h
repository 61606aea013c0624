// One open key of the registry below the maker's root key, in a predefined
// hive of this computer or of a remote one.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Registry.h"
#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

class RegKey {
  public:
    // Hive selectors. Any other value leaves the root null, so that opening
    // fails with WinError.
    enum Hive : std::int32_t {
        CurrentUser = 0,
        LocalMachine = 1,
        ClassesRoot = 2,
        Users = 3,
        LocalMachine32 = 4,  // HKEY_LOCAL_MACHINE, 32-bit view
        LocalMachine64 = 5,  // HKEY_LOCAL_MACHINE, 64-bit view
    };

    // What the key is opened for. A key that may be created is opened for
    // writing either way.
    enum class Access { ReadOnly, ReadWrite };
    // What opening does with a missing key.
    enum class Missing { Fail, Create };
    // What a read does when it fails.
    enum class OnFailure { Throw, GiveDefault };

    // Opens rootPath immediately followed by subkey (no separator is added);
    // a null rootPath is "Software\Quorvane\". A null or empty machine is
    // this computer, otherwise "\\name". Throws WinError; a failed
    // construction leaves nothing open.
    RegKey(std::int32_t hive, const DllWString& subkey, Access access, Missing missing,
           const char16_t* rootPath = nullptr, const char16_t* machine = nullptr);
    ~RegKey();

    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // A REG_DWORD value of exactly 4 bytes. Failures throw (WinError,
    // InvalidOperation), or give defaultValue.
    std::uint32_t ReadDword(const DllWString& name, std::uint32_t defaultValue,
                            OnFailure onFailure) const;
    // Default 0, throws on every failure.
    std::uint32_t ReadDword(const DllWString& name) const;

    // A REG_SZ or REG_EXPAND_SZ value (references to variables unexpanded), up
    // to its first NUL or the end of its data. Failures throw, or give a copy
    // of *defaultValue (empty for null).
    DllWString ReadString(const DllWString& name, const DllWString* defaultValue,
                          OnFailure onFailure) const;
    // No default, throws on every failure.
    DllWString ReadString(const DllWString& name) const;

  private:
    struct KeyRecord {
        platform::HKEY handle = nullptr;
    };

    // The predefined hive, or the connection to it on the remote computer.
    platform::HKEY root = nullptr;
    std::unique_ptr<KeyRecord> key;
    DllWString machine;  // empty for this computer
};

}  // namespace qv::zel::osdep
