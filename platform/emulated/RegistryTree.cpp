/*
 * Builds and changes the in-memory tree of keys and values. Each lookup, insertion and removal
 * goes through the same case folding, so a name is found in whatever case it is given, while the
 * spelling is kept beside it. Parents own their subkeys and a subkey refers back only weakly, so
 * dropping a parent releases what nobody else holds. Deleting marks a whole subtree before letting
 * go of it, because a holder of one of its keys can learn of the deletion only from that mark.
 */
#include "platform/emulated/RegistryTree.h"

#include <algorithm>
#include <utility>

namespace qv::platform::emulated::registry {

namespace {

// Covers Latin-1, Latin Extended-A, Greek and Cyrillic, which is what
// configuration names use.
char16_t Upper(char16_t c) {
    if (c < 0x80) {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    }
    // Upper case lies 0x20 below in these ranges. The division sign 0xF7 and the final sigma 0x3C2
    // have no capital at that distance and stay as they are.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F)) {
        return static_cast<char16_t>(c - 0x20);
    }
    if (c == 0xFF) {
        return 0x178;
    }
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // Pairs of upper and lower case, upper first; the pairing shifts at
        // 0x139 and again at 0x179.
        const bool shifted = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        // Lower case is odd before the shift and even after it: 0x101 becomes 0x100 and 0x13A
        // becomes 0x139, while the capital 0x178 stays.
        return shifted == ((c & 1) == 0) ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x450 && c <= 0x45F) {
        return static_cast<char16_t>(c - 0x50);
    }
    return c;
}

std::shared_ptr<Key> Child(const std::shared_ptr<Key>& parent, std::u16string_view name) {
    auto key = std::make_shared<Key>();
    key->name = std::u16string(name);
    key->parent = parent;
    // Replaces an entry with the same folded name, so callers make sure there is none.
    parent->subkeys[Folded(name)] = key;
    return key;
}

}  // namespace

std::u16string Folded(std::u16string_view name) {
    std::u16string out(name);
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return out;
}

std::shared_ptr<Computer> NewComputer(std::u16string name) {
    auto computer = std::make_shared<Computer>();
    computer->name = std::move(name);
    // The hives must exist before Child can hang keys below them.
    for (auto& hive : computer->hives) {
        hive = std::make_shared<Key>();
    }
    const std::shared_ptr<Key> software = Child(computer->hives[LocalMachine], u"SOFTWARE");
    Child(software, u"Classes");
    Child(software, u"WOW6432Node");
    Child(computer->hives[LocalMachine], u"SYSTEM");
    Child(computer->hives[CurrentUser], u"Software");
    Child(computer->hives[Users], u".DEFAULT");
    return computer;
}

std::shared_ptr<Key> Find(const std::shared_ptr<Key>& from,
                          const std::vector<std::u16string>& path) {
    // An empty path gives `from` itself.
    std::shared_ptr<Key> key = from;
    for (const std::u16string& name : path) {
        const auto it = key->subkeys.find(Folded(name));
        if (it == key->subkeys.end()) {
            return nullptr;
        }
        key = it->second;
    }
    return key;
}

std::shared_ptr<Key> FindOrCreate(const std::shared_ptr<Key>& from,
                                  const std::vector<std::u16string>& path) {
    std::shared_ptr<Key> key = from;
    for (const std::u16string& name : path) {
        const auto it = key->subkeys.find(Folded(name));
        if (it != key->subkeys.end()) {
            key = it->second;
        } else {
            key = Child(key, name);
        }
    }
    return key;
}

void Empty(Key& key) {
    for (auto& [name, sub] : key.subkeys) {
        // Marks and empties each subkey in turn, so the two functions recurse down to the leaves
        // before the map lets go of them.
        MarkDeleted(*sub);
    }
    key.subkeys.clear();
    key.values.clear();
}

void MarkDeleted(Key& key) {
    key.deleted = true;
    Empty(key);
}

void Remove(const std::shared_ptr<Key>& key) {
    // Null for a hive, which has no parent; it is then only marked. `key` must not refer to the
    // parent's own map entry, which the erase destroys.
    if (const std::shared_ptr<Key> parent = key->parent.lock()) {
        parent->subkeys.erase(Folded(key->name));
    }
    MarkDeleted(*key);
}

const Value* FindValue(const Key& key, std::u16string_view name) {
    const auto it = key.values.find(Folded(name));
    return it == key.values.end() ? nullptr : &it->second;
}

void SetValue(Key& key, std::u16string_view name, DWORD type, std::vector<BYTE> data) {
    // Adds the entry if it is missing; otherwise its name, type and data are all overwritten.
    Value& value = key.values[Folded(name)];
    value.name = std::u16string(name);
    value.type = type;
    value.data = std::move(data);
}

bool DeleteValue(Key& key, std::u16string_view name) {
    return key.values.erase(Folded(name)) != 0;
}

}  // namespace qv::platform::emulated::registry
