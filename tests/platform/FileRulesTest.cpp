// The file system's rules that the event log's defences rely on, as Windows'
// documentation gives them, on both backends: sharing checked at every open
// both ways, names found without case and kept as made, a deletion pending
// until the file's last handle closes, byte-range locks by handle, a path
// through a renamed folder, and the smaller answers about folders, times and
// final paths. Under Wine the checks meet the real calls; where Wine answers
// otherwise than the documentation, the check asserts Wine's answer, marked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Io.h"
#include "platform/Registry.h"
#include "platform/Thread.h"
#include "platform/Time.h"
#include "support/EventLogFiles.h"
#include "support/ScratchFolder.h"
#include "support/WineDifference.h"

namespace {

namespace seam = qv::platform;
namespace fs = std::filesystem;
using qv::test::AsDocumented;
using qv::test::HostPathOf;
using qv::test::eventlog::Exists;
using qv::test::eventlog::ReadBytes;
using qv::test::eventlog::WriteBytes;
using seam::DWORD;
using seam::HANDLE;

// These masks name the access and sharing the tests use most. kShareReadWrite leaves out
// FILE_SHARE_DELETE, so a handle opened with it keeps others from opening the file for DELETE;
// kShareAll lets them. Swapping one for the other changes what a check proves.
constexpr DWORD kReadWrite = seam::GENERIC_READ | seam::GENERIC_WRITE;
constexpr DWORD kShareReadWrite = seam::FILE_SHARE_READ | seam::FILE_SHARE_WRITE;
constexpr DWORD kShareAll = kShareReadWrite | seam::FILE_SHARE_DELETE;
constexpr DWORD kNotLocked = 158;  // ERROR_NOT_LOCKED

// A handle closed when it goes out of scope.
class Handle {
  public:
    // The last error is read while the handle is being constructed, so the open must be the
    // constructor's direct argument, with no other platform call between the two that could
    // overwrite the error.
    explicit Handle(HANDLE opened = seam::INVALID_HANDLE_VALUE)
        : handle(opened), error(opened == seam::INVALID_HANDLE_VALUE ? seam::GetLastError() : 0) {}
    ~Handle() { Close(); }
    // A copy would close the same handle a second time, so each handle has one owner.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool IsOpen() const { return handle != seam::INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle; }
    // The last error of the open; 0 when it opened.
    DWORD Error() const { return error; }
    // Marking the handle invalid makes a second call harmless, so a test may close early and leave
    // the destructor nothing to do. The error of the open stays readable afterwards.
    void Close() {
        if (IsOpen()) {
            seam::CloseHandle(handle);
            handle = seam::INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle;
    DWORD error;
};

// Returns the raw handle, which the caller must close, usually by wrapping it in Handle at once.
// Nothing runs after CreateFileW here that needs the last error, so it is still there for Handle
// to read.
HANDLE Open(const std::u16string& path, DWORD access, DWORD share,
            DWORD disposition = seam::OPEN_EXISTING, DWORD flags = seam::FILE_ATTRIBUTE_NORMAL) {
    return seam::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. FILE_FLAG_OPEN_REPARSE_POINT
// makes it open a link itself rather than the folder the link leads to.
HANDLE OpenFolder(const std::u16string& path, DWORD access, DWORD share) {
    return Open(path, access, share, seam::OPEN_EXISTING,
                seam::FILE_FLAG_BACKUP_SEMANTICS | seam::FILE_FLAG_OPEN_REPARSE_POINT);
}

// The error an open gives; 0 when it opens (and is closed again).
DWORD OpenError(const std::u16string& path, DWORD access, DWORD share,
                DWORD disposition = seam::OPEN_EXISTING) {
    // The handle lives to the end of the function, after the result has been taken, so a probe
    // that opens leaves no sharing behind to disturb the next check. With CREATE_NEW a successful
    // probe does leave the new file on disk.
    const Handle opened(Open(path, access, share, disposition));
    return opened.Error();
}

// Joins the two 32-bit halves of the file index: high 1 and low 2 give 0x100000002. Two open
// handles on one volume with equal indexes refer to the same file, whatever names they were opened
// by.
std::uint64_t IndexOf(HANDLE handle) {
    seam::BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(seam::GetFileInformationByHandle(handle, &info));
    return std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
}

// On success the call returns the length without the terminator, and when the buffer is too small
// the size needed with it, so a length of 1024 or more means nothing was written. Failure and
// overflow both give an empty string. A result starts with the four characters \\?\, which callers
// drop with substr(4); on an empty string substr(4) throws and so fails the test.
std::u16string FinalPathOf(HANDLE handle) {
    char16_t path[1024];
    const DWORD length = seam::GetFinalPathNameByHandleW(handle, path, 1024, 0);
    return length > 0 && length < 1024 ? std::u16string(path, length) : std::u16string();
}

// The names a listing of the pattern finds, "." and ".." aside.
std::vector<std::u16string> Listed(const std::u16string& pattern) {
    std::vector<std::u16string> names;
    seam::WIN32_FIND_DATAW entry{};
    const HANDLE search = seam::FindFirstFileW(pattern.c_str(), &entry);
    // A missing folder and a pattern without matches both come back as an empty list, and an
    // invalid search handle must not reach FindClose.
    if (search == seam::INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileW has already filled in the first entry, so the body runs once before
    // FindNextFileW is asked for another.
    do {
        const std::u16string name = entry.cFileName;
        if (name != u"." && name != u"..") {
            names.push_back(name);
        }
    } while (seam::FindNextFileW(search, &entry));
    seam::FindClose(search);
    return names;
}

// With `remove` false the call takes back a deletion asked for earlier through the handle. The
// last error is left as the call set it, for the tests that check why it was refused.
bool DeleteByHandle(HANDLE file, bool remove = true) {
    seam::FILE_DISPOSITION_INFO info{static_cast<seam::BOOLEAN>(remove ? 1 : 0)};
    return seam::SetFileInformationByHandle(file, seam::FileDispositionInfo, &info, sizeof info) !=
           0;
}

// GoogleTest builds a new fixture for each test, so each starts with its own scratch folder.
// Handles local to a test body close before the fixture, and with it the folder, is destroyed.
class FileRulesTest : public ::testing::Test {
  protected:
    qv::test::ScratchFolder folder;
};

// The second open meets the first's sharing, and the first the second's:
// what one asks for, the other must share.
TEST_F(FileRulesTest, SharingIsCheckedAtEveryOpenBothWays) {
    const std::u16string file = folder / u"log.html";
    WriteBytes(file, "log");
    struct Case {
        const char* what;
        DWORD firstAccess;
        DWORD firstShare;
        DWORD secondAccess;
        DWORD secondShare;
        DWORD error;
    };
    const DWORD readDelete = seam::GENERIC_READ | seam::DELETE;
    // In the second and third rows the first handle shares everything, so the refusal can come
    // only from what the second leaves out of its own sharing. The two rows with
    // FILE_READ_ATTRIBUTES succeed against a share mode of 0 because sharing is weighed only for
    // reading, writing and deleting.
    const Case cases[] = {
        {"deleting asked of a holder that does not share it", kReadWrite, kShareReadWrite,
         readDelete, kShareAll, seam::ERROR_SHARING_VIOLATION},
        {"writing denied to a holder that writes", seam::GENERIC_WRITE, kShareAll,
         seam::GENERIC_READ, seam::FILE_SHARE_READ | seam::FILE_SHARE_DELETE,
         seam::ERROR_SHARING_VIOLATION},
        {"deleting denied to a holder that may delete", readDelete, kShareAll, seam::GENERIC_READ,
         kShareReadWrite, seam::ERROR_SHARING_VIOLATION},
        {"writing asked of a holder that shares reading alone", seam::GENERIC_READ,
         seam::FILE_SHARE_READ, seam::GENERIC_WRITE, kShareAll, seam::ERROR_SHARING_VIOLATION},
        {"reading asked of a holder that shares nothing", seam::GENERIC_WRITE, 0,
         seam::GENERIC_READ, kShareAll, seam::ERROR_SHARING_VIOLATION},
        {"reading and writing, both shared", kReadWrite, kShareReadWrite, kReadWrite,
         kShareReadWrite, seam::ERROR_SUCCESS},
        {"writing denied where no one writes", seam::GENERIC_READ, kShareAll, seam::GENERIC_READ,
         seam::FILE_SHARE_READ, seam::ERROR_SUCCESS},
        {"attributes alone, sharing nothing, after a writer", kReadWrite, kShareReadWrite,
         seam::FILE_READ_ATTRIBUTES, 0, seam::ERROR_SUCCESS},
        {"a writer after attributes alone that share nothing", seam::FILE_READ_ATTRIBUTES, 0,
         kReadWrite, kShareReadWrite, seam::ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Handle first(Open(file, c.firstAccess, c.firstShare));
        ASSERT_TRUE(first.IsOpen()) << first.Error();
        // The first handle must still be open here, since its access and sharing are what the
        // second open is measured against.
        EXPECT_EQ(OpenError(file, c.secondAccess, c.secondShare), c.error);
        first.Close();
        // The same request with the first handle gone must succeed, which shows that a refusal
        // above came from the conflict and not from the request itself.
        EXPECT_EQ(OpenError(file, c.secondAccess, c.secondShare), seam::ERROR_SUCCESS);
    }
    // All the opens use OPEN_EXISTING and nothing is written, so even the handles with write
    // access must leave the content as it was.
    EXPECT_EQ(ReadBytes(file), "log");
}

// The runtime's descriptors share reading and writing, not deleting; a
// held folder is opened for deleting by no one.
TEST_F(FileRulesTest, SharingHoldsForDescriptorsAndFolders) {
    const std::u16string file = folder / u"log.html";
    WriteBytes(file, "log");
    int fd = -1;
    ASSERT_EQ(seam::_wsopen_s(&fd, file.c_str(), seam::kO_RDWR | seam::kO_BINARY, seam::kSH_DENYNO,
                              seam::kS_IREAD | seam::kS_IWRITE),
              0);
    // The request shares everything itself, so the refusal can come only from the descriptor's
    // lack of delete sharing.
    EXPECT_EQ(OpenError(file, seam::DELETE, kShareAll), seam::ERROR_SHARING_VIOLATION);
    // The descriptor is open for reading and writing, so this open has to share both to get in
    // beside it.
    EXPECT_EQ(OpenError(file, seam::GENERIC_READ, kShareReadWrite), seam::ERROR_SUCCESS);
    EXPECT_EQ(seam::_close(fd), 0);
    {
        // This handle shares reading alone, so the runtime's request to read and write conflicts
        // with it. The runtime reports the conflict as EACCES and leaves -1 in the descriptor.
        const Handle reader(Open(file, seam::GENERIC_READ, seam::FILE_SHARE_READ));
        ASSERT_TRUE(reader.IsOpen());
        int denied = -1;
        EXPECT_EQ(seam::_wsopen_s(&denied, file.c_str(), seam::kO_RDWR | seam::kO_BINARY,
                                  seam::kSH_DENYNO, seam::kS_IREAD | seam::kS_IWRITE),
                  EACCES);
        EXPECT_EQ(denied, -1);
    }

    const std::u16string sub = folder / u"sub";
    fs::create_directory(HostPathOf(sub));
    const Handle held(OpenFolder(sub, seam::GENERIC_READ, kShareReadWrite));
    ASSERT_TRUE(held.IsOpen());
    const Handle remover(OpenFolder(sub, seam::DELETE, kShareAll));
    EXPECT_EQ(remover.Error(), seam::ERROR_SHARING_VIOLATION);
    // Reading is shared by the held handle, and the refused open before this one must have left
    // nothing behind that would block it.
    const Handle reader(OpenFolder(sub, seam::GENERIC_READ, kShareAll));
    EXPECT_TRUE(reader.IsOpen());
}

// A name that differs only in case names the same file or folder, which
// keeps the name it was made with; another file of such a name cannot be
// made beside it.
TEST_F(FileRulesTest, NamesAreComparedWithoutCaseAndKeptAsMade) {
    const std::u16string file = folder / u"log.html";
    WriteBytes(file, "log");
    fs::create_directory(HostPathOf(folder / u"Sub"));
    const Handle own(Open(file, seam::GENERIC_READ, kShareAll));
    ASSERT_TRUE(own.IsOpen());
    for (const char16_t* name : {u"LOG.HTML", u"Log.Html", u"log.HTML"}) {
        // Narrowing character by character works for the trace because the three names are plain
        // ASCII.
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        const Handle other(Open(folder / name, seam::GENERIC_READ, kShareAll));
        ASSERT_TRUE(other.IsOpen()) << other.Error();
        // Equal indexes show that the existing file was opened, not another one whose name happens
        // to match.
        EXPECT_EQ(IndexOf(other.Get()), IndexOf(own.Get()));
        // The final path must show the name on disk, log.html, and not the spelling used for this
        // open.
        EXPECT_EQ(FinalPathOf(other.Get()).substr(4), file);
        EXPECT_EQ(OpenError(folder / name, kReadWrite, kShareAll, seam::CREATE_NEW),
                  seam::ERROR_FILE_EXISTS);
        EXPECT_NE(seam::GetFileAttributesW((folder / name).c_str()), seam::INVALID_FILE_ATTRIBUTES);
    }
    // The runtime's open has to find the file without case too; reading three bytes, the length of
    // "log", shows it reached the file with content.
    int fd = -1;
    ASSERT_EQ(seam::_wsopen_s(&fd, (folder / u"LOG.html").c_str(),
                              seam::kO_RDONLY | seam::kO_BINARY, seam::kSH_DENYNO, 0),
              0);
    char bytes[3];
    EXPECT_EQ(seam::_read(fd, bytes, 3), 3);
    seam::_close(fd);

    // Beyond A to Z too.
    WriteBytes(folder / u"\u00e4pfel.txt", "apple");
    // U+00C4 is the capital of U+00E4, so a comparison that folds only ASCII letters would report
    // the file missing here and let CREATE_NEW make a second one below.
    EXPECT_EQ(OpenError(folder / u"\u00c4PFEL.TXT", seam::GENERIC_READ, kShareAll),
              seam::ERROR_SUCCESS);
    EXPECT_EQ(OpenError(folder / u"\u00c4pfel.txt", kReadWrite, kShareAll, seam::CREATE_NEW),
              seam::ERROR_FILE_EXISTS);
    EXPECT_TRUE(seam::DeleteFileW((folder / u"\u00c4pfel.txt").c_str()));

    // Folders: made, held and listed by any case.
    EXPECT_EQ(seam::_wmkdir((folder / u"SUB").c_str()), -1);
    EXPECT_EQ(*seam::_errno(), EEXIST);
    {
        // The file is created through one spelling of the folder while `held` below uses another.
        // Both handles must close at the end of this block: `made` does not share deleting, so the
        // rename of new.log further down would otherwise be refused.
        const Handle made(
            Open(folder / u"sUB\\new.log", kReadWrite, kShareReadWrite, seam::CREATE_NEW));
        EXPECT_TRUE(made.IsOpen()) << made.Error();
        const Handle held(OpenFolder(folder / u"SUB", seam::GENERIC_READ, kShareReadWrite));
        ASSERT_TRUE(held.IsOpen());
        // The folder was made as Sub, and that spelling must come back although it was opened as
        // SUB.
        EXPECT_EQ(FinalPathOf(held.Get()).substr(4), folder / u"Sub");
        EXPECT_FALSE(seam::MoveFileExW((folder / u"sub").c_str(), (folder / u"gone").c_str(), 0));
        EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
    }
    // The listing goes through SUB, yet the file made through sUB must appear, and alone: all
    // spellings lead to one folder.
    EXPECT_EQ(Listed(folder / u"SUB\\*"), std::vector<std::u16string>{u"new.log"});

    // Renamed and deleted by any case; a rename to the same name in
    // another case gives it that case.
    EXPECT_TRUE(seam::MoveFileExW((folder / u"SUB\\NEW.LOG").c_str(),
                                  (folder / u"sub\\renamed.log").c_str(), 0));
    EXPECT_EQ(Listed(folder / u"Sub\\*"), std::vector<std::u16string>{u"renamed.log"});
    EXPECT_TRUE(seam::MoveFileExW((folder / u"sub\\renamed.log").c_str(),
                                  (folder / u"sub\\Renamed.LOG").c_str(), 0));
    // An open would succeed under either spelling, so only the listing can tell whether the rename
    // changed the stored case.
    EXPECT_EQ(Listed(folder / u"Sub\\*"),
              std::vector<std::u16string>{AsDocumented<std::u16string>(
                  u"Renamed.LOG", u"renamed.log",
                  "Wine keeps a name's case when a rename changes only its case")});
    EXPECT_TRUE(seam::DeleteFileW((folder / u"SUB\\RENAMED.log").c_str()));
    EXPECT_TRUE(Listed(folder / u"Sub\\*").empty());
}

// Deleting needs DELETE access; the name stays until the file's last handle
// closes, and meanwhile the file opens for no one and the name is taken.
TEST_F(FileRulesTest, ADeletionIsPendingUntilTheLastHandleCloses) {
    const std::u16string file = folder / u"log.html";
    WriteBytes(file, "log");
    {
        // The handle shares everything, so sharing cannot be the reason for the refusal: it is the
        // handle's access, which has no DELETE in it.
        const Handle plain(Open(file, kReadWrite, kShareAll));
        ASSERT_TRUE(plain.IsOpen());
        EXPECT_FALSE(DeleteByHandle(plain.Get()));
        EXPECT_EQ(seam::GetLastError(), seam::ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(ReadBytes(file), "log");

    // Asked for and taken back: nothing goes.
    {
        const Handle remover(Open(file, seam::GENERIC_READ | seam::DELETE, kShareAll));
        ASSERT_TRUE(remover.IsOpen());
        EXPECT_TRUE(DeleteByHandle(remover.Get()));
        // The request is withdrawn before the handle closes, which is when the deletion would take
        // effect.
        EXPECT_TRUE(DeleteByHandle(remover.Get(), false));
    }
    EXPECT_EQ(ReadBytes(file), "log");

    struct Way {
        const char* what;
        bool byName;  // DeleteFileW, else by a handle with DELETE access
    };
    for (const Way way : {Way{"by handle", false}, Way{"by name", true}}) {
        SCOPED_TRACE(way.what);
        WriteBytes(file, "log");
        // The reader has to share deleting, or neither way of deleting below could open the file.
        // It then serves as the last handle, the one that keeps the deletion pending.
        Handle reader(Open(file, seam::GENERIC_READ, kShareAll));
        ASSERT_TRUE(reader.IsOpen());
        if (way.byName) {
            EXPECT_TRUE(seam::DeleteFileW(file.c_str()));
        } else {
            // This handle closes at the end of the branch, so from there on only the reader keeps
            // the file.
            const Handle remover(Open(file, seam::GENERIC_READ | seam::DELETE, kShareAll));
            ASSERT_TRUE(remover.IsOpen());
            EXPECT_TRUE(DeleteByHandle(remover.Get()));
        }
        EXPECT_EQ(Listed(folder / u"*"), std::vector<std::u16string>{u"log.html"});
        EXPECT_EQ(OpenError(file, seam::GENERIC_READ, kShareAll),
                  AsDocumented<DWORD>(seam::ERROR_ACCESS_DENIED, seam::ERROR_SUCCESS,
                                      "Wine opens a file whose deletion is pending"));
        // While the deletion is pending the name is still occupied, so a new file cannot be made
        // under it.
        EXPECT_EQ(OpenError(file, kReadWrite, kShareAll, seam::CREATE_NEW),
                  AsDocumented<DWORD>(seam::ERROR_ACCESS_DENIED, seam::ERROR_FILE_EXISTS,
                                      "Wine finds a name whose deletion is pending an existing "
                                      "file, not one being deleted"));
        reader.Close();
        EXPECT_FALSE(Exists(file));
        // The error must now be that of a missing file, no longer that of a pending deletion. The
        // name is free again, which the next round needs to write the file anew.
        EXPECT_EQ(OpenError(file, seam::GENERIC_READ, kShareAll), seam::ERROR_FILE_NOT_FOUND);
    }
}

// LockFileEx and UnlockFileEx on one handle and on two: an exclusive lock
// overlaps no other lock, the handle's own included; shared locks overlap
// only shared ones, and each is released on its own; only a range exactly
// as locked is unlocked.
TEST_F(FileRulesTest, ByteRangeLocksAreTheHandlesAsDocumented) {
    const std::u16string file = folder / u"log.html";
    WriteBytes(file, "log");
    const Handle one(Open(file, kReadWrite, kShareReadWrite));
    const Handle two(Open(file, kReadWrite, kShareReadWrite));
    ASSERT_TRUE(one.IsOpen());
    ASSERT_TRUE(two.IsOpen());
    enum Step { Exclusive, Shared, Unlock };
    struct Case {
        const char* what;
        // A reference, because Handle cannot be copied; `one` and `two` outlive the table.
        const Handle& handle;
        Step step;
        DWORD offset;
        DWORD length;
        DWORD error;
    };
    const DWORD notHeld = AsDocumented<DWORD>(kNotLocked, seam::ERROR_LOCK_VIOLATION,
                                              "Wine reports a range not held as locked");
    // The rows are one sequence: each relies on the locks the earlier rows left, so they cannot be
    // reordered or dropped singly. Ranges are offset and length, so 100, 10 covers bytes 100 to
    // 109, and the shared lock at 109 meets its last byte. Later, 200 to 204 can be locked
    // exclusively beside the shared 205 to 214, since they touch without overlapping.
    const Case cases[] = {
        {"exclusive", one, Exclusive, 100, 10, 0},
        {"again by the same handle", one, Exclusive, 100, 10, seam::ERROR_LOCK_VIOLATION},
        {"in part by the same handle", one, Exclusive, 105, 10, seam::ERROR_LOCK_VIOLATION},
        {"by another handle", two, Exclusive, 100, 10, seam::ERROR_LOCK_VIOLATION},
        {"shared by another handle", two, Shared, 109, 1, seam::ERROR_LOCK_VIOLATION},
        {"unlocked by another handle", two, Unlock, 100, 10, notHeld},
        {"unlocked in part", one, Unlock, 100, 5, notHeld},
        {"unlocked with more", one, Unlock, 95, 15, notHeld},
        {"unlocked", one, Unlock, 100, 10, 0},
        {"unlocked again", one, Unlock, 100, 10, notHeld},
        {"shared", one, Shared, 200, 10, 0},
        {"shared again by the same handle", one, Shared, 200, 10, 0},
        {"shared by another handle", two, Shared, 205, 10, 0},
        {"exclusive over its own shared", one, Exclusive, 200, 10, seam::ERROR_LOCK_VIOLATION},
        {"exclusive over another's shared", two, Exclusive, 200, 1, seam::ERROR_LOCK_VIOLATION},
        {"one shared unlocked", one, Unlock, 200, 10, 0},
        {"still shared once", two, Exclusive, 200, 1, seam::ERROR_LOCK_VIOLATION},
        {"the other shared unlocked", one, Unlock, 200, 10, 0},
        {"none left", one, Unlock, 200, 10, notHeld},
        {"exclusive beside the other's shared", two, Exclusive, 200, 5, 0},
        {"the other's shared unlocked", two, Unlock, 205, 10, 0},
        {"beyond the end of the file", one, Exclusive, 0x7FFFFF00, 0x1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seam::OVERLAPPED at{};
        at.Offset = c.offset;
        // LOCKFILE_FAIL_IMMEDIATELY turns a conflict into an error; without it a refused row would
        // wait for a lock that this same thread holds, and the test would hang.
        const bool done =
            c.step == Unlock
                ? seam::UnlockFileEx(c.handle.Get(), 0, c.length, 0, &at) != 0
                : seam::LockFileEx(c.handle.Get(),
                                   seam::LOCKFILE_FAIL_IMMEDIATELY |
                                       (c.step == Exclusive ? seam::LOCKFILE_EXCLUSIVE_LOCK : 0),
                                   0, c.length, 0, &at) != 0;
        // The last error is read only after a failure, since a successful call need not reset it
        // to 0.
        EXPECT_EQ(done ? DWORD{0} : seam::GetLastError(), c.error);
    }

    // A shared lock over the handle's own exclusive one.
    seam::OVERLAPPED at{};
    // The table leaves locks at 200 to 204 and from 0x7FFFFF00 on, so offset 300 is free.
    at.Offset = 300;
    ASSERT_TRUE(seam::LockFileEx(
        one.Get(), seam::LOCKFILE_EXCLUSIVE_LOCK | seam::LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    const bool shared = seam::LockFileEx(one.Get(), seam::LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    EXPECT_EQ(shared,
              AsDocumented(false, true, "Wine lets a handle lock its own exclusive range shared"));
    EXPECT_TRUE(seam::UnlockFileEx(one.Get(), 0, 1, 0, &at));
    // The first unlock released one lock. A second can succeed only if the shared lock was granted
    // on top of the exclusive one, so the expected result is `shared`.
    EXPECT_EQ(seam::UnlockFileEx(one.Get(), 0, 1, 0, &at) != 0, shared);
}

// Without LOCKFILE_FAIL_IMMEDIATELY a handle's second lock of its own range
// waits, until another thread releases the first.
TEST_F(FileRulesTest, ASecondLockOfItsOwnRangeWaitsForTheFirst) {
    const std::u16string file = folder / u"log.html";
    WriteBytes(file, "log");
    const Handle one(Open(file, kReadWrite, kShareReadWrite));
    ASSERT_TRUE(one.IsOpen());
    seam::OVERLAPPED at{};
    // In the high half, 0x40000000 puts the locked byte at offset 2^62, far past the three bytes
    // of the file; a lock needs no data beneath it.
    at.OffsetHigh = 0x40000000;
    ASSERT_TRUE(seam::LockFileEx(one.Get(), seam::LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
    std::atomic<bool> had{false};
    // The thread has its own OVERLAPPED, as a waiting call must not share the structure the main
    // thread uses to unlock. Until join no ASSERT may be added, because its early return would
    // destroy a joinable thread and end the program.
    std::thread second([&] {
        seam::OVERLAPPED mine = at;
        had = seam::LockFileEx(one.Get(), seam::LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &mine) != 0;
    });
    // This gives the thread time to reach the lock and wait. If it starts later than that, `had`
    // is still false, so a slow machine cannot fail the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(had);
    EXPECT_TRUE(seam::UnlockFileEx(one.Get(), 0, 1, 0, &at));
    second.join();
    EXPECT_TRUE(had);
    // The lock the thread took is released here by the main thread, which works because locks
    // belong to the handle and not to the thread.
    EXPECT_TRUE(seam::UnlockFileEx(one.Get(), 0, 1, 0, &at));
}

// A path through a folder that was renamed leads nowhere; a handle held on
// the folder below it keeps it, under its new path.
TEST_F(FileRulesTest, APathThroughARenamedFolderLeadsNowhere) {
    const std::u16string outer = folder / u"outer";
    fs::create_directories(HostPathOf(outer + u"\\inner"));
    const Handle inner(OpenFolder(outer + u"\\inner", seam::GENERIC_READ, kShareReadWrite));
    ASSERT_TRUE(inner.IsOpen());
    ASSERT_TRUE(seam::MoveFileExW(outer.c_str(), (folder / u"moved").c_str(), 0));

    // The second spelling differs in case, so the old path must be gone for the lookup without
    // case as well as for the exact name.
    const std::u16string ways[] = {u"outer\\inner\\new.log", u"OUTER\\inner\\new.log"};
    for (const std::u16string& way : ways) {
        SCOPED_TRACE(std::string(way.begin(), way.end()));
        // The error is for a missing folder on the way, not for a missing file, since `outer`
        // itself is gone.
        EXPECT_EQ(OpenError(folder / way, kReadWrite, kShareReadWrite, seam::CREATE_NEW),
                  seam::ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(seam::_wmkdir((folder / way).c_str()), -1);
        EXPECT_EQ(*seam::_errno(), ENOENT);
    }
    EXPECT_EQ(FinalPathOf(inner.Get()).substr(4),
              AsDocumented<std::u16string>(folder / u"moved\\inner", folder / u"outer\\inner",
                                           "Wine gives a held folder's path as it was opened, "
                                           "not where its parent's rename took it"));
    EXPECT_EQ(
        OpenError(folder / u"moved\\inner\\new.log", kReadWrite, kShareReadWrite, seam::CREATE_NEW),
        seam::ERROR_SUCCESS);
    // The held handle does not share deleting, so its own folder still cannot be renamed, even
    // when reached by its new path.
    EXPECT_FALSE(seam::MoveFileExW((folder / u"moved\\inner").c_str(),
                                   (folder / u"moved\\other").c_str(), 0));
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
    // The failed opens and _wmkdir calls above must not have made the old folder again on the way.
    EXPECT_FALSE(fs::exists(HostPathOf(outer)));
}

// What a handle tells of a folder and of a file's times, and the final path
// with a buffer too small for it.
TEST_F(FileRulesTest, HandleInformationAndFinalPathsAnswerAsDocumented) {
    seam::FILETIME before{};
    // This reading and the one after the last write bracket the creation of everything the test
    // looks at, and the time checks use them as bounds.
    seam::GetSystemTimeAsFileTime(&before);
    const std::u16string file = folder / u"log.html";
    WriteBytes(file, "12345");
    const std::u16string sub = folder / u"sub";
    fs::create_directories(HostPathOf(sub + u"\\a"));
    fs::create_directories(HostPathOf(sub + u"\\b"));
    // The folder gets 5000 bytes of content but is expected to report size 0, so neither its
    // files' sizes nor a size the host keeps for the folder may show through.
    WriteBytes(sub + u"\\c.txt", std::string(5000, 'x'));
    seam::FILETIME after{};
    seam::GetSystemTimeAsFileTime(&after);
    // Joins the halves into one count of 100-nanosecond units, so times can be compared and added
    // to as plain integers.
    const auto ticks = [](const seam::FILETIME& t) {
        return std::uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime;
    };
    // File systems keep times coarser than the clock.
    constexpr std::uint64_t kSlack = 2 * 10000000ULL;

    struct Case {
        const char* what;
        std::u16string path;
        bool isFolder;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"a file", file, false, 5},
        {"a folder with folders and a file in it", sub, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Handle handle(c.isFolder ? OpenFolder(c.path, seam::GENERIC_READ, kShareAll)
                                       : Open(c.path, seam::GENERIC_READ, kShareAll));
        ASSERT_TRUE(handle.IsOpen());
        seam::BY_HANDLE_FILE_INFORMATION info{};
        ASSERT_TRUE(seam::GetFileInformationByHandle(handle.Get(), &info));
        EXPECT_EQ((info.dwFileAttributes & seam::FILE_ATTRIBUTE_DIRECTORY) != 0, c.isFolder);
        EXPECT_EQ(std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow, c.size);
        // Many Unix file systems count a folder's subfolders as links, which would give 4 for
        // `sub` with its two; the answer expected here is 1.
        EXPECT_EQ(info.nNumberOfLinks, 1U);
        for (const seam::FILETIME& t :
             {info.ftCreationTime, info.ftLastAccessTime, info.ftLastWriteTime}) {
            // kSlack is 20,000,000 units of 100 nanoseconds, or two seconds. It is added to the
            // smaller side instead of subtracted from the larger, so the unsigned values cannot
            // wrap below zero.
            EXPECT_GE(ticks(t) + kSlack, ticks(before));
            EXPECT_LE(ticks(t), ticks(after) + kSlack);
        }
        EXPECT_LE(ticks(info.ftCreationTime), ticks(info.ftLastWriteTime) + kSlack);

        // Too small by the terminator or more: the size needed with it, and
        // the buffer as it was.
        const std::u16string path = FinalPathOf(handle.Get());
        ASSERT_FALSE(path.empty());
        // One more than the length, for the terminator. A path of 20 characters needs 21, and the
        // loop then tries 20, 4 and 0, each too small.
        const auto needed = static_cast<DWORD>(path.size() + 1);
        for (const DWORD size : {needed - 1, DWORD{4}, DWORD{0}}) {
            // The buffer really has room for the whole path and only the size passed is too small,
            // so a write past the stated size would show up as a changed '#' and not as damaged
            // memory.
            std::u16string buffer(path.size() + 1, u'#');
            EXPECT_EQ(seam::GetFinalPathNameByHandleW(handle.Get(), buffer.data(), size, 0),
                      needed);
            EXPECT_EQ(buffer, std::u16string(path.size() + 1, u'#'));
        }
        // With size 0 no buffer is needed at all, so a caller can ask for the size first and
        // allocate afterwards.
        EXPECT_EQ(seam::GetFinalPathNameByHandleW(handle.Get(), nullptr, 0, 0), needed);
    }
}

}  // namespace
