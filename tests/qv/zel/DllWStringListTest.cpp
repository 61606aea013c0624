/*
 * Checks a growing list of strings through its public calls and through its raw bytes. One helper
 * copies the elements out as standard strings, so whole contents can be compared in order. Another
 * lays the list's memory over three pointers, which ties the layout to what Data, Size and
 * Capacity report after every Add.
 */
#include "qv/zel/DllWStringList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using qv::zel::DllWString;
using qv::zel::DllWStringList;

namespace {

std::vector<std::u16string> Texts(const DllWStringList& list) {
    std::vector<std::u16string> texts;
    for (std::uint32_t i = 0; i < list.Size(); ++i) {
        texts.emplace_back(list[i].Text(), list[i].Size());
    }
    return texts;
}

// The host reads the three pointers directly.
struct HostView {
    const DllWString* start;
    const DllWString* end;
    const DllWString* limit;
};

// Copies the bytes instead of casting the reference, so no list is accessed as an unrelated type.
// The size assertion stops the build if a member or a virtual table pointer is added to the list.
HostView ViewOf(const DllWStringList& list) {
    static_assert(sizeof(DllWStringList) == sizeof(HostView));
    HostView view;
    std::memcpy(&view, &list, sizeof view);
    return view;
}

TEST(DllWStringListTest, StartsEmptyWithoutStorage) {
    const DllWStringList list;
    EXPECT_EQ(list.Size(), 0U);
    EXPECT_TRUE(list.IsEmpty());
    const HostView view = ViewOf(list);
    EXPECT_EQ(view.start, nullptr);
    EXPECT_EQ(view.end, nullptr);
    EXPECT_EQ(view.limit, nullptr);
}

TEST(DllWStringListTest, GrowsByTheListGrowthCountAndKeepsTheOrder) {
    DllWStringList list;
    // Capacity after each Add. A full list goes from c to 2c + 1, so the adds that find 0, 1, 3
    // and 7 elements reallocate and the others fill free room.
    const std::uint32_t capacities[] = {1, 3, 3, 7, 7, 7, 7, 15};
    std::vector<std::u16string> expected;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::u16string text(i + 1, static_cast<char16_t>(u'a' + i));
        list.Add(DllWString(text.c_str()));
        expected.push_back(text);
        EXPECT_EQ(list.Capacity(), capacities[i]) << i;
        const HostView view = ViewOf(list);
        EXPECT_EQ(view.start, list.Data());
        EXPECT_EQ(view.end, list.Data() + list.Size());
        EXPECT_EQ(view.limit, list.Data() + list.Capacity());
    }
    EXPECT_EQ(Texts(list), expected);
}

TEST(DllWStringListTest, AddsCopies) {
    DllWStringList list;
    DllWString text(u"Initial Value");
    list.Add(text);
    text.Append(u"!");
    EXPECT_NE(list[0].Text(), text.Text());
    EXPECT_EQ(Texts(list), std::vector<std::u16string>{u"Initial Value"});
}

TEST(DllWStringListTest, AnElementOfAFullListCanBeAddedToIt) {
    DllWStringList list;
    list.Add(DllWString(u"first"));
    // Without a full list the next Add would not reallocate, and the case would not be exercised.
    // Capacity goes from 1 to 3 there, which leaves room for the third element.
    ASSERT_EQ(list.Size(), list.Capacity());
    list.Add(list[0]);  // the source lives in the storage being replaced
    list.Add(list[1]);  // and one added where there is room
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"first", u"first", u"first"}));
}

}  // namespace
