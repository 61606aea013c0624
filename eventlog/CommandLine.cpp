/*
 * Runs the command line tool: it parses the arguments into Options, carries out one mode and
 * returns the exit status. Parse reports mistakes by throwing UsageError, which Run turns into a
 * message and status 2, as it does for standard exceptions. Conflicting options are refused in
 * Parse, so Run can test the modes one after another.
 */
#include "eventlog/Reader.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "eventlog/Check.h"
#include "eventlog/Follow.h"
#include "eventlog/LogList.h"
#include "eventlog/Print.h"
#include "eventlog/Text.h"

namespace qv::eventlog {

namespace {

// This text states the combinations Parse accepts and the statuses the modes return, so a change
// to either has to be made here too.
const char kUsage[] =
    "Usage: qv-eventlog [--json] [--last N] FILE\n"
    "       qv-eventlog --check FILE\n"
    "       qv-eventlog --follow [--json] [--last N] FILE\n"
    "       qv-eventlog --list\n"
    "Reads an internal event log (an HTML ring file of rows) without writing to it.\n"
    "\n"
    "  FILE       the log, a path of this machine\n"
    "  (none)     the rows in use, oldest first, one a line: time, priority, module,\n"
    "             line, description; the newest row marked with '*'\n"
    "  --json     one JSON object a line instead: row (its number in the file), time,\n"
    "             priority, line (numbers when the cell holds a number: digits with\n"
    "             no leading zero; else the text), module, description, newest\n"
    "             (true on the newest row)\n"
    "  --last N   only the newest N rows\n"
    "  --check    what an opening of the log would find: one line for a sound log\n"
    "             (capacity, rows in use, newest row), else one line a finding\n"
    "  --follow   the rows, then each row appended, until interrupted; it carries on\n"
    "             when the file is replaced by one of another capacity, and says on\n"
    "             the error output when rows were overwritten before they could be\n"
    "             read. No row is marked newest: the newest is the last printed\n"
    "  --list     the logs in the common application-data folder's ZEL\\Error Logs,\n"
    "             with capacity, rows in use and the newest row's time\n"
    "  --help     show this text\n"
    "\n"
    "The file's texts are taken to be in this machine's ANSI code page (on Linux,\n"
    "the emulated platform's: 1252), and are printed as UTF-8, the HTML escapes\n"
    "of the log undone.\n"
    "\n"
    "Exit status:\n"
    "  0  done; --check: a well-formed log\n"
    "  1  --check: a damaged log, as the module's next opening finds and mends it\n"
    "     (the rows still readable are counted)\n"
    "  2  a wrong command line, or a file that is missing, no regular file, cannot\n"
    "     be read, kept changing while it was read, or is no event log\n";

struct Options {
    bool json = false;
    bool check = false;
    bool follow = false;
    bool list = false;
    bool help = false;
    // Kept apart from the number because "--last 0" is a valid request and differs from no limit
    // at all.
    bool hasLast = false;
    std::uint64_t last = 0;
    std::string file;
};

// Not derived from std::exception, so Run can catch it separately and add the hint about --help.
struct UsageError {
    std::string message;
};

// Works in two passes: the loop reads the arguments in any order, then the combinations are
// checked. A repeated --last takes the later number. Errors found by the loop come before --help,
// so "--help --bogus" is still refused.
Options Parse(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            o.json = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--follow") {
            o.follow = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--help") {
            o.help = true;
        } else if (a == "--last") {
            if (i + 1 >= args.size()) {
                throw UsageError{"--last needs a number"};
            }
            // Advancing the index uses up the number, which would otherwise be taken for the file
            // on the next turn.
            const std::string& n = args[++i];
            // Nine digits at most, so up to 999999999, keeps stoull from overflowing. Allowing
            // digits alone also refuses "-1", which stoull would accept and wrap to a huge number.
            if (n.empty() || n.size() > 9 ||
                n.find_first_not_of("0123456789") != std::string::npos) {
                throw UsageError{"--last needs a number of rows, not '" + Shown(n) + "'"};
            }
            o.hasLast = true;
            o.last = std::stoull(n);
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone "-" does not come here and counts as a file name. "--" does, so a file whose
            // name starts with a dash has to be given as "./-name".
            throw UsageError{"unknown option " + Shown(a)};
        } else if (!o.file.empty()) {
            throw UsageError{"one file at a time"};
        } else {
            o.file = a;
        }
    }
    // Help skips the checks below, so it needs no file and tolerates options that otherwise
    // conflict.
    if (o.help) {
        return o;
    }
    if (o.list) {
        if (!o.file.empty() || o.check || o.follow || o.json || o.hasLast) {
            throw UsageError{"--list takes no file and no other option"};
        }
        return o;
    }
    if (o.file.empty()) {
        throw UsageError{"no file given"};
    }
    if (o.check && (o.follow || o.json || o.hasLast)) {
        throw UsageError{"--check takes no other option"};
    }
    return o;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    try {
        const Options o = Parse(args);
        if (o.help) {
            std::fputs(kUsage, out);
            return 0;
        }
        if (o.list) {
            return ListLogs(out, err);
        }
        if (o.check) {
            return CheckLog(o.file, out, err);
        }
        // `last` stays unset without --last, which the printing code takes as all rows.
        PrintOptions print;
        print.json = o.json;
        if (o.hasLast) {
            print.last = o.last;
        }
        if (o.follow) {
            // Following ends by itself only on a failure, so this returns a nonzero status or
            // keeps polling until the process is interrupted.
            return Follower(o.file, print, out, err).Run();
        }
        return PrintLog(o.file, print, out, err);
    } catch (const UsageError& e) {
        std::fprintf(err, "qv-eventlog: %s (--help lists the options)\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(err, "qv-eventlog: %s\n", e.what());
        return 2;
    }
}

}  // namespace qv::eventlog
