/*
 * Checks how the OS error classes turn a Win32 or C runtime error number into an error code, a
 * message and the stored original number. WinError and PosixError take their default number from
 * state the platform holds, so the tests set that state just before constructing them. SystemText
 * supplies the expected Windows message independently of the class under test. Other tests cover
 * copying, the text AccessDenied builds from a path, and which catch clause each type reaches.
 */
#include "qv/zel/osdep/OSException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/Message.h"
#include "qv/zel/AccessDenied.h"

namespace ex = qv::zel::exception;
using qv::zel::DllWString;
using qv::zel::osdep::OSException;
using qv::zel::osdep::PosixError;
using qv::zel::osdep::WinError;

namespace {

// The system's own text for a code, as the system hands it out.
std::string SystemText(std::uint32_t code) {
    char* buffer = nullptr;
    const auto n = qv::platform::FormatMessageA(0x1300, nullptr, code, 0,
                                                reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = n != 0 ? std::string(buffer, n) : std::string();
    // The call stores its own allocation in buffer, so the text is copied into the string first
    // and the block released afterwards; buffer stays null if nothing was allocated.
    if (buffer != nullptr) {
        qv::platform::LocalFree(buffer);
    }
    return text;
}

struct Translation {
    std::int32_t win32;
    std::int32_t code;
};

TEST(WinErrorTest, TranslatesWin32CodesIntoErrorCodes) {
    // Several numbers share one code, such as 2, 3 and 15 giving 7, while unlisted ones such as
    // 9999 and -1 fall to 42. The cast for 5 is needed because 0x80070005U doesn't fit a signed
    // 32-bit field inside braces.
    const Translation cases[] = {
        {0, 0},     {2, 7},     {3, 7},
        {15, 7},    {4, 11},    {5, static_cast<std::int32_t>(0x80070005U)},
        {6, 1},     {87, 1},    {8, 2},
        {14, 2},    {11, 23},   {16, 8},
        {19, 8},    {32, 8},    {33, 8},
        {20, 37},   {23, -508}, {38, 4},
        {39, 9},    {80, -98},  {1, 42},
        {7, 42},    {122, 42},  {127, 42},
        {9999, 42}, {-1, 42},
    };
    for (const Translation& c : cases) {
        SCOPED_TRACE(c.win32);
        const WinError e(c.win32);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetOSErrorCode(), c.win32);
    }
}

TEST(WinErrorTest, SystemTextLosesItsFullStopAndLineEnd) {
    for (std::int32_t code : {2, 5, 87, 122, 126, 127}) {
        SCOPED_TRACE(code);
        const std::string system = SystemText(static_cast<std::uint32_t>(code));
        // At least four characters leave one after the three-character ending is cut, and keep
        // size() - 3 from wrapping below zero.
        ASSERT_GE(system.size(), 4u);
        ASSERT_EQ(system.substr(system.size() - 3), ".\r\n");
        const WinError e(code);
        EXPECT_EQ(std::string(e.what()), system.substr(0, system.size() - 3));
    }
}

TEST(WinErrorTest, DefaultTakesTheLastError) {
    // Set directly before the constructor, because any platform call in between could replace the
    // thread's last error.
    qv::platform::SetLastError(5);
    const WinError e;
    EXPECT_EQ(e.GetOSErrorCode(), 5);
    EXPECT_EQ(e.GetErrorCode(), static_cast<std::int32_t>(0x80070005U));
    EXPECT_STRNE(e.what(), "Unknown error");
}

TEST(WinErrorTest, CodeWithoutSystemTextKeepsUnknownError) {
    // Guards the premise: if the system had a message for 9999, the fallback text would not be
    // exercised.
    ASSERT_TRUE(SystemText(9999).empty());
    const WinError e(9999);
    EXPECT_STREQ(e.what(), "Unknown error");
    EXPECT_EQ(e.GetOSErrorCode(), 9999);
}

TEST(WinErrorTest, GivenTextIsKeptAsItIs) {
    const WinError e("library not loaded", 9999);
    EXPECT_STREQ(e.what(), "library not loaded");
    EXPECT_EQ(e.GetErrorCode(), 42);
    EXPECT_EQ(e.GetOSErrorCode(), 9999);
}

TEST(OSExceptionTest, DefaultIsUnknownErrorWithCode42) {
    const OSException e;
    EXPECT_STREQ(e.what(), "Unknown error");
    EXPECT_EQ(e.GetErrorCode(), 42);
    EXPECT_EQ(e.GetOSErrorCode(), 0);
}

TEST(PosixErrorTest, TakesTheRuntimeErrorAndItsText) {
    struct Case {
        int number;
        std::int32_t code;
    };
    for (const Case c : {Case{ENOENT, 7}, Case{0, 0}, Case{EEXIST, 42}, Case{EACCES, 42}}) {
        SCOPED_TRACE(c.number);
        *qv::platform::_errno() = c.number;
        // Reads the number stored through _errno() on the line above, so nothing that might change
        // it may come between.
        const PosixError e;
        EXPECT_EQ(e.GetOSErrorCode(), c.number);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_STREQ(e.what(), qv::platform::strerror(c.number));
    }
}

TEST(OSExceptionTest, CopiesOwnTheirTextAndKeepSiteAndNumber) {
    const WinError original = ex::WithLocation(WinError(2), "qv/zel/osdep/RegKey", 191);
    const WinError copy(original);
    // Different pointers with equal characters show that the copy holds its own buffer, so its
    // text doesn't depend on the original's lifetime.
    EXPECT_NE(copy.what(), original.what());
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_EQ(copy.GetFile(), original.GetFile());
    EXPECT_EQ(copy.GetLine(), 191);
    EXPECT_EQ(copy.GetOSErrorCode(), 2);

    const ex::AccessDenied denied(DllWString(u"C:\\x"));
    const ex::AccessDenied deniedCopy(denied);
    EXPECT_NE(deniedCopy.what(), denied.what());
    EXPECT_STREQ(deniedCopy.what(), denied.what());
}

TEST(AccessDeniedTest, NamesThePathInAnsiText) {
    const ex::AccessDenied e(DllWString(u"C:\\Caf\u00e9\\x"));
    // U+00E9 becomes the single byte E9, which holds for an ANSI code page such as 1252.
    EXPECT_STREQ(e.what(), "Access denied: C:\\Caf\xe9\\x");
    EXPECT_EQ(e.GetErrorCode(), static_cast<std::int32_t>(0x8ABC7019U));
    EXPECT_STREQ(ex::AccessDenied(DllWString()).what(), "Access denied: ");
}

// Which handlers catch which error.
template <class Error>
bool CaughtAsOSException(const Error& error) {
    try {
        // Throws a copy typed as Error, the template argument; a parameter of a base type would
        // slice the object and change which handler matches.
        throw error;
    } catch (const OSException&) {
        return true;
    } catch (const ex::Exception&) {
        return false;
    }
}

TEST(OSExceptionTest, HandlersChooseByType) {
    *qv::platform::_errno() = ENOENT;
    EXPECT_TRUE(CaughtAsOSException(PosixError()));
    EXPECT_TRUE(CaughtAsOSException(WinError(2)));
    EXPECT_FALSE(CaughtAsOSException(ex::AccessDenied(DllWString(u"C:\\x"))));
    try {
        // Catching by reference to std::exception still reaches the derived what(), so the message
        // equals that of a fresh WinError(5).
        throw WinError(5);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), WinError(5).what());
    }
}

}  // namespace
