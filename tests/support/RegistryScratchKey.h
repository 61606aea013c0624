// A registry key of a test's own, made with the registry calls themselves, so
// that the same test runs on the real registry (under Wine) and on the emulated
// one. Whatever a test leaves below it is removed with it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace qv::test {

class RegistryScratchKey {
  public:
    // Opens root\subkey, created afresh (leftovers of an earlier run removed).
    // A 32-bit program's HKEY_LOCAL_MACHINE\Software is Software\WOW6432Node:
    // name that path for a key of that view.
    RegistryScratchKey(platform::HKEY root, std::u16string subkey)
        : hive(root), path(std::move(subkey)) {
        platform::RegDeleteTreeW(hive, path.c_str());
        const platform::LONG result = platform::RegCreateKeyExW(
            hive, path.c_str(), 0, nullptr, platform::REG_OPTION_NON_VOLATILE,
            platform::KEY_ALL_ACCESS, nullptr, &key, nullptr);
        EXPECT_EQ(result, 0) << "cannot create the test's registry key";
    }
    ~RegistryScratchKey() {
        if (key != nullptr) {
            platform::RegCloseKey(key);
        }
        platform::RegDeleteTreeW(hive, path.c_str());
    }
    RegistryScratchKey(const RegistryScratchKey&) = delete;
    RegistryScratchKey& operator=(const RegistryScratchKey&) = delete;

    platform::HKEY Handle() const { return key; }
    const std::u16string& Path() const { return path; }

    // Stores exactly these bytes. The system treats a string whose count
    // leaves out a terminator that sits right behind it in the caller's
    // buffer as if the count included it; a guard behind the bytes keeps a
    // deliberately unterminated value unterminated.
    void Set(const char16_t* name, platform::DWORD type,
             const std::vector<platform::BYTE>& bytes) const {
        std::vector<platform::BYTE> guarded(bytes);
        guarded.insert(guarded.end(), {0xFF, 0xFF, 0xFF, 0xFF});
        const platform::LONG result = platform::RegSetValueExW(
            key, name, 0, type, guarded.data(), static_cast<platform::DWORD>(bytes.size()));
        EXPECT_EQ(result, 0) << "cannot set a test value";
    }

    void SetDword(const char16_t* name, platform::DWORD value) const {
        std::vector<platform::BYTE> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        Set(name, platform::REG_DWORD, bytes);
    }

    // The text's UTF-16 bytes, with a terminator when `terminated`.
    void SetString(const char16_t* name, std::u16string_view text,
                   platform::DWORD type = platform::REG_SZ, bool terminated = true) const {
        Set(name, type, Utf16Bytes(text, terminated));
    }

    static std::vector<platform::BYTE> Utf16Bytes(std::u16string_view text, bool terminated) {
        std::vector<platform::BYTE> bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<platform::BYTE>(c & 0xFF));
            bytes.push_back(static_cast<platform::BYTE>(c >> 8));
        }
        if (terminated) {
            bytes.insert(bytes.end(), {0, 0});
        }
        return bytes;
    }

    // Creates a further key below the scratch key; removed with it.
    void CreateSubkey(const char16_t* name) const {
        platform::HKEY sub = nullptr;
        ASSERT_EQ(platform::RegCreateKeyExW(key, name, 0, nullptr, 0, platform::KEY_ALL_ACCESS,
                                            nullptr, &sub, nullptr),
                  0);
        platform::RegCloseKey(sub);
    }

  private:
    platform::HKEY hive;
    std::u16string path;
    platform::HKEY key = nullptr;
};

}  // namespace qv::test
