#include "qv/zel/osdep/InternalEventLog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/EventLogFormat.h"
#include "qv/zel/osdep/IntegerToString.h"
#include "qv/zel/osdep/OSException.h"

namespace qv::zel::osdep {

namespace fmt = eventlog;

namespace {

// Blank rows go out this many at a time: a new or resized file of 99,999 rows
// then takes about a hundred writes instead of one per row.
constexpr std::uint64_t kBlankRowsPerWrite = 1024;

// The three markers, formatted before anything is written: formatting takes
// storage and can fail, and a half-written set of counters must not follow.
using Markers = std::array<std::array<char, fmt::kMarkerLength>, fmt::kMarkerCount>;

Markers MakeMarkers(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    return {fmt::MakeMarker(first), fmt::MakeMarker(second), fmt::MakeMarker(third)};
}

// Stops at the first failed write.
bool WriteMarkerBytes(BinaryFile& file, const Markers& markers) {
    for (const auto& marker : markers) {
        if (file.Write(marker.data(), marker.size()) != static_cast<std::int32_t>(marker.size())) {
            return false;
        }
    }
    return true;
}

std::int32_t Offset(std::uint64_t position) {
    // Every position of a file of at most 99,999 rows fits.
    return static_cast<std::int32_t>(position);
}

// Rows are checked this many at a time, so that a file of 99,999 rows needs
// no buffer of its size.
constexpr std::uint64_t kRowsPerCheck = 1024;

bool Holds(const char* bytes, std::size_t offset, std::string_view text) {
    return std::memcmp(bytes + offset, text.data(), text.size()) == 0;
}

// Whether a file whose counters and length fit a ring of `capacity` rows has
// the rest of a log too: the markers' frames (their number fields are read
// leniently, as a reader does), the header, every row's prefix and fixed
// texts, the footer, and the highlight on no row, on the newest one, or on
// the one after it, where an append stopped before its counters left it.
// Anything else is damage, which would stay in the file for good if the file
// were continued or its rows carried into a resize.
bool HoldsLog(BinaryFile& file, std::uint32_t capacity, std::uint32_t newest) {
    std::vector<char> head(fmt::kRowsOffset);
    if (file.Seek(0, SEEK_SET) != 0 ||
        file.Read(head.data(), head.size()) != static_cast<std::int32_t>(head.size())) {
        return false;
    }
    for (std::size_t i = 0; i < fmt::kMarkerCount; ++i) {
        const std::size_t at = i * fmt::kMarkerLength;
        if (!Holds(head.data(), at, fmt::kBlankMarker.substr(0, fmt::kMarkerDigitsOffset)) ||
            !Holds(head.data(), at + fmt::kMarkerDigitsOffset + fmt::kMarkerDigitsLength,
                   fmt::kBlankMarker.substr(fmt::kMarkerDigitsOffset + fmt::kMarkerDigitsLength))) {
            return false;
        }
    }
    if (std::memcmp(head.data() + fmt::kHeaderOffset, fmt::kHeader.data(), fmt::kHeaderLength) !=
        0) {
        return false;
    }

    const std::string_view blank(fmt::kBlankRow.data(), fmt::kBlankRow.size());
    const fmt::Cell fixed[] = {
        {fmt::kTimeCell.offset + fmt::kTimeCell.length, fmt::kCenteredCell.size()},
        {fmt::kPriorityCell.offset + fmt::kPriorityCell.length, fmt::kNextCell.size()},
        {fmt::kModuleCell.offset + fmt::kModuleCell.length, fmt::kCenteredCell.size()},
        {fmt::kLineCell.offset + fmt::kLineCell.length, fmt::kNextCell.size()},
        {fmt::kRowCloseOffset, fmt::kRowClose.size()},
    };
    const std::uint32_t afterNewest = capacity == 0 ? 0 : newest % capacity + 1;
    std::uint32_t highlighted = 0;
    std::vector<char> rows(std::min<std::uint64_t>(capacity, kRowsPerCheck) * fmt::kRowLength);
    for (std::uint64_t first = 1; first <= capacity; first += kRowsPerCheck) {
        const std::uint64_t count = std::min<std::uint64_t>(kRowsPerCheck, capacity - first + 1);
        const std::size_t bytes = static_cast<std::size_t>(count * fmt::kRowLength);
        if (file.Read(rows.data(), bytes) != static_cast<std::int32_t>(bytes)) {
            return false;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            const char* row = rows.data() + i * fmt::kRowLength;
            const auto r = static_cast<std::uint32_t>(first + i);
            if (Holds(row, 0, fmt::kNewestRowPrefix)) {
                if (highlighted != 0 || (r != newest && r != afterNewest)) {
                    return false;
                }
                highlighted = r;
            } else if (!Holds(row, 0, fmt::kOrdinaryRowPrefix)) {
                return false;
            }
            for (const fmt::Cell& text : fixed) {
                if (!Holds(row, text.offset, blank.substr(text.offset, text.length))) {
                    return false;
                }
            }
        }
    }
    char footer[fmt::kFooter.size()];
    return file.Read(footer, sizeof footer) == static_cast<std::int32_t>(sizeof footer) &&
           Holds(footer, 0, fmt::kFooter);
}

}  // namespace

InternalEventLog::InternalEventLog(const DllWString& path, std::uint32_t requestedRows,
                                   std::uint32_t lowestPriority)
    : rowCapacity(std::min(requestedRows, fmt::kMaxRowCapacity)), minimumPriority(lowestPriority) {
    try {
        file.Open(path, BinaryFile::ReadWrite);
    } catch (const OSException&) {
        try {
            file.Open(path, BinaryFile::ReadWrite | BinaryFile::Create);
        } catch (const OSException&) {
            return;
        }
    }
    std::uint32_t storedCapacity = 0;
    if (!ReadCounters(storedCapacity)) {
        BuildFresh(path);
    } else if (storedCapacity != rowCapacity) {
        Resize(path);
    }
}

InternalEventLog::~InternalEventLog() {
    file.Close();
}

// The counters of an existing file, trusted only when they describe a file of
// exactly this length whose rows they stay inside, and that holds a log;
// anything else (an empty or short file, text that is not a log, a file cut
// short, grown or damaged) is rebuilt.
bool InternalEventLog::ReadCounters(std::uint32_t& storedCapacity) {
    std::int64_t values[fmt::kMarkerCount] = {};
    for (std::size_t i = 0; i < fmt::kMarkerCount; ++i) {
        char field[fmt::kMarkerReadLength + 1] = {};
        if (file.Seek(fmt::kMarkerFieldOffsets[i], SEEK_SET) < 0) {
            return false;
        }
        const std::int32_t got = file.Read(field, fmt::kMarkerReadLength);
        if (got <= 0) {
            return false;
        }
        values[i] = fmt::ParseMarkerField(field, static_cast<std::size_t>(got));
    }
    const std::int64_t inUse = values[0];
    const std::int64_t newest = values[1];
    const std::int64_t capacity = values[2];
    if (capacity < 0 || capacity > fmt::kMaxRowCapacity || inUse < 0 || inUse > capacity ||
        newest < 0 || newest > capacity || (inUse > 0 && newest == 0)) {
        return false;
    }
    const std::int32_t length = file.Seek(0, SEEK_END);
    if (length < 0 || static_cast<std::uint64_t>(length) !=
                          fmt::FileLength(static_cast<std::uint64_t>(capacity))) {
        return false;
    }
    if (!HoldsLog(file, static_cast<std::uint32_t>(capacity), static_cast<std::uint32_t>(newest))) {
        return false;
    }
    rowsInUse = static_cast<std::uint32_t>(inUse);
    newestRow = static_cast<std::uint32_t>(newest);
    storedCapacity = static_cast<std::uint32_t>(capacity);
    return true;
}

bool InternalEventLog::Reopen(const DllWString& path) {
    file.Close();
    try {
        file.Open(path, BinaryFile::ReadWrite | BinaryFile::Truncate | BinaryFile::Create);
    } catch (const OSException&) {
        return false;
    }
    return true;
}

void InternalEventLog::BuildFresh(const DllWString& path) {
    if (!Reopen(path)) {
        return;
    }
    newestRow = rowCapacity;  // so that the first event goes to row 1
    rowsInUse = 0;
    file.Seek(0, SEEK_SET);
    WriteMarkers(0, rowCapacity, rowCapacity);
    file.Write(fmt::kHeader.data(), fmt::kHeader.size());
    WriteBlankRows(rowCapacity);
    file.Write(fmt::kFooter.data(), fmt::kFooter.size());
}

bool InternalEventLog::ReadRows(std::uint64_t firstRow, std::uint64_t count, char* into) {
    if (count == 0) {
        return true;
    }
    const std::uint64_t bytes = count * fmt::kRowLength;
    return file.Seek(Offset(fmt::RowOffset(firstRow)), SEEK_SET) >= 0 &&
           file.Read(into, bytes) == static_cast<std::int32_t>(bytes);
}

// Keeps the newest rows that fit, oldest first in rows 1 to keep.
void InternalEventLog::Resize(const DllWString& path) {
    const std::uint64_t n = rowsInUse;
    const std::uint64_t k = newestRow;
    const std::uint64_t keep = std::min<std::uint64_t>(n, rowCapacity);
    // Block A is the older part when the kept rows wrap around the end of the
    // ring, block B ends with the newest row.
    std::uint64_t aFirst = 0, aCount = 0, bFirst = 0, bCount = 0;
    if (k < keep) {
        bFirst = 1;
        bCount = k;
        aCount = keep - k;
        aFirst = n - aCount + 1;
    } else {
        bFirst = k - keep + 1;
        bCount = keep;
    }
    std::vector<char> rows(keep * fmt::kRowLength);
    char* a = rows.data();
    char* b = rows.data() + aCount * fmt::kRowLength;
    if (!ReadRows(aFirst, aCount, a) || !ReadRows(bFirst, bCount, b)) {
        // What cannot be read back cannot be kept.
        BuildFresh(path);
        return;
    }
    // The newest kept row carries the highlight and no other does. A file
    // left by an append that stopped before its counters has it on the row
    // after the one they name, which would land on an older row here.
    for (std::uint64_t i = 0; i < keep; ++i) {
        const std::string_view prefix =
            i + 1 == keep ? fmt::kNewestRowPrefix : fmt::kOrdinaryRowPrefix;
        std::memcpy(rows.data() + i * fmt::kRowLength, prefix.data(), fmt::kRowPrefixLength);
    }
    if (!Reopen(path)) {
        return;
    }
    newestRow = static_cast<std::uint32_t>(keep);
    rowsInUse = static_cast<std::uint32_t>(keep);
    file.Seek(0, SEEK_SET);
    if (!WriteMarkers(newestRow, newestRow, rowCapacity)) {
        file.Close();
        return;
    }
    file.Write(fmt::kHeader.data(), fmt::kHeader.size());
    file.Write(rows.data(), rows.size());
    WriteBlankRows(rowCapacity - keep);
    file.Write(fmt::kFooter.data(), fmt::kFooter.size());
}

bool InternalEventLog::WriteMarkers(std::uint32_t first, std::uint32_t second,
                                    std::uint32_t third) {
    return WriteMarkerBytes(file, MakeMarkers(first, second, third));
}

void InternalEventLog::WriteBlankRows(std::uint64_t count) {
    if (count == 0) {
        return;
    }
    const std::uint64_t perWrite = std::min(count, kBlankRowsPerWrite);
    std::vector<char> block(perWrite * fmt::kRowLength);
    for (std::uint64_t i = 0; i < perWrite; ++i) {
        std::memcpy(block.data() + i * fmt::kRowLength, fmt::kBlankRow.data(), fmt::kRowLength);
    }
    for (std::uint64_t left = count; left > 0;) {
        const std::uint64_t now = std::min(left, perWrite);
        file.Write(block.data(), now * fmt::kRowLength);
        left -= now;
    }
}

bool InternalEventLog::LogEvent(const AbsTime& time, std::uint32_t priority, const char* module,
                                std::uint32_t line, const char* description) noexcept {
    if (!IsOpen()) {
        return false;
    }
    if (priority < minimumPriority || rowCapacity == 0) {
        return true;
    }
    try {
        const DllString priorityText(IntegerToString(priority, 10));
        const DllString lineText(IntegerToString(line, 10));
        DllString timeText;
        if (time != AbsTimeMin) {
            timeText = DllString(AbsTimeToString(time, nullptr, nullptr, 3, TimeZoneMode::Local,
                                                 false, nullptr, DecimalSeparatorMode::FromLocale));
        }
        return AppendRow(timeText, priorityText, module, lineText, description);
    } catch (const std::exception&) {
        return false;
    }
}

// Three seeks and five writes: the old newest row loses its highlight, the
// new row goes in whole, then the counters.
bool InternalEventLog::AppendRow(const DllString& time, const DllString& priority,
                                 const char* module, const DllString& line,
                                 const char* description) {
    const std::uint32_t nextNewest = newestRow + 1 > rowCapacity ? 1 : newestRow + 1;
    const std::uint32_t nextInUse = rowsInUse < rowCapacity ? rowsInUse + 1 : rowsInUse;
    // Before the first write, so that an event in the file is never reported
    // as lost for want of storage for its counters.
    const Markers markers = MakeMarkers(nextInUse, nextNewest, rowCapacity);

    if (newestRow != 0) {
        // A write after a failed seek would land anywhere in the file.
        if (file.Seek(Offset(fmt::RowOffset(newestRow)), SEEK_SET) < 0 ||
            file.Write(fmt::kOrdinaryRowPrefix.data(), fmt::kRowPrefixLength) !=
                static_cast<std::int32_t>(fmt::kRowPrefixLength)) {
            return false;
        }
    }
    newestRow = nextNewest;
    rowsInUse = nextInUse;
    if (file.Seek(Offset(fmt::RowOffset(newestRow)), SEEK_SET) < 0) {
        return false;
    }

    std::array<char, fmt::kRowLength> row = fmt::kBlankRow;
    std::memcpy(row.data(), fmt::kNewestRowPrefix.data(), fmt::kRowPrefixLength);
    // Texts are escaped, so that a message cannot put markup into the page;
    // numbers cannot hold markup but are kept inside their cells.
    const auto text = [](const DllString& s) { return std::string_view(s.Text(), s.Size()); };
    fmt::PutEscaped(row.data() + fmt::kTimeText.offset, fmt::kTimeText.length, text(time));
    fmt::PutPlain(row.data() + fmt::kPriorityCell.offset, fmt::kPriorityCell.length,
                  text(priority));
    fmt::PutEscaped(row.data() + fmt::kModuleCell.offset, fmt::kModuleCell.length, module);
    fmt::PutPlain(row.data() + fmt::kLineCell.offset, fmt::kLineCell.length, text(line));
    fmt::PutEscaped(row.data() + fmt::kDescriptionCell.offset, fmt::kDescriptionCell.length,
                    description);
    if (file.Write(row.data(), row.size()) != static_cast<std::int32_t>(row.size())) {
        return false;
    }

    return file.Seek(0, SEEK_SET) >= 0 && WriteMarkerBytes(file, markers);
}

}  // namespace qv::zel::osdep
