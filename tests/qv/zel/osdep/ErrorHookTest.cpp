// Linux only: failures made by the emulated platform's hooks.
#include <gtest/gtest.h>

#include <string>

#include "platform/Error.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/AccessDenied.h"
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AnsiToWide.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/WideToAnsi.h"
#include "support/AllocationGuard.h"
#include "support/ErrorSite.h"

namespace emu = qv::platform::emulated;
namespace ex = qv::zel::exception;
using qv::zel::BadAllocation;
using qv::zel::DllString;
using qv::zel::DllWString;
using qv::zel::osdep::AnsiToWide;
using qv::zel::osdep::WideToAnsi;
using qv::zel::osdep::WinError;

namespace {

class SystemTextTest : public ::testing::Test {
  protected:
    // gtest runs this after a failed assertion too, so a text set by one case does not outlive its
    // test.
    void TearDown() override { emu::SetSystemMessage(kCode, nullptr); }
    static constexpr std::uint32_t kCode = 9999;
};

// The message ends at the first line end, and a full stop goes only if it stands directly before
// that. So ".\r\n" becomes empty, "Stop!" loses only what follows it, and "No line end." keeps its
// stop because no line end comes after it.
TEST_F(SystemTextTest, OnlyAFullStopInFrontOfTheLineEndIsDropped) {
    struct Case {
        const char* system;
        const char* message;
    };
    const Case cases[] = {
        {"Library missing.\r\n", "Library missing"},
        {"Library missing\r\n", "Library missing"},  // the last letter stays
        {"Stop!\r\nSecond line.\r\n", "Stop!"},
        {"\r\n", ""},
        {".\r\n", ""},
        {"No line end.", "No line end."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        emu::SetSystemMessage(kCode, c.system);
        EXPECT_STREQ(WinError(kCode).what(), c.message);
    }
}

class ErrorAllocationTest : public qv::test::AllocationGuardTest {};

TEST_F(ErrorAllocationTest, RunningOutOfMemoryWhileBuildingAMessageLeaksNothing) {
    for (std::uint64_t n : {1, 2}) {
        SCOPED_TRACE(n);
        // Armed inside the loop, so each pass starts its own count and the failure is lifted
        // before the next one.
        emu::ScopedAllocationFailure fail(n);
        EXPECT_THROW(WinError(2), BadAllocation);  // the default text, then the system's
    }
    // The prefix, the converted path, then growing the prefix (its doubled
    // attempt and the exact one).
    for (std::uint64_t n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        // Built before the failure is armed, so that its own allocations do not use up the count.
        const DllWString path(u"C:\\x");
        emu::ScopedAllocationFailure fail(n, true);
        // The braces matter: with parentheses the statement would declare a new variable called
        // path instead of building an exception from this one.
        EXPECT_THROW(ex::AccessDenied{path}, BadAllocation);
    }
    // This one must be built whole, so that the armed failure meets the copy below and not the
    // original.
    const ex::AccessDenied denied(DllWString(u"C:\\x"));
    emu::ScopedAllocationFailure fail(1);
    EXPECT_THROW(ex::AccessDenied{denied}, BadAllocation);
}

class ConversionFailureTest : public qv::test::AllocationGuardTest {
  protected:
    // A test that stops early can leave a failure armed; it is disarmed here before the base
    // fixture finishes, which the override has to call itself.
    void TearDown() override {
        emu::FailConversion(0, 0);
        AllocationGuardTest::TearDown();
    }
};

// Without an output range the functions only measure, with one they convert, and each form has its
// own site: 142 and 173 for AnsiToWide, 151 and 178 for WideToAnsi. The failure is armed anew
// before each call.
TEST_F(ConversionFailureTest, SystemFailuresCarryTheirSites) {
    const char* text = "abc";
    const char16_t* wide = u"abc";
    char16_t wideOut[3];
    char narrowOut[3];

    emu::FailConversion(1, qv::platform::ERROR_INVALID_PARAMETER);
    EXPECT_THROWS_AT(WinError, AnsiToWide(text, text + 3, ""), "qv/zel/osdep/AnsiToWide", 142);
    emu::FailConversion(1, qv::platform::ERROR_INVALID_PARAMETER);
    char16_t* wideLast = wideOut + 3;
    EXPECT_THROWS_AT(WinError, AnsiToWide(text, text + 3, "", wideOut, wideLast),
                     "qv/zel/osdep/AnsiToWide", 173);
    emu::FailConversion(1, qv::platform::ERROR_INVALID_PARAMETER);
    EXPECT_THROWS_AT(WinError, WideToAnsi(wide, wide + 3, ""), "qv/zel/osdep/WideToAnsi", 151);
    emu::FailConversion(1, qv::platform::ERROR_INVALID_PARAMETER);
    char* narrowLast = narrowOut + 3;
    EXPECT_THROWS_AT(WinError, WideToAnsi(wide, wide + 3, "", narrowOut, narrowLast),
                     "qv/zel/osdep/WideToAnsi", 178);
}

TEST_F(ConversionFailureTest, EmptyRangesDoNotCallTheSystem) {
    const char* text = "abc";
    // The armed failure serves as a tripwire: an empty range that reached the system would throw
    // WinError in one of the next four checks.
    emu::FailConversion(1, qv::platform::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(AnsiToWide(text, text, ""), 0u);
    EXPECT_EQ(WideToAnsi(u"", u"" + 0, ""), 0u);
    EXPECT_TRUE(DllWString("").IsEmpty());
    EXPECT_TRUE(DllString(DllWString()).IsEmpty());
    // The failure is still pending: nothing above reached the system.
    EXPECT_THROW(AnsiToWide(text, text + 1, ""), WinError);
}

TEST_F(ConversionFailureTest, FailedConstructorsReleaseTheirStorageAndPassTheErrorOn) {
    // The measure succeeds, the conversion into the new storage fails.
    emu::FailConversion(2, qv::platform::ERROR_INVALID_PARAMETER);
    // Caught by hand because the checks need the exception's site and code, not just its type.
    try {
        DllWString w("abc");
        ADD_FAILURE() << "did not throw";
    } catch (const WinError& e) {
        // 173 is the converting form's site; 142 would mean that the measure had failed instead.
        EXPECT_EQ(e.GetLine(), 173);
        EXPECT_EQ(e.GetOSErrorCode(), 87);
    }
    const DllWString wide(u"abc");
    // A code other than the first half's, so an error left over from there could not pass the
    // check for 1004.
    emu::FailConversion(2, qv::platform::ERROR_INVALID_FLAGS);
    try {
        DllString n(wide);
        ADD_FAILURE() << "did not throw";
    } catch (const WinError& e) {
        EXPECT_EQ(e.GetLine(), 178);
        EXPECT_EQ(e.GetOSErrorCode(), 1004);
    }
    // Allocation failure after a successful measure.
    emu::ScopedAllocationFailure fail(1);
    // The storage is requested between the measure and the conversion, so failing the first
    // allocation hits the string's own buffer.
    EXPECT_THROW(DllWString("abc"), BadAllocation);
}

}  // namespace
