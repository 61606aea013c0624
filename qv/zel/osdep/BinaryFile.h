// A file on a C-runtime descriptor, opened in binary mode and shared with other
// openers for reading and writing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/File.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/HeldFolders.h"

namespace qv::zel::osdep {

class BinaryFile {
  public:
    // Mode flags, combined with OR. Without WriteOnly and ReadWrite the file
    // is opened for reading only; both together are refused by the runtime.
    enum Flags : std::uint32_t {
        WriteOnly = 2,
        ReadWrite = 4,
        Truncate = 8,  // an existing file is cut to length 0
        Create = 16,   // a missing file is created, readable and writable
    };

    // How TryOpenPlain treats a missing file.
    enum class Missing { Fail, Create };
    // How TryOpenPlain treats an existing one.
    enum class Existing { Open, Fail };

    BinaryFile() noexcept = default;  // closed
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // 0, or -1 with the runtime's error number set. An open file is left as
    // it is (EINVAL).
    [[nodiscard]] int TryOpen(const DllWString& path, std::uint32_t flags);
    // TryOpen, throwing PosixError on failure.
    void Open(const DllWString& path, std::uint32_t flags);
    // Opens for reading and writing a regular file with exactly one name,
    // never what a link at the path leads to, shared with other openers for
    // reading and writing but not for deleting it or putting another file in
    // its place. A folder, a pipe, a device, a link or a file with another
    // name too is refused with EACCES before a byte of it moves, and opening
    // never waits for a peer. 0, or -1 with the runtime's error number set
    // (ENOENT, EEXIST, EACCES...; EAGAIN when other files kept taking its
    // place while it was being opened). With `folder`, the file must be the
    // path's last name directly in the folder held, by whole final paths (a
    // file it made elsewhere is deleted again; EAGAIN, as the folder may
    // come back). A file made with
    // Existing::Fail is this opening's own: it can be renamed and deleted by
    // its handle (MoveTo, Delete).
    [[nodiscard]] int TryOpenPlain(const DllWString& path, Missing missing,
                                   Existing existing = Existing::Open,
                                   const HeldFolders* folder = nullptr);
    // Opens for reading only a regular file, following links, shared with
    // other openers for reading, writing, and deleting or replacing it, so
    // that no writer is kept from the file. A folder, a pipe or a device is
    // refused with EACCES before a byte of it is read, and opening never
    // waits. 0, or -1 with the runtime's error number set (ENOENT, EACCES...).
    [[nodiscard]] int TryOpenForReading(const DllWString& path);
    void Close() noexcept;
    void Swap(BinaryFile& other) noexcept;
    bool IsOpen() const noexcept { return descriptor != -1; }

    // Bytes moved at the current position (0 from Read at the end of the
    // file), or -1, at once when closed. A count above 32 bits throws
    // OutOfRange.
    std::int32_t Read(void* buffer, std::size_t count);
    std::int32_t Write(const void* data, std::size_t count);
    // The new position, or -1. Origins are SEEK_SET, SEEK_CUR and SEEK_END.
    std::int32_t Seek(std::int32_t offset, int origin);

    // An exclusive lock of this opening's, taken on a byte far beyond the end
    // of any file it could be, so that readers and writers that take no lock
    // never meet it. Waits about `patienceMs` at most for another holder;
    // false when the lock was not had. With `waitedMs`, how long it paused in
    // all (0 when the first attempt had it).
    [[nodiscard]] bool Lock(std::uint32_t patienceMs, std::uint32_t* waitedMs = nullptr);
    void Unlock();
    // The same lock shared, as a reader takes it: writers wait while it is
    // held, other readers do not. A file open only for reading can take it.
    [[nodiscard]] bool LockShared(std::uint32_t patienceMs);

    // The file's length in bytes, or -1.
    std::int64_t Length();

    // How many names the open file has: 0 once it has been deleted or
    // replaced by another file; -1 on failure.
    [[nodiscard]] std::int64_t Links();
    // Whether the open file is still what TryOpenPlain opened at `path`: a
    // file of one name, that name, and with `folder` directly in the folder
    // held, by whole final paths. A host that moves the file or a held
    // folder, as Windows lets no one do, makes it another file's path.
    [[nodiscard]] bool StillAt(const DllWString& path, const HeldFolders* folder = nullptr);
    // StillAt's two halves: whether the open file goes by that name (with
    // `folder`, directly in the folder held), which a system that tells no
    // final path answers yes; and its length while it has exactly one name,
    // -2 when it has none or more or is being deleted, -1 on failure.
    [[nodiscard]] bool StillNamed(const DllWString& path, const HeldFolders* folder = nullptr);
    [[nodiscard]] std::int64_t LengthWithOneName();

    // Cuts or extends the file to `length` bytes. True on success.
    [[nodiscard]] bool SetLength(std::int64_t length);

    // The open file itself, whatever now stands at the name it was opened
    // by, takes the name `path`, replacing a file there that no one has open.
    bool MoveTo(const DllWString& path);
    // Deletes the open file itself and closes it.
    bool Delete();
    // Whether `path` names the open file itself (by the file's identity), and
    // not a link or another file that took the name.
    bool IsNamed(const DllWString& path);

    // Deletes, by its handle, the regular file of one name at `path` (with
    // `folder`, directly in the folder held, by whole final paths) when no
    // process has it open; never what a link leads to. False when it was
    // left as it is: held by another opener, no such file, or no plain one.
    static bool DeleteUnheld(const DllWString& path, const HeldFolders* folder);

  private:
    bool LockRange(std::uint32_t mode, std::uint32_t patienceMs, std::uint32_t* waitedMs);
    // What the system tells of the open file; false when closed or on failure.
    bool Information(platform::BY_HANDLE_FILE_INFORMATION& info);

    std::int32_t descriptor = -1;
};

}  // namespace qv::zel::osdep
