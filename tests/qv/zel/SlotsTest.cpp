// Slots read from member-function pointers: the reading itself, on both ABIs'
// encodings whatever the build, and the reference-counting slots that the
// page's interface begins with.
#include <gtest/gtest.h>

#include <cstddef>

#include "qv/zel/RefCounted.h"
#include "support/VirtualSlot.h"

namespace {

TEST(VirtualSlotTest, MicrosoftsVcallThunks) {
    const struct {
        unsigned char code[16];
        std::ptrdiff_t slot;
    } cases[] = {
        {{0x48, 0x8B, 0x01, 0xFF, 0x20}, 0},
        {{0x48, 0x8B, 0x01, 0xFF, 0x60, 0x08}, 1},
        {{0x48, 0x8B, 0x01, 0x48, 0xFF, 0x60, 0x50}, 10},  // with a REX prefix
        {{0x48, 0x8B, 0x01, 0xFF, 0xA0, 0x90, 0x01, 0x00, 0x00}, 50},
        {{0x48, 0x8B, 0x01, 0x48, 0x8B, 0x40, 0x18, 0x48, 0xFF, 0xE0}, 3},  // clang's
        {{0x48, 0x8B, 0x01, 0x48, 0x8B, 0x80, 0x00, 0x02, 0x00, 0x00}, 64},
        // Through an incremental-linking jump three bytes on.
        {{0xE9, 0x03, 0x00, 0x00, 0x00, 0xCC, 0xCC, 0xCC, 0x48, 0x8B, 0x01, 0xFF, 0x60, 0x10}, 2},
        // Not a thunk: a function's own code, a table entry out of step, an
        // operand of another register, a call, a negative displacement.
        {{0x55, 0x48, 0x89, 0xE5}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x60, 0x0C}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x61, 0x08}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x50, 0x08}, -1},
        {{0x48, 0x8B, 0x01, 0xFF, 0x60, 0xF8}, -1},
        {{0x48, 0x8B, 0x02, 0xFF, 0x60, 0x08}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::test::SlotFromVcallThunk(c.code), c.slot) << &c - cases;
    }
}

TEST(VirtualSlotTest, ItaniumPointers) {
    EXPECT_EQ(qv::test::SlotFromItaniumPointer(1), 0);
    EXPECT_EQ(qv::test::SlotFromItaniumPointer(1 + 7 * sizeof(void*)), 7);
    EXPECT_EQ(qv::test::SlotFromItaniumPointer(0x401000), -1);  // a function's address
}

struct DestructorFirst {
    virtual ~DestructorFirst() = default;
    virtual void After() {}
};

TEST(VirtualSlotTest, ADestructorTakesTheSlotsOfTheBuildsABI) {
    EXPECT_EQ(qv::test::SlotOf(&DestructorFirst::After), qv::test::kDestructorSlots);
}

TEST(RefCountedSlotsTest, AddRefThenRelease) {
    EXPECT_EQ(qv::test::SlotOf(&qv::zel::IRefCounted::AddRef), 0);
    EXPECT_EQ(qv::test::SlotOf(&qv::zel::IRefCounted::Release), 1);
}

}  // namespace
