// Internal to the emulated backend: the registry's contents, without handles
// or access rights. Keys and values are named as the user wrote them and found
// by their folded names, as the system compares them; a deleted key is marked,
// so that handles still open on it can answer ERROR_KEY_DELETED. Not locked:
// the registry calls hold their own lock around every use.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace qv::platform::emulated::registry {

// A name as the system compares it: case folded to upper case.
std::u16string Folded(std::u16string_view name);

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;
    std::weak_ptr<Key> parent;
    std::map<std::u16string, std::shared_ptr<Key>> subkeys;  // by folded name
    std::map<std::u16string, Value> values;                  // by folded name; "" the default
    bool deleted = false;
};

// The predefined hives, in the order of their handles.
enum Hive { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, kHives };

struct Computer {
    std::u16string name;  // folded, without leading backslashes; empty: this computer
    std::shared_ptr<Key> hives[kHives];
};

// A fresh machine's hives, with the keys every installation has.
std::shared_ptr<Computer> NewComputer(std::u16string name);

// The key `path` names below `from`, or null.
std::shared_ptr<Key> Find(const std::shared_ptr<Key>& from,
                          const std::vector<std::u16string>& path);

// The key `path` names below `from`; the keys missing on the way are created.
std::shared_ptr<Key> FindOrCreate(const std::shared_ptr<Key>& from,
                                  const std::vector<std::u16string>& path);

// Deletes every key below `key` and its values; `key` itself stays.
void Empty(Key& key);

// `key` and everything below it answer ERROR_KEY_DELETED from now on.
void MarkDeleted(Key& key);

// Takes `key` out of its parent and marks it deleted.
void Remove(const std::shared_ptr<Key>& key);

// A value by name; null when there is none.
const Value* FindValue(const Key& key, std::u16string_view name);

// Replaces or adds the value `name`, which keeps the spelling given last.
void SetValue(Key& key, std::u16string_view name, DWORD type, std::vector<BYTE> data);

// False when there was no such value.
bool DeleteValue(Key& key, std::u16string_view name);

}  // namespace qv::platform::emulated::registry
