// Folder listings: every entry a pattern matches, "." and ".." among them,
// each with its attributes and size, and the errors of a listing that finds
// nothing or has no folder to list.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/Error.h"
#include "platform/File.h"
#include "support/ScratchFolder.h"

namespace {

using namespace qv::platform;

constexpr DWORD kInvalidName = 123;  // ERROR_INVALID_NAME

// What a listing finds: each name with its entry.
std::map<std::u16string, WIN32_FIND_DATAW> List(const std::u16string& pattern, DWORD& error) {
    // Keyed by name, so the size counts distinct names; an entry returned twice under one name
    // would count once.
    std::map<std::u16string, WIN32_FIND_DATAW> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    // No search was opened on this path, so there is no handle to close, and the caller gets an
    // empty map with the reason in error.
    if (search == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return found;
    }
    // FindFirstFileW has already filled entry with the first match, so it is stored before
    // FindNextFileW overwrites it; asking for the next one first would lose it.
    do {
        found[entry.cFileName] = entry;
    } while (FindNextFileW(search, &entry));
    // Taken before FindClose, which may set the last error itself. A listing that ran to its end
    // leaves ERROR_NO_MORE_FILES here.
    error = GetLastError();
    EXPECT_TRUE(FindClose(search));
    return found;
}

class FolderListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temporary stream closes at the end of its statement, so all five bytes are in the
        // file before a test asks for its size.
        std::ofstream(qv::test::HostPathOf(scratch / u"one.html"), std::ios::binary) << "12345";
        std::ofstream(qv::test::HostPathOf(scratch / u"Two.HTML"), std::ios::binary) << "";
        std::ofstream(qv::test::HostPathOf(scratch / u"note.txt"), std::ios::binary) << "x";
        std::filesystem::create_directories(qv::test::HostPathOf(scratch / u"sub.html"));
    }
    qv::test::ScratchFolder scratch;
};

TEST_F(FolderListingTest, APatternFindsEveryEntryItMatchesCaseIgnored) {
    DWORD error = 0;
    const auto found = List(scratch / u"*.html", error);
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
    // one.html, Two.HTML and the folder sub.html; note.txt stays out. The assertion stops the test
    // here, because at() throws on a name that is missing.
    ASSERT_EQ(found.size(), 3U);
    const WIN32_FIND_DATAW& one = found.at(u"one.html");
    EXPECT_EQ(one.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0U);
    EXPECT_EQ(one.nFileSizeLow, 5U);
    EXPECT_EQ(one.nFileSizeHigh, 0U);
    EXPECT_NE(one.ftLastWriteTime.dwHighDateTime, 0U);
    EXPECT_EQ(found.count(u"Two.HTML"), 1U);
    EXPECT_NE(found.at(u"sub.html").dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0U);

    const auto single = List(scratch / u"n?te.*", error);
    ASSERT_EQ(single.size(), 1U);
    EXPECT_EQ(single.count(u"note.txt"), 1U);
}

TEST_F(FolderListingTest, EveryNameListsTheFolderItselfAndItsParent) {
    DWORD error = 0;
    const auto all = List(scratch / u"*", error);
    // The four entries made by SetUp, plus "." and "..".
    EXPECT_EQ(all.size(), 6U);
    EXPECT_EQ(all.count(u"."), 1U);
    EXPECT_EQ(all.count(u".."), 1U);
    EXPECT_EQ(List(scratch / u"*.*", error).size(), 6U);
}

TEST_F(FolderListingTest, NothingToFindIsAnErrorOfItsOwn) {
    DWORD error = 0;
    struct Case {
        const char* what;
        std::u16string pattern;
        DWORD error;
    };
    const Case cases[] = {
        {"a pattern that matches nothing", scratch / u"*.log", ERROR_FILE_NOT_FOUND},
        {"a missing folder", scratch / u"missing\\*.html", ERROR_PATH_NOT_FOUND},
        // A folder's path with its trailing backslash names no entry.
        {"a trailing backslash", scratch.Path() + u"\\", ERROR_FILE_NOT_FOUND},
        {"the empty text", u"", ERROR_PATH_NOT_FOUND},
        {"a file as the folder", scratch / u"note.txt\\*", kInvalidName},
        {"a file as the folder, by name", scratch / u"note.txt\\x", kInvalidName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // List sets error whether the search fails or runs out, so a code left by the case before
        // cannot pass for this one's.
        EXPECT_TRUE(List(c.pattern, error).empty());
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
