// Finding the rows of a log file: the file opened for reading, examined a
// block at a time as the module's next opening would find it, and its rows
// read again in the ring's order, each block under the writers' lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/EventLogFormat.h"

namespace qv::eventlog {

namespace layout = zel::osdep::eventlog;

// Where a log's bytes come from, with the writers' lock over them.
class Source {
  public:
    virtual ~Source() = default;
    // The lock writers take, shared: false when it was not had in time.
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool ReadAt(std::uint64_t at, char* into, std::size_t count) = 0;
    // The length in bytes, or -1.
    virtual std::int64_t Length() = 0;
};

// An open file. The lock is waited for a while; once it was not had, it is
// only tried, so that a writer that keeps it costs one wait.
class FileSource : public Source {
  public:
    explicit FileSource(zel::osdep::BinaryFile& opened, std::uint32_t patienceMs = 500)
        : file(opened), patience(patienceMs) {}
    bool Lock() override;
    void Unlock() override { file.Unlock(); }
    bool ReadAt(std::uint64_t at, char* into, std::size_t count) override;
    std::int64_t Length() override { return file.Length(); }

  private:
    zel::osdep::BinaryFile& file;
    std::uint32_t patience;
};

// How a reading ended.
enum class Outcome {
    Done,
    NotApplicable,  // the shortcut of a sound log does not apply: nothing was printed
    NoLog,
    ReadFailed,
    Changed,  // the file kept changing while it was examined
    Overrun,  // appends overwrote rows not yet printed
    OutputFailed,
};

// What an error line says of the outcome.
const char* Describe(Outcome outcome);

// Opens the file at `path` for reading; false with a reason ("no such
// file"...) when it is missing or no regular file.
bool OpenForReading(zel::osdep::BinaryFile& file, const zel::DllWString& path, std::string& reason);

// Opens the file a command-line argument names for reading; false after an
// error line on `err` that names the argument as shown and the reason.
bool OpenArgumentForReading(zel::osdep::BinaryFile& file, const std::string& argument,
                            std::FILE* err);

// A log as its examination found it.
struct Examined {
    layout::Examination exam;
    std::string markers;               // its first kMarkersLength bytes as examined
    std::vector<std::uint32_t> order;  // the rows that hold events, oldest first
};

// Examines the source a block of rows at a time, each under the lock, again
// from the start when an append went on meanwhile; `seen` is shown each
// block of rows. Done, NoLog, ReadFailed or Changed.
Outcome ExamineSource(Source& source, Examined& examined, const layout::SeeRows& seen = nullptr);

// Shown a row, its number and look; false stops the walk.
using RowVisit =
    std::function<bool(const char* row, std::uint32_t number, const layout::RowLook& look)>;

// The rows at the ring's positions `from` on, of a log of `length` bytes
// whose markers were `markers`, read a block at a time in the ring's order,
// each block under the lock, and shown to `visit`, those that hold no event
// too.
// Appends since are let be while they overwrite no row still to be shown;
// `moved` tells whether any went on. Done, ReadFailed, Overrun or
// OutputFailed (from `visit`).
Outcome WalkRing(Source& source, std::uint64_t length, std::uint32_t capacity,
                 const layout::Ring& ring, std::string_view markers, std::uint32_t from,
                 const RowVisit& visit, bool& moved);

// The shortcut for a sound log: its ring when its markers, header and newest
// row show the ring an opening would settle on without reading every row
// first; `damaged` tells whether the rows read for it are not as a writer
// leaves them. Nothing when it does not apply, or in `failure` a read that
// failed.
std::optional<layout::Ring> SoundRing(Source& source, std::uint64_t length, std::string& markers,
                                      bool& damaged, Outcome& failure);

}  // namespace qv::eventlog
