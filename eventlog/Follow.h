// The follow loop: the rows of a log, then each row appended to it, until the
// output cannot be written; across a replacement of the file (a resize), and
// saying so when rows were overwritten before they could be read.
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

  private:
    // Examines the file held anew and prints its rows after the last row
    // printed, or all of them when that row is gone.
    bool Resync();
    // Prints the rows of the ring at positions `from` on, as the markers
    // `now` of a sound log name them; false when the output failed.
    bool PrintAppended(const layout::Ring& ring, const std::string& now, std::uint32_t from);
    // Remembers the newest row of the file, read from `source`.
    void RememberNewest(Source& source);
    void SayLost(const std::string& what);

    std::string shown;
    zel::DllWString path;
    PrintOptions options;
    Output output;
    std::FILE* errors;
    RowPrinter printer;
    zel::osdep::BinaryFile held;  // the file looked at
    bool byName = true;           // whether `path` names it, rather than a link to it

    // The file as the last look left it.
    std::uint64_t length = 0;
    std::string markers;
    std::uint32_t capacity = 0;
    layout::Ring ring;
    bool sound = false;           // well-formed: appends can be read alone
    std::uint32_t newestRow = 0;  // 0 when it held no row
    std::string newestBody;       // that row's texts, its prefix aside
};

}  // namespace qv::eventlog
