// Files and folders held by handle, on both backends: a folder or file held
// without delete sharing is neither renamed nor deleted by name, and an open
// file is renamed and deleted by its handle, the file itself. On Linux also
// what the host can do and Windows cannot: a held folder moved away and a
// link put in its place, an open file's name taken by another file.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Registry.h"
#include "platform/Thread.h"
#include "support/EventLogFiles.h"
#include "support/ScratchFolder.h"

namespace {

namespace seam = qv::platform;
namespace fs = std::filesystem;
using qv::test::HostPathOf;
using qv::test::eventlog::Exists;
using qv::test::eventlog::ReadBytes;
using qv::test::eventlog::WriteBytes;

constexpr seam::DWORD kShareReadWrite = seam::FILE_SHARE_READ | seam::FILE_SHARE_WRITE;

seam::HANDLE HoldFolder(const std::u16string& path) {
    return seam::CreateFileW(
        path.c_str(), seam::GENERIC_READ, kShareReadWrite, nullptr, seam::OPEN_EXISTING,
        seam::FILE_FLAG_BACKUP_SEMANTICS | seam::FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A file with `bytes` in it, open for renaming and deleting by its handle.
seam::HANDLE OpenOwnFile(const std::u16string& path, const std::string& bytes) {
    WriteBytes(path, bytes);
    return seam::CreateFileW(path.c_str(), seam::GENERIC_READ | seam::GENERIC_WRITE | seam::DELETE,
                             kShareReadWrite, nullptr, seam::OPEN_EXISTING,
                             seam::FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool RenameByHandle(seam::HANDLE file, const std::u16string& to, bool replace = true) {
    constexpr std::size_t nameAt = offsetof(seam::FILE_RENAME_INFO, FileName);
    std::vector<std::uint64_t> storage(
        (nameAt + (to.size() + 1) * sizeof(char16_t) + sizeof(std::uint64_t) - 1) /
        sizeof(std::uint64_t));
    auto* info = reinterpret_cast<seam::FILE_RENAME_INFO*>(storage.data());
    info->ReplaceIfExists = replace ? 1 : 0;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<seam::DWORD>(to.size() * sizeof(char16_t));
    auto* name =
        reinterpret_cast<char16_t*>(reinterpret_cast<unsigned char*>(storage.data()) + nameAt);
    to.copy(name, to.size());
    name[to.size()] = u'\0';
    return seam::SetFileInformationByHandle(
               file, seam::FileRenameInfo, info,
               static_cast<seam::DWORD>(storage.size() * sizeof(std::uint64_t))) != 0;
}

bool DeleteByHandle(seam::HANDLE file) {
    seam::FILE_DISPOSITION_INFO gone{1};
    return seam::SetFileInformationByHandle(file, seam::FileDispositionInfo, &gone, sizeof gone) !=
           0;
}

class FileByHandleTest : public ::testing::Test {
  protected:
    qv::test::ScratchFolder folder;
};

TEST_F(FileByHandleTest, AHeldFolderOrFileIsNeitherRenamedNorDeletedByName) {
    const std::u16string held = folder / u"held";
    fs::create_directory(HostPathOf(held));
    WriteBytes(held + u"\\log.html", "log");
    const seam::HANDLE handle = HoldFolder(held);
    ASSERT_NE(handle, seam::INVALID_HANDLE_VALUE);
    seam::BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(seam::GetFileInformationByHandle(handle, &info));
    EXPECT_NE(info.dwFileAttributes & seam::FILE_ATTRIBUTE_DIRECTORY, 0U);
    EXPECT_FALSE(seam::MoveFileExW(held.c_str(), (folder / u"moved").c_str(), 0));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Exists(held + u"\\log.html"));

    // A file held so.
    const seam::HANDLE file =
        seam::CreateFileW((held + u"\\log.html").c_str(), seam::GENERIC_READ, kShareReadWrite,
                          nullptr, seam::OPEN_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, seam::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(seam::DeleteFileW((held + u"\\log.html").c_str()));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(seam::MoveFileExW((held + u"\\log.html").c_str(), (held + u"\\x").c_str(), 0));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
    seam::CloseHandle(file);
    EXPECT_EQ(ReadBytes(held + u"\\log.html"), "log");

    // Let go, both go as asked.
    seam::CloseHandle(handle);
    EXPECT_TRUE(seam::DeleteFileW((held + u"\\log.html").c_str()));
    EXPECT_TRUE(seam::MoveFileExW(held.c_str(), (folder / u"moved").c_str(), 0));
}

TEST_F(FileByHandleTest, AnOpenFileIsRenamedAndDeletedByItsHandle) {
    const std::u16string log = folder / u"log.html";
    const std::u16string fresh = folder / u"log.html.new";
    WriteBytes(log, "old");
    seam::HANDLE file = OpenOwnFile(fresh, "new");
    ASSERT_NE(file, seam::INVALID_HANDLE_VALUE);

    // Not over a file someone has open, nor over a folder, nor without leave.
    const seam::HANDLE reader =
        seam::CreateFileW(log.c_str(), seam::GENERIC_READ, kShareReadWrite, nullptr,
                          seam::OPEN_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, seam::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RenameByHandle(file, log));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_ACCESS_DENIED);
    seam::CloseHandle(reader);
    fs::create_directory(HostPathOf(folder / u"sub"));
    EXPECT_FALSE(RenameByHandle(file, folder / u"sub"));
    EXPECT_FALSE(RenameByHandle(file, log, false));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadBytes(log), "old");

    ASSERT_TRUE(RenameByHandle(file, log));
    seam::CloseHandle(file);
    EXPECT_EQ(ReadBytes(log), "new");
    EXPECT_FALSE(Exists(fresh));

    file = OpenOwnFile(fresh, "gone");
    ASSERT_NE(file, seam::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DeleteByHandle(file));
    seam::CloseHandle(file);
    EXPECT_FALSE(Exists(fresh));
    EXPECT_EQ(ReadBytes(log), "new");
}

#ifndef _WIN32
// The host moves what Windows would keep in place: a rename or deletion by
// handle still takes the file the handle has, never the one now at its name.
// A file is opened for deleting only when every handle that has it open
// shares deleting: a file that another opener holds without it stays.
TEST_F(FileByHandleTest, AFileHeldWithoutDeleteSharingIsNotOpenedForDeleting) {
    const std::u16string path = folder / u"held.new";
    for (const seam::DWORD share : {kShareReadWrite, kShareReadWrite | seam::FILE_SHARE_DELETE}) {
        SCOPED_TRACE(share);
        const seam::HANDLE holder = OpenOwnFile(path, "held");
        ASSERT_NE(holder, seam::INVALID_HANDLE_VALUE);
        const seam::HANDLE other =
            seam::CreateFileW(path.c_str(), seam::DELETE | seam::FILE_READ_ATTRIBUTES, share,
                              nullptr, seam::OPEN_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(other, seam::INVALID_HANDLE_VALUE);
        EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
        seam::CloseHandle(holder);
        EXPECT_EQ(ReadBytes(path), "held");
    }
    // Held by no one, it opens for deleting and goes by that handle.
    const seam::HANDLE alone =
        seam::CreateFileW(path.c_str(), seam::DELETE, 0, nullptr, seam::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(alone, seam::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DeleteByHandle(alone));
    seam::CloseHandle(alone);
    EXPECT_FALSE(Exists(path));
}

TEST_F(FileByHandleTest, TheFileItselfMovesOrGoesWhateverTookItsName) {
    const std::u16string log = folder / u"log.html";
    const std::u16string fresh = folder / u"log.html.new";
    for (const bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "renamed" : "deleted");
        WriteBytes(log, "old");
        const seam::HANDLE file = OpenOwnFile(fresh, "ours");
        ASSERT_NE(file, seam::INVALID_HANDLE_VALUE);
        fs::rename(HostPathOf(fresh), HostPathOf(folder / u"taken away"));
        WriteBytes(fresh, "theirs");
        EXPECT_TRUE(rename ? RenameByHandle(file, log) : DeleteByHandle(file));
        seam::CloseHandle(file);
        EXPECT_EQ(ReadBytes(fresh), "theirs");
        EXPECT_EQ(ReadBytes(log), rename ? "ours" : "old");
        EXPECT_FALSE(Exists(folder / u"taken away"));
        fs::remove(HostPathOf(fresh));
    }
}

// What the emulation takes: a whole path without a root folder, a name that
// fits the buffer, the two classes; anything else is an invalid parameter.
TEST_F(FileByHandleTest, ARequestTheEmulationDoesNotTakeIsAnInvalidParameter) {
    const std::u16string fresh = folder / u"fresh";
    const seam::HANDLE file = OpenOwnFile(fresh, "ours");
    ASSERT_NE(file, seam::INVALID_HANDLE_VALUE);
    seam::FILE_RENAME_INFO info{};
    info.FileName[0] = u'x';
    struct Case {
        const char* what;
        seam::HANDLE root;
        seam::DWORD nameBytes;
        seam::DWORD size;
    };
    const seam::DWORD whole = sizeof info;
    const Case cases[] = {
        {"a root folder", file, 2, whole},
        {"half a character", nullptr, 1, whole},
        {"a name beyond the buffer", nullptr, 64, whole},
        {"a buffer shorter than the structure", nullptr, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info.RootDirectory = c.root;
        info.FileNameLength = c.nameBytes;
        EXPECT_FALSE(seam::SetFileInformationByHandle(file, seam::FileRenameInfo, &info, c.size));
        EXPECT_EQ(seam::GetLastError(), seam::ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(seam::SetFileInformationByHandle(file, seam::FileRenameInfo, nullptr, whole));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(seam::SetFileInformationByHandle(
        file, static_cast<seam::FILE_INFO_BY_HANDLE_CLASS>(0), &info, whole));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_INVALID_PARAMETER);
    seam::FILE_DISPOSITION_INFO keep{0};
    EXPECT_FALSE(seam::SetFileInformationByHandle(file, seam::FileDispositionInfo, &keep, 0));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(
        seam::SetFileInformationByHandle(file, seam::FileDispositionInfo, &keep, sizeof keep));
    EXPECT_FALSE(seam::SetFileInformationByHandle(reinterpret_cast<seam::HANDLE>(7),
                                                  seam::FileDispositionInfo, &keep, sizeof keep));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_INVALID_HANDLE);
    seam::CloseHandle(file);
    EXPECT_EQ(ReadBytes(fresh), "ours");
}

// A held folder that the host moves away and replaces with a link: paths
// through it still lead into it, wherever it is now.
TEST_F(FileByHandleTest, PathsThroughAHeldFolderLeadIntoItWhereverTheHostMovesIt) {
    qv::test::ScratchFolder outside;
    const std::u16string held = folder / u"held";
    fs::create_directory(HostPathOf(held));
    const seam::HANDLE handle = HoldFolder(held);
    ASSERT_NE(handle, seam::INVALID_HANDLE_VALUE);
    fs::rename(HostPathOf(held), HostPathOf(folder / u"moved"));
    fs::create_directory_symlink(HostPathOf(outside.Path()), HostPathOf(held));

    const seam::HANDLE file = seam::CreateFileW(
        (held + u"\\log.html").c_str(), seam::GENERIC_READ | seam::GENERIC_WRITE, kShareReadWrite,
        nullptr, seam::CREATE_NEW, seam::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, seam::INVALID_HANDLE_VALUE);
    char16_t path[1024];
    const seam::DWORD length = seam::GetFinalPathNameByHandleW(file, path, 1024, 0);
    EXPECT_EQ(std::u16string(path, length).substr(4), folder / u"moved\\log.html");
    seam::CloseHandle(file);
    EXPECT_TRUE(fs::is_empty(HostPathOf(outside.Path())));
    EXPECT_TRUE(Exists(folder / u"moved\\log.html"));

    // Let go, the path is the host's again.
    seam::CloseHandle(handle);
    EXPECT_EQ(seam::GetFileAttributesW(held.c_str()) & seam::FILE_ATTRIBUTE_REPARSE_POINT,
              seam::FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_FALSE(seam::DeleteFileW((held + u"\\log.html").c_str()));
}
#endif

}  // namespace
