/*
 * Turns the text of a Windows path into a host path, and a host path back into a Z: path.
 * ToHostPath sorts the path by its start (long-path prefix, network, drive, rooted, relative), has
 * Components normalise the rest, and joins the parts onto a base. For C: that base is DriveCRoot,
 * which reads the environment and creates the folder once per process. Apart from creating
 * folders, the mapping doesn't look at the file system, so a mapped path need not exist.
 */
#include "platform/emulated/DriveMap.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/emulated/Unicode.h"

namespace qv::platform::emulated {

namespace {

// An empty variable counts as unset, and a relative XDG_DATA_HOME is passed over. QV_PLATFORM_ROOT
// is taken whole, without the "/qv-platform/C" suffix.
std::string DefaultRoot() {
    if (const char* root = std::getenv("QV_PLATFORM_ROOT"); root != nullptr && *root != '\0') {
        return root;
    }
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return base + "/qv-platform/C";
}

bool IsDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t UpperLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Splits at backslashes and slashes and resolves "." and ".." on the text.
std::vector<std::u16string> Components(const std::u16string& rest, bool rooted) {
    std::vector<std::u16string> parts;
    std::u16string part;
    auto flush = [&] {
        // Windows drops trailing dots of a name ("a." is "a"); a name of dots
        // alone keeps its meaning.
        if (part.find_first_not_of(u'.') != std::u16string::npos) {
            while (!part.empty() && part.back() == u'.') {
                part.pop_back();
            }
        }
        if (part.empty() || part == u".") {
            // nothing
        } else if (part == u"..") {
            // A ".." that was kept is not cancelled by the next one: relative "a\..\..\b" gives
            // "..", "b", while the same text when rooted gives just "b".
            if (!parts.empty() && parts.back() != u"..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }  // above the root stays at the root
        } else {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char16_t c : rest) {
        if (c == u'\\' || c == u'/') {
            flush();
        } else {
            part.push_back(c);
        }
    }
    // The last component has no separator after it to flush it.
    flush();
    return parts;
}

}  // namespace

const std::string& DriveCRoot() {
    // Initialised on the first call only, so later changes to the environment have no effect.
    static const std::string root = [] {
        std::string r = DefaultRoot();
        while (r.size() > 1 && r.back() == '/') {
            r.pop_back();
        }
        CreateHostFolders(r);
        return r;
    }();
    return root;
}

bool CreateHostFolders(const std::string& hostPath) {
    std::string prefix;
    std::size_t pos = 0;
    // Each round makes one longer prefix: "/a/b" gives "" (skipped), "/a", "/a/b".
    while (pos <= hostPath.size()) {
        std::size_t next = hostPath.find('/', pos);
        if (next == std::string::npos) {
            next = hostPath.size();
        }
        prefix = hostPath.substr(0, next);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        pos = next + 1;
    }
    // EEXIST is also reported for a plain file, so only this check proves that the path ended up
    // as a folder.
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PathMapping ToHostPath(const WCHAR* windowsPath, std::string& host) {
    host.clear();
    if (windowsPath == nullptr || *windowsPath == u'\0') {
        return PathMapping::Empty;
    }
    std::u16string path(windowsPath);
    // Must come before the network test, since these prefixes also start with two backslashes.
    if (path.compare(0, 4, u"\\\\?\\") == 0 || path.compare(0, 4, u"\\\\.\\") == 0) {
        path.erase(0, 4);  // the long-path form names the same file
    } else if (path.size() >= 2 && (path[0] == u'\\' || path[0] == u'/') &&
               (path[1] == u'\\' || path[1] == u'/')) {
        return PathMapping::NetworkPath;
    }

    std::string base;
    bool rooted = true;
    std::u16string rest;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':') {
        const char16_t drive = UpperLetter(path[0]);
        if (drive == u'C') {
            base = DriveCRoot();
        } else if (drive == u'Z') {
            base = "";
        } else {
            return PathMapping::NoSuchDrive;
        }
        rest = path.substr(2);  // "C:x" is relative to the drive's root here
    } else if (path[0] == u'\\' || path[0] == u'/') {
        rest = path;  // the current drive: the host's, Z:
    } else {
        rooted = false;
        rest = path;
    }

    const std::vector<std::u16string> parts = Components(rest, rooted);
    host = base;
    for (const std::u16string& p : parts) {
        if (rooted || !host.empty()) {
            host += '/';
        }
        host += Utf16ToUtf8(p);
    }
    // No parts and no base are left, as for "Z:\" or the relative "a\..".
    if (host.empty()) {
        host = rooted ? "/" : ".";
    }
    // A trailing separator asks for a directory; keep it.
    const char16_t last = path.back();
    // The check on host keeps "Z:\" from becoming "//".
    if ((last == u'\\' || last == u'/') && host.back() != '/') {
        host += '/';
    }
    return PathMapping::Mapped;
}

bool HasInvalidNameCharacter(const WCHAR* windowsPath) {
    if (windowsPath == nullptr) {
        return false;
    }
    std::u16string path(windowsPath);
    if (path.compare(0, 4, u"\\\\?\\") == 0 || path.compare(0, 4, u"\\\\.\\") == 0) {
        path.erase(0, 4);
    }
    // With the drive's own colon gone, any other colon is invalid, as in "C:\a:b".
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':') {
        path.erase(0, 2);
    }
    for (char16_t c : path) {
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' ||
            c == u'?' || c == u'*') {
            return true;
        }
    }
    return false;
}

std::u16string ToDriveZPath(const std::string& hostPath) {
    std::u16string out = u"Z:";
    // The host's names are bytes nobody checked: take them as their bits spell.
    const std::u16string wide = Utf8ToUtf16(hostPath, Utf8Rules::Loose);
    for (char16_t c : wide) {
        out.push_back(c == u'/' ? u'\\' : c);
    }
    // An empty host path still names a root: GetFinalPathNameByHandleW passes one for drive C:'s
    // own folder and swaps the drive letter afterwards.
    if (out.size() == 2) {
        out.push_back(u'\\');
    }
    return out;
}

}  // namespace qv::platform::emulated
