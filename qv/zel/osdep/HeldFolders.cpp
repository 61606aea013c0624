#include "qv/zel/osdep/HeldFolders.h"

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Thread.h"
#include "qv/zel/osdep/path.h"

namespace qv::zel::osdep {

namespace {

// The path the system resolved for the open file or folder; empty when it
// gives none.
DllWString FinalPathOf(platform::HANDLE handle) {
    std::vector<platform::WCHAR> buffer(platform::MAX_PATH);
    for (int round = 0; round < 3; ++round) {
        const platform::DWORD length = platform::GetFinalPathNameByHandleW(
            handle, buffer.data(), static_cast<platform::DWORD>(buffer.size()),
            platform::VOLUME_NAME_DOS);
        if (length == 0 || length > 32768) {
            return DllWString();
        }
        if (length < buffer.size()) {
            return DllWString(buffer.data(), length);
        }
        buffer.resize(length);  // the size it needs, terminator included
    }
    return DllWString();
}

// Whether `inner` is `name` directly in the folder whose final path is
// `outer`, by final paths. Compared in place: an append asks this of its
// file every time, and takes no storage.
bool IsIn(std::u16string_view inner, std::u16string_view outer, std::u16string_view name) {
    if (outer.empty() || inner.empty() || name.empty()) {
        return false;
    }
    const std::size_t separator = outer.back() == u'\\' ? 0 : 1;
    return inner.size() == outer.size() + separator + name.size() &&
           SameFileName(inner.substr(0, outer.size()), outer) &&
           (separator == 0 || inner[outer.size()] == u'\\') &&
           SameFileName(inner.substr(outer.size() + separator), name);
}

std::u16string_view View(const DllWString& text) {
    return std::u16string_view(text.Text(), text.Size());
}

bool IsPlainFolder(platform::HANDLE handle) {
    platform::BY_HANDLE_FILE_INFORMATION info{};
    return platform::GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.dwFileAttributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// A folder as it can be opened: a drive alone ("C:") names the drive's
// current folder, so a drive keeps the backslash of its root.
DllWString AsFolder(const DllWString& folder) {
    if (folder.Size() == 2 && *folder.At(1) == u':') {
        return DllWString(folder, DllWString(u"\\"));
    }
    return folder;
}

// The folder that holds `folder`, and its last name; false at a root (a
// drive's, or a network share), and for a last name that is no folder's own.
bool SplitLastName(const DllWString& folder, DllWString& parent, DllWString& name) {
    std::u16string_view text = View(folder);
    const auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    while (text.size() > 1 && separator(text.back()) && text[text.size() - 2] != u':') {
        text.remove_suffix(1);
    }
    const std::size_t slash = text.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos || slash + 1 == text.size()) {
        return false;
    }
    const std::u16string_view last = text.substr(slash + 1);
    std::u16string_view above = text.substr(0, slash);
    if (above.empty() || above.back() == u':') {
        above = text.substr(0, slash + 1);  // a root keeps its backslash
    }
    const bool computerAlone = above.size() >= 2 && above.substr(0, 2) == u"\\\\" &&
                               above.find(u'\\', 2) == std::u16string_view::npos;
    if (computerAlone || last == u"." || last == u"..") {
        return false;
    }
    parent = DllWString(above.data(), static_cast<std::uint32_t>(above.size()));
    name = DllWString(last.data(), static_cast<std::uint32_t>(last.size()));
    return true;
}

platform::HANDLE OpenGiven(const DllWString& folder) {
    return platform::CreateFileW(
        folder.Text(), platform::GENERIC_READ,
        platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
        nullptr, platform::OPEN_EXISTING, platform::FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

HeldFolders::~HeldFolders() {
    Release();
}

void HeldFolders::Release() noexcept {
    for (platform::HANDLE handle : handles) {
        platform::CloseHandle(handle);
    }
    handles.clear();
}

bool HeldFolders::Hold(const DllWString& given, const std::vector<DllWString>& appended,
                       Missing missing) {
    Release();
    // The given folder is only read from: others may rename it as the system
    // lets them.
    DllWString base = AsFolder(given);
    std::vector<DllWString> names;
    platform::HANDLE handle = OpenGiven(base);
    // A given folder yet to be made (an installer's setting, say): the
    // deepest folder of it that exists is taken as given, and the missing
    // ones are made below it and held as the appended ones are.
    while (handle == platform::INVALID_HANDLE_VALUE && missing == Missing::Create &&
           (platform::GetLastError() == platform::ERROR_FILE_NOT_FOUND ||
            platform::GetLastError() == platform::ERROR_PATH_NOT_FOUND)) {
        DllWString parent;
        DllWString name;
        if (!SplitLastName(base, parent, name)) {
            break;
        }
        names.insert(names.begin(), name);
        base = parent;
        handle = OpenGiven(base);
    }
    if (handle == platform::INVALID_HANDLE_VALUE) {
        return false;
    }
    names.insert(names.end(), appended.begin(), appended.end());
    handles.reserve(names.size() + 1);
    handles.push_back(handle);
    DllWString folder = base;
    DllWString resolved = FinalPathOf(handle);
    bool held = !resolved.IsEmpty();
    for (std::size_t i = 0; held && i < names.size(); ++i) {
        const DllWString& name = names[i];
        folder = JoinPath(folder, name);
        if (missing == Missing::Create) {
            platform::_wmkdir(folder.Text());  // one that exists already is opened below
        }
        // The folder itself, never what a link of that name leads to; not
        // shared for deleting, so that no one renames or removes it.
        handle = platform::CreateFileW(
            folder.Text(), platform::GENERIC_READ,
            platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, nullptr,
            platform::OPEN_EXISTING,
            platform::FILE_FLAG_BACKUP_SEMANTICS | platform::FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == platform::INVALID_HANDLE_VALUE) {
            held = false;
            break;
        }
        handles.push_back(handle);
        const DllWString inner = FinalPathOf(handle);
        held = IsPlainFolder(handle) && IsIn(View(inner), View(resolved), View(name));
        resolved = inner;
    }
    if (!held) {
        Release();
        return false;
    }
    path = folder;
    finalPath = resolved;
    return true;
}

bool HeldFolders::HoldsFile(platform::HANDLE file, std::u16string_view name,
                            Unanswered unanswered) const {
    if (!IsHeld()) {
        return false;
    }
    // Most paths fit the first buffer; a longer one is asked for again.
    platform::WCHAR first[1024];
    std::vector<platform::WCHAR> longer;
    platform::WCHAR* text = first;
    platform::DWORD length =
        platform::GetFinalPathNameByHandleW(file, first, 1024, platform::VOLUME_NAME_DOS);
    if (length >= 1024 && length <= 32768) {
        longer.resize(length);
        text = longer.data();
        length = platform::GetFinalPathNameByHandleW(file, text, length, platform::VOLUME_NAME_DOS);
        if (length >= longer.size()) {
            return false;
        }
    }
    if (length == 0) {
        return unanswered == Unanswered::Held;
    }
    if (length >= 32768) {
        return false;
    }
    return IsIn(std::u16string_view(text, length), View(finalPath), name);
}

}  // namespace qv::zel::osdep
