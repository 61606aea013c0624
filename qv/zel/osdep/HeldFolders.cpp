#include "qv/zel/osdep/HeldFolders.h"

#include <utility>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "qv/zel/osdep/Handle.h"
#include "qv/zel/osdep/path.h"

namespace qv::zel::osdep {

namespace {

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
    const std::u16string_view last = LastName(text);
    if (last.size() == text.size() || last.empty()) {
        return false;
    }
    const std::size_t slash = text.size() - last.size() - 1;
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

Handle OpenGiven(const DllWString& folder) {
    return Handle(platform::CreateFileW(
        folder.Text(), platform::GENERIC_READ,
        platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
        nullptr, platform::OPEN_EXISTING, platform::FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

DllWString FinalPathOf(const Handle& handle) {
    const FinalPath resolved(handle.Get());
    const std::u16string_view path = resolved.View();
    return DllWString(path.data(), static_cast<std::uint32_t>(path.size()));
}

}  // namespace

HeldFolders::~HeldFolders() {
    Release();
}

void HeldFolders::Release() noexcept {
    handles.clear();
}

bool HeldFolders::Hold(const DllWString& given, const std::vector<DllWString>& appended,
                       Missing missing) {
    Release();
    // The given folder is only read from: others may rename it as the system
    // lets them.
    DllWString base = AsFolder(given);
    std::vector<DllWString> names;
    Handle handle = OpenGiven(base);
    // A given folder yet to be made (an installer's setting, say): the
    // deepest folder of it that exists is taken as given, and the missing
    // ones are made below it and held as the appended ones are.
    while (!handle.IsOpen() && missing == Missing::Create &&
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
    if (!handle.IsOpen()) {
        return false;
    }
    names.insert(names.end(), appended.begin(), appended.end());
    handles.reserve(names.size() + 1);
    handles.push_back(std::move(handle));
    DllWString folder = base;
    DllWString resolved = FinalPathOf(handles.back());
    bool held = !resolved.IsEmpty();
    for (std::size_t i = 0; held && i < names.size(); ++i) {
        const DllWString& name = names[i];
        folder = JoinPath(folder, name);
        if (missing == Missing::Create) {
            platform::_wmkdir(folder.Text());  // one that exists already is opened below
        }
        // The folder itself, never what a link of that name leads to; not
        // shared for deleting, so that no one renames or removes it.
        Handle opened(platform::CreateFileW(
            folder.Text(), platform::GENERIC_READ,
            platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, nullptr,
            platform::OPEN_EXISTING,
            platform::FILE_FLAG_BACKUP_SEMANTICS | platform::FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr));
        if (!opened.IsOpen()) {
            held = false;
            break;
        }
        handles.push_back(std::move(opened));
        const DllWString inner = FinalPathOf(handles.back());
        held = IsPlainFolder(handles.back().Get()) && IsIn(View(inner), View(resolved), View(name));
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
    const FinalPath resolved(file);
    if (resolved.View().empty()) {
        return unanswered == Unanswered::Held;
    }
    return IsIn(resolved.View(), View(finalPath), name);
}

}  // namespace qv::zel::osdep
