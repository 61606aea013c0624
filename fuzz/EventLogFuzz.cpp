// The internal event log over arbitrary file bytes: opening it over any file,
// appending, reopening with the same capacity and with another one leaves a
// well-formed log (markers, header, rows, footer, 643 + 685 R bytes) after
// every step; LogEvent fails only for a time that cannot be printed; the
// counters advance round the ring; continuing rewrites nothing; a resize
// keeps the newest rows, oldest first.
//
// Input: capacity, capacity of the second opening, event counts, choices,
// then the bytes of the file found at the start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchDrive.h"
#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogShape.h"

namespace {

using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::InternalEventLog;
namespace eventlog = qv::test::eventlog;

const std::u16string kPath = u"C:\\log.html";

struct Choices {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t next = 0;
    std::uint8_t Take() { return size == 0 ? 0 : bytes[next++ % size]; }
};

AbsTime PickTime(Choices& choices) {
    switch (choices.Take() % 4) {
        case 0:
            return qv::zel::osdep::AbsTimeMin;
        case 1: {  // a time the calendar has not
            AbsTime t{};
            t.seconds = static_cast<std::int64_t>(0x8000000000000000ull >> (choices.Take() % 8));
            return t;
        }
        default: {  // 2021-03-07 16:05:09 UTC and a few hours around it
            AbsTime t{};
            t.seconds = 3697977909 + static_cast<std::int64_t>(choices.Take()) * 97;
            t.fraction = static_cast<std::uint64_t>(choices.Take()) << 56;
            return t;
        }
    }
}

std::string PickText(Choices& choices, const std::string& file) {
    switch (choices.Take() % 5) {
        case 0:
            return "plain text";
        case 1:
            return "<b>markup & \"quotes\"</b>";
        case 2:
            return std::string(300, 'd');
        case 3:
            return "";
        default:
            return std::string(file.substr(0, 320).c_str());  // up to a null byte
    }
}

bool Printable(const AbsTime& time) {
    if (time == qv::zel::osdep::AbsTimeMin) {
        return true;
    }
    try {
        qv::zel::osdep::AbsTimeToString(time, nullptr, nullptr, 3,
                                        qv::zel::osdep::TimeZoneMode::Local,
                                        qv::zel::osdep::PartOrder::DateFirst, nullptr,
                                        qv::zel::osdep::DecimalSeparatorMode::FromLocale);
        return true;
    } catch (const qv::zel::exception::Exception&) {
        return false;
    }
}

std::string Read() {
    return eventlog::ReadBytes(kPath);
}

eventlog::LogCounters CheckWellFormed(const std::string& bytes, std::uint32_t capacity,
                                      const char* after,
                                      eventlog::LogState state = eventlog::LogState::Complete) {
    eventlog::LogCounters counters;
    const std::string fault = eventlog::LogFileFault(bytes, capacity, &counters, state);
    if (!fault.empty()) {
        std::fprintf(stderr, "after %s: %s\n", after, fault.c_str());
    }
    QV_FUZZ_CHECK(fault.empty(), "the file is a well-formed log");
    return counters;
}

std::string RowOf(const std::string& bytes, std::uint32_t r) {
    return bytes.substr(618 + std::size_t{685} * (r - 1), 685);
}

// Logs `count` events and checks the result and the counters after each.
void Append(InternalEventLog& log, std::uint32_t capacity, unsigned count, Choices& choices,
            const std::string& fileBytes) {
    // An opened file is continued as it stands, or rebuilt.
    eventlog::LogCounters counters =
        CheckWellFormed(Read(), capacity, "opening", eventlog::LogState::Readable);
    for (unsigned i = 0; i < count; ++i) {
        const AbsTime time = PickTime(choices);
        const std::string module = PickText(choices, fileBytes);
        const std::string description = PickText(choices, fileBytes);
        const bool written = log.LogEvent(time, 1000, module.c_str(), 42, description.c_str());
        QV_FUZZ_CHECK(written == (capacity == 0 || Printable(time)),
                      "LogEvent fails only for a time it cannot print");
        const std::string bytes = Read();
        const eventlog::LogCounters now = CheckWellFormed(
            bytes, capacity, "an event",
            written && capacity > 0 ? eventlog::LogState::Complete : eventlog::LogState::Readable);
        if (written && capacity > 0) {
            QV_FUZZ_CHECK(now.inUse == std::min(counters.inUse + 1, capacity) &&
                              now.newest == counters.newest % capacity + 1,
                          "an event takes the row after the newest");
            if (description.find_first_of("&<>\"") == std::string::npos) {
                const std::string cell = RowOf(bytes, now.newest).substr(419, 255);
                const std::string expected = description.substr(0, 255);
                QV_FUZZ_CHECK(cell == expected + std::string(255 - expected.size(), ' '),
                              "the description is in its cell");
            }
        } else {
            QV_FUZZ_CHECK(now.inUse == counters.inUse && now.newest == counters.newest,
                          "an event not written leaves the counters");
        }
        counters = now;
    }
}

// The rows of a file in the order they were written, oldest first; empty
// when the counters do not say (a ring that is not full and whose newest row
// is not its last).
bool RowsInTimeOrder(const std::string& bytes, std::vector<std::string>& rows) {
    const eventlog::LogCounters c =
        CheckWellFormed(bytes, eventlog::LogFile{bytes}.Capacity(), "reading the rows",
                        eventlog::LogState::Readable);
    if (c.inUse != c.capacity && c.newest != c.inUse) {
        return false;
    }
    rows.clear();
    for (std::uint32_t i = 0; i < c.inUse; ++i) {
        const std::uint32_t r = (c.newest + c.capacity - c.inUse + i) % c.capacity + 1;
        rows.push_back(RowOf(bytes, r));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    qv::fuzz::ScratchDrive();
    ::setenv("TZ", "EST5", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::uint32_t capacity = data[0] % 13;
    const std::uint32_t other = data[1] % 13;
    const unsigned firstEvents = data[2] % 8;
    const unsigned laterEvents = data[2] / 32;
    Choices choices{data + 3, size - 3};
    const std::string file(reinterpret_cast<const char*>(data + 4), size - 4);
    eventlog::WriteBytes(kPath, file);

    {
        InternalEventLog log(DllWString(kPath.c_str()), capacity, 0);
        QV_FUZZ_CHECK(log.IsOpen(), "any file opens as a log");
        Append(log, capacity, firstEvents, choices, file);
    }
    const std::string before = Read();
    {
        InternalEventLog log(DllWString(kPath.c_str()), capacity, 0);
        QV_FUZZ_CHECK(Read() == before, "continuing a log rewrites nothing");
        Append(log, capacity, 1, choices, file);
    }
    std::vector<std::string> kept;
    const std::string full = Read();
    const bool ordered = RowsInTimeOrder(full, kept);
    {
        InternalEventLog log(DllWString(kPath.c_str()), other, 0);
        const std::string resized = Read();
        // A resized file is written whole.
        const eventlog::LogCounters c = CheckWellFormed(
            resized, other, "a resize",
            other != capacity ? eventlog::LogState::Complete : eventlog::LogState::Readable);
        if (other != capacity && ordered) {
            if (kept.size() > other) {
                kept.erase(kept.begin(), kept.end() - other);
            }
            QV_FUZZ_CHECK(c.inUse == kept.size() && c.newest == kept.size(),
                          "a resize keeps as many rows as fit");
            for (std::uint32_t r = 1; r <= c.inUse; ++r) {
                QV_FUZZ_CHECK(RowOf(resized, r) == kept[r - 1],
                              "a resize keeps the newest rows, oldest first");
            }
        }
        Append(log, other, laterEvents, choices, file);
    }
    return 0;
}
