// The follow loop: the rows of a log, then each row appended to it, until the
// output cannot be written; across a replacement of the file (a resize), told
// by the file's identity and its rows, and saying so when rows were
// overwritten before they could be read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "eventlog/Print.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/BinaryFile.h"

namespace qv::eventlog {

class Follower {
  public:
    // Rows are not marked newest: while a log is followed, the newest row is
    // the last one printed.
    Follower(const std::string& file, const PrintOptions& options, std::FILE* out, std::FILE* err);

    // Prints the rows the file holds (the newest ones, with --last): 0, or 2
    // with one line on the error output when it cannot be read.
    int Start();
    // One look at the file: prints the rows appended since the last look,
    // or those of a file that took its place after the last row printed.
    // False when the output cannot be written.
    bool Look();
    // Start, then a look every 50 ms; returns 2 once the output fails.
    int Run();

    // What tells one file from another on its volume.
    struct Identity {
        std::uint32_t volume = 0;
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        bool operator==(const Identity& o) const {
            return volume == o.volume && high == o.high && low == o.low;
        }
    };

  private:
    // Examines the file anew and prints its rows after the last row printed,
    // or all of them when that row is gone, saying then that at least
    // `lost` rows (some, when 0) were overwritten, when its ring is full.
    bool Resync(zel::osdep::BinaryFile& file, std::uint32_t lost);
    // Prints the rows of the ring at positions `from` on, as the markers
    // `now` of a sound log name them; false when the output failed.
    bool PrintAppended(zel::osdep::BinaryFile& file, const layout::Ring& ring,
                       const std::string& now, std::uint32_t from);
    // Remembers the newest row of the file, read from `source`.
    void RememberNewest(Source& source);
    // Says that at least `atLeast` rows, or maybe some when 0, were
    // overwritten before they could be read.
    void SayLost(std::uint32_t atLeast);

    std::string shown;
    zel::DllWString path;
    PrintOptions options;
    Output output;
    std::FILE* errors;
    RowPrinter printer;

    // The file as the last look left it. It is not kept open between looks,
    // so that a writer can put a new file in its place.
    Identity identity;
    std::uint64_t length = 0;
    std::string markers;
    std::uint32_t capacity = 0;
    layout::Ring ring;
    bool sound = false;           // well-formed: appends can be read alone
    std::uint32_t newestRow = 0;  // 0 when it held no row
    std::string newestBody;       // that row's texts, its prefix aside
};

}  // namespace qv::eventlog
