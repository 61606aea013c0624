// The C runtime's descriptor calls through the seam, on both backends.
//
// Microsoft's headers define the runtime's _O_*, _SH_* and _S_I* names as
// macros, and its string streams include share.h. So this file includes a
// string stream and the runtime's own headers, or stand-ins of their macros
// where there are none, before the seam: the seam's constants must come
// through them untouched, with the runtime's values.
#include <sstream>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/EventLogFiles.h"
#include "support/ScratchFolder.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#define _S_IWRITE 0x0080
#define _S_IREAD 0x0100
#endif

#include "platform/CRuntime.h"
#include "platform/Io.h"

namespace {

namespace seam = qv::platform;

static_assert(seam::kO_RDONLY == _O_RDONLY && seam::kO_WRONLY == _O_WRONLY &&
              seam::kO_RDWR == _O_RDWR && seam::kO_APPEND == _O_APPEND &&
              seam::kO_CREAT == _O_CREAT && seam::kO_TRUNC == _O_TRUNC &&
              seam::kO_EXCL == _O_EXCL && seam::kO_TEXT == _O_TEXT && seam::kO_BINARY == _O_BINARY);
static_assert(seam::kSH_DENYRW == _SH_DENYRW && seam::kSH_DENYWR == _SH_DENYWR &&
              seam::kSH_DENYRD == _SH_DENYRD && seam::kSH_DENYNO == _SH_DENYNO);
static_assert(seam::kS_IREAD == _S_IREAD && seam::kS_IWRITE == _S_IWRITE);

using qv::test::eventlog::ReadBytes;
using qv::test::eventlog::WriteBytes;

constexpr int kReadWrite = seam::kS_IREAD | seam::kS_IWRITE;

class IoTest : public ::testing::Test {
  protected:
    std::u16string Path() const { return folder / u"file.bin"; }
    qv::test::ScratchFolder folder;
};

TEST_F(IoTest, ExclusiveCreationFailsOnAnExistingFile) {
    const int flags = seam::kO_RDWR | seam::kO_CREAT | seam::kO_EXCL | seam::kO_BINARY;
    int fd = -1;
    ASSERT_EQ(seam::_wsopen_s(&fd, Path().c_str(), flags, seam::kSH_DENYNO, kReadWrite), 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(seam::_close(fd), 0);

    EXPECT_EQ(seam::_wsopen_s(&fd, Path().c_str(), flags, seam::kSH_DENYNO, kReadWrite), EEXIST);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(*seam::_errno(), EEXIST);
}

TEST_F(IoTest, AppendingWritesAtTheEndWhereverTheFileIsPositioned) {
    WriteBytes(Path(), "abc\n");
    int fd = -1;
    ASSERT_EQ(
        seam::_wsopen_s(&fd, Path().c_str(), seam::kO_WRONLY | seam::kO_APPEND | seam::kO_BINARY,
                        seam::kSH_DENYNO, kReadWrite),
        0);
    EXPECT_EQ(seam::_lseek(fd, 0, SEEK_SET), 0);
    EXPECT_EQ(seam::_write(fd, "de\n", 3), 3);
    EXPECT_EQ(seam::_close(fd), 0);
    // Binary: the line ends stay single bytes.
    EXPECT_EQ(ReadBytes(Path()), "abc\nde\n");
}

// The mode a descriptor is set to comes back as the previous one; an opened
// file starts in binary mode. (The emulation moves the bytes as they are in
// either mode.)
TEST_F(IoTest, TheTranslationModeComesBackAsThePreviousOne) {
    int fd = -1;
    ASSERT_EQ(seam::_wsopen_s(&fd, Path().c_str(), seam::kO_RDWR | seam::kO_CREAT | seam::kO_BINARY,
                              seam::kSH_DENYNO, kReadWrite),
              0);
    EXPECT_EQ(seam::_setmode(fd, seam::kO_TEXT), seam::kO_BINARY);
    EXPECT_EQ(seam::_setmode(fd, seam::kO_BINARY), seam::kO_TEXT);
    EXPECT_EQ(seam::_setmode(fd, seam::kO_BINARY), seam::kO_BINARY);
    EXPECT_EQ(seam::_close(fd), 0);
}

}  // namespace
