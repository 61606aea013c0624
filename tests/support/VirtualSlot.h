// Slot positions of virtual functions, read from member-function pointers on
// the ABI the test is built for.
//
// Itanium C++ ABI (GCC, Clang, MinGW): a pointer to a virtual member holds one
// plus the byte offset of the function's entry in the table, then the
// adjustment of `this`.
//
// Microsoft's ABI (x64): a pointer to a virtual member is the address of a
// vcall thunk, which loads the table pointer from the object and jumps through
// the entry at a fixed displacement. A class with more than one base adds the
// adjustment of `this` after the address.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv::test {

// The slot of a virtual member's Itanium encoding, or -1 when it is not one.
inline std::ptrdiff_t SlotFromItaniumPointer(std::uintptr_t ptr) {
    if (ptr % sizeof(void*) != 1) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>((ptr - 1) / sizeof(void*));
}

// The slot that x64 code at `code` jumps through, or -1 for code of another
// shape. Accepted: jumps of an incremental-linking table in front of the
// thunk (E9 rel32), then
//   48 8B 01              mov rax, [rcx]
//   (48) FF 20 / 60 d8 / A0 d32     jmp [rax + d]
// or the entry loaded and jumped to after that (clang's thunks, and those
// built with control-flow guard):
//   48 8B 00 / 40 d8 / 80 d32       mov rax, [rax + d]
inline std::ptrdiff_t SlotFromVcallThunk(const unsigned char* code) {
    // An incremental-linking table entry is a relative jump to the thunk.
    for (int hops = 0; hops < 4 && code[0] == 0xE9; ++hops) {
        std::int32_t relative;
        std::memcpy(&relative, code + 1, sizeof relative);
        code += 5 + relative;
    }
    if (code[0] != 0x48 || code[1] != 0x8B || code[2] != 0x01) {
        return -1;
    }
    code += 3;
    std::int64_t displacement = -1;
    // The displacement of the [rax + d] operand whose ModRM byte is at `at`,
    // given the register field that the instruction's form requires.
    const auto operand = [&displacement](const unsigned char* at, unsigned char reg) {
        const unsigned char modrm = at[0];
        if ((modrm & 0x07) != 0 || ((modrm >> 3) & 0x07) != reg) {
            return false;
        }
        switch (modrm >> 6) {
            case 0:
                displacement = 0;
                return true;
            case 1:
                displacement = static_cast<std::int8_t>(at[1]);
                return true;
            case 2: {
                std::int32_t d32;
                std::memcpy(&d32, at + 1, sizeof d32);
                displacement = d32;
                return true;
            }
            default:
                return false;
        }
    };
    // The jump may carry a REX prefix, as tail jumps on x64 do.
    const unsigned char* jump = code[0] == 0x48 ? code + 1 : code;
    const bool jumpsThroughTheEntry = jump[0] == 0xFF && operand(jump + 1, 4);
    if (!jumpsThroughTheEntry && !(code[0] == 0x48 && code[1] == 0x8B && operand(code + 2, 0))) {
        return -1;
    }
    if (displacement < 0 || displacement % static_cast<std::int64_t>(sizeof(void*)) != 0) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>(displacement / static_cast<std::int64_t>(sizeof(void*)));
}

template <class F>
std::ptrdiff_t SlotOf(F function) {
#if defined(_MSC_VER)
    static_assert(sizeof(function) == sizeof(void*) || sizeof(function) == 2 * sizeof(void*),
                  "a class of single or multiple inheritance");
    std::uintptr_t code;
    std::memcpy(&code, &function, sizeof code);
    if constexpr (sizeof(function) > sizeof(void*)) {
        int adjustment;
        std::memcpy(&adjustment, reinterpret_cast<const unsigned char*>(&function) + sizeof code,
                    sizeof adjustment);
        EXPECT_EQ(adjustment, 0) << "not in the primary table";
    }
    const std::ptrdiff_t slot = SlotFromVcallThunk(reinterpret_cast<const unsigned char*>(code));
#else
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    static_assert(sizeof(function) == sizeof(rep));
    std::memcpy(&rep, &function, sizeof rep);
    EXPECT_EQ(rep.adj, 0) << "not in the primary table";
    const std::ptrdiff_t slot = SlotFromItaniumPointer(rep.ptr);
#endif
    EXPECT_GE(slot, 0) << "not a virtual function";
    return slot;
}

// The slots of a virtual destructor: Itanium's ABI gives it two (complete and
// deleting), Microsoft's one (the deleting destructor with a flag).
#if defined(_MSC_VER)
constexpr std::ptrdiff_t kDestructorSlots = 1;
#else
constexpr std::ptrdiff_t kDestructorSlots = 2;
#endif

}  // namespace qv::test
