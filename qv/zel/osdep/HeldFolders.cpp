#include "qv/zel/osdep/HeldFolders.h"

#include "platform/CRuntime.h"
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
    handles.reserve(appended.size() + 1);
    // The given folder is only read from: others may rename it as the system
    // lets them.
    platform::HANDLE handle = platform::CreateFileW(
        given.Text(), platform::GENERIC_READ,
        platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
        nullptr, platform::OPEN_EXISTING, platform::FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == platform::INVALID_HANDLE_VALUE) {
        return false;
    }
    handles.push_back(handle);
    DllWString folder = given;
    DllWString resolved = FinalPathOf(handle);
    bool held = !resolved.IsEmpty();
    for (std::size_t i = 0; held && i < appended.size(); ++i) {
        const DllWString& name = appended[i];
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
