/*
 * Tests, joins and splits Windows paths and creates the directories they name. JoinPath and
 * CreateDirectories both rely on IsAbsolutePath, which asks one shared letter classifier.
 * CreateDirectories walks from the root down and hands missing directories to MakeDirectory, so a
 * parent is dealt with before its child; a failure throws and leaves the directories made so far.
 */
#include "qv/zel/osdep/path.h"

#include <cerrno>

#include "platform/CRuntime.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "qv/zel/AccessDenied.h"
#include "qv/zel/Exceptions.h"

namespace qv::zel::osdep {

namespace {

// The numbers passed with it are fixed identifiers that logs and callers
// compare; not line numbers.
constexpr const char* kSite = "qv/zel/osdep/path";
constexpr char16_t kSeparator = u'\\';

[[noreturn]] void ThrowInvalidArgument(std::int32_t line) {
    throw exception::WithLocation(exception::InvalidArgument(), kSite, line);
}

// Follows the C runtime's locale, not the path locale: GetFileName uses this test, IsAbsolutePath
// the other.
bool IsRuntimeLetter(char16_t c) {
    return platform::iswalpha(c) != 0;
}

}  // namespace

// ---- the path locale ----

namespace {
bool Classify(platform::LCID locale, char16_t c, platform::WORD& type) {
    return platform::GetStringTypeExW(locale, platform::CT_CTYPE1, &c, 1, &type) != 0;
}
}  // namespace

PathLocale::PathLocale() noexcept : locale(platform::LOCALE_USER_DEFAULT) {
    platform::WORD type = 0;
    // Only the success of the call matters here, not the class it reports for the letter.
    if (!Classify(locale, u'A', type)) {
        locale = platform::LOCALE_INVARIANT;
    }
}

// A failed classification counts as no letter. The terminator is no letter either, which keeps
// IsAbsolutePath from reading past a short text.
bool PathLocale::IsLetter(char16_t c) const noexcept {
    platform::WORD type = 0;
    return Classify(locale, c, type) &&
           (type & (platform::C1_UPPER | platform::C1_LOWER | platform::C1_ALPHA)) != 0;
}

const PathLocale& GetPathLocale() {
    static const PathLocale pathLocale;
    return pathLocale;
}

// ---- queries ----

bool IsAbsolutePath(const char16_t* path) {
    if (path == nullptr || path[0] == u'\0') {
        return false;
    }
    if (path[0] == kSeparator) {
        return path[1] == kSeparator;
    }
    // Each character is looked at only when the ones before it are not the
    // terminator.
    const PathLocale& locale = GetPathLocale();
    if (!locale.IsLetter(path[0])) {
        return false;
    }
    if (locale.IsLetter(path[1])) {
        return path[2] == u':' && path[3] == kSeparator;
    }
    return path[1] == u':' && path[2] == kSeparator;
}

DllWString JoinPath(const DllWString& base, const DllWString& relative) {
    if (IsAbsolutePath(relative.Text()) || base.IsEmpty()) {
        return relative;
    }
    // An empty base has returned above, so a last character exists. A single leading backslash
    // does not make the second text absolute: "C:\a" and "\b" give "C:\a\\b".
    if (*(base.End() - 1) == kSeparator) {
        return DllWString(base, relative);
    }
    return DllWString(DllWString(base, DllWString(u"\\")), relative);
}

bool SameFileName(std::u16string_view a, std::u16string_view b) {
    // Upper case maps one unit to one: names of other lengths differ.
    if (a.size() != b.size() || a.size() > 0x7FFFFFFF) {
        return false;
    }
    if (a == b) {
        return true;
    }
    return platform::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                          static_cast<int>(b.size()),
                                          platform::TRUE) == platform::CSTR_EQUAL;
}

// Unlike GetFileName, this gives a bare "C:" back whole. The view points into the caller's text
// and must not outlive it.
std::u16string_view LastName(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

DllWString GetFileName(const DllWString& path) {
    const std::uint32_t size = path.Size();
    const char16_t* text = path.Text();
    // Without this test a bare drive, having no backslash, would come back whole as a file name,
    // as "C:abc" does.
    const bool bareDrive =
        (size == 2 && IsRuntimeLetter(text[0]) && text[1] == u':') ||
        (size == 3 && IsRuntimeLetter(text[0]) && IsRuntimeLetter(text[1]) && text[2] == u':');
    if (bareDrive) {
        return DllWString();
    }
    std::uint32_t start = size;
    while (start > 0 && text[start - 1] != kSeparator) {
        --start;
    }
    return DllWString(text + start, path.End());
}

DllWString GetTempDirectory() {
    char16_t buffer[platform::MAX_PATH];
    const platform::DWORD length = platform::GetTempPathW(platform::MAX_PATH, buffer);
    // A length that does not fit is the size the system would need.
    if (length == 0 || length >= platform::MAX_PATH) {
        return DllWString();
    }
    return DllWString(buffer, length);
}

// ---- creation ----

void MakeDirectory(const char16_t* path) {
    if (platform::_wmkdir(path) == 0) {
        return;
    }
    const int error = *platform::_errno();
    if (error == EEXIST) {  // a file of that name is in the way
        throw exception::WithLocation(exception::ObjectAlreadyExists(), kSite, 608);
    }
    // A missing parent and the remaining errors raise the same exception; only the number, 610 or
    // 617, tells them apart.
    if (error == ENOENT) {
        throw exception::WithLocation(exception::AccessDenied(DllWString(path)), kSite, 610);
    }
    throw exception::WithLocation(exception::AccessDenied(DllWString(path)), kSite, 617);
}

void CreateDirectories(const char16_t* path) {
    if (path == nullptr) {
        ThrowInvalidArgument(731);
    }
    if (!IsAbsolutePath(path)) {
        ThrowInvalidArgument(728);
    }
    const DllWString whole(path);

    // What follows the last backslash is a file name; the backslash stays.
    const std::uint32_t lastSeparator = whole.FindLast(DllWString(u"\\"));
    if (lastSeparator == DllWString::npos) {
        ThrowInvalidArgument(755);
    }
    const DllWString copy(whole, 0, lastSeparator + 1);
    if (copy.IsEmpty()) {
        ThrowInvalidArgument(755);
    }
    const std::uint32_t size = copy.Size();
    const char16_t* text = copy.Text();

    // Drives, the long-path prefix and a computer name are never created.
    std::uint32_t start = 0;
    if (size >= 4 && text[0] == kSeparator && text[1] == kSeparator && text[2] == u'?' &&
        text[3] == kSeparator) {
        start = 4;
    } else if (text[0] == kSeparator && text[1] == kSeparator) {
        // Searching from 2 passes the leading backslashes. For "\\server\share\dir\" start becomes
        // 8, so the first prefix tested is "\\server\share".
        start = copy.Find(kSeparator, 2);
        if (start == DllWString::npos) {
            ThrowInvalidArgument(775);
        }
    }

    // Here at and next are neighbouring backslashes. For "C:\a\b\f.txt" the copy is "C:\a\b\": at
    // 2 and next 4 give "C:\a", then 4 and 6 give "C:\a\b\", and the search after 6 ends the loop.
    for (std::uint32_t at = copy.Find(kSeparator, start); at != DllWString::npos;) {
        const std::uint32_t next = copy.Find(kSeparator, at + 1);
        if (next == DllWString::npos) {
            break;
        }
        // Each prefix ends before the next backslash; the last one keeps the
        // trailing backslash.
        const std::uint32_t length = next + 1 == size ? size : next;
        const DllWString prefix(copy, 0, length);
        // This stops "C:\a\..\b\" at "C:\a\..", by which time "C:\a" may already have been
        // created.
        if (*(prefix.End() - 1) == u'.') {
            ThrowInvalidArgument(809);
        }
        const platform::DWORD attributes = platform::GetFileAttributesW(prefix.Text());
        const bool isDirectory = attributes != platform::INVALID_FILE_ATTRIBUTES &&
                                 (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
        // An existing directory must be skipped, since creating it again would fail with EEXIST. A
        // plain file in its place is passed on, and MakeDirectory reports it as
        // ObjectAlreadyExists.
        if (!(IsAbsolutePath(prefix.Text()) && isDirectory)) {
            MakeDirectory(prefix.Text());
        }
        at = next;
    }
}

}  // namespace qv::zel::osdep
