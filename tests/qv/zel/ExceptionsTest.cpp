/*
 * Checks the error codes, texts and source locations of the exception classes, and which handlers
 * catch them. A table of factories creates each plain type on the heap and reads it back through
 * the root class. A type that counts its instances follows the copies WithLocation makes, and the
 * last tests throw real exceptions to see that the static type survives stamping and that handlers
 * match by class.
 */
#include "qv/zel/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ex = qv::zel::exception;

namespace {

struct PlainCase {
    const char* name;
    std::int32_t code;
    const char* text;
    ex::Exception* (*make)();
};

// Gives every row the same function pointer type whatever class it creates. The caller owns the
// object and must delete it.
template <class E>
ex::Exception* Make() {
    return new E();
}

// The codes have the top bit set, so they are written unsigned and cast; as 32-bit signed values
// they are negative.
const PlainCase kPlainCases[] = {
    {"Exception", -1, "unspecified exception", &Make<ex::Exception>},
    {"OutOfRange", static_cast<std::int32_t>(0x8ABC7007U), "Out of range", &Make<ex::OutOfRange>},
    {"UnableToConvert", static_cast<std::int32_t>(0x8ABC7034U), "Unable to convert.",
     &Make<ex::UnableToConvert>},
    {"InvalidArgument", static_cast<std::int32_t>(0x8ABC700FU), "Invalid argument(s)",
     &Make<ex::InvalidArgument>},
    {"ObjectAlreadyExists", static_cast<std::int32_t>(0x8ABC7009U), "Object already exists",
     &Make<ex::ObjectAlreadyExists>},
    {"InvalidOperation", static_cast<std::int32_t>(0x8ABC700EU), "Invalid operation",
     &Make<ex::InvalidOperation>},
    {"InvalidLocale", static_cast<std::int32_t>(0x8ABC7024U), "Invalid locale",
     &Make<ex::InvalidLocale>},
};

TEST(ExceptionsTest, CodesAndTextsThroughTheRootInterface) {
    for (const PlainCase& c : kPlainCases) {
        SCOPED_TRACE(c.name);
        const ex::Exception* e = c.make();
        EXPECT_EQ(e->GetErrorCode(), c.code);
        EXPECT_STREQ(e->what(), c.text);
        EXPECT_EQ(e->GetLine(), 0);
        EXPECT_EQ(e->GetFile(), nullptr);
        delete e;  // virtual destructor through the root
    }
}

// Counts live instances, to see that WithLocation's temporary is gone.
struct CountedError : ex::OutOfRange {
    static int live;
    CountedError() { ++live; }
    // Copies have to be counted too, since each one also runs the destructor; otherwise the count
    // would fall below zero. Passing other to the base carries the location along.
    CountedError(const CountedError& other) : ex::OutOfRange(other) { ++live; }
    ~CountedError() override { --live; }
};
int CountedError::live = 0;

TEST(ExceptionsTest, WithLocationStampsACopyAndDropsTheTemporary) {
    // The exception keeps this pointer and not the characters, so the text must outlive every
    // copy. Static storage guarantees that.
    static const char kSite[] = "qv/zel/somewhere";
    {
        const CountedError stamped = ex::WithLocation(CountedError(), kSite, 77);
        // The temporary argument dies at the end of the declaration above, which leaves only the
        // stamped object. A leaked copy would make this 2.
        EXPECT_EQ(CountedError::live, 1);
        EXPECT_EQ(stamped.GetLine(), 77);
        EXPECT_EQ(stamped.GetFile(), kSite);  // the pointer itself, not a copy of the text

        const CountedError copy = stamped;
        EXPECT_EQ(copy.GetFile(), stamped.GetFile());
        EXPECT_EQ(copy.GetLine(), 77);
    }
    EXPECT_EQ(CountedError::live, 0);
}

TEST(ExceptionsTest, ThrownStampedErrorsAreCaughtByRootAndStandardHandlers) {
    try {
        throw ex::WithLocation(ex::InvalidLocale(), "qv/zel/osdep/_GetCodePageID", 58);
    } catch (const ex::Exception& e) {
        EXPECT_STREQ(e.GetFile(), "qv/zel/osdep/_GetCodePageID");
        EXPECT_EQ(e.GetLine(), 58);
        EXPECT_EQ(e.GetErrorCode(), static_cast<std::int32_t>(0x8ABC7024U));
    }
    bool caught = false;
    try {
        throw ex::WithLocation(ex::UnableToConvert(), "f", 1);
    } catch (const std::exception& e) {
        // Comparing the text here shows that what() is overridden for the standard base as well,
        // not merely that something was caught.
        caught = std::strcmp(e.what(), "Unable to convert.") == 0;
    }
    EXPECT_TRUE(caught);
}

TEST(ExceptionsTest, HandlersChooseByType) {
    bool caughtAsOutOfRange = false;
    try {
        throw ex::UnableToConvert();
    } catch (const ex::OutOfRange&) {
        // Reached only if UnableToConvert derived from OutOfRange. Handlers are tried in order, so
        // the narrower one has to stand before the root handler, which would otherwise take
        // everything.
        caughtAsOutOfRange = true;
    } catch (const ex::Exception&) {
    }
    EXPECT_FALSE(caughtAsOutOfRange);
}

}  // namespace
