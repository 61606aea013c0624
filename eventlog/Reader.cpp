/*
 * Reads an event log kept as a ring of fixed-length rows in an HTML file and prints it as text
 * columns, JSON lines, check findings or a running follow. Run parses the arguments and hands over
 * to List, Check, Follower or Print, whose results become the exit status. Rows reach the printing
 * in two ways: ReadSnapshot takes the file whole and has it examined, while StreamJsonRows reads
 * block by block and leaves to the snapshot what it cannot take on. Where a snapshot or a follow
 * gets no lock, the markers at the file's start are read again after the rows, and a change in
 * them means reading again.
 */
#include "eventlog/Reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Thread.h"
#include "qv/zel/osdep/AnsiToWide.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"
#include "qv/zel/osdep/path.h"

namespace qv::eventlog {

namespace {

using zel::DllWString;
using zel::osdep::BinaryFile;

// A reading waits this long at most for a writer's step to end; a writer
// waits for a reading no longer than the reading takes.
constexpr std::uint32_t kLockPatienceMs = 500;
// A file that changed under every one of these readings is given up.
constexpr int kReadAttempts = 8;
// How often --follow looks at the markers, and how long it waits for the
// lock before it reads without it.
constexpr std::uint32_t kFollowPollMs = 50;
constexpr std::uint32_t kFollowLockPatienceMs = 20;

// The rules stated here are enforced in Parse, and the exit statuses are the values returned by
// the functions Run calls, so a change to either has to be made in both places.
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
    "             priority, line (numbers when the cell holds digits only, else the\n"
    "             text), module, description, newest (true on the newest row)\n"
    "  --last N   only the newest N rows\n"
    "  --check    what an opening of the log would find: one line for a sound log\n"
    "             (capacity, rows in use, newest row), else one line a finding\n"
    "  --follow   the rows, then each row appended, until interrupted; it carries on\n"
    "             when the file is replaced by one of another capacity\n"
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
    "  1  --check: a damaged log (the rows still readable are named)\n"
    "  2  a wrong command line, or a file that is missing, no regular file, cannot\n"
    "     be read, kept changing while it was read, or is no event log\n";

// hasLast is kept apart from last so that "--last 0", which prints no rows, differs from no --last
// at all, which prints all of them.
struct Options {
    bool json = false;
    bool check = false;
    bool follow = false;
    bool list = false;
    bool help = false;
    bool hasLast = false;
    std::uint64_t last = 0;
    std::string file;
};

// Thrown by Parse and caught in Run. It does not derive from std::exception, so it needs the catch
// clause of its own there, which also adds the hint to --help.
struct UsageError {
    std::string message;
};

// Takes the arguments one by one and checks the combinations after the loop, so their order does
// not matter. --help wins over a forbidden combination, but not over an unknown option or a bad
// number, which throw inside the loop.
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
            // Moves past the number as well, so that the loop does not take it for the file.
            const std::string& n = args[++i];
            // Digits only, and nine at most: the largest number is 999999999, so std::stoull below
            // can neither fail nor overflow. A sign is refused, since '-' is no digit.
            if (n.empty() || n.size() > 9 ||
                n.find_first_not_of("0123456789") != std::string::npos) {
                throw UsageError{"--last needs a number of rows, not '" + n + "'"};
            }
            o.hasLast = true;
            o.last = std::stoull(n);
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone "-" does not come here and is taken as a file name. A file whose name starts
            // with a dash has to be given with a path before it, such as "./-log.html".
            throw UsageError{"unknown option " + a};
        } else if (!o.file.empty()) {
            throw UsageError{"one file at a time"};
        } else {
            // An empty argument leaves the name empty, and so ends as "no file given" unless
            // another argument names a file.
            o.file = a;
        }
    }
    if (o.help) {
        return o;
    }
    if (o.list) {
        // Anything beside --list is refused rather than ignored; the folder it lists is built into
        // List.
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

// ---- text ----

void AppendUtf8Unit(char32_t c, std::string& out) {
    // Writes one code point in one to four bytes; the caller must not pass a surrogate or a value
    // above 0x10FFFF. U+20AC, for example, takes three: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which
    // is E2 82 AC.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Joins surrogate pairs before encoding, since UTF-8 has no form for half a pair; a half standing
// alone becomes U+FFFD. D83D DE00, for example, gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
void AppendUtf16AsUtf8(const char16_t* text, std::size_t size, std::string& out) {
    for (std::size_t i = 0; i < size; ++i) {
        const char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8Unit(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            // The low half was used with the high one and must not be looked at again.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8Unit(0xFFFD, out);
        } else {
            AppendUtf8Unit(c, out);
        }
    }
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A command-line argument as a wide path: the ANSI code page's on Windows,
// UTF-8 elsewhere, as each system hands programs their arguments.
DllWString PathOfArgument(const std::string& argument) {
#ifdef _WIN32
    return DllWString(argument.c_str());
#else
    std::u16string wide;
    // Decodes one character a round: the lead byte gives the number of bytes that follow and the
    // top bits of the code point, and each following byte adds six bits. C3 A9, for example, gives
    // 3, then (3 << 6) | 0x29 = 0xE9.
    for (std::size_t i = 0; i < argument.size();) {
        const auto b = static_cast<unsigned char>(argument[i]);
        const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        char32_t c = extra == 3 ? b & 0x07U : extra == 2 ? b & 0x0FU : b & 0x1FU;
        // The last following byte must still lie within the argument; a character cut short at the
        // end is invalid and none of its absent bytes is looked at.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < argument.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(argument[i + static_cast<std::size_t>(k)]);
            valid = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3FU);
        }
        if (!valid || c > 0x10FFFF) {
            // One replacement for one byte, then on from the next byte: a broken character costs
            // no more of the argument than necessary, and an intact one after it is still found.
            wide.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        if (extra == 0) {
            // The mask for the lead bytes cut an ASCII byte: 'a' is 0x61, of which 0x1F leaves 1.
            // The byte itself is the character.
            c = b;
        }
        if (c >= 0x10000) {
            // Beyond 16 bits a character takes two units. U+1F600 less 0x10000 is 0xF600; its
            // upper ten bits, 0x3D, go into D83D and its lower ten, 0x200, into DE00.
            wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return DllWString(wide.c_str());
#endif
}

std::string Utf8OfWide(const DllWString& wide) {
    std::string out;
    AppendUtf16AsUtf8(wide.Text(), wide.Size(), out);
    return out;
}

// ---- reading ----

bool ReadAt(BinaryFile& file, std::uint64_t at, char* into, std::size_t count) {
    // Offsets must fit into 31 bits, as Seek takes a signed 32-bit position. A position other than
    // the one asked for counts as a failure.
    if (file.Seek(static_cast<std::int32_t>(at), SEEK_SET) != static_cast<std::int32_t>(at)) {
        return false;
    }
    for (std::size_t got = 0; got < count;) {
        // At most 16 MB are asked for in one call; the loop puts larger readings together from
        // several.
        const std::size_t chunk = std::min<std::size_t>(count - got, std::size_t{1} << 24);
        const std::int32_t n = file.Read(into + got, chunk);
        // Zero is the end of the file. A reading that comes up short fails as a whole, even though
        // some of the bytes are already in `into`.
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Lets StreamJsonRows read a file through the Source interface. It refers to the file without
// owning it, so the opened file has to outlive it.
class FileSource : public Source {
  public:
    explicit FileSource(BinaryFile& opened) : file(opened) {}
    bool Lock() override { return file.LockShared(kLockPatienceMs); }
    void Unlock() override { file.Unlock(); }
    bool ReadAt(std::uint64_t at, char* into, std::size_t count) override {
        // Qualified, because inside the class the plain name finds the member and not the function
        // above.
        return qv::eventlog::ReadAt(file, at, into, count);
    }

  private:
    BinaryFile& file;
};

// Holds the source's lock for a step.
class SourceLock {
  public:
    // Taking the lock can fail, so a user has to ask Held() before relying on it. The destructor
    // gives it back on every return out of the scope.
    explicit SourceLock(Source& locked) : source(locked), held(locked.Lock()) {}
    ~SourceLock() { Release(); }
    SourceLock(const SourceLock&) = delete;
    SourceLock& operator=(const SourceLock&) = delete;
    bool Held() const { return held; }
    // Clears `held`, so that a release by hand followed by the destructor unlocks once.
    void Release() {
        if (held) {
            source.Unlock();
            held = false;
        }
    }

  private:
    Source& source;
    bool held;
};

// Rows read at a time: a block of about 700 KB.
constexpr std::uint32_t kRowsPerBlock = 1024;

// Puts the reason the last open failed into words. It reads errno, so it has to be called before
// anything else can set it. The result starts with `shown` and ": " in each case, which
// ReadSnapshot counts on when it cuts them off.
std::string OpenError(const std::string& shown) {
    switch (*platform::_errno()) {
        case ENOENT:
            return shown + ": no such file";
        case EACCES:
            return shown + ": no regular file, or it may not be read";
        default:
            return shown + ": cannot be opened: " + platform::strerror(*platform::_errno());
    }
}

// The file's first bytes as one picture, from a file already open.
enum class Read { Done, Failed, Changed };

// One attempt at a consistent picture of the file. Not getting the lock does not stop it: the
// length and the markers are then compared after the reading, and Changed asks the caller to try
// again.
Read ReadWhole(BinaryFile& file, Snapshot& snapshot) {
    const bool locked = file.LockShared(kLockPatienceMs);
    const std::int64_t length = file.Length();
    Read result = Read::Failed;
    if (length >= 0) {
        // No more is loaded than a log of the largest capacity can hold. The true length is kept
        // beside the bytes, so the examination can still see that a file is longer.
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(
            static_cast<std::uint64_t>(length), layout::FileLength(layout::kMaxRowCapacity)));
        snapshot.bytes.resize(size);
        snapshot.length = static_cast<std::uint64_t>(length);
        // For an empty file this asks for zero bytes: &bytes[0] is then the string's terminator,
        // and ReadAt returns true without touching it.
        if (ReadAt(file, 0, &snapshot.bytes[0], size)) {
            // Without the lock, an append between the two readings of the
            // markers shows in them: a writer puts its markers last.
            char markers[layout::kMarkersLength];
            // A file may be shorter than the markers; then what there is of them is compared.
            const std::size_t head = std::min(size, sizeof markers);
            const bool same = file.Length() == length &&
                              (locked || (ReadAt(file, 0, markers, head) &&
                                          std::memcmp(markers, snapshot.bytes.data(), head) == 0));
            // With the lock held, an unchanged length is enough; without it the markers must be
            // the same too.
            result = same ? Read::Done : Read::Changed;
        } else {
            // Cut short while it was read.
            result = file.Length() != length ? Read::Changed : Read::Failed;
        }
    }
    if (locked) {
        file.Unlock();
    }
    return result;
}

// ---- printing ----

// A byte JSON holds only escaped: '"', '\\' and the control characters,
// written at `p`, which has room for six bytes; returns the end.
char* PutJsonEscape(unsigned char c, char* p) {
    static const char kHex[] = "0123456789abcdef";
    *p++ = '\\';
    switch (c) {
        case '"':
        case '\\':
            *p++ = static_cast<char>(c);
            break;
        case '\n':
            *p++ = 'n';
            break;
        case '\r':
            *p++ = 'r';
            break;
        case '\t':
            *p++ = 't';
            break;
        default:
            // Three bytes without the literal's terminator, which would be a seventh byte in a
            // buffer of six.
            std::memcpy(p, "u00", 3);
            p += 3;
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 15];
            break;
    }
    return p;
}

void AppendJsonEscape(unsigned char c, std::string& out) {
    char escape[6];
    out.append(escape, static_cast<std::size_t>(PutJsonEscape(c, escape) - escape));
}

// Puts text that is already UTF-8 between quotes. `plain` is where the run not yet copied begins;
// a run is appended in one piece when a byte to escape ends it. Bytes from 0x80 up belong to
// longer characters and stay in the run.
void AppendJsonString(std::string_view utf8, std::string& out) {
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) {
            continue;
        }
        out.append(utf8.data() + plain, i - plain);
        plain = i + 1;
        AppendJsonEscape(c, out);
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
    out.push_back('"');
}

// A cell's text as it was written: escapes undone, in UTF-8.
void AppendCell(std::string_view cell, std::string& scratch, std::string& out) {
    // Without an '&' there is nothing to undo, and the copy into `scratch` is saved.
    if (cell.find('&') == std::string_view::npos) {
        AppendUtf8(cell, out);
        return;
    }
    // `scratch` belongs to the caller so that its memory serves many cells. The escapes are undone
    // first, while the text is still in the log's code page, and the result is converted after
    // that.
    scratch.clear();
    layout::AppendUnescaped(cell, scratch);
    AppendUtf8(scratch, out);
}

// Bytes a JSON string holds as they are, with no escape of the log's or of
// JSON's to undo or make and no conversion: the printable ASCII characters
// but '"', '\\' and '&'.
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes() {
        for (int c = 0x20; c < 0x7F; ++c) {
            plain[c] = c != '"' && c != '\\' && c != '&';
        }
    }
};
constexpr PlainBytes kPlain;

// A cell's text as a JSON string. ASCII text, nearly every cell, is unescaped
// and escaped in one pass; other text goes through the code page.
void AppendJsonCell(std::string_view cell, std::string& scratch, std::string& utf8,
                    std::string& out) {
    const std::size_t start = out.size();
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        if (kPlain.plain[c]) {
            continue;
        }
        if (c >= 0x80) {
            // What was put so far, the opening quote included, is dropped: AppendJsonString writes
            // the whole string anew with its own quotes. That is why the cell's start in `out` was
            // kept.
            out.resize(start);
            utf8.clear();
            AppendCell(cell, scratch, utf8);
            AppendJsonString(utf8, out);
            return;
        }
        out.append(cell.data() + plain, i - plain);
        plain = i + 1;
        if (c == '&') {
            char unescaped = '&';
            const std::size_t n = layout::EscapeAt(cell.substr(i), unescaped);
            // Here the '&' begins no escape and stands for itself. `plain` is already behind it,
            // so it is not copied a second time with the next run.
            if (n == 0) {
                out.push_back('&');
                continue;
            }
            // A quote that comes out of the log's escape has to be escaped again for JSON.
            if (unescaped == '"') {
                out += "\\\"";
            } else {
                out.push_back(unescaped);
            }
            // Goes to the escape's last byte, and the loop's own step goes past it: an escape of
            // six bytes moves `i` by five here and by one there.
            i += n - 1;
            plain = i + 1;
            continue;
        }
        AppendJsonEscape(c, out);
    }
    out.append(cell.data() + plain, cell.size() - plain);
    out.push_back('"');
}

// Whether the eight bytes at `p` are all plain (kPlain), tested together.
bool EightPlain(const char* p) {
    // Multiplying kOnes by a character repeats it in all eight bytes, so that one subtraction
    // tests eight bytes at once.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t x = 0;
    // Copied rather than read through a cast pointer, as `p` may have any alignment. The byte
    // order does not matter, since the answer is one for all eight.
    std::memcpy(&x, p, 8);
    // With no high bit in x, no byte carries into the next: y - n ones sets
    // the high bit of each byte of y below n (and, borrowing, maybe of those
    // above it), x + ones that of each 0x7F. A high bit in x shows as itself.
    const auto zeroAt = [&](unsigned char c) { return (x ^ (kOnes * c)) - kOnes; };
    // A byte of 0x20 leaves 0 after the subtraction and passes, while 0x1F borrows and leaves
    // 0xFF. A quote becomes 0 by the exclusive or, and taking one from it sets the high bit in the
    // same way. A borrow reaches a neighbouring byte only when the word has failed already, so no
    // plain word is turned away.
    return ((x | (x + kOnes) | (x - kOnes * 0x20) | zeroAt('"') | zeroAt('\\') | zeroAt('&')) &
            kHighs) == 0;
}

// The ASCII cell as a JSON string at `at`, which has room for six bytes a
// byte of it; false, writing nothing, when the cell holds other text.
bool PutAsciiJsonCell(std::string_view cell, char*& at) {
    // Writes through a copy of the position, and moves `at` once the whole cell has gone through.
    char* p = at;
    *p++ = '"';
    const char* from = cell.data();
    const char* const end = from + cell.size();
    for (;;) {
        // Eight plain bytes are copied together, those before the next byte
        // that is not one at a time: the word test fails once a byte that
        // needs more than a copy.
        while (end - from >= 8 && EightPlain(from)) {
            std::memcpy(p, from, 8);
            p += 8;
            from += 8;
        }
        while (from != end && kPlain.plain[static_cast<unsigned char>(*from)]) {
            *p++ = *from++;
        }
        if (from == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*from);
        if (c >= 0x80) {
            // `at` still points to where the cell began, so the caller's converted text goes over
            // the bytes written here so far.
            return false;
        }
        char unescaped = static_cast<char>(c);
        std::size_t n = 1;
        if (c == '&') {
            // An '&' that begins no escape gives a length of 0, raised to 1 so that the loop moves
            // on. This counts on EscapeAt leaving `unescaped` at '&' in that case.
            n = std::max<std::size_t>(
                1, layout::EscapeAt(std::string_view(from, static_cast<std::size_t>(end - from)),
                                    unescaped));
        }
        from += n;
        // The character is judged after the log's escape is undone, so a quote that the log held
        // escaped still gets its JSON escape.
        if (unescaped != '"' && unescaped != '\\' &&
            static_cast<unsigned char>(unescaped) >= 0x20 && unescaped != 0x7F) {
            *p++ = unescaped;
            continue;
        }
        p = PutJsonEscape(static_cast<unsigned char>(unescaped), p);
    }
    *p++ = '"';
    at = p;
    return true;
}

// Decides whether a cell goes out as a JSON number. An empty cell does not, and neither does one
// of more than nine digits; both are written as strings.
bool AllDigits(std::string_view text) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Characters a terminal would act on are shown as '?'.
void AppendForTerminal(std::string_view utf8, std::string& out) {
    // One '?' for one byte keeps the width that was measured, and replacing line breaks and tabs
    // keeps a row on one line. Bytes from 0x80 up pass, as parts of longer characters.
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
}

// Counts characters by leaving out the bytes of the form 10xxxxxx, which continue one: C3 A9 has
// width 1. A character is taken to fill one column.
std::size_t Width(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

void Pad(std::string& out, std::size_t count) {
    out.append(count, ' ');
}

// Gathers text in a buffer that the printing functions append to directly, and writes it out in
// large pieces. Whatever stays under the limit of Spill waits for a last Flush, which the user has
// to call.
class Output {
  public:
    explicit Output(std::FILE* to) : file(to) {}
    std::string text;
    // False when the output cannot be written (a closed pipe).
    bool Flush() {
        // The text is dropped even when it could not be written, so false means that output is
        // lost and the caller should stop.
        const bool ok =
            text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
        text.clear();
        return ok && std::fflush(file) == 0;
    }
    // Does nothing below 1 MiB (1048576 bytes) and then returns true.
    bool Spill() { return text.size() < (std::size_t{1} << 20) || Flush(); }

  private:
    std::FILE* file;
};

// Prints the rows (numbers in time order) of the bytes as the options ask.
bool PrintRows(const std::string& bytes, const std::vector<std::uint32_t>& rows,
               std::uint32_t newest, bool json, Output& out) {
    // The text form needs all rows at hand, since the column widths depend on the longest cells,
    // and is written in one go. JSON rows stand alone and can leave as the buffer fills. `bytes`
    // must have the file's own layout, because rows are found by their file offset.
    if (!json) {
        AppendTextRows(bytes, rows, newest, out.text);
        return out.Flush();
    }
    for (std::uint32_t r : rows) {
        AppendJsonRow(bytes.data() + layout::RowOffset(r), r, r == newest, out.text);
        if (!out.Spill()) {
            return false;
        }
    }
    return out.Flush();
}

// Expects the oldest row first, so the cut is at the front: of 10 rows with "--last 3", the first
// 7 go. Asking for more rows than there are leaves them as they are.
std::vector<std::uint32_t> LastOf(std::vector<std::uint32_t> rows, const Options& o) {
    if (o.hasLast && rows.size() > o.last) {
        rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(o.last));
    }
    return rows;
}

// Returns 0 with the snapshot filled, or 2 with the reason printed. Damage is no failure here: the
// findings stay in the snapshot for the caller to judge.
int ReadOrFail(const DllWString& path, const std::string& shown, Snapshot& snapshot,
               std::FILE* err) {
    std::string error;
    if (!ReadSnapshot(path, snapshot, error)) {
        std::fprintf(err, "qv-eventlog: %s: %s\n", shown.c_str(), error.c_str());
        return 2;
    }
    if (!snapshot.exam.isLog) {
        std::fprintf(err, "qv-eventlog: %s: no event log\n", shown.c_str());
        return 2;
    }
    return 0;
}

void WarnDamaged(const std::string& shown, std::FILE* err) {
    std::fprintf(err,
                 "qv-eventlog: %s: damaged; the rows still readable are shown "
                 "(--check names the damage)\n",
                 shown.c_str());
}

int Print(const Options& o, std::FILE* out, std::FILE* err) {
    const DllWString path = PathOfArgument(o.file);
    // The whole log as JSON is streamed in blocks and needs no examination of all rows first. With
    // --last the rows have to be put in order and counted, which the snapshot below does.
    if (o.json && !o.hasLast) {
        BinaryFile file;
        if (file.TryOpenForReading(path) != 0) {
            std::fprintf(err, "qv-eventlog: %s\n", OpenError(o.file).c_str());
            return 2;
        }
        const std::int64_t length = file.Length();
        FileSource source(file);
        Output output(out);
        bool damaged = false;
        // A negative length means that the length could not be had, and counts as a failed
        // reading.
        switch (length < 0 ? Streamed::ReadFailed
                           : StreamJsonRows(
                                 source, static_cast<std::uint64_t>(length), output.text,
                                 [&] { return output.Flush(); }, damaged)) {
            case Streamed::Done:
                // Known for certain only after the last row, so the warning follows the rows here;
                // the way through the snapshot gives it before them.
                if (damaged) {
                    WarnDamaged(o.file, err);
                }
                return output.Flush() ? 0 : 2;
            case Streamed::NotApplicable:
                // NotApplicable is returned before any row is put out, so the snapshot can print
                // the log from its first row without repeating one.
                break;
            case Streamed::ReadFailed:
                // The rows read before the failure are still written, ahead of the message.
                output.Flush();
                std::fprintf(err, "qv-eventlog: %s: cannot be read\n", o.file.c_str());
                return 2;
            case Streamed::Overrun:
                output.Flush();
                std::fprintf(err, "qv-eventlog: %s: appended to faster than it could be read\n",
                             o.file.c_str());
                return 2;
            case Streamed::OutputFailed:
                // No message: the rows could not be delivered, and the status alone says so.
                return 2;
        }
    }
    Snapshot s;
    if (const int status = ReadOrFail(path, o.file, s, err); status != 0) {
        return status;
    }
    if (!s.exam.findings.empty()) {
        WarnDamaged(o.file, err);
    }
    Output output(out);
    const std::vector<std::uint32_t> rows =
        LastOf(layout::RowsInTimeOrder(s.exam.capacity, s.exam.ring, s.exam.rows), o);
    return PrintRows(s.bytes, rows, s.exam.ring.newest, o.json, output) ? 0 : 2;
}

int Check(const Options& o, std::FILE* out, std::FILE* err) {
    Snapshot s;
    if (const int status = ReadOrFail(PathOfArgument(o.file), o.file, s, err); status != 0) {
        return status;
    }
    for (const std::string& line : CheckLines(s.exam)) {
        std::fprintf(out, "%s\n", line.c_str());
    }
    // Findings give status 1, apart from the 2 that ReadOrFail returns for a file that could not
    // be examined at all.
    return s.exam.findings.empty() ? 0 : 1;
}

// ---- following ----

// The texts of a row, its prefix aside: how a row is found again in a file
// that replaced the one it was read from.
std::string_view Body(const std::string& bytes, std::uint32_t row) {
    // The view points into `bytes` and is valid no longer than they are, so Follower keeps a copy
    // of it.
    return std::string_view(bytes).substr(layout::RowOffset(row) + layout::kRowPrefixLength,
                                          layout::kRowLength - layout::kRowPrefixLength);
}

// Prints a log and then the rows appended to it. Run prints a first snapshot and then calls Poll
// every 50 ms. Poll reads the new rows alone while the markers lead on plainly from the last look,
// and otherwise lets Resync read the whole file and find the place by the last row's texts. Both
// leave the capacity, length, markers and ring they saw for the next look. Errors after the first
// reading do not end the following.
class Follower {
  public:
    Follower(const Options& options, std::FILE* out, std::FILE* err)
        : o(options), path(PathOfArgument(options.file)), output(out), errors(err) {}

    // Has no way to return success: it ends with 2 when the first reading fails or the output can
    // no longer be written, and otherwise runs until the program is interrupted.
    int Run() {
        Snapshot s;
        if (const int status = ReadOrFail(path, o.file, s, errors); status != 0) {
            return status;
        }
        // --last limits what is printed at the start; the place in the file is remembered from the
        // whole snapshot.
        if (!Take(s, LastOf(Ordered(s), o))) {
            return 2;
        }
        for (;;) {
            platform::Sleep(kFollowPollMs);
            if (!Poll()) {
                return 2;
            }
        }
    }

  private:
    static std::vector<std::uint32_t> Ordered(const Snapshot& s) {
        return layout::RowsInTimeOrder(s.exam.capacity, s.exam.ring, s.exam.rows);
    }

    // Prints `rows` of the snapshot and remembers where the file stands.
    bool Take(const Snapshot& s, const std::vector<std::uint32_t>& rows) {
        capacity = s.exam.capacity;
        length = s.length;
        markers.assign(s.bytes.data(), std::min(s.bytes.size(), layout::kMarkersLength));
        ring = s.exam.ring;
        // A damaged log is read whole again when its markers change: a
        // writer's opening mends it first, and the next append starts there.
        incremental = s.exam.findings.empty();
        // Taken from all rows, not from those printed: with "--last 0" nothing is printed, yet the
        // newest row has to mark the place from which later ones count. A log without rows leaves
        // the earlier mark standing.
        const std::vector<std::uint32_t> all = Ordered(s);
        if (!all.empty()) {
            lastBody = std::string(Body(s.bytes, all.back()));
        }
        return PrintRows(s.bytes, rows, s.exam.ring.newest, o.json, output);
    }

    // The rows of a file read anew that follow the last row printed.
    bool Resync() {
        Snapshot s;
        std::string error;
        if (!ReadSnapshot(path, s, error)) {
            // Empty markers fail the size test in Poll, which sends the next round back here.
            markers.clear();
            return true;  // replaced, or not yet: looked at again on the next round
        }
        if (!s.exam.isLog) {
            // Looked at again when it changes.
            length = s.length;
            // With the length and markers remembered, an unchanged file that holds full markers is
            // not read whole again on each round.
            markers.assign(s.bytes.data(), std::min(s.bytes.size(), layout::kMarkersLength));
            incremental = false;
            return true;
        }
        const std::vector<std::uint32_t> all = Ordered(s);
        // Stays 0 when the last printed row is not found, and then all rows count as new.
        std::size_t from = 0;
        if (!lastBody.empty()) {
            // Searches from the newest back, so that among rows with equal texts the latest is
            // taken. With 10 rows and a match at index 7, the rows at 8 and 9 are printed.
            for (std::size_t i = all.size(); i-- > 0;) {
                if (Body(s.bytes, all[i]) == lastBody) {
                    from = i + 1;
                    break;
                }
            }
        }
        return Take(s, std::vector<std::uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                                  all.end()));
    }

    // One look at the file: its markers, and the new rows when they changed.
    bool Poll() {
        for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
            // Opened anew for each look, since an open file would go on showing the old log after
            // another one took its place under the same name.
            BinaryFile file;
            if (file.TryOpenForReading(path) != 0) {
                return true;  // being replaced: looked at again on the next round
            }
            // Held for the reads of this look alone, when it is had soon.
            const bool locked = file.LockShared(kFollowLockPatienceMs);
            // Called before every return and before Resync, which opens the file itself.
            const auto release = [&] {
                if (locked) {
                    file.Unlock();
                }
                file.Close();
            };
            char head[layout::kMarkersLength];
            const std::int64_t now = file.Length();
            // Another length means another capacity or a replaced file, and markers of another
            // size mean that there is nothing to compare with; both need the whole file.
            if (now < 0 || static_cast<std::uint64_t>(now) != length ||
                markers.size() != sizeof head || !ReadAt(file, 0, head, sizeof head)) {
                release();
                return Resync();
            }
            // Unchanged markers are taken to mean that no row was added since the last look.
            if (std::memcmp(head, markers.data(), sizeof head) == 0) {
                release();
                return true;
            }
            if (!incremental) {
                release();
                return Resync();
            }
            const layout::Counters c = layout::ParseMarkers(head);
            // New rows can be counted only from sound markers: in range, of the same capacity,
            // naming a newest row, and byte for byte what MakeMarkers would write for these
            // numbers. Fits has to come first, as the numbers are narrowed to 32 bits after it.
            if (!layout::Fits(c) || c.capacity != capacity || c.newest == 0 ||
                std::memcmp(head,
                            layout::MakeMarkers(static_cast<std::uint32_t>(c.inUse),
                                                static_cast<std::uint32_t>(c.newest), capacity)
                                .data(),
                            sizeof head) != 0) {
                release();
                return Resync();
            }
            // The rows after the last one printed, up to the newest.
            const auto newest = static_cast<std::uint32_t>(c.newest);
            // The distance around the ring. With capacity 100, the last row printed 98 and the
            // newest 2, it is (2 + 100 - 98) % 100 = 4, and the loop gives rows 99, 100, 1 and 2.
            // The capacity is added before the subtraction so that the unsigned value does not
            // fall below zero.
            const std::uint32_t count = (newest + capacity - ring.newest) % capacity;
            std::vector<std::uint32_t> rows;
            for (std::uint32_t i = 1; i <= count; ++i) {
                rows.push_back((ring.newest + i - 1) % capacity + 1);
            }
            // Rows are read into a buffer that has them at their file offsets
            // relative to the first, each one alone: there are few.
            std::string rowBytes(rows.size() * layout::kRowLength, ' ');
            bool ok = true;
            for (std::size_t i = 0; i < rows.size() && ok; ++i) {
                ok = ReadAt(file, layout::RowOffset(rows[i]), &rowBytes[i * layout::kRowLength],
                            layout::kRowLength);
            }
            char again[layout::kMarkersLength];
            // Without the lock a writer may have changed the rows while they were read; changed
            // markers show it, and the attempt is thrown away before anything is printed.
            ok = ok && (locked || (ReadAt(file, 0, again, sizeof again) &&
                                   std::memcmp(again, head, sizeof head) == 0));
            // Given back before the printing, so that slow output does not keep a writer waiting.
            release();
            if (!ok) {
                platform::Sleep(1);
                continue;  // an append went on meanwhile: read again
            }
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const char* row = rowBytes.data() + i * layout::kRowLength;
                if (!layout::LookAtRow(row).written) {
                    continue;
                }
                if (o.json) {
                    // The JSON line carries the row's number in the log, though the row lies
                    // elsewhere in the buffer.
                    AppendJsonRow(row, rows[i], rows[i] == newest, output.text);
                } else {
                    // AppendTextRows finds a row by its file offset, so blanks as long as the part
                    // before the rows are put in front, and the row passes as row 1 of a small
                    // file. Passing 0 as the newest marks none. The columns are as wide as this
                    // one row needs.
                    std::string one(layout::FileLength(0) - layout::kFooter.size(), ' ');
                    one.append(row, layout::kRowLength);
                    AppendTextRows(one, {1}, rows[i] == newest ? 1 : 0, output.text);
                }
                lastBody.assign(row + layout::kRowPrefixLength,
                                layout::kRowLength - layout::kRowPrefixLength);
            }
            // Moved on only after the new rows have been put into the output, so that an attempt
            // given up earlier starts from the same place. Length and capacity were found
            // unchanged above.
            markers.assign(head, sizeof head);
            ring = {static_cast<std::uint32_t>(c.inUse), newest};
            return output.Flush();
        }
        // All attempts met a change. The remembered markers are still the old ones, so the next
        // round finds the same rows to print.
        return true;  // busy: looked at again on the next round
    }

    // A reference: the options have to outlive the follower, as they do in the function Run at the
    // end.
    const Options& o;
    DllWString path;
    Output output;
    std::FILE* errors;
    std::uint32_t capacity = 0;
    std::uint64_t length = 0;
    std::string markers;       // as last read; empty when the file is to be read anew
    bool incremental = false;  // whether new rows can be read alone
    // ring.newest is the row from which Poll counts the new ones.
    layout::Ring ring;
    std::string lastBody;  // the last row printed, its prefix aside
};

// ---- listing ----

int List(std::FILE* out, std::FILE* err) {
    const DllWString folder =
        zel::osdep::JoinPath(zel::osdep::GetCommonAppDataDirectory(), u"ZEL\\Error Logs");
    // A copy, as Append changes it in place and `folder` is still needed for the messages and the
    // paths.
    DllWString pattern = folder;
    pattern.Append(u"\\*.html");
    platform::WIN32_FIND_DATAW entry{};
    const platform::HANDLE search = platform::FindFirstFileW(pattern.Text(), &entry);
    if (search == platform::INVALID_HANDLE_VALUE) {
        // No matching file, or no folder at all, is an ordinary answer with status 0; any other
        // error gives 2.
        if (platform::GetLastError() != platform::ERROR_FILE_NOT_FOUND &&
            platform::GetLastError() != platform::ERROR_PATH_NOT_FOUND) {
            std::fprintf(err, "qv-eventlog: %s: cannot be listed\n", Utf8OfWide(folder).c_str());
            return 2;
        }
        std::fprintf(err, "qv-eventlog: no logs in %s\n", Utf8OfWide(folder).c_str());
        return 0;
    }
    std::vector<DllWString> names;
    do {
        // A folder whose name ends in .html matches the pattern too and is left out.
        if ((entry.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.emplace_back(entry.cFileName);
        }
    } while (platform::FindNextFileW(search, &entry));
    platform::FindClose(search);
    // Compares UTF-16 units, so the order does not depend on how the system lists the files;
    // capital letters come before small ones.
    std::sort(names.begin(), names.end(), [](const DllWString& a, const DllWString& b) {
        return std::u16string_view(a.Text(), a.Size()) < std::u16string_view(b.Text(), b.Size());
    });
    std::vector<std::vector<std::string>> table;
    for (const DllWString& name : names) {
        Snapshot s;
        std::string error;
        // A file that cannot be read, or is no log, gets a line with the reason and does not stop
        // the listing or change its status.
        std::vector<std::string> cells{Utf8OfWide(name)};
        if (!ReadSnapshot(zel::osdep::JoinPath(folder, name), s, error)) {
            cells.push_back(error);
        } else if (!s.exam.isLog) {
            cells.push_back("no event log");
        } else {
            const std::vector<std::uint32_t> rows =
                layout::RowsInTimeOrder(s.exam.capacity, s.exam.ring, s.exam.rows);
            cells.push_back(std::to_string(s.exam.capacity) + " rows");
            cells.push_back(std::to_string(rows.size()) + " in use");
            std::string time;
            if (!rows.empty()) {
                std::string scratch;
                // The rows are in time order, so the last one is the newest.
                AppendCell(layout::TextsOfRow(s.bytes.data() + layout::RowOffset(rows.back())).time,
                           scratch, time);
            }
            cells.push_back(rows.empty() ? "no rows" : "newest " + time);
            if (!s.exam.findings.empty()) {
                cells.push_back("damaged");
            }
        }
        table.push_back(std::move(cells));
    }
    std::vector<std::size_t> widths;
    for (const auto& cells : table) {
        // The lines differ in length: two cells for a file without a readable log, four or five
        // for a log. The widths grow to the longest, new ones starting at 0.
        widths.resize(std::max(widths.size(), cells.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            widths[i] = std::max(widths[i], Width(cells[i]));
        }
    }
    Output output(out);
    for (const auto& cells : table) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            AppendForTerminal(cells[i], output.text);
            if (i + 1 < cells.size()) {
                // Two blanks more than the widest cell of the column; the last cell of a line gets
                // none after it.
                Pad(output.text, widths[i] - Width(cells[i]) + 2);
            }
        }
        output.text.push_back('\n');
    }
    return output.Flush() ? 0 : 2;
}

std::string Rows(std::uint32_t first, std::uint32_t last) {
    return first == last ? "row " + std::to_string(first)
                         : "rows " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

// Prints a log as JSON without holding it whole. It first checks, under one lock, that the markers
// can be relied on, then reads the rows in time order, block by block, with a lock of its own for
// each block so that writers get their turn. NotApplicable is returned only while `out` is
// untouched, so that the caller can start over in another way.
Streamed StreamJsonRows(Source& source, std::uint64_t length, std::string& out,
                        const std::function<bool()>& spill, bool& damaged) {
    damaged = false;
    // The capacity is worked out from the length first; the markers have to confirm it below.
    const std::optional<std::uint32_t> located = layout::CapacityOfLength(length);
    if (!located || *located == 0) {
        return Streamed::NotApplicable;
    }
    const std::uint32_t capacity = *located;
    std::vector<char> block(std::size_t{kRowsPerBlock} * layout::kRowLength);
    char head[layout::kRowsOffset];
    std::uint32_t inUse = 0;
    std::uint32_t newest = 0;
    {
        // The inner scope gives the lock back before the first block of rows is put out.
        SourceLock lock(source);
        if (!lock.Held()) {
            return Streamed::NotApplicable;
        }
        if (!source.ReadAt(0, head, sizeof head)) {
            return Streamed::ReadFailed;
        }
        const layout::Counters c = layout::ParseMarkers(head);
        // An empty log and one with a damaged start are left to the full examination.
        if (!layout::Fits(c) || c.capacity != capacity || c.inUse == 0 ||
            !layout::HoldsHeader(head)) {
            return Streamed::NotApplicable;
        }
        inUse = static_cast<std::uint32_t>(c.inUse);
        newest = static_cast<std::uint32_t>(c.newest);
        // The numbers alone are not enough: the markers must be written exactly as MakeMarkers
        // writes them. The comparison needs the 32-bit values, which Fits has allowed above.
        if (std::memcmp(head, layout::MakeMarkers(inUse, newest, capacity).data(),
                        layout::kMarkersLength) != 0) {
            return Streamed::NotApplicable;
        }
        // An opening takes the markers' newest row when it holds an event,
        // unless the row after it is the one highlighted alone; and a ring
        // not full as long as no row after the newest holds one.
        char* row = block.data();
        if (!source.ReadAt(layout::RowOffset(newest), row, layout::kRowLength)) {
            return Streamed::ReadFailed;
        }
        if (!layout::LookAtRow(row).written) {
            return Streamed::NotApplicable;
        }
        const std::uint32_t next = newest % capacity + 1;
        // With 40 of 100 rows in use and row 40 the newest, rows 41 to 100 are looked at. In a
        // full ring with row 42 the newest it is row 43 alone. With a capacity of 1 the next row
        // is the newest itself, and the loop does not start.
        const std::uint32_t last = inUse == capacity ? next : capacity;
        for (std::uint32_t first = next; first <= last && first != newest;) {
            const std::uint32_t count = std::min(kRowsPerBlock, last - first + 1);
            if (!source.ReadAt(layout::RowOffset(first), block.data(),
                               std::size_t{count} * layout::kRowLength)) {
                return Streamed::ReadFailed;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                const layout::RowLook look =
                    layout::LookAtRow(block.data() + std::size_t{i} * layout::kRowLength);
                // Such a row contradicts the markers, and which of them is right takes the
                // examination of the whole file.
                if (look.highlighted || (inUse != capacity && look.written)) {
                    return Streamed::NotApplicable;
                }
                // Inexact fixed parts do not change the order of the rows, so they are noted and
                // the streaming goes on.
                damaged = damaged || !look.exact;
            }
            first += count;
        }
    }

    // The ring's positions, oldest first: position p is row (newest + p - 1)
    // % capacity + 1 of a full ring, row p of one that is not.
    const std::uint32_t start = inUse == capacity ? newest % capacity : 0;
    for (std::uint32_t p = 0; p < inUse;) {
        // In a full ring of 100 with row 42 the newest, position 0 is row 43, position 57 is row
        // 100 and position 58 is row 1.
        const std::uint32_t firstRow = (start + p) % capacity + 1;
        // A block also ends at the last row of the file, where the ring goes back to row 1: a full
        // ring of 3000 with row 2500 the newest is read as 500 rows first, then 1024 from row 1.
        const std::uint32_t count = std::min({kRowsPerBlock, inUse - p, capacity - firstRow + 1});
        char now[layout::kMarkersLength];
        {
            SourceLock lock(source);
            if (!lock.Held()) {
                // At the first block the caller can still choose another way; later, rows are
                // already out, and starting over would print them twice.
                return p == 0 ? Streamed::NotApplicable : Streamed::Overrun;
            }
            // The markers are read under the same lock as the rows, so they tell which appends
            // these rows can already contain.
            if (!source.ReadAt(layout::RowOffset(firstRow), block.data(),
                               std::size_t{count} * layout::kRowLength) ||
                !source.ReadAt(0, now, sizeof now)) {
                return Streamed::ReadFailed;
            }
        }
        // Appends since the start went to the rows after the newest: in a
        // full ring, the oldest ones, which are printed first.
        if (std::memcmp(now, head, sizeof now) != 0) {
            const layout::Counters c = layout::ParseMarkers(now);
            // Signed 64-bit, since the newest row may have gone around: from 98 to 3 in a ring of
            // 100 gives (3 - 98 + 100) % 100 = 5.
            const std::int64_t appended = (c.newest - std::int64_t{newest} + capacity) % capacity;
            // An append to a full ring takes the place of the oldest row, while one to a ring with
            // free rows uses those up first: with 40 of 100 in use, 70 appends overwrite 10.
            const std::int64_t overwritten =
                inUse == capacity ? appended : appended - (capacity - std::int64_t{inUse});
            // The overwritten rows are the first positions. As long as there are no more of them
            // than the `p` positions already handled, this block still holds what it held at the
            // start.
            if (!layout::Fits(c) || c.capacity != capacity || overwritten > p) {
                return p == 0 ? Streamed::NotApplicable : Streamed::Overrun;
            }
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const char* row = block.data() + std::size_t{i} * layout::kRowLength;
            const std::uint32_t r = firstRow + i;
            const layout::RowLook look = layout::LookAtRow(row);
            // The highlight belongs to the newest row alone, so both a highlight elsewhere and
            // none on the newest count as damage.
            damaged = damaged || !look.exact || look.highlighted != (r == newest);
            if (look.written) {
                AppendJsonRow(row, r, r == newest, out);
            }
        }
        // Handed on outside the lock once there is 1 MiB. The function passed in has to empty
        // `out`; what is left at the end is the caller's to write.
        if (out.size() >= (std::size_t{1} << 20) && !spill()) {
            return Streamed::OutputFailed;
        }
        p += count;
    }
    char footer[layout::kFooter.size()];
    if (!source.ReadAt(layout::FileLength(capacity) - sizeof footer, footer, sizeof footer)) {
        return Streamed::ReadFailed;
    }
    // Damage at the end of the file comes to light after all rows are out, and so can only be
    // reported through the flag.
    damaged = damaged || !layout::IsFooter(footer);
    return Streamed::Done;
}

bool ReadSnapshot(const DllWString& path, Snapshot& snapshot, std::string& error) {
    BinaryFile file;
    if (file.TryOpenForReading(path) != 0) {
        error = OpenError("the file");
        error = error.substr(std::strlen("the file: "));
        return false;
    }
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        switch (ReadWhole(file, snapshot)) {
            case Read::Done:
                // The examination needs the true length too, as the bytes may be fewer than the
                // file has.
                snapshot.exam = layout::Examine(snapshot.bytes, snapshot.length);
                return true;
            case Read::Failed:
                error = "cannot be read";
                return false;
            case Read::Changed:
                // Waits 10 ms after the first attempt, 20 after the second and so on to 80, to let
                // a busy writer finish. The break leaves the switch, and the loop reads again.
                platform::Sleep(static_cast<platform::DWORD>(10 * (attempt + 1)));
                break;
        }
    }
    error = "kept changing while it was read";
    return false;
}

void AppendUtf8(std::string_view ansi, std::string& out) {
    // ASCII bytes are the same in UTF-8, so the common text is copied without going through the
    // code page.
    if (IsAscii(ansi)) {
        out.append(ansi.data(), ansi.size());
        return;
    }
    const char* first = ansi.data();
    const char* last = first + ansi.size();
    // Two passes: the result of the first call sizes the buffer, and the second call fills it.
    std::u16string wide(zel::osdep::AnsiToWide(first, last, ""), u'\0');
    char16_t* end = &wide[0] + wide.size();
    zel::osdep::AnsiToWide(first, last, "", &wide[0], end);
    AppendUtf16AsUtf8(wide.data(), static_cast<std::size_t>(end - wide.data()), out);
}

// Writes one row as one JSON line. `row` must point to a whole row, and `number` is what the line
// gives as its place in the file. The cells are put together in `line` at `at`, in the order of
// the fields.
void AppendJsonRow(const char* row, std::uint32_t number, bool newest, std::string& out) {
    const layout::RowTexts t = layout::TextsOfRow(row);
    // A line is put together in place and appended whole: a log is printed
    // a hundred thousand rows at once. Its ASCII cells cannot outgrow the
    // room; a cell of other text is converted aside.
    char line[4096];
    char* at = line;
    const auto put = [&](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    // Kept from row to row, so that their memory is not allocated anew for each cell.
    thread_local std::string scratch;
    thread_local std::string utf8;
    thread_local std::string converted;
    // A field's name is taken as the literal it is, so that it is copied at
    // a length known when compiled.
    const auto field = [&](const auto& name, std::string_view cell, bool numeric) {
        std::memcpy(at, name, sizeof name - 1);
        at += sizeof name - 1;
        // A cell of digits goes out without quotes; a numeric field holding anything else falls
        // through to the string forms.
        if (numeric && AllDigits(cell)) {
            put(cell);
            return;
        }
        if (PutAsciiJsonCell(cell, at)) {
            return;
        }
        converted.clear();
        AppendJsonCell(cell, scratch, utf8, converted);
        // Converted text may be longer than the room left, with a margin of 64 bytes: with 1000
        // bytes in the line, up to 3032 fit. If it does not fit, the line so far and then the text
        // go straight to `out`, and the line starts again empty, which keeps the order.
        if (converted.size() > sizeof line - 64 - static_cast<std::size_t>(at - line)) {
            out.append(line, static_cast<std::size_t>(at - line));
            out += converted;
            at = line;
            return;
        }
        put(converted);
    };
    put("{\"row\":");
    char digits[16];
    std::size_t n = 0;
    // Gives the digits last one first, and the loop below turns them round. The test on `n` makes
    // a 0 give one digit; a 32-bit number has ten at most.
    for (std::uint32_t v = number; n == 0 || v != 0; v /= 10) {
        digits[n++] = static_cast<char>('0' + v % 10);
    }
    while (n > 0) {
        *at++ = digits[--n];
    }
    field(",\"time\":", t.time, false);
    field(",\"priority\":", t.priority, true);
    field(",\"module\":", t.module, false);
    field(",\"line\":", t.line, true);
    field(",\"description\":", t.description, false);
    put(newest ? std::string_view(",\"newest\":true}\n")
               : std::string_view(",\"newest\":false}\n"));
    out.append(line, static_cast<std::size_t>(at - line));
}

// Works in two passes, as the padding of the first row depends on the longest cell of all: the
// cells are first converted and measured, then written.
void AppendTextRows(const std::string& bytes, const std::vector<std::uint32_t>& rows,
                    std::uint32_t newest, std::string& out) {
    constexpr std::size_t kCells = 5;
    std::vector<std::array<std::string, kCells>> texts(rows.size());
    std::size_t widths[kCells] = {};
    std::string scratch;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const layout::RowTexts t = layout::TextsOfRow(bytes.data() + layout::RowOffset(rows[i]));
        const std::string_view cells[kCells] = {t.time, t.priority, t.module, t.line,
                                                t.description};
        for (std::size_t k = 0; k < kCells; ++k) {
            std::string utf8;
            AppendCell(cells[k], scratch, utf8);
            // Measured after the unprintable characters were replaced, so the width is that of the
            // text shown.
            AppendForTerminal(utf8, texts[i][k]);
            widths[k] = std::max(widths[k], Width(texts[i][k]));
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += rows[i] == newest ? "* " : "  ";
        for (std::size_t k = 0; k < kCells; ++k) {
            const std::string& cell = texts[i][k];
            // Cannot fall below zero, as the column's width is the largest of its cells.
            const std::size_t pad = widths[k] - Width(cell);
            // Numbers to the right, texts to the left; the last cell unpadded.
            const bool number = k == 1 || k == 3;
            // A number "7" in a column three wide gets two blanks before it and two after; a text
            // gets its padding and the two blanks behind it.
            if (number) {
                Pad(out, pad);
            }
            out += cell;
            if (k + 1 < kCells) {
                Pad(out, number ? 2 : pad + 2);
            }
        }
        out.push_back('\n');
    }
}

// One line for a sound log; otherwise a line for each finding and a last one with the number of
// rows still readable.
std::vector<std::string> CheckLines(const layout::Examination& exam) {
    std::vector<std::string> lines;
    const std::vector<std::uint32_t> readable =
        layout::RowsInTimeOrder(exam.capacity, exam.ring, exam.rows);
    const std::string ring = "capacity " + std::to_string(exam.capacity) + ", " +
                             std::to_string(exam.ring.inUse) + " rows in use, newest row " +
                             std::to_string(exam.ring.newest);
    if (exam.findings.empty()) {
        lines.push_back("well-formed: " + ring);
        return lines;
    }
    for (const layout::Finding& f : exam.findings) {
        switch (f.what) {
            case layout::Damage::Length:
                lines.push_back("length: " + std::to_string(exam.length) + " bytes, not the " +
                                std::to_string(layout::FileLength(exam.capacity)) +
                                " of the capacity the markers name");
                break;
            // `found` is what the markers said, while ring and capacity are what the examination
            // settled on.
            case layout::Damage::Markers:
                lines.push_back(
                    "markers: read " + std::to_string(exam.found.inUse) + ", " +
                    std::to_string(exam.found.newest) + ", " + std::to_string(exam.found.capacity) +
                    "; the rows make them " + std::to_string(exam.ring.inUse) + ", " +
                    std::to_string(exam.ring.newest) + ", " + std::to_string(exam.capacity));
                break;
            case layout::Damage::Header:
                lines.push_back("header: damaged");
                break;
            case layout::Damage::RowFixedParts:
                lines.push_back(Rows(f.firstRow, f.lastRow) +
                                ": prefix or fixed texts damaged, texts readable");
                break;
            case layout::Damage::RowUnreadable:
                lines.push_back(Rows(f.firstRow, f.lastRow) + ": unreadable, fixed parts gone");
                break;
            case layout::Damage::Highlight:
                // One kind of finding covers two cases: a single row that is the newest lacks its
                // highlight, and any other row or range has one it should not have.
                lines.push_back(Rows(f.firstRow, f.lastRow) +
                                (f.firstRow == exam.ring.newest && f.firstRow == f.lastRow
                                     ? ": the newest, not highlighted"
                                     : ": highlighted, not the newest"));
                break;
            case layout::Damage::Footer:
                lines.push_back("footer: damaged");
                break;
        }
    }
    lines.push_back("readable: " + std::to_string(readable.size()) + " rows (" + ring + ")");
    return lines;
}

// Turns the modes and the errors into an exit status. Parse has refused the combinations that
// contradict each other, so the order of the tests matters for --help alone, which comes first.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    try {
        const Options o = Parse(args);
        if (o.help) {
            std::fputs(kUsage, out);
            return 0;
        }
        if (o.list) {
            return List(out, err);
        }
        if (o.check) {
            return Check(o, out, err);
        }
        if (o.follow) {
            // The follower refers to `o`, which lives until the end of this block.
            return Follower(o, out, err).Run();
        }
        return Print(o, out, err);
    } catch (const UsageError& e) {
        std::fprintf(err, "qv-eventlog: %s (--help lists the options)\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        // Errors from below, such as failed allocations, end here with a message and status 2.
        std::fprintf(err, "qv-eventlog: %s\n", e.what());
        return 2;
    }
}

}  // namespace qv::eventlog
