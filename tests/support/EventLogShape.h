// Whether the bytes of an event-log file are a well-formed log of a given
// capacity: three markers of counters that fit the ring, the header, rows that
// keep their fixed texts and cell widths, the newest-row highlight where the
// counters say, and the footer, 643 + 685 R bytes in all; and whether the next
// process continues a file into such a log. Shared by the fuzz target and the
// fault sweeps.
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

// A marker: "<!--", digits from byte 4 filled up with spaces, "-->\n".
inline bool ReadMarker(const std::string& bytes, std::size_t at, std::uint32_t& value) {
    if (bytes.compare(at, 4, "<!--") != 0 || bytes.compare(at + 14, 4, "-->\n") != 0) {
        return false;
    }
    std::uint64_t number = 0;
    std::size_t i = 4;
    for (; i < 14 && bytes[at + i] >= '0' && bytes[at + i] <= '9'; ++i) {
        number = number * 10 + static_cast<std::uint64_t>(bytes[at + i] - '0');
    }
    if (i == 4 || number > 0xFFFFFFFFu) {
        return false;
    }
    for (; i < 14; ++i) {
        if (bytes[at + i] != ' ') {
            return false;
        }
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

enum class Highlight {
    // On the row the counters name when rows are in use, on none otherwise.
    OnTheNewestRow,
    // On at most one row: an append that stopped after writing its row, before
    // the counters, leaves the highlight on a row they do not name yet.
    AtMostOneRow,
};

// What is wrong with the file, or the empty text when nothing is.
inline std::string LogFileFault(const std::string& bytes, std::uint32_t capacity,
                                LogCounters* counters = nullptr,
                                Highlight highlight = Highlight::OnTheNewestRow) {
    const std::uint64_t length = 643 + std::uint64_t{kRowLength} * capacity;
    if (bytes.size() != length) {
        return "length " + std::to_string(bytes.size()) + " instead of " + std::to_string(length);
    }
    LogCounters c;
    if (!ReadMarker(bytes, 0, c.inUse) || !ReadMarker(bytes, 18, c.newest) ||
        !ReadMarker(bytes, 36, c.capacity)) {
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
        if (newest && highlight == Highlight::OnTheNewestRow && (r != c.newest || c.inUse == 0)) {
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
        // Written texts are escaped: no cell holds markup.
        if (row.substr(42, 48).find_first_of("<>") != std::string::npos ||
            row.substr(112, 6).find_first_of("<>") != std::string::npos ||
            row.substr(127, 255).find_first_of("<>") != std::string::npos ||
            row.substr(404, 6).find_first_of("<>") != std::string::npos ||
            row.substr(419, 255).find_first_of("<>") != std::string::npos) {
            return where + "markup in a cell";
        }
    }
    if (highlight == Highlight::OnTheNewestRow && c.inUse > 0 && highlighted == 0) {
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
        EXPECT_EQ(LogFileFault(ReadBytes(path), capacity, nullptr, Highlight::AtMostOneRow), "")
            << "the next opening left no log";
        zel::osdep::AbsTime time{};
        time.seconds = 3697977909;  // 2021-03-07 16:05:09 UTC
        EXPECT_TRUE(next.LogEvent(time, 1000, "qv/zel/osdep/Sample", 3, "next"));
    }
    EXPECT_EQ(LogFileFault(ReadBytes(path), capacity), "") << "the next event left the log damaged";
}

}  // namespace qv::test::eventlog
