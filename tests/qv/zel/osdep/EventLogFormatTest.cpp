// The event log's layout on its own: markers formatted and read, the capacity
// a file's length or markers give, what a row is and how it is put right.
#include "qv/zel/osdep/EventLogFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/EventLogFiles.h"

namespace {

namespace layout = qv::zel::osdep::eventlog;
using namespace qv::test::eventlog;

std::string Text(const layout::Markers& markers) {
    return std::string(markers.data(), markers.size());
}

// A marker whose number field holds `field`, as a damaged file may have it.
std::string FieldMarker(const std::string& field) {
    return "<!--" + Padded(field, 10) + "-->\n";
}

// The markers of a file, then the header, as a reader sees its first bytes.
std::string Head(const std::string& markers) {
    return markers + kHeader;
}

TEST(EventLogFormatTest, MarkersHoldTheirDigitsLeftAligned) {
    EXPECT_EQ(Text(layout::MakeMarkers(0, 99999, 4294967295U)),
              Marker(0) + Marker(99999) + Marker(4294967295U));
}

TEST(EventLogFormatTest, MarkersAreReadAsTheRuntimeReadsANumber) {
    const std::string head = Head(FieldMarker(" \t+12x") + FieldMarker("-7") + FieldMarker("abc"));
    const layout::Counters c = layout::ParseMarkers(head.c_str());
    EXPECT_EQ(c.inUse, 12);
    EXPECT_EQ(c.newest, -7);
    EXPECT_EQ(c.capacity, 0);
}

TEST(EventLogFormatTest, AFieldEndsAtItsTenthByte) {
    std::string head = Head(Marker(1234567890) + Marker(0) + Marker(0));
    // Digits that run on into the marker's frame are not the field's.
    head.replace(14, 2, "55");
    EXPECT_EQ(layout::ParseMarkers(head.c_str()).inUse, 1234567890);
}

TEST(EventLogFormatTest, OnlyCountersOfARingFit) {
    // A field beyond 32 bits is no counter, and is not taken for one.
    const layout::Counters c =
        layout::ParseMarkers(Head(FieldMarker("9999999999") + Marker(1) + Marker(1)).c_str());
    EXPECT_EQ(c.inUse, 9999999999LL);
    EXPECT_FALSE(layout::Fits(c));
    EXPECT_TRUE(layout::Fits({1, 1, 1}));
    EXPECT_TRUE(layout::Fits({3, 2, 3}));
    EXPECT_FALSE(layout::Fits({2, 1, 3}));  // not full, yet the newest is not the last
    EXPECT_FALSE(layout::Fits({1, 0, 3}));
    EXPECT_FALSE(layout::Fits({0, 0, 100000}));
}

// Positions count the ring's events oldest first; appends go to the row
// after the newest, over the oldest once the ring is full.
TEST(EventLogFormatTest, RingArithmetic) {
    struct Case {
        std::uint32_t capacity;
        layout::Ring ring;
        std::vector<std::uint32_t> rows;  // at positions 0, 1, ...
        std::uint32_t next;
    };
    const Case cases[] = {
        {1, {0, 0}, {}, 1},
        {1, {1, 1}, {1}, 1},
        {5, {0, 0}, {}, 1},
        {5, {3, 3}, {1, 2, 3}, 4},
        {5, {5, 5}, {1, 2, 3, 4, 5}, 1},
        {5, {5, 2}, {3, 4, 5, 1, 2}, 3},
        {5, {5, 1}, {2, 3, 4, 5, 1}, 2},
        {99999, {99999, 99998}, {99999, 1, 2}, 99999},  // the first three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.capacity << ": " << c.ring.inUse << ", " << c.ring.newest);
        EXPECT_EQ(layout::NextRow(c.capacity, c.ring.newest), c.next);
        EXPECT_EQ(layout::RowsOnFrom(c.capacity, c.ring.newest, c.next), c.capacity == 1 ? 0U : 1U);
        for (std::uint32_t p = 0; p < c.rows.size(); ++p) {
            EXPECT_EQ(layout::RowAt(c.capacity, c.ring, p), c.rows[p]) << p;
            EXPECT_EQ(layout::PositionOf(c.capacity, c.ring, c.rows[p]), p) << p;
        }
    }
    // Appends that took the newest row from 4 to 2 of 5 went round.
    EXPECT_EQ(layout::RowsOnFrom(5, 4, 2), 3U);
    EXPECT_EQ(layout::RowsOnFrom(99999, 99999, 1), 1U);
}

// Markers are trusted when their counters fit the ring and their bytes are
// exactly a writer's: a number written otherwise reads the same but is not.
TEST(EventLogFormatTest, OnlyAWritersMarkersAreTrusted) {
    struct Case {
        std::string markers;
        std::uint32_t capacity;
        bool trusted;
    };
    const Case cases[] = {
        {Marker(2) + Marker(2) + Marker(5), 5, true},
        {Marker(5) + Marker(3) + Marker(5), 5, true},
        {Marker(0) + Marker(0) + Marker(5), 5, true},
        {Marker(2) + Marker(2) + Marker(5), 4, false},          // another capacity
        {Marker(2) + Marker(1) + Marker(5), 5, false},          // counters no ring has
        {FieldMarker("02") + Marker(2) + Marker(5), 5, false},  // digits not a writer's
        {FieldMarker(" 2") + Marker(2) + Marker(5), 5, false},
        {Marker(2) + Marker(2) + FieldMarker("5x"), 5, false},
    };
    for (const Case& c : cases) {
        layout::Counters read;
        EXPECT_EQ(layout::TrustedMarkers(Head(c.markers).c_str(), c.capacity, read), c.trusted)
            << c.markers;
        EXPECT_EQ(read.capacity, 5) << c.markers;
    }
}

TEST(EventLogFormatTest, CapacityComesFromALengthOfWholeRows) {
    EXPECT_EQ(layout::CapacityOfLength(643), 0U);
    EXPECT_EQ(layout::CapacityOfLength(2698), 3U);
    EXPECT_EQ(layout::CapacityOfLength(68499958), 99999U);
    EXPECT_FALSE(layout::CapacityOfLength(642).has_value());
    EXPECT_FALSE(layout::CapacityOfLength(2697).has_value());
    EXPECT_FALSE(layout::CapacityOfLength(2699).has_value());
    EXPECT_FALSE(layout::CapacityOfLength(68500643).has_value());  // 100,000 rows
}

TEST(EventLogFormatTest, MarkersGiveTheCapacityWhenAllItsRowsOrTheHeaderStand) {
    const std::string head = Head(Marker(1) + Marker(1) + Marker(3));
    // Rows 1 to 3 end at byte 2673; the footer may be torn or grown.
    EXPECT_EQ(layout::CapacityOfRows(2673, head.c_str()), 3U);
    EXPECT_EQ(layout::CapacityOfRows(5000, head.c_str()), 3U);
    // Cut short behind a whole header: a log that lost rows at its end.
    EXPECT_EQ(layout::CapacityOfRows(2672, head.c_str()), 3U);
    EXPECT_EQ(layout::CapacityOfRows(618, head.c_str()), 3U);
    std::string torn = head;
    torn[300] = '?';
    EXPECT_EQ(layout::CapacityOfRows(2673, torn.c_str()), 3U);
    EXPECT_FALSE(layout::CapacityOfRows(2672, torn.c_str()).has_value());
    const std::string negative = Head(Marker(1) + Marker(1) + FieldMarker("-3"));
    EXPECT_FALSE(layout::CapacityOfRows(5000, negative.c_str()).has_value());
}

TEST(EventLogFormatTest, HeaderAndFooterAreRecognisedWhole) {
    std::string head = Head(Marker(0) + Marker(3) + Marker(3));
    EXPECT_TRUE(layout::HoldsHeader(head.c_str()));
    head[300] = '?';
    EXPECT_FALSE(layout::HoldsHeader(head.c_str()));
    std::string footer = kFooter;
    EXPECT_TRUE(layout::IsFooter(footer.c_str()));
    footer[24] = ' ';
    EXPECT_FALSE(layout::IsFooter(footer.c_str()));
}

TEST(EventLogFormatTest, RowsAreToldByTheirTextsAndFixedParts) {
    const std::string newest = Row(kNewestPrefix, "", "1000", "m", "7", "d");
    const std::string ordinary = Row(kOrdinaryPrefix, "", "1000", "m", "7", "d");
    EXPECT_TRUE(layout::RowIsExact(newest.c_str(), layout::RowRole::Newest));
    EXPECT_FALSE(layout::RowIsExact(newest.c_str(), layout::RowRole::Older));
    EXPECT_TRUE(layout::RowIsExact(ordinary.c_str(), layout::RowRole::Older));
    EXPECT_TRUE(layout::RowIsExact(BlankRow().c_str(), layout::RowRole::Older));
    EXPECT_FALSE(layout::RowIsExact(BlankRow().c_str(), layout::RowRole::Newest));

    // A torn prefix leaves a row that is read, but not as a writer left it.
    std::string torn = newest;
    torn.replace(0, 10, "##########");
    const layout::RowLook look = layout::LookAtRow(torn.c_str());
    EXPECT_TRUE(look.written);
    EXPECT_FALSE(look.highlighted);
    EXPECT_FALSE(look.exact);

    // With most fixed texts gone, the bytes are no row to read.
    std::string wrecked = ordinary;
    const std::size_t kBroken[] = {0, 90, 118, 382};  // the prefix and three fixed texts
    for (std::size_t at : kBroken) {
        wrecked[at] = '#';
    }
    EXPECT_FALSE(layout::LookAtRow(wrecked.c_str()).written);
}

TEST(EventLogFormatTest, NormalizingKeepsTextsAndMendsTheRest) {
    std::string row = Row(kNewestPrefix, "", "1000", "m", "7", "d");
    row.replace(0, 10, "##########");
    row[row.size() - 3] = '#';  // inside the closing texts
    layout::NormalizeRow(row.data(), layout::RowRole::Older);
    EXPECT_EQ(row, Row(kOrdinaryPrefix, "", "1000", "m", "7", "d"));

    std::string empty = BlankRow();
    empty.replace(0, kNewestPrefix.size(), kNewestPrefix);
    layout::NormalizeRow(empty.data(), layout::RowRole::Newest);
    EXPECT_EQ(empty, BlankRow());
}

TEST(EventLogFormatTest, NewestRowEscapesTextsAndCutsThemWhole) {
    const auto row = layout::MakeNewestRow("<t>", 1000, "a&b", 7, "\"q\"");
    EXPECT_EQ(std::string(row.data(), row.size()),
              Row(kNewestPrefix, "&lt;t&gt;", "1000", "a&amp;b", "7", "&quot;q&quot;"));

    // 254 bytes leave no room for the five of "&amp;": it is left out whole.
    const std::string description = std::string(254, 'x') + "&";
    const auto cut = layout::MakeNewestRow("", 1234567, "", 12, description);
    EXPECT_EQ(std::string(cut.data(), cut.size()),
              Row(kNewestPrefix, "", "123456", "", "12", std::string(254, 'x')));
}

}  // namespace
