/*
 * Checks the path helpers in two groups: pure text functions are run through tables of inputs with
 * expected results, and functions that create directories are run on a scratch folder. The disk
 * tests make a call and then ask the platform for file attributes, to see both what was created
 * and what was left alone. Most refusals are matched by exception type, site name and a number the
 * exception carries, so two refusals of one type can still be told apart.
 */
#include "qv/zel/osdep/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/File.h"
#include "qv/zel/AccessDenied.h"
#include "support/ErrorSite.h"
#include "support/ScratchFolder.h"
#include "support/StringText.h"

namespace ex = qv::zel::exception;
namespace fs = std::filesystem;
using qv::test::HostPathOf;
using qv::test::ScratchFolder;
using qv::zel::DllWString;
using qv::zel::osdep::CreateDirectories;
using qv::zel::osdep::GetFileName;
using qv::zel::osdep::GetTempDirectory;
using qv::zel::osdep::IsAbsolutePath;
using qv::zel::osdep::JoinPath;
using qv::zel::osdep::MakeDirectory;

namespace {

constexpr const char* kSite = "qv/zel/osdep/path";

using qv::test::Text;

// The invalid value must be ruled out first: it has every bit set, so the directory bit alone
// would make a missing path look like a directory.
bool IsDirectory(const std::u16string& path) {
    const auto attributes = qv::platform::GetFileAttributesW(path.c_str());
    return attributes != qv::platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & qv::platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True for a file and a directory alike, so a negative check also rules out a directory made under
// a file's name.
bool Exists(const std::u16string& path) {
    return qv::platform::GetFileAttributesW(path.c_str()) != qv::platform::INVALID_FILE_ATTRIBUTES;
}

TEST(PathTest, IsAbsolutePath) {
    struct Case {
        const char16_t* path;
        bool absolute;
    };
    // A drive is one or two letters, then a colon and a backslash: AB:\x passes, while ABC:\x has
    // a letter too many, A1:\x has a digit and C: lacks the backslash. Two leading backslashes are
    // enough by themselves.
    const Case cases[] = {
        {u"C:\\x", true},
        {u"AB:\\x", true},
        {u"c:\\", true},
        {u"\\\\", true},
        {u"\\\\server\\share", true},
        {u"\\\\?\\C:\\x", true},
        {u"\u00c9:\\x", true},  // a letter of the user's locale
        {u"C:x", false},
        {u"\\x", false},
        {u"1:\\x", false},
        {u"", false},
        {u"C", false},
        {u"C:", false},
        {u"AB:", false},
        {u"ABC:\\x", false},
        {u"A1:\\x", false},
        {u"\\", false},
        {u"x\\y", false},
        {u":\\x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
    }
    // Null stays out of the table because the trace label measures the path's length, which would
    // read through the pointer.
    EXPECT_FALSE(IsAbsolutePath(nullptr));
}

TEST(PathTest, JoinPath) {
    struct Case {
        const char16_t* base;
        const char16_t* relative;
        const char16_t* joined;
    };
    // An absolute right side replaces the base. Otherwise a backslash is added unless the base is
    // empty or already ends in one, without looking at the right side: C:\a with \b keeps both
    // backslashes, and C:\a with nothing becomes C:\a\.
    const Case cases[] = {
        {u"C:\\a", u"b", u"C:\\a\\b"},
        {u"C:\\a\\", u"b", u"C:\\a\\b"},
        {u"", u"b", u"b"},
        {u"C:\\a", u"D:\\b", u"D:\\b"},
        {u"C:\\a", u"\\b", u"C:\\a\\\\b"},
        {u"C:\\a", u"\\\\srv\\b", u"\\\\srv\\b"},
        {u"C:\\a", u"", u"C:\\a\\"},
        {u"", u"", u""},
        {u"a", u"b\\c", u"a\\b\\c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(JoinPath(DllWString(c.base), DllWString(c.relative))),
                  std::u16string(c.joined));
    }
}

TEST(PathTest, GetFileName) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
    };
    // A drive alone has no file name, with one letter or two, but 1: is no drive and comes back
    // whole. C:name also comes back whole, since only a backslash parts names here.
    const Case cases[] = {
        {u"C:", u""},
        {u"AB:", u""},
        {u"C:\\a\\b.txt", u"b.txt"},
        {u"C:\\a\\", u""},
        {u"b.txt", u"b.txt"},
        {u"C:name", u"C:name"},
        {u"1:", u"1:"},
        {u"", u""},
        {u"\\\\", u""},
        {u"\\\\srv\\share", u"share"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(GetFileName(DllWString(c.path))), std::u16string(c.name));
    }
}

// Beside the published GetFileName: a slash parts names too, and a drive
// alone is no folder's name only where a separator says so.
TEST(PathTest, LastName) {
    struct Case {
        std::u16string_view path;
        std::u16string_view name;
    };
    const Case cases[] = {
        {u"C:\\a\\b.html", u"b.html"}, {u"C:/a/b.html", u"b.html"},
        {u"C:\\a/b\\c", u"c"},         {u"C:\\a\\", u""},
        {u"b.html", u"b.html"},        {u"", u""},
        {u"\\\\srv\\share", u"share"}, {u"C:", u"C:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::u16string(qv::zel::osdep::LastName(c.path)), std::u16string(c.name))
            << std::string(c.path.begin(), c.path.end());
    }
}

// Names are compared as the file system compares them: each letter of
// either case alike, over all of Unicode, unit by unit.
TEST(PathTest, SameFileNameIgnoresTheCaseOfEveryLetter) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool same;
    };
    // Units are compared one to one, so ß cannot match SS: the two words have 6 and 7 units.
    // Accents count, so ü differs from u. Ÿ and ÿ are U+0178 and U+00FF, a pair that no fixed
    // offset between cases would find.
    const Case cases[] = {
        {u"Log.HTML", u"log.html", true},
        {u"\u00dcber.html", u"\u00fcber.html", true},          // Über, über
        {u"\u00c5\u00c6\u00d8", u"\u00e5\u00e6\u00f8", true},  // ÅÆØ, åæø
        {u"\u0414\u043e\u043c", u"\u0434\u041e\u041c", true},  // Дом, дОМ
        {u"\u03a9mega", u"\u03c9MEGA", true},                  // Ωmega, ωMEGA
        {u"\u0178", u"\u00ff", true},                          // Ÿ, ÿ
        {u"\u00fcber", u"uber", false},
        {u"stra\u00dfe", u"STRASSE", false},  // one unit is not two
        {u"log.html", u"log.htm", false},
        {u"a", u"b", false},
        {u"\u03c3.log", u"\u03a3.LOG", true},  // σ, Σ
        {u"", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(qv::zel::osdep::SameFileName(c.a, c.b), c.same);
        // The swapped call checks that the order of the two names does not matter.
        EXPECT_EQ(qv::zel::osdep::SameFileName(c.b, c.a), c.same);
    }
}

TEST(PathTest, TemporaryDirectoryIsAnExistingFolderWithItsBackslash) {
    const DllWString temp = GetTempDirectory();
    // Must stop the test on failure: with an empty string, End() - 1 below would point before the
    // text.
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_TRUE(IsAbsolutePath(temp.Text()));
    EXPECT_EQ(*(temp.End() - 1), u'\\');
    EXPECT_TRUE(IsDirectory(Text(temp)));
}

// GoogleTest builds a new fixture object for each test, so scratch is constructed anew each time.
class CreateDirectoriesTest : public ::testing::Test {
  protected:
    ScratchFolder scratch;
};

TEST_F(CreateDirectoriesTest, CreatesEveryDirectoryUpToTheLastBackslash) {
    // What follows the last backslash is taken as a file name, so a and a\b are made but c.txt is
    // not.
    CreateDirectories((scratch / u"a\\b\\c.txt").c_str());
    EXPECT_TRUE(IsDirectory(scratch / u"a"));
    EXPECT_TRUE(IsDirectory(scratch / u"a\\b"));
    EXPECT_FALSE(Exists(scratch / u"a\\b\\c.txt"));

    // The closing backslash makes e a directory too; in f\g below, g has none after it and is left
    // out.
    CreateDirectories((scratch / u"d\\e\\").c_str());
    EXPECT_TRUE(IsDirectory(scratch / u"d\\e"));

    CreateDirectories((scratch / u"f\\g").c_str());
    EXPECT_TRUE(IsDirectory(scratch / u"f"));
    EXPECT_FALSE(Exists(scratch / u"f\\g"));

    // Existing directories are passed over.
    CreateDirectories((scratch / u"a\\b\\x\\").c_str());
    EXPECT_TRUE(IsDirectory(scratch / u"a\\b\\x"));
}

TEST_F(CreateDirectoriesTest, DotsEndTheWalkAfterTheDirectoriesBeforeThem) {
    // The walk creates each directory before it looks at the next name and undoes nothing: a is
    // made, then the dots throw, and b is never reached.
    EXPECT_THROWS_AT(ex::InvalidArgument, CreateDirectories((scratch / u"a\\..\\b\\").c_str()),
                     kSite, 809);
    EXPECT_TRUE(IsDirectory(scratch / u"a"));
    EXPECT_FALSE(Exists(scratch / u"b"));
    EXPECT_THROWS_AT(ex::InvalidArgument, CreateDirectories((scratch / u".\\c\\").c_str()), kSite,
                     809);
    EXPECT_FALSE(Exists(scratch / u"c"));
}

TEST_F(CreateDirectoriesTest, FileInTheWayIsObjectAlreadyExists) {
    std::ofstream(HostPathOf(scratch / u"file")) << "x";
    // Without the file, the walk below would simply create a directory of that name and not throw.
    ASSERT_TRUE(Exists(scratch / u"file"));
    // The walk and a direct MakeDirectory report the same number, though the file is a middle part
    // of one path and the whole of the other.
    EXPECT_THROWS_AT(ex::ObjectAlreadyExists,
                     CreateDirectories((scratch / u"file\\sub\\x.txt").c_str()), kSite, 608);
    EXPECT_THROWS_AT(ex::ObjectAlreadyExists, MakeDirectory((scratch / u"file").c_str()), kSite,
                     608);
}

TEST(CreateDirectoriesBadPathTest, RejectsWhatIsNotAnAbsolutePathBeforeTouchingTheDisk) {
    EXPECT_THROWS_AT(ex::InvalidArgument, CreateDirectories(nullptr), kSite, 731);
    for (const char16_t* path : {u"", u"a\\b\\", u"C:a\\b\\", u"\\a\\b\\", u"C:", u"1:\\a\\"}) {
        EXPECT_THROWS_AT(ex::InvalidArgument, CreateDirectories(path), kSite, 728);
    }
    // No computer name to skip.
    for (const char16_t* path : {u"\\\\", u"\\\\server", u"\\\\?"}) {
        EXPECT_THROWS_AT(ex::InvalidArgument, CreateDirectories(path), kSite, 775);
    }
    // Only a drive or a prefix: nothing to create.
    for (const char16_t* path : {u"C:\\", u"C:\\file.txt", u"\\\\?\\", u"\\\\server\\share"}) {
        EXPECT_NO_THROW(CreateDirectories(path));
    }
}

TEST_F(CreateDirectoriesTest, LongPathFormSkipsItsPrefixAndDrive) {
    // The scratch path follows the prefix, so the walk has to pass both the prefix and the drive
    // before its first directory.
    const std::u16string longForm = u"\\\\?\\" + (scratch / u"long\\x\\");
    CreateDirectories(longForm.c_str());
    EXPECT_TRUE(IsDirectory(scratch / u"long\\x"));
}

TEST_F(CreateDirectoriesTest, MakeDirectoryTranslatesTheRuntimeError) {
    const std::u16string missingParent = scratch / u"none\\child";
    // Caught by hand because the message is checked as well; it must name the path that could not
    // be made.
    try {
        MakeDirectory(missingParent.c_str());
        // Without this, a call that returned normally would pass the test unnoticed.
        ADD_FAILURE() << "did not throw";
    } catch (const ex::AccessDenied& e) {
        EXPECT_EQ(e.GetLine(), 610);
        EXPECT_EQ(std::string(e.what()),
                  "Access denied: " + std::string(missingParent.begin(), missingParent.end()));
    }
    // A name the file system refuses.
    EXPECT_THROWS_AT(ex::AccessDenied, MakeDirectory((scratch / u"a*b").c_str()), kSite, 617);
    MakeDirectory((scratch / u"made").c_str());
    EXPECT_TRUE(IsDirectory(scratch / u"made"));
}

}  // namespace
