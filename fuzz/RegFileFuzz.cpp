// The emulated registry's .reg reader over arbitrary file bytes: it never
// fails, its statements come in line order before the first malformed line
// with names a key can have, seeding the registry with the same bytes stops
// at the same line, and every value the file sets and does not later change
// reads back with its type and bytes (checked on files whose names are all
// ASCII, where case folding is plain). No key is left open.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/emulated/Hooks.h"
#include "platform/emulated/RegFile.h"

namespace {

namespace platform = qv::platform;
using platform::emulated::RegFileStatement;
using Kind = RegFileStatement::Kind;

bool PlainName(const std::u16string& s) {
    for (char16_t c : s) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

std::u16string Folded(const std::u16string& s) {
    std::u16string out = s;
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return out;
}

bool SameKey(const RegFileStatement& a, const RegFileStatement& b, std::size_t levels) {
    if (a.hive != b.hive || a.key.size() < levels || b.key.size() < levels) {
        return false;
    }
    for (std::size_t i = 0; i < levels; ++i) {
        if (Folded(a.key[i]) != Folded(b.key[i])) {
            return false;
        }
    }
    return true;
}

// Whether a later statement sets or deletes the value, or deletes its key or
// a key above it.
bool ChangedLater(const std::vector<RegFileStatement>& all, std::size_t at) {
    const RegFileStatement& set = all[at];
    for (std::size_t i = at + 1; i < all.size(); ++i) {
        const RegFileStatement& s = all[i];
        if ((s.kind == Kind::SetValue || s.kind == Kind::DeleteValue) &&
            s.key.size() == set.key.size() && SameKey(s, set, set.key.size()) &&
            Folded(s.valueName) == Folded(set.valueName)) {
            return true;
        }
        if (s.kind == Kind::DeleteKey && !s.key.empty() && SameKey(s, set, s.key.size())) {
            return true;
        }
    }
    return false;
}

void CheckReadBack(const RegFileStatement& s) {
    std::u16string path;
    for (const std::u16string& name : s.key) {
        path += (path.empty() ? u"" : u"\\") + name;
    }
    platform::HKEY key = nullptr;
    QV_FUZZ_CHECK(platform::RegOpenKeyExW(s.hive, path.c_str(), 0, platform::KEY_READ, &key) ==
                      platform::ERROR_SUCCESS,
                  "a key the file sets a value in opens");
    platform::DWORD type = 0;
    platform::DWORD size = 0;
    QV_FUZZ_CHECK(platform::RegQueryValueExW(key, s.valueName.c_str(), nullptr, &type, nullptr,
                                             &size) == platform::ERROR_SUCCESS,
                  "a value the file sets is there");
    std::vector<platform::BYTE> data(size);
    QV_FUZZ_CHECK(platform::RegQueryValueExW(key, s.valueName.c_str(), nullptr, &type, data.data(),
                                             &size) == platform::ERROR_SUCCESS,
                  "a value the file sets reads");
    data.resize(size);
    QV_FUZZ_CHECK(type == s.type && data == s.data, "a value reads back as the file set it");
    platform::RegCloseKey(key);
}

// The seeding reports a malformed line on standard error; keep the run's
// output readable unless asked (QV_FUZZ_VERBOSE) while reproducing a crash.
unsigned LoadQuietly(std::string_view bytes) {
    static const bool verbose = std::getenv("QV_FUZZ_VERBOSE") != nullptr;
    if (verbose) {
        return platform::emulated::LoadRegistryText(bytes, "fuzz input");
    }
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    const unsigned line = platform::emulated::LoadRegistryText(bytes, "fuzz input");
    ::dup2(saved, 2);
    ::close(null);
    ::close(saved);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::emulated::RegFileContents contents = platform::emulated::ReadRegFile(bytes);
    QV_FUZZ_CHECK((contents.errorLine == 0) == contents.error.empty(),
                  "a malformed line comes with its reason");

    const platform::HKEY hives[] = {platform::HKEY_CLASSES_ROOT, platform::HKEY_CURRENT_USER,
                                    platform::HKEY_LOCAL_MACHINE, platform::HKEY_USERS,
                                    platform::HKEY_CURRENT_CONFIG};
    unsigned previous = 0;
    bool plain = true;
    for (const RegFileStatement& s : contents.statements) {
        QV_FUZZ_CHECK(s.line >= 1 && s.line >= previous, "statements in line order");
        QV_FUZZ_CHECK(contents.errorLine == 0 || s.line < contents.errorLine,
                      "no statement from the malformed line on");
        previous = s.line;
        bool known = false;
        for (platform::HKEY hive : hives) {
            known = known || s.hive == hive;
        }
        QV_FUZZ_CHECK(known, "every statement names a predefined hive");
        for (const std::u16string& name : s.key) {
            QV_FUZZ_CHECK(!name.empty() && name.size() <= 255 &&
                              name.find(u'\\') == std::u16string::npos &&
                              name.find(u'\0') == std::u16string::npos,
                          "key names a key can have");
            plain = plain && PlainName(name);
        }
        QV_FUZZ_CHECK(s.valueName.find(u'\0') == std::u16string::npos,
                      "a value name a value can have");
        plain = plain && PlainName(s.valueName);
    }

    platform::emulated::ResetRegistry();
    QV_FUZZ_CHECK(LoadQuietly(bytes) == contents.errorLine,
                  "the seeding stops where the reader does");
    if (plain) {
        for (std::size_t i = 0; i < contents.statements.size(); ++i) {
            if (contents.statements[i].kind == Kind::SetValue &&
                !ChangedLater(contents.statements, i)) {
                CheckReadBack(contents.statements[i]);
            }
        }
    }
    QV_FUZZ_CHECK(platform::emulated::OpenRegistryHandles() == 0, "no key is left open");
    return 0;
}
