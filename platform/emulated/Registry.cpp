// The registry calls over the tree in memory (RegistryTree.h): handles, access
// rights, paths and the calls' error rules. Seeded at first use from the .reg
// file named by QV_PLATFORM_REGISTRY. Remote computers exist only when a test
// adds them.
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Error.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/RegFile.h"
#include "platform/emulated/RegistryTree.h"

namespace qv::platform {

namespace {

namespace tree = emulated::registry;
using tree::Computer;
using tree::Folded;
using tree::Key;
using tree::kHives;

// Limit for a single key name, not for a whole path: SplitPath accepts a name of 255 characters
// and refuses one of 256.
constexpr std::size_t kMaxKeyNameLength = 255;
// Rights that change a key. An open or create on a read-only hive is refused when the mapped
// access has one of these bits. KEY_READ shares none of them, so plain reading still passes.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// Error codes are DWORD constants while the registry calls return LONG; the cast is kept in this
// one place.
LONG Result(DWORD code) {
    return static_cast<LONG>(code);
}

// Treats a null string like an empty one, so a null value name means the key's default value and a
// null subkey means the key itself. The result is a view into the caller's buffer, so it is copied
// wherever it must outlive the call.
std::u16string_view TextOf(const WCHAR* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

// What a handle stands for.
struct OpenKey {
    // Shared ownership keeps a deleted key alive while a handle refers to it, which lets later
    // calls read its `deleted` mark.
    std::shared_ptr<Key> key;
    // Rights granted when the handle was opened. Value calls check these bits; opening, creating
    // and deleting below the handle do not.
    REGSAM access = 0;
    std::shared_ptr<Computer> computer;
    int hive = 0;
    bool hiveRoot = false;  // the hive itself: paths below it may be redirected
};

std::uintptr_t HandleValue(HKEY key) {
    return reinterpret_cast<std::uintptr_t>(key);
}

// The array follows the order of tree::Hive, so the result serves both as an index into
// Computer::hives and as a Hive value. Gives -1 for any other handle, which callers must test
// before indexing.
int PredefinedHive(HKEY key) {
    const HKEY predefined[kHives] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
                                     HKEY_USERS, HKEY_CURRENT_CONFIG};
    for (int i = 0; i < kHives; ++i) {
        if (key == predefined[i]) {
            return i;
        }
    }
    return -1;
}

// Leading backslash: ERROR_BAD_PATHNAME; doubled and trailing backslashes are
// ignored, as the system does.
DWORD SplitPath(const WCHAR* subKey, std::vector<std::u16string>& path) {
    const std::u16string_view text = TextOf(subKey);
    if (!text.empty() && text.front() == u'\\') {
        return ERROR_BAD_PATHNAME;
    }
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t slash = std::min(text.find(u'\\', from), text.size());
        if (slash - from > kMaxKeyNameLength) {
            return ERROR_INVALID_PARAMETER;
        }
        if (slash > from) {
            path.emplace_back(text.substr(from, slash - from));
        }
        from = slash + 1;
    }
    return ERROR_SUCCESS;
}

// Turns the rights a caller asked for into the specific bits stored with a handle. The generic,
// MAXIMUM_ALLOWED and WOW64 flags are stripped first and then expanded, so later tests need only
// look at specific rights. MAXIMUM_ALLOWED adapts to the hive: on a read-only one it becomes
// KEY_READ and so is granted, whereas GENERIC_WRITE becomes KEY_WRITE and is then refused by the
// caller.
REGSAM MapGeneric(REGSAM desired, bool writable) {
    REGSAM access = desired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY | GENERIC_ALL | GENERIC_EXECUTE |
                                GENERIC_WRITE | GENERIC_READ | MAXIMUM_ALLOWED);
    if (desired & GENERIC_READ) {
        access |= KEY_READ;
    }
    if (desired & GENERIC_EXECUTE) {
        access |= KEY_EXECUTE;
    }
    if (desired & GENERIC_WRITE) {
        access |= KEY_WRITE;
    }
    if (desired & GENERIC_ALL) {
        access |= KEY_ALL_ACCESS;
    }
    if (desired & MAXIMUM_ALLOWED) {
        access |= writable ? KEY_ALL_ACCESS : KEY_READ;
    }
    return access;
}

// State behind all registry calls. The methods do not lock: each public function takes `mutex`
// once and holds it throughout, and since std::mutex is not recursive, a method that locked it
// again would deadlock.
class Registry {
  public:
    std::mutex mutex;

    // Call with the mutex held.
    void EnsureReady() {
        if (!ready) {
            Clear();
            SeedFromEnvironment();
        }
    }

    // Old trees are marked deleted before they are dropped, because `handles` is left alone: a
    // handle opened earlier then answers ERROR_KEY_DELETED and can still be closed. `local` is
    // null only on the first call. Setting `ready` here means a cleared registry is not seeded
    // again by EnsureReady.
    void Clear() {
        if (local) {
            for (auto& hive : local->hives) {
                tree::MarkDeleted(*hive);
            }
        }
        for (auto& remote : remotes) {
            for (auto& hive : remote->hives) {
                tree::MarkDeleted(*hive);
            }
        }
        local = tree::NewComputer(u"");
        remotes.clear();
        localMachineWritable = true;
        ready = true;
    }

    void SeedFromEnvironment() {
        const char* file = std::getenv("QV_PLATFORM_REGISTRY");
        // An unset or empty variable is no error: the registry just keeps the keys NewComputer
        // made.
        if (file == nullptr || *file == '\0') {
            return;
        }
        std::string bytes;
        // The reasons are worded to be followed by the file name, hence the colon at the end of
        // some: "is no regular file: /dev/null; the registry starts empty".
        if (const char* why = ReadSeedFile(file, bytes); why != nullptr) {
            std::fprintf(stderr, "QV_PLATFORM_REGISTRY: %s %s; the registry starts empty\n", why,
                         file);
            return;
        }
        Load(bytes, file);
    }

    // The bytes of a regular file of a sane size; otherwise why not. Opening
    // never waits (a pipe without a writer), and no more is read than the
    // limit (a device without an end).
    static const char* ReadSeedFile(const char* file, std::string& bytes) {
        // 16 shifted left by 20 is 16777216 bytes; a file of exactly that size is still accepted.
        constexpr off_t kMostBytes = off_t{16} << 20;
        const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return "cannot read";
        }
        struct stat st {};
        const char* why = nullptr;
        // Checks the open descriptor rather than the path, so the file examined is the same one
        // that is read below.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            why = "is no regular file:";
        } else if (st.st_size > kMostBytes) {
            why = "is larger than 16 MiB:";
        } else {
            bytes.resize(static_cast<std::size_t>(st.st_size));
            std::size_t got = 0;
            // read may return fewer bytes than asked for, so it is repeated until the size from
            // fstat is reached. An interrupted call is retried; an error or an early end, as when
            // the file shrank meanwhile, leaves `got` short and the whole file is rejected.
            while (got < bytes.size()) {
                const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    break;
                }
                got += static_cast<std::size_t>(n);
            }
            if (got != bytes.size()) {
                why = "cannot read";
            }
        }
        ::close(fd);
        return why;
    }

    // Applies the statements in file order on top of what the tree already holds, so later ones
    // win. Those before a malformed line take effect even though an error is reported. Returns
    // that line's number, or 0 when the file was read to its end.
    unsigned Load(std::string_view bytes, const char* source) {
        const emulated::RegFileContents contents = emulated::ReadRegFile(bytes);
        for (const emulated::RegFileStatement& s : contents.statements) {
            Apply(s);
        }
        if (contents.errorLine != 0) {
            std::fprintf(stderr, "%s:%u: %s; the rest of the file is ignored\n",
                         source != nullptr ? source : "registry file", contents.errorLine,
                         contents.error.c_str());
        }
        return contents.errorLine;
    }

    // Works on the tree directly, without handles, access rights or the 32-bit redirection, so a
    // seed file can fill a read-only hive and its paths are taken literally.
    void Apply(const emulated::RegFileStatement& s) {
        using Kind = emulated::RegFileStatement::Kind;
        // Needs s.hive to be a predefined hive; PredefinedHive gives -1 for anything else, which
        // is no valid index.
        const std::shared_ptr<Key>& hive = local->hives[PredefinedHive(s.hive)];
        switch (s.kind) {
            case Kind::CreateKey:
                tree::FindOrCreate(hive, s.key);
                break;
            case Kind::DeleteKey:
                // An empty path names the hive itself, which is left alone. A hive has no parent
                // to be taken out of, so removing it would leave a root marked deleted, and every
                // later call on it would fail.
                if (!s.key.empty()) {
                    if (const std::shared_ptr<Key> key = tree::Find(hive, s.key)) {
                        tree::Remove(key);
                    }
                }
                break;
            case Kind::SetValue:
                // Creates the key if needed, while deleting a value below only looks the key up,
                // so removing a value from a missing key does not bring that key into being.
                tree::SetValue(*tree::FindOrCreate(hive, s.key), s.valueName, s.type, s.data);
                break;
            case Kind::DeleteValue:
                if (const std::shared_ptr<Key> key = tree::Find(hive, s.key)) {
                    tree::DeleteValue(*key, s.valueName);
                }
                break;
        }
    }

    // Fills `out` for a predefined hive or for a handle made by NewHandle. A key that was deleted
    // is still returned with ERROR_SUCCESS; the callers test `deleted` themselves.
    DWORD Resolve(HKEY handle, OpenKey& out) {
        EnsureReady();
        const int hive = PredefinedHive(handle);
        if (hive >= 0) {
            out.key = local->hives[hive];
            out.computer = local;
            out.hive = hive;
            out.hiveRoot = true;
            // IsReadOnly looks at the computer and the hive, so both are set first. The rights of
            // a predefined handle are worked out anew on each call and follow
            // SetLocalMachineWritable at once, unlike the rights stored with an opened handle.
            out.access = IsReadOnly(out) ? KEY_READ : KEY_ALL_ACCESS;
            return ERROR_SUCCESS;
        }
        const auto it = handles.find(HandleValue(handle));
        if (handle == nullptr || it == handles.end()) {
            return ERROR_INVALID_HANDLE;
        }
        out = it->second;
        return ERROR_SUCCESS;
    }

    // The local machine hive of an account that is not an administrator.
    bool IsReadOnly(const OpenKey& key) const {
        // HKEY_CLASSES_ROOT is covered along with the local machine hive. Remote computers are not
        // affected.
        return !localMachineWritable && key.computer == local &&
               (key.hive == tree::LocalMachine || key.hive == tree::ClassesRoot);
    }

    // HKEY_LOCAL_MACHINE\Software seen by a 32-bit program.
    static void Redirect(const OpenKey& from, REGSAM desired, std::vector<std::u16string>& path) {
        // Software\Quorvane becomes Software\WOW6432Node\Quorvane. A path that already names
        // WOW6432Node is left as it is, so the level is not inserted twice. Only paths from the
        // hive's root are changed: a handle opened on Software with the 32-bit flag already stands
        // on WOW6432Node, and names below it need no further redirection.
        if (from.hiveRoot && from.hive == tree::LocalMachine && (desired & KEY_WOW64_32KEY) != 0 &&
            !path.empty() && Folded(path[0]) == u"SOFTWARE" &&
            (path.size() < 2 || Folded(path[1]) != u"WOW6432NODE")) {
            path.insert(path.begin() + 1, u"WOW6432Node");
        }
    }

    HKEY NewHandle(OpenKey key) {
        // The first handle is 0x1004, the next 0x1008. The counter only goes up, and closing or
        // clearing does not reset it, so a closed handle's value is not soon given to another key.
        nextHandle += 4;
        handles.emplace(nextHandle, std::move(key));
        return reinterpret_cast<HKEY>(nextHandle);
    }

    std::shared_ptr<Computer> local;
    std::vector<std::shared_ptr<Computer>> remotes;
    // Only handles made by NewHandle are listed; predefined ones are recognised by value and need
    // no entry.
    std::unordered_map<std::uintptr_t, OpenKey> handles;
    std::uintptr_t nextHandle = 0x1000;
    bool localMachineWritable = true;
    // Set by Clear, whether that came from the first use or from an explicit reset.
    bool ready = false;
    // The latest open or create request as the caller passed it, including failed ones.
    emulated::RegistryOpen lastOpen;
};

Registry& TheRegistry() {
    // Lives as long as the process: keys may be closed from static destructors.
    static Registry* registry = new Registry;
    return *registry;
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

LONG RegConnectRegistryW(const WCHAR* lpMachineName, HKEY hKey, PHKEY phkResult) {
    if (phkResult == nullptr) {
        return Result(ERROR_INVALID_PARAMETER);
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.EnsureReady();
    std::u16string_view name = TextOf(lpMachineName);
    // Without a computer name the predefined handle is returned as it is. No entry is made for it,
    // and closing it later has no effect.
    if (name.empty()) {
        if (PredefinedHive(hKey) < 0) {
            return Result(ERROR_INVALID_HANDLE);
        }
        *phkResult = hKey;
        return Result(ERROR_SUCCESS);
    }
    // Drops at most two leading backslashes, so \\HOST and HOST name the same computer. If nothing
    // is left, no remote matches, because AddRemoteComputer does not register an empty name.
    for (int i = 0; i < 2 && !name.empty() && name.front() == u'\\'; ++i) {
        name.remove_prefix(1);
    }
    const std::u16string folded = Folded(name);
    const auto it =
        std::find_if(r.remotes.begin(), r.remotes.end(),
                     [&](const std::shared_ptr<Computer>& c) { return c->name == folded; });
    if (it == r.remotes.end()) {
        return Result(ERROR_BAD_NETPATH);
    }
    // Only these two hives can be reached over the network.
    const int hive = PredefinedHive(hKey);
    // This test also catches -1, a handle that is no predefined hive, before it is used as an
    // index.
    if (hive != tree::LocalMachine && hive != tree::Users) {
        return Result(ERROR_INVALID_HANDLE);
    }
    OpenKey key;
    key.key = (*it)->hives[hive];
    key.computer = *it;
    key.hive = hive;
    // Marks the handle as a hive root, so 32-bit redirection applies below it and the hive itself
    // cannot be deleted through it.
    key.hiveRoot = true;
    key.access = KEY_ALL_ACCESS;
    *phkResult = r.NewHandle(std::move(key));
    return Result(ERROR_SUCCESS);
}

namespace {

// The key a call starts from and the names below it; fails for a bad handle, a
// bad path or a key deleted under the handle.
DWORD ResolvePath(Registry& r, HKEY hKey, const WCHAR* subKey, OpenKey& from,
                  std::vector<std::u16string>& path) {
    // Each step runs only if the one before succeeded; from.key is null when Resolve fails, so the
    // test of `deleted` depends on this. A bad path is reported ahead of a deleted key.
    DWORD error = r.Resolve(hKey, from);
    if (error == ERROR_SUCCESS) {
        error = SplitPath(subKey, path);
    }
    if (error == ERROR_SUCCESS && from.key->deleted) {
        error = ERROR_KEY_DELETED;
    }
    return error;
}

// The key behind a handle, for a value call that needs `right` on it.
DWORD ResolveForValues(Registry& r, HKEY hKey, REGSAM right, OpenKey& key) {
    DWORD error = r.Resolve(hKey, key);
    if (error == ERROR_SUCCESS && key.key->deleted) {
        error = ERROR_KEY_DELETED;
    }
    // Meant for a single right: with several bits in `right`, having just one of them would pass.
    if (error == ERROR_SUCCESS && (key.access & right) == 0) {
        error = ERROR_ACCESS_DENIED;
    }
    return error;
}

}  // namespace

LONG RegOpenKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Recorded before any check, so LastRegistryOpen also shows calls that fail.
    r.lastOpen = {false, std::u16string(TextOf(lpSubKey)), samDesired, ulOptions};
    if (phkResult == nullptr) {
        return Result(ERROR_INVALID_PARAMETER);
    }
    *phkResult = nullptr;
    OpenKey from;
    std::vector<std::u16string> path;
    if (const DWORD error = ResolvePath(r, hKey, lpSubKey, from, path); error != ERROR_SUCCESS) {
        return Result(error);
    }
    // No entry is added to `handles` here, so opening a hive this way does not raise the count of
    // open handles.
    if (path.empty() && PredefinedHive(hKey) >= 0) {
        *phkResult = hKey;  // the hive itself
        return Result(ERROR_SUCCESS);
    }
    // Must come before the lookup, which would otherwise find the 64-bit key.
    Registry::Redirect(from, samDesired, path);
    // The copy carries over the computer and the hive, which IsReadOnly needs below; the key, root
    // flag and access are then replaced.
    OpenKey opened = from;
    opened.key = tree::Find(from.key, path);
    if (!opened.key) {
        return Result(ERROR_FILE_NOT_FOUND);
    }
    opened.hiveRoot = opened.hiveRoot && path.empty();
    const bool readOnly = r.IsReadOnly(opened);
    opened.access = MapGeneric(samDesired, !readOnly);
    // Asking for a write right on a read-only hive fails outright instead of giving a weaker
    // handle. A missing key has already been reported as ERROR_FILE_NOT_FOUND.
    if (readOnly && (opened.access & kWriteRights) != 0) {
        return Result(ERROR_ACCESS_DENIED);
    }
    *phkResult = r.NewHandle(std::move(opened));
    return Result(ERROR_SUCCESS);
}

LONG RegCreateKeyExW(HKEY hKey, const WCHAR* lpSubKey, DWORD Reserved, WCHAR* /*lpClass*/,
                     DWORD dwOptions, REGSAM samDesired,
                     const SECURITY_ATTRIBUTES* /*lpSecurityAttributes*/, PHKEY phkResult,
                     DWORD* lpdwDisposition) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.lastOpen = {true, std::u16string(TextOf(lpSubKey)), samDesired, dwOptions};
    if (phkResult == nullptr || Reserved != 0) {
        return Result(ERROR_INVALID_PARAMETER);
    }
    OpenKey from;
    std::vector<std::u16string> path;
    if (const DWORD error = ResolvePath(r, hKey, lpSubKey, from, path); error != ERROR_SUCCESS) {
        return Result(error);
    }
    Registry::Redirect(from, samDesired, path);
    OpenKey opened = from;
    opened.hiveRoot = opened.hiveRoot && path.empty();
    const bool readOnly = r.IsReadOnly(opened);
    opened.access = MapGeneric(samDesired, !readOnly);
    // Looked up before anything is created, so that a refused call leaves the tree unchanged and
    // the disposition can tell an old key from a new one. An empty path finds the starting key
    // itself.
    const std::shared_ptr<Key> existing = tree::Find(from.key, path);
    // On a read-only hive a missing key is refused even when only KEY_READ is asked for, since the
    // call would have to create it.
    if (readOnly && (!existing || (opened.access & kWriteRights) != 0)) {
        return Result(ERROR_ACCESS_DENIED);
    }
    // Creates all missing levels: for A\B\C with only A present, both B and C are added.
    opened.key = existing ? existing : tree::FindOrCreate(from.key, path);
    if (lpdwDisposition != nullptr) {
        *lpdwDisposition = existing ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *phkResult = r.NewHandle(std::move(opened));
    return Result(ERROR_SUCCESS);
}

LONG RegQueryValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD* lpReserved, DWORD* lpType,
                      BYTE* lpData, DWORD* lpcbData) {
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
        return Result(ERROR_INVALID_PARAMETER);
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey key;
    if (const DWORD error = ResolveForValues(r, hKey, KEY_QUERY_VALUE, key);
        error != ERROR_SUCCESS) {
        return Result(error);
    }
    // Points into the tree, so it is valid only while the lock is held and the value is not
    // erased.
    const tree::Value* const found = tree::FindValue(*key.key, TextOf(lpValueName));
    if (found == nullptr) {
        // A size-only query reports 0; a buffer's size is left as it was.
        if (lpData == nullptr && lpcbData != nullptr) {
            *lpcbData = 0;
        }
        return Result(ERROR_FILE_NOT_FOUND);
    }
    const tree::Value& value = *found;
    const DWORD size = static_cast<DWORD>(value.data.size());
    // The type is reported before the buffer is looked at, so a size-only query and one that ends
    // in ERROR_MORE_DATA get it too.
    if (lpType != nullptr) {
        *lpType = value.type;
    }
    if (lpData == nullptr) {
        if (lpcbData != nullptr) {
            *lpcbData = size;
        }
        return Result(ERROR_SUCCESS);
    }
    // The caller's room is read before the same variable is overwritten with the needed size. With
    // 6 bytes stored and room for 4, the caller gets 6 and ERROR_MORE_DATA.
    const DWORD room = *lpcbData;
    *lpcbData = size;
    if (room < size) {
        return Result(ERROR_MORE_DATA);  // the buffer is left as it was
    }
    std::copy(value.data.begin(), value.data.end(), lpData);
    // A string stored without its terminator gets one in the caller's buffer
    // when it fits; the size reported stays the stored one.
    const bool terminated = size >= 2 && value.data[size - 1] == 0 && value.data[size - 2] == 0;
    // "ab" stored as 4 bytes gets two zero bytes when the buffer holds 6 or more, and none when it
    // holds 5; either way 4 is reported. The subtraction cannot wrap, as a room smaller than the
    // size has returned above.
    if (IsStringType(value.type) && size > 0 && !terminated && room - size >= 2) {
        lpData[size] = 0;
        lpData[size + 1] = 0;
    }
    return Result(ERROR_SUCCESS);
}

LONG RegSetValueExW(HKEY hKey, const WCHAR* lpValueName, DWORD /*Reserved*/, DWORD dwType,
                    const BYTE* lpData, DWORD cbData) {
    // A null pointer with length 0 is accepted and stores an empty value.
    if (lpData == nullptr && cbData != 0) {
        return Result(ERROR_NOACCESS);
    }
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey key;
    if (const DWORD error = ResolveForValues(r, hKey, KEY_SET_VALUE, key); error != ERROR_SUCCESS) {
        return Result(error);
    }
    // The bytes are copied as given; neither the type nor a string's terminator is checked here,
    // which is why the query has to deal with unterminated strings.
    tree::SetValue(*key.key, TextOf(lpValueName), dwType,
                   std::vector<BYTE>(lpData, lpData + cbData));
    return Result(ERROR_SUCCESS);
}

LONG RegDeleteValueW(HKEY hKey, const WCHAR* lpValueName) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey key;
    if (const DWORD error = ResolveForValues(r, hKey, KEY_SET_VALUE, key); error != ERROR_SUCCESS) {
        return Result(error);
    }
    // Removing a value needs KEY_SET_VALUE, the same right as writing one. A null name removes the
    // default value.
    return Result(tree::DeleteValue(*key.key, TextOf(lpValueName)) ? ERROR_SUCCESS
                                                                   : ERROR_FILE_NOT_FOUND);
}

namespace {

// The key to delete below hKey; with an empty path, hKey's own key.
DWORD FindForDelete(Registry& r, HKEY hKey, const WCHAR* lpSubKey, OpenKey& target) {
    OpenKey from;
    std::vector<std::u16string> path;
    // Redirect is not applied, so a delete takes its path literally: the 32-bit copy of a key is
    // reached by naming WOW6432Node.
    if (const DWORD error = ResolvePath(r, hKey, lpSubKey, from, path); error != ERROR_SUCCESS) {
        return error;
    }
    target = from;
    target.key = tree::Find(from.key, path);
    if (!target.key) {
        return ERROR_FILE_NOT_FOUND;
    }
    // A hive itself cannot be deleted, nor emptied.
    target.hiveRoot = from.hiveRoot && path.empty();
    // The condition covers both tests: access is denied for a read-only hive or for a hive root.
    // This depends on the hive's present state, not on the rights stored with hKey.
    return r.IsReadOnly(target) || target.hiveRoot ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace

LONG RegDeleteKeyW(HKEY hKey, const WCHAR* lpSubKey) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey target;
    if (const DWORD error = FindForDelete(r, hKey, lpSubKey, target); error != ERROR_SUCCESS) {
        return Result(error);
    }
    // Subkeys block this call, while values do not and vanish with the key.
    if (!target.key->subkeys.empty()) {
        return Result(ERROR_ACCESS_DENIED);
    }
    tree::Remove(target.key);
    return Result(ERROR_SUCCESS);
}

LONG RegDeleteTreeW(HKEY hKey, const WCHAR* lpSubKey) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    OpenKey target;
    if (const DWORD error = FindForDelete(r, hKey, lpSubKey, target); error != ERROR_SUCCESS) {
        return Result(error);
    }
    // A null or empty subkey means hKey's own key, which is emptied of subkeys and values but
    // stays usable through its handle. A named subkey is removed together with everything below
    // it.
    if (TextOf(lpSubKey).empty()) {
        // Everything below, but the key stays.
        tree::Empty(*target.key);
    } else {
        tree::Remove(target.key);
    }
    return Result(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY hKey) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Closing a predefined hive succeeds and does nothing, so callers may close whatever an open
    // returned.
    if (PredefinedHive(hKey) >= 0) {
        return Result(ERROR_SUCCESS);
    }
    // Erasing the entry drops its hold on the key, which frees a deleted key once nothing else
    // refers to it. Closing the same handle twice gives ERROR_INVALID_HANDLE.
    return Result(r.handles.erase(HandleValue(hKey)) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

namespace emulated {

// Leaves the fresh keys only: Clear marks the registry ready, so the seed file is not read on the
// next call. Open handles stay in the table and still count.
void ResetRegistry() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.Clear();
}

void ReseedRegistry() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Clears first, so nothing from before mixes with the seed. The variable is read again, so a
    // changed file name takes effect.
    r.Clear();
    r.SeedFromEnvironment();
}

unsigned LoadRegistryText(std::string_view text, const char* sourceName) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Seeds first if this is the first use, so the text is laid over the seed file's contents and
    // not the other way round.
    r.EnsureReady();
    return r.Load(text, sourceName);
}

void AddRemoteComputer(const char16_t* name) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.EnsureReady();
    std::u16string_view text = TextOf(name);
    for (int i = 0; i < 2 && !text.empty() && text.front() == u'\\'; ++i) {
        text.remove_prefix(1);
    }
    // Trimmed and folded just as RegConnectRegistryW does it, since names are compared for
    // equality there. Adding a known name again keeps that computer's contents.
    const std::u16string folded = Folded(text);
    const bool known =
        std::any_of(r.remotes.begin(), r.remotes.end(),
                    [&](const std::shared_ptr<Computer>& c) { return c->name == folded; });
    if (!folded.empty() && !known) {
        r.remotes.push_back(tree::NewComputer(folded));
    }
}

void SetLocalMachineWritable(bool writable) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Must come before the assignment: on first use it calls Clear, which would set the flag back
    // to true.
    r.EnsureReady();
    r.localMachineWritable = writable;
}

std::size_t OpenRegistryHandles() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Counts handles not yet closed, including those whose key was deleted or cleared, so a leaked
    // handle still shows up after a reset.
    return r.handles.size();
}

RegistryOpen LastRegistryOpen() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.lastOpen;
}

}  // namespace emulated

}  // namespace qv::platform
