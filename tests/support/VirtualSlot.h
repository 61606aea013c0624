// Slot positions of virtual functions, read from member-function pointers.
// Under the Itanium C++ ABI (GCC, Clang, MinGW) a pointer to a virtual member
// holds one plus the byte offset of the function's entry in the table.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv::test {

template <class F>
std::ptrdiff_t SlotOf(F function) {
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof(function) == sizeof(rep));
    std::memcpy(&rep, &function, sizeof rep);
    EXPECT_EQ(rep.ptr % sizeof(void*), 1U) << "not a virtual function";
    EXPECT_EQ(rep.adj, 0) << "not in the primary table";
    return static_cast<std::ptrdiff_t>(rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The Itanium ABI gives a virtual destructor two slots (complete and
// deleting); the maker's compiler gives it one. Slots after it differ by one.
constexpr std::ptrdiff_t kExtraDestructorSlots = 1;

}  // namespace qv::test
