// BinaryFile on the C runtime's descriptors.
#include "qv/zel/osdep/BinaryFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/EventLogFiles.h"
#include "platform/CRuntime.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/OSException.h"
#include "support/ErrorSite.h"
#include "support/ScratchFolder.h"

namespace {

using qv::test::eventlog::ReadBytes;
using qv::test::eventlog::WriteBytes;
using qv::zel::DllWString;
using qv::zel::osdep::BinaryFile;

// The value stays meaningful only until another runtime call fails, so the tests read it right
// after the call that returned -1.
int RuntimeError() {
    return *qv::platform::_errno();
}

// GoogleTest builds a new fixture object for each test, so no test sees the folder object of
// another.
class BinaryFileTest : public ::testing::Test {
  protected:
    DllWString Path(const char16_t* name = u"file.bin") const {
        return DllWString((folder / name).c_str());
    }
    qv::test::ScratchFolder folder;
};

TEST_F(BinaryFileTest, OpeningAMissingFileFailsUnlessCreating) {
    BinaryFile file;
    // TryOpen reports a failure as -1 and leaves the reason in errno, while Open below turns the
    // same failure into an exception.
    EXPECT_EQ(file.TryOpen(Path(), BinaryFile::ReadWrite), -1);
    EXPECT_EQ(RuntimeError(), ENOENT);
    EXPECT_FALSE(file.IsOpen());
    // The macro checks where the error says it was raised as well as its type: the site name and
    // the line number 250 must both match.
    EXPECT_THROWS_AT(qv::zel::osdep::PosixError, file.Open(Path(), BinaryFile::ReadWrite),
                     "qv/zel/osdep/BinaryFile", 250);
    // This block inspects the codes in the exception. It would pass silently if nothing were
    // thrown, so the check above is the one that demands the exception.
    try {
        file.Open(Path(), BinaryFile::ReadWrite);
    } catch (const qv::zel::osdep::OSException& e) {
        EXPECT_EQ(e.GetOSErrorCode(), ENOENT);
        EXPECT_EQ(e.GetErrorCode(), 7);
    }

    // The same object is used again on purpose: a failed open must leave it closed and ready for
    // another try.
    EXPECT_EQ(file.TryOpen(Path(), BinaryFile::ReadWrite | BinaryFile::Create), 0);
    EXPECT_TRUE(file.IsOpen());
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(qv::test::HostPathOf(folder / u"file.bin")));
}

TEST_F(BinaryFileTest, WritesReadsAndSeeksBytesUnchanged) {
    BinaryFile file;
    file.Open(Path(), BinaryFile::ReadWrite | BinaryFile::Create);
    // Binary: line ends and a byte that ends text files stay as they are.
    const std::string bytes = std::string("a\nb\r\nc\x1A") + '\0' + "d";
    // The text has 9 bytes: seven from the literal, the NUL and the d. The NUL is added as a char
    // because a string built from the literal alone would stop at it.
    EXPECT_EQ(file.Write(bytes.data(), bytes.size()), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(file.Seek(0, SEEK_END), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(file.Seek(2, SEEK_SET), 2);
    char back[16] = {};
    // Reading from offset 2 asks for 16 bytes and gets the 7 that are left: a short read returns
    // its count and is no error.
    EXPECT_EQ(file.Read(back, sizeof back), static_cast<std::int32_t>(bytes.size() - 2));
    EXPECT_EQ(std::string(back, bytes.size() - 2), bytes.substr(2));
    EXPECT_EQ(file.Read(back, sizeof back), 0);  // at the end
    // The failed-looking read of 0 left the position at 9, so one step back is 8. Seek returns the
    // new offset from the start, not the distance moved.
    EXPECT_EQ(file.Seek(-1, SEEK_CUR), static_cast<std::int32_t>(bytes.size() - 1));
    EXPECT_EQ(file.Seek(-1, SEEK_SET), -1);
    EXPECT_EQ(RuntimeError(), EINVAL);
    file.Close();
    EXPECT_EQ(ReadBytes(folder / u"file.bin"), bytes);
}

TEST_F(BinaryFileTest, TruncateEmptiesAnExistingFile) {
    WriteBytes(folder / u"file.bin", "old contents");
    BinaryFile file;
    file.Open(Path(), BinaryFile::ReadWrite);
    char byte = 0;
    // Reading the o shows that opening without Truncate keeps the old contents, so the empty file
    // found later is the work of the flag.
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'o');
    file.Close();
    file.Open(Path(), BinaryFile::ReadWrite | BinaryFile::Truncate | BinaryFile::Create);
    // The end lies at offset 0, so the 12 old bytes went when the file was opened, before anything
    // was written.
    EXPECT_EQ(file.Seek(0, SEEK_END), 0);
    EXPECT_EQ(file.Write("new", 3), 3);
    file.Close();
    EXPECT_EQ(ReadBytes(folder / u"file.bin"), "new");
}

TEST_F(BinaryFileTest, AccessFollowsTheModeFlags) {
    WriteBytes(folder / u"file.bin", "text");
    char byte = 0;
    {
        BinaryFile readOnly;
        // Mode 0, with no flag set, means reading only.
        readOnly.Open(Path(), 0);
        EXPECT_EQ(readOnly.Read(&byte, 1), 1);
        EXPECT_EQ(readOnly.Write("x", 1), -1);
        EXPECT_EQ(RuntimeError(), EBADF);
    }
    {
        BinaryFile writeOnly;
        writeOnly.Open(Path(), BinaryFile::WriteOnly);
        // WriteOnly without Truncate overwrites in place: T replaces the first byte and "ext"
        // stays, which the last check sees as "Text".
        EXPECT_EQ(writeOnly.Write("T", 1), 1);
        EXPECT_EQ(writeOnly.Read(&byte, 1), -1);
        EXPECT_EQ(RuntimeError(), EBADF);
    }
    EXPECT_EQ(ReadBytes(folder / u"file.bin"), "Text");
}

TEST_F(BinaryFileTest, AnOpenFileIsNotReopened) {
    BinaryFile file;
    file.Open(Path(u"first.bin"), BinaryFile::ReadWrite | BinaryFile::Create);
    // The refusal must come before the second path is touched. Create is set, so a late check
    // would leave an empty second.bin behind.
    EXPECT_EQ(file.TryOpen(Path(u"second.bin"), BinaryFile::ReadWrite | BinaryFile::Create), -1);
    EXPECT_EQ(RuntimeError(), EINVAL);
    EXPECT_FALSE(std::filesystem::exists(qv::test::HostPathOf(folder / u"second.bin")));
    // The refused open must not disturb the file already held, so writing still reaches first.bin.
    EXPECT_EQ(file.Write("1", 1), 1);
    file.Close();
    EXPECT_EQ(ReadBytes(folder / u"first.bin"), "1");
}

TEST_F(BinaryFileTest, AClosedFileRefusesEverything) {
    BinaryFile file;
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), -1);
    EXPECT_EQ(file.Write(&byte, 1), -1);
    EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
    file.Close();  // closing twice is harmless
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(BinaryFileTest, CountsBeyond32BitsAreOutOfRange) {
    if (sizeof(std::size_t) < 8) {
        GTEST_SKIP() << "sizes have 32 bits here";
    }
    BinaryFile file;
    file.Open(Path(), BinaryFile::ReadWrite | BinaryFile::Create);
    char byte = 0;
    // 2^32 cut to 32 bits is 0, so an unchecked count would pass for an empty transfer. One byte
    // of buffer is enough because the call has to throw before using it.
    const std::size_t tooMany = std::size_t{1} << 32;
    EXPECT_THROW(file.Read(&byte, tooMany), qv::zel::exception::OutOfRange);
    EXPECT_THROW(file.Write(&byte, tooMany), qv::zel::exception::OutOfRange);
}

TEST_F(BinaryFileTest, OpenersShareTheFileForReadingAndWriting) {
    BinaryFile first;
    BinaryFile second;
    first.Open(Path(), BinaryFile::ReadWrite | BinaryFile::Create);
    second.Open(Path(), BinaryFile::ReadWrite);
    EXPECT_EQ(first.Write("ab", 2), 2);
    char back[2] = {};
    // Each opener has its own position: the second still stands at 0 after the first wrote two
    // bytes. It sees them while the first is still open, so they are not held back in a buffer of
    // the object.
    EXPECT_EQ(second.Read(back, 2), 2);
    EXPECT_EQ(std::string(back, 2), "ab");
    EXPECT_EQ(second.Seek(1, SEEK_SET), 1);
    EXPECT_EQ(second.Write("B", 1), 1);
    first.Close();
    second.Close();
    EXPECT_EQ(ReadBytes(folder / u"file.bin"), "aB");
}

TEST_F(BinaryFileTest, FoldersCannotBeOpened) {
    BinaryFile file;
    std::filesystem::create_directory(qv::test::HostPathOf(folder / u"sub"));
    EXPECT_EQ(file.TryOpen(Path(u"sub"), BinaryFile::ReadWrite), -1);
    EXPECT_EQ(RuntimeError(), EACCES);
    // Even reading alone is refused for a folder, with the same EACCES as opening it for writing.
    EXPECT_EQ(file.TryOpen(Path(u"sub"), 0), -1);
    EXPECT_EQ(RuntimeError(), EACCES);
}

TEST_F(BinaryFileTest, ReadOnlyFilesCannotBeOpenedForWriting) {
    BinaryFile file;
    WriteBytes(folder / u"file.bin", "x");
    const qv::test::eventlog::ReadOnlyFile readOnly(folder / u"file.bin");
    if (readOnly.Writable()) {
        // Wine run by the host's administrator: the runtime follows the system.
        EXPECT_EQ(file.TryOpen(Path(), BinaryFile::ReadWrite | BinaryFile::Create), 0);
        // Without this the last open would fail, since an object that holds a file refuses to open
        // another.
        file.Close();
    } else {
        // Create does not help here: the file exists already, and its protection decides.
        EXPECT_EQ(file.TryOpen(Path(), BinaryFile::ReadWrite | BinaryFile::Create), -1);
        EXPECT_EQ(RuntimeError(), EACCES);
    }
    EXPECT_EQ(file.TryOpen(Path(), 0), 0);  // reading is allowed
}

}  // namespace
