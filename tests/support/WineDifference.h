// Where Wine answers otherwise than Windows' documentation says. The check
// still runs and asserts under Wine, Wine's own answer, so that a change in
// Wine shows; the difference is named in the test's output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "support/Platform.h"

namespace qv::test {

// `documented`, or under Wine `underWine`, with `difference` written out.
//   EXPECT_EQ(GetLastError(), AsDocumented<DWORD>(ERROR_NOT_LOCKED, ERROR_LOCK_VIOLATION,
//                                                 "Wine reports a range not held as locked"));
template <typename T>
T AsDocumented(const T& documented, const T& underWine, const char* difference) {
    if (!UnderWine()) {
        return documented;
    }
    std::printf("[ WINE     ] %s\n", difference);
    ::testing::Test::RecordProperty("wine_difference", difference);
    return underWine;
}

}  // namespace qv::test
