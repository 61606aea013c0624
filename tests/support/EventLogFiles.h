// What the event-log tests share: the file's bytes as the page format has
// them, typed out here rather than taken from the code under test, and a
// reader that splits a log file into its parts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Library.h"
#include "platform/Thread.h"
#include "support/Platform.h"
#include "support/ScratchFolder.h"

namespace qv::test::eventlog {

inline const std::string kHeader =
    "<html>\n"
    "<head><meta name=\"GENERATOR\" content=\"QV Internal Event Log for Tarnvel\"><title>Internal "
    "Event Log </title></head>\n"
    "<body>\n"
    "<a href=\"#X\"><font color=\"#912B65\"><center><b>Click here to view the most recent Internal "
    "Event.</b></center></font></a>\n"
    "<table border>\n"
    "<tr bgcolor=\"#006696\" align=center><td><font color=\"#FFFFFF\"><b>Time</b></font></td><td>"
    "<font color=\"#FFFFFF\"><b>Priority</b></font></td><td><font color=\"#FFFFFF\"><b>Module</b>"
    "</font></td><td><font color=\"#FFFFFF\"><b>Line</b></font></td><td><font color=\"#FFFFFF\">"
    "<b>Description</b></font></td></tr>\n";
inline const std::string kFooter = "</table>\n</body>\n</html>\n";
inline const std::string kNewestPrefix = "<tr bgcolor=\"#FFD700\"><td><a name=\"X\"></a>";
inline const std::string kOrdinaryPrefix = "<tr bgcolor=\"#FFFFFF\"><td>" + std::string(16, ' ');
constexpr std::size_t kRowLength = 685;

inline std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

inline std::string Marker(std::uint32_t value) {
    return "<!--" + Padded(std::to_string(value), 10) + "-->\n";
}

// A row as the page shows it; the cell texts are given as they must appear.
inline std::string Row(const std::string& prefix, const std::string& time,
                       const std::string& priority, const std::string& module,
                       const std::string& line, const std::string& description) {
    return prefix + Padded(time, 48) + "</td><td align=center>" + Padded(priority, 6) +
           "</td><td>" + Padded(module, 255) + "</td><td align=center>" + Padded(line, 6) +
           "</td><td>" + Padded(description, 255) + "</td></tr>\n";
}

inline std::string BlankRow() {
    return Row("<tr bgcolor=\"#FFFFFF\"><td>" + std::string(16, ' '), "", "", "", "", "");
}

// A whole file: the markers, the header, the given rows, blank rows up to the
// capacity, the footer.
inline std::string File(std::uint32_t inUse, std::uint32_t newest, std::uint32_t capacity,
                        const std::vector<std::string>& rows = {}) {
    std::string file = Marker(inUse) + Marker(newest) + Marker(capacity) + kHeader;
    for (const std::string& row : rows) {
        file += row;
    }
    for (std::size_t i = rows.size(); i < capacity; ++i) {
        file += BlankRow();
    }
    return file + kFooter;
}

inline std::string ReadBytes(const std::u16string& windowsPath) {
    std::ifstream in(HostPathOf(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::u16string& windowsPath, const std::string& bytes) {
    std::ofstream out(HostPathOf(windowsPath), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::u16string& windowsPath) {
    std::error_code ignored;
    return std::filesystem::exists(HostPathOf(windowsPath), ignored);
}

// The names of the new files a resize writes beside the log
// ("<log>.<16 hexadecimal digits>.new") that are there now.
inline std::vector<std::string> ReplacementsBeside(const std::u16string& logPath) {
    const std::filesystem::path log = HostPathOf(logPath);
    const std::string stem = log.filename().string() + ".";
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(log.parent_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == stem.size() + 20 && name.compare(0, stem.size(), stem) == 0 &&
            name.compare(name.size() - 4, 4, ".new") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// A file with the read-only attribute while this lives (set as the runtime
// sets it, through the host's permissions), writable again afterwards so that
// its folder can be removed.
//
// Windows refuses to open such a file for writing to every account, its
// administrator too. Wine keeps the attribute in the host's permissions and
// leaves the refusal to the host, which lets its administrator (root, as the
// test command usually runs) write anyway. Writable() asks the system itself,
// once, and fails the test where a system other than Wine lets it write.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::u16string& windowsPath) : path(windowsPath) {
        namespace fs = std::filesystem;
        fs::permissions(HostPathOf(path),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        const platform::DWORD attributes = platform::GetFileAttributesW(path.c_str());
        EXPECT_NE(attributes, platform::INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(attributes & platform::FILE_ATTRIBUTE_READONLY, 0U) << "no read-only attribute";
        const platform::HANDLE handle = platform::CreateFileW(
            path.c_str(), platform::GENERIC_WRITE,
            platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE, nullptr,
            platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
        writable = handle != platform::INVALID_HANDLE_VALUE;
        if (writable) {
            platform::CloseHandle(handle);
            EXPECT_TRUE(UnderWine()) << "a read-only file opened for writing";
        } else {
            EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
        }
    }
    ~ReadOnlyFile() {
        std::error_code ignored;
        std::filesystem::permissions(HostPathOf(path), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Whether this system lets this account write it after all (Wine's
    // administrator only).
    bool Writable() const { return writable; }

  private:
    std::u16string path;
    bool writable = false;
};

// The file name this executable's log gets: its name up to the first full
// stop, with ".html".
inline std::u16string ExecutableLogName() {
    char executable[260] = {};
    EXPECT_NE(platform::GetModuleFileNameA(nullptr, executable, sizeof executable), 0U);
    std::string name(executable);
    name = name.substr(name.find_last_of('\\') + 1);
    name = name.substr(0, name.find('.'));
    return std::u16string(name.begin(), name.end()) + u".html";
}

// A log file taken apart by the offsets of the format.
struct LogFile {
    std::string bytes;

    std::uint32_t MarkerValue(int index) const {
        return static_cast<std::uint32_t>(std::stoul(bytes.substr(18 * index + 4, 10)));
    }
    std::uint32_t InUse() const { return MarkerValue(0); }
    std::uint32_t Newest() const { return MarkerValue(1); }
    std::uint32_t Capacity() const { return MarkerValue(2); }
    // Row r, 1-based.
    std::string RowBytes(std::uint32_t r) const { return bytes.substr(618 + 685 * (r - 1), 685); }
    // The description of row r without its padding.
    std::string Description(std::uint32_t r) const { return Trimmed(RowBytes(r).substr(419, 255)); }
    bool IsNewest(std::uint32_t r) const { return RowBytes(r).compare(0, 42, kNewestPrefix) == 0; }

    static std::string Trimmed(std::string text) {
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
};

inline LogFile ReadLog(const std::u16string& windowsPath) {
    return LogFile{ReadBytes(windowsPath)};
}

// How often `needle` occurs in `haystack`.
inline std::size_t CountOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace qv::test::eventlog
