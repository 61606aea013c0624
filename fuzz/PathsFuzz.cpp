// The path operations over arbitrary wide text: IsAbsolutePath, JoinPath and
// GetFileName give what their rules say (checked on ASCII texts, where the
// letter test is plain), and CreateDirectories below the scratch drive C:
// either creates the folders up to the last backslash or throws one of the
// module's errors, and never creates anything outside that drive.
//
// Input: see FuzzInput.h; a null code unit splits the base from the relative
// path.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchDrive.h"
#include "platform/File.h"
#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/path.h"

namespace {

namespace fs = std::filesystem;
using qv::zel::DllWString;

std::string scratch;    // the fuzzer's own folder; C: is scratch/C
std::string driveRoot;  // scratch/C, as the system resolves it
bool watching = false;  // only the operation under test is held to the rule

std::u16string Text(const DllWString& s) {
    return std::u16string(s.Text(), s.Size());
}

bool AsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool ExpectedAbsolute(const std::u16string& p) {
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\') {
        return true;
    }
    if (p.size() >= 3 && AsciiLetter(p[0]) && p[1] == u':' && p[2] == u'\\') {
        return true;
    }
    return p.size() >= 4 && AsciiLetter(p[0]) && AsciiLetter(p[1]) && p[2] == u':' && p[3] == u'\\';
}

void CheckQueries(const std::u16string& base, const std::u16string& relative) {
    const bool absolute = qv::zel::osdep::IsAbsolutePath(relative.c_str());
    if (qv::fuzz::IsAscii(relative)) {
        QV_FUZZ_CHECK(absolute == ExpectedAbsolute(relative), "IsAbsolutePath by its rules");
    }

    const std::u16string joined =
        Text(qv::zel::osdep::JoinPath(DllWString(base.c_str()), DllWString(relative.c_str())));
    std::u16string expected = relative;
    if (!absolute && !base.empty()) {
        expected = base + (base.back() == u'\\' ? u"" : u"\\") + relative;
    }
    QV_FUZZ_CHECK(joined == expected, "JoinPath by its rules");

    const std::u16string name = Text(qv::zel::osdep::GetFileName(DllWString(relative.c_str())));
    const std::size_t separator = relative.rfind(u'\\');
    QV_FUZZ_CHECK(name.find(u'\\') == std::u16string::npos, "a file name has no backslash");
    QV_FUZZ_CHECK(relative.size() >= name.size() &&
                      relative.compare(relative.size() - name.size(), name.size(), name) == 0,
                  "a file name ends the path");
    if (qv::fuzz::IsAscii(relative)) {
        const bool bareDrive =
            (relative.size() == 2 && AsciiLetter(relative[0]) && relative[1] == u':') ||
            (relative.size() == 3 && AsciiLetter(relative[0]) && AsciiLetter(relative[1]) &&
             relative[2] == u':');
        const std::u16string whole =
            separator == std::u16string::npos ? relative : relative.substr(separator + 1);
        QV_FUZZ_CHECK(name == (bareDrive ? std::u16string() : whole), "GetFileName by its rules");
    }
}

void RemoveBelow(const std::string& folder) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}

void CheckCreation(const std::u16string& relative) {
    const std::u16string path = u"C:\\" + relative;
    bool created = false;
    watching = true;
    try {
        qv::zel::osdep::CreateDirectories(path.c_str());
        created = true;
    } catch (const qv::zel::exception::Exception&) {
        // InvalidArgument, AccessDenied, ObjectAlreadyExists: all reported
    }
    watching = false;
    if (created) {
        const std::u16string folder = path.substr(0, path.rfind(u'\\') + 1);
        const qv::platform::DWORD attributes = qv::platform::GetFileAttributesW(folder.c_str());
        QV_FUZZ_CHECK(attributes != qv::platform::INVALID_FILE_ATTRIBUTES &&
                          (attributes & qv::platform::FILE_ATTRIBUTE_DIRECTORY) != 0,
                      "CreateDirectories leaves the folder in place");
    }
    // Nothing beside the drive either (a step above it would land there).
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch, ignored)) {
        QV_FUZZ_CHECK(entry.path().filename() == "C", "nothing is created beside drive C:");
    }
    RemoveBelow(driveRoot);
}

}  // namespace

// Every mkdir of the process comes here first: while an operation is watched,
// a folder may be made only inside drive C:.
extern "C" __attribute__((visibility("default"))) int mkdir(const char* path, mode_t mode) {
    if (watching) {
        std::string parent(path);
        while (parent.size() > 1 && parent.back() == '/') {
            parent.pop_back();
        }
        const std::size_t slash = parent.rfind('/');
        parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
        char resolved[PATH_MAX];
        struct stat st {};
        if (::realpath(parent.c_str(), resolved) != nullptr && ::stat(path, &st) != 0) {
            const std::string where(resolved);
            const bool inside = where == driveRoot || where.rfind(driveRoot + "/", 0) == 0;
            if (!inside) {
                std::fprintf(stderr, "mkdir outside drive C: %s\n", path);
            }
            QV_FUZZ_CHECK(inside, "folders are made only below drive C:");
        }
    }
    return static_cast<int>(::syscall(SYS_mkdir, path, mode));
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    scratch = qv::fuzz::ScratchFolder();
    driveRoot = qv::fuzz::ScratchDrive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = qv::fuzz::WideText(data, size);
    const std::size_t split = text.find(u'\0');
    const std::u16string base =
        split == std::u16string::npos ? std::u16string() : text.substr(0, split);
    std::u16string relative = split == std::u16string::npos ? text : text.substr(split + 1);
    relative = relative.substr(0, relative.find(u'\0'));
    CheckQueries(base, relative);
    CheckCreation(relative);
    return 0;
}
