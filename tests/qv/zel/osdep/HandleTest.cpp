// The handle holder closes what it holds once, when the last holder it was
// moved to ends, and not at all after Release(); a final path is read whole,
// however long.
#include "qv/zel/osdep/Handle.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/Error.h"
#include "platform/File.h"
#include "qv/zel/osdep/path.h"
#include "support/EventLogFiles.h"
#include "support/ScratchFolder.h"
#include "support/WineDifference.h"

namespace {

namespace seam = qv::platform;
using qv::zel::osdep::FinalPath;
using qv::zel::osdep::Handle;

// Opened shared with no one: while it is open, no other open succeeds.
seam::HANDLE OpenAlone(const std::u16string& path) {
    return seam::CreateFileW(path.c_str(), seam::GENERIC_READ, 0, nullptr, seam::OPEN_EXISTING,
                             seam::FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsOpenElsewhere(const std::u16string& path) {
    const Handle other(
        seam::CreateFileW(path.c_str(), seam::GENERIC_READ,
                          seam::FILE_SHARE_READ | seam::FILE_SHARE_WRITE | seam::FILE_SHARE_DELETE,
                          nullptr, seam::OPEN_EXISTING, seam::FILE_ATTRIBUTE_NORMAL, nullptr));
    if (other.IsOpen()) {
        return false;
    }
    EXPECT_EQ(seam::GetLastError(), seam::ERROR_SHARING_VIOLATION);
    return true;
}

class HandleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qv::test::eventlog::WriteBytes(first, "1");
        qv::test::eventlog::WriteBytes(second, "2");
    }
    qv::test::ScratchFolder folder;
    const std::u16string first = folder / u"first";
    const std::u16string second = folder / u"second";
};

TEST_F(HandleTest, ClosesOnceWhereItsLastHolderEnds) {
    {
        Handle moved;
        {
            Handle opened(OpenAlone(first));
            ASSERT_TRUE(opened.IsOpen());
            moved = std::move(opened);
            EXPECT_FALSE(opened.IsOpen());
        }
        EXPECT_TRUE(IsOpenElsewhere(first)) << "closed by the holder it was moved from";
        const Handle taken(std::move(moved));
        EXPECT_TRUE(IsOpenElsewhere(first));
    }
    EXPECT_FALSE(IsOpenElsewhere(first));

    // Given another handle, a holder closes the one it had.
    Handle held(OpenAlone(first));
    held = Handle(OpenAlone(second));
    EXPECT_FALSE(IsOpenElsewhere(first));
    EXPECT_TRUE(IsOpenElsewhere(second));
    held.Close();
    EXPECT_FALSE(IsOpenElsewhere(second));
    EXPECT_FALSE(Handle(seam::INVALID_HANDLE_VALUE).IsOpen());
    EXPECT_FALSE(Handle(nullptr).IsOpen());
}

TEST_F(HandleTest, AReleasedHandleStaysOpen) {
    seam::HANDLE raw = nullptr;
    {
        Handle held(OpenAlone(first));
        raw = held.Release();
        EXPECT_FALSE(held.IsOpen());
    }
    EXPECT_TRUE(IsOpenElsewhere(first));
    EXPECT_TRUE(seam::CloseHandle(raw));
    EXPECT_FALSE(IsOpenElsewhere(first));
}

// A file's final path is its folder's with its name; one beyond the room
// held in place is read whole; an invalid handle has none.
TEST_F(HandleTest, FinalPathIsReadWhole) {
    const Handle folderHandle(
        seam::CreateFileW(folder.Path().c_str(), seam::GENERIC_READ,
                          seam::FILE_SHARE_READ | seam::FILE_SHARE_WRITE | seam::FILE_SHARE_DELETE,
                          nullptr, seam::OPEN_EXISTING, seam::FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const Handle file(OpenAlone(first));
    ASSERT_TRUE(folderHandle.IsOpen() && file.IsOpen());
    const FinalPath folderFinal(folderHandle.Get());
    const FinalPath fileFinal(file.Get());
    const std::u16string folderPath(folderFinal.View());
    ASSERT_FALSE(folderPath.empty());
    EXPECT_EQ(std::u16string(fileFinal.View()), folderPath + u"\\first");

    // Folders of 200 characters each, five deep: beyond 1024 in all.
    std::u16string deep = u"\\\\?\\" + folder.Path();
    const std::u16string name(200, u'd');
    for (int i = 0; i < 5; ++i) {
        deep += u"\\" + name;
    }
    qv::zel::osdep::CreateDirectories((deep + u"\\").c_str());
    deep += u"\\file";
    qv::test::eventlog::WriteBytes(deep, "deep");
    const Handle deepFile(OpenAlone(deep));
    ASSERT_TRUE(deepFile.IsOpen());
    const FinalPath deepPath(deepFile.Get());
    const std::u16string deepFinal = folderPath + deep.substr(4 + folder.Path().size());
    ASSERT_GT(deepFinal.size(), 1024U);
    EXPECT_EQ(std::u16string(deepPath.View()),
              qv::test::AsDocumented<std::u16string>(
                  deepFinal, u"",
                  "Wine gives no final path this long, whatever the buffer (0, ERROR_MORE_DATA)"));

    const FinalPath none(seam::INVALID_HANDLE_VALUE);
    EXPECT_TRUE(none.View().empty());
}

}  // namespace
