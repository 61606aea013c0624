// Checks that an operation throws a given error type stamped with a given site.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qv::test {

// Runs f; it must throw Error (or a subclass) with the given source text and line.
// A null file expects an unstamped error (no file, line 0).
template <class Error, class F>
::testing::AssertionResult ThrowsAt(F&& f, const char* file, int line) {
    try {
        f();
    } catch (const Error& e) {
        const bool fileMatches =
            file == nullptr ? e.GetFile() == nullptr
                            : e.GetFile() != nullptr && std::strcmp(e.GetFile(), file) == 0;
        if (fileMatches && e.GetLine() == line) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "thrown at " << (e.GetFile() ? e.GetFile() : "(no file)") << ":" << e.GetLine()
               << ", expected " << (file ? file : "(no file)") << ":" << line;
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw another error: " << e.what();
    }
    return ::testing::AssertionFailure() << "did not throw";
}

}  // namespace qv::test

#define EXPECT_THROWS_AT(Error, statement, file, line) \
    EXPECT_TRUE(::qv::test::ThrowsAt<Error>([&] { statement; }, file, line))
