// Whether the bytes of an event-log file are a well-formed log of a given
// capacity: three markers of counters that fit the ring, the header, rows that
// keep their prefixes and fixed texts, the newest-row highlight where the
// counters say, and the footer, 643 + 685 R bytes in all; and whether the next
// process continues a file into such a log. Shared by the fuzz target and the
// fault sweeps.
// The offsets are literals on purpose, not the writer's layout table: an
// independent model of the file checks the writer rather than repeating it.
#pragma once

#include <cstdint>
#include <string>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogFiles.h"

namespace qv::test::eventlog {

// The counters a well-formed file holds.
struct LogCounters {
    std::uint32_t inUse = 0;
    std::uint32_t newest = 0;
    std::uint32_t capacity = 0;
};

enum class LogState {
    // As a new or resized file, or a completed append, leaves it: each marker
    // its number's digits filled up with spaces, the highlight on the newest
    // row when rows are in use and on none otherwise.
    Complete,
    // As any append may leave it, also one a failure stopped, and as an
    // opener takes it on: a marker's number where a reader finds it (after
    // blanks, up to the first other byte), the highlight on no row, on the
    // newest or on the one after it.
    Readable,
};

// The number in a marker at `at`, read as the state allows; false when the
// marker is no marker of a counter.
inline bool ReadMarker(const std::string& bytes, std::size_t at, LogState state,
                       std::uint32_t& value) {
    if (bytes.compare(at, 4, "<!--") != 0 || bytes.compare(at + 14, 4, "-->\n") != 0) {
        return false;
    }
    const std::string field = bytes.substr(at + 4, 10);
    std::size_t i = 0;
    bool negative = false;
    if (state == LogState::Readable) {
        while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) {
            ++i;
        }
        negative = i < field.size() && field[i] == '-';
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
            ++i;
        }
    }
    const std::size_t digits = i;
    std::uint64_t number = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>(field[i] - '0');
    }
    if (state == LogState::Complete &&
        (i == digits || field.find_first_not_of(' ', i) != std::string::npos)) {
        return false;
    }
    if (number > 0xFFFFFFFFu || (negative && number != 0)) {
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

// What is wrong with the file, or the empty text when nothing is.
inline std::string LogFileFault(const std::string& bytes, std::uint32_t capacity,
                                LogCounters* counters = nullptr,
                                LogState state = LogState::Complete) {
    const std::uint64_t length = 643 + std::uint64_t{kRowLength} * capacity;
    if (bytes.size() != length) {
        return "length " + std::to_string(bytes.size()) + " instead of " + std::to_string(length);
    }
    LogCounters c;
    if (!ReadMarker(bytes, 0, state, c.inUse) || !ReadMarker(bytes, 18, state, c.newest) ||
        !ReadMarker(bytes, 36, state, c.capacity)) {
        return "a malformed marker";
    }
    if (c.capacity != capacity || c.inUse > capacity || c.newest > capacity ||
        (c.inUse > 0 && c.newest == 0)) {
        return "counters " + std::to_string(c.inUse) + ", " + std::to_string(c.newest) + ", " +
               std::to_string(c.capacity) + " that do not fit the ring";
    }
    if (bytes.compare(54, kHeader.size(), kHeader) != 0) {
        return "a damaged header";
    }
    const std::string blank = BlankRow();
    const std::uint32_t afterNewest = capacity == 0 ? 0 : c.newest % capacity + 1;
    std::uint32_t highlighted = 0;
    for (std::uint32_t r = 1; r <= capacity; ++r) {
        const std::string row = bytes.substr(618 + std::size_t{kRowLength} * (r - 1), kRowLength);
        const std::string where = "row " + std::to_string(r) + ": ";
        const bool newest = row.compare(0, 42, kNewestPrefix) == 0;
        if (!newest && row.compare(0, 42, kOrdinaryPrefix) != 0) {
            return where + "a damaged prefix";
        }
        if (newest && highlighted != 0) {
            return where + "highlighted, and so is row " + std::to_string(highlighted);
        }
        const bool expected = state == LogState::Complete ? r == c.newest && c.inUse > 0
                                                          : r == c.newest || r == afterNewest;
        if (newest && !expected) {
            return where + "highlighted, but the newest row is " + std::to_string(c.newest) +
                   " of " + std::to_string(c.inUse) + " in use";
        }
        highlighted = newest ? r : highlighted;
        // The fixed texts between the cells, from the blank row.
        for (const auto& [at, size] : {std::pair<std::size_t, std::size_t>{90, 22},
                                       {118, 9},
                                       {382, 22},
                                       {410, 9},
                                       {674, 11}}) {
            if (row.compare(at, size, blank, at, size) != 0) {
                return where + "damaged fixed text at " + std::to_string(at);
            }
        }
    }
    if (state == LogState::Complete && c.inUse > 0 && highlighted == 0) {
        return "no row is highlighted, but row " + std::to_string(c.newest) + " is the newest";
    }
    if (bytes.compare(bytes.size() - kFooter.size(), kFooter.size(), kFooter) != 0) {
        return "a damaged footer";
    }
    if (counters != nullptr) {
        *counters = c;
    }
    return "";
}

// The next process that opens the file for that capacity continues it or
// rebuilds it as a log, and logging an event there leaves one with the
// highlight where its counters say. (An append stopped after its row went in
// leaves the highlight ahead of the counters, which the next one mends.)
inline void ExpectLogThatContinues(const std::u16string& path, std::uint32_t capacity) {
    {
        zel::osdep::InternalEventLog next(zel::DllWString(path.c_str()), capacity, 0);
        EXPECT_EQ(LogFileFault(ReadBytes(path), capacity, nullptr, LogState::Readable), "")
            << "the next opening left no log";
        zel::osdep::AbsTime time{};
        time.seconds = 3697977909;  // 2021-03-07 16:05:09 UTC
        EXPECT_TRUE(next.LogEvent(time, 1000, "qv/zel/osdep/Sample", 3, "next"));
    }
    EXPECT_EQ(LogFileFault(ReadBytes(path), capacity), "") << "the next event left the log damaged";
}

}  // namespace qv::test::eventlog
