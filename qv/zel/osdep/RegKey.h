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

    // Opens rootPath immediately followed by subkey (no separator is added);
    // a null rootPath is "Software\Quorvane\". Only readOnly without create
    // asks for read access alone; with create a missing key is made. A null
    // or empty machine is this computer, otherwise "\\name". Throws
    // WinError; a failed construction leaves nothing open.
    RegKey(std::int32_t hive, const DllWString& subkey, bool readOnly, bool create,
           const char16_t* rootPath = nullptr, const char16_t* machine = nullptr);
    ~RegKey();

    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // The same key, or null without throwing when the key cannot be opened
    // (a missing key, access denied), for a caller to whom that is no error:
    // a throw costs far more than the open. Other failures throw as the
    // constructor does.
    static std::unique_ptr<RegKey> OpenIfPresent(std::int32_t hive, const DllWString& subkey,
                                                 bool readOnly, bool create,
                                                 const char16_t* rootPath = nullptr,
                                                 const char16_t* machine = nullptr);

    // A REG_DWORD value of exactly 4 bytes. Failures throw (WinError,
    // InvalidOperation) with throwOnError, else give defaultValue.
    std::uint32_t ReadDword(const DllWString& name, std::uint32_t defaultValue,
                            bool throwOnError) const;
    // Default 0, throws on every failure.
    std::uint32_t ReadDword(const DllWString& name) const;

    // A REG_SZ or REG_EXPAND_SZ value (references to variables unexpanded), up
    // to its first NUL or the end of its data. Failures throw with
    // throwOnError, else give a copy of defaultValue.
    DllWString ReadString(const DllWString& name, const DllWString& defaultValue,
                          bool throwOnError) const;
    // No default, throws on every failure.
    DllWString ReadString(const DllWString& name) const;

    // The same switches by name, for call sites that read better so; each
    // enumerator has the value of the flag it stands for.
    enum class Access { ReadWrite = 0, ReadOnly = 1 };    // readOnly
    enum class Missing { Fail = 0, Create = 1 };          // create
    enum class OnFailure { GiveDefault = 0, Throw = 1 };  // throwOnError

    RegKey(std::int32_t hive, const DllWString& subkey, Access access, Missing missing,
           const char16_t* rootPath = nullptr, const char16_t* machineName = nullptr)
        : RegKey(hive, subkey, access == Access::ReadOnly, missing == Missing::Create, rootPath,
                 machineName) {}
    std::uint32_t ReadDword(const DllWString& name, std::uint32_t defaultValue,
                            OnFailure onFailure) const {
        return ReadDword(name, defaultValue, onFailure == OnFailure::Throw);
    }
    // A null defaultValue gives the empty text.
    DllWString ReadString(const DllWString& name, const DllWString* defaultValue,
                          OnFailure onFailure) const {
        return ReadStringOr(name, defaultValue, onFailure == OnFailure::Throw);
    }

  private:
    // With `failure`, a failed open of the key leaves it closed and gives the
    // code there instead of throwing.
    RegKey(std::int32_t hive, const DllWString& subkey, bool readOnly, bool create,
           const char16_t* rootPath, const char16_t* machineName, platform::LONG* failure);

    DllWString ReadStringOr(const DllWString& name, const DllWString* defaultValue,
                            bool throwOnError) const;

    struct KeyRecord {
        platform::HKEY handle = nullptr;
    };

    // The predefined hive, or the connection to it on the remote computer.
    platform::HKEY root = nullptr;
    std::unique_ptr<KeyRecord> key;
    DllWString machine;  // empty for this computer
};

}  // namespace qv::zel::osdep
