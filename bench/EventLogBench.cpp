// The internal event log against the plain system calls it is made of: an
// append against the same calls made bare (the lock, the read of the markers,
// the seeks and writes, and with the time the clock, the local time and the
// user's settings) and against the least a sound append needs, a new or
// resized file against writing as many bytes in one
// go, and opening a large log against reading all of it. Files go to a
// scratch folder below the temporary directory. Both builds run these: under
// Wine each figure meets its bare calls in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/Io.h"
#include "platform/Locale.h"
#include "platform/Time.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/EventLogFormat.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
namespace layout = qv::zel::osdep::eventlog;
namespace platform = qv::platform;
using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::AbsTimeMin;
using qv::zel::osdep::BinaryFile;
using qv::zel::osdep::InternalEventLog;

constexpr std::uint32_t kLargest = 99999;
constexpr std::uint32_t kSmall = 1000;

// A file of this benchmark's own in a scratch folder.
struct BenchFile {
    explicit BenchFile(const char16_t* name)
        : path((folder / name).c_str()), host(qv::test::HostPathOf(folder / name)) {}
    qv::test::ScratchFolder folder;
    DllWString path;
    fs::path host;
};

void AppendEvent(benchmark::State& state, bool withTime) {
    const BenchFile file(u"append.html");
    InternalEventLog log(file.path, kSmall, 0);
    for (auto _ : state) {
        const AbsTime time = withTime ? AbsTime::Now() : AbsTimeMin;
        benchmark::DoNotOptimize(log.LogEvent(time, 1000, "qv/zel/osdep/GetCommonAppDataDirectory",
                                              61, "failed to get common appdata directory"));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AppendEvent(benchmark::State& state) {
    AppendEvent(state, true);
}
BENCHMARK(BM_AppendEvent);

// Without the time, whose text is most of an event's work.
void BM_AppendEventWithoutTime(benchmark::State& state) {
    AppendEvent(state, false);
}
BENCHMARK(BM_AppendEventWithoutTime);

// The system calls of an append, bare, on a log of the same kind with the
// bytes ready: the lock (where the log takes it), the read of the markers,
// the old newest row's prefix, the new row and the markers, the unlock.
class BareAppend {
  public:
    explicit BareAppend(const BenchFile& file) {
        { InternalEventLog log(file.path, kSmall, 0); }
        platform::_wsopen_s(&fd, file.path.Text(), platform::kO_RDWR | platform::kO_BINARY,
                            platform::kSH_DENYNO, platform::kS_IREAD | platform::kS_IWRITE);
        handle = reinterpret_cast<platform::HANDLE>(platform::_get_osfhandle(fd));
        at.OffsetHigh = 0x40000000;  // the log's lock range, beyond any file's end
    }
    ~BareAppend() { platform::_close(fd); }
    BareAppend(const BareAppend&) = delete;
    BareAppend& operator=(const BareAppend&) = delete;

    void Lock() {
        platform::LockFileEx(
            handle, platform::LOCKFILE_EXCLUSIVE_LOCK | platform::LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
            0, &at);
    }

    // The new row in the next slot, the markers, the unlock.
    void WriteNextRowAndUnlock() {
        newest = layout::NextRow(kSmall, newest);
        platform::_lseek(fd, Offset(layout::RowOffset(newest)), SEEK_SET);
        platform::_write(fd, row.data(), row.size());
        platform::_lseek(fd, 0, SEEK_SET);
        platform::_write(fd, markers.data(), markers.size());
        platform::UnlockFileEx(handle, 0, 1, 0, &at);
    }

    void Append() {
        Lock();
        platform::_lseek(fd, 0, SEEK_SET);
        benchmark::DoNotOptimize(platform::_read(fd, head.data(), head.size()));
        platform::_lseek(fd, Offset(layout::RowOffset(newest)), SEEK_SET);
        platform::_write(fd, layout::kOrdinaryRowPrefix.data(), layout::kRowPrefixLength);
        WriteNextRowAndUnlock();
    }

    // The least a sound append asks of the system: whether the file still
    // has its one name, and where it is (its identity by its final path; the
    // file's id costs Wine ten times as much), the lock, the row and the
    // markers, the unlock.
    void Minimal() {
        platform::FILE_STANDARD_INFO standard{};
        benchmark::DoNotOptimize(platform::GetFileInformationByHandleEx(
            handle, platform::FileStandardInfo, &standard, sizeof standard));
        benchmark::DoNotOptimize(platform::GetFinalPathNameByHandleW(
            handle, finalPath.data(), static_cast<platform::DWORD>(finalPath.size()),
            platform::VOLUME_NAME_DOS));
        Lock();
        WriteNextRowAndUnlock();
    }

    // What the time text asks the system each time: the clock, the user's
    // settings and the code page, the local time, and the AM/PM name of the
    // default time picture in the code page.
    void TimeCalls() {
        platform::FILETIME now;
        platform::GetSystemTimeAsFileTime(&now);
        char date[512];
        char time[512];
        char decimal[5];
        benchmark::DoNotOptimize(platform::GetLocaleInfoA(
            platform::LOCALE_USER_DEFAULT, platform::LOCALE_SSHORTDATE, date, sizeof date));
        benchmark::DoNotOptimize(platform::GetLocaleInfoA(
            platform::LOCALE_USER_DEFAULT, platform::LOCALE_STIMEFORMAT, time, sizeof time));
        benchmark::DoNotOptimize(platform::GetACP());
        benchmark::DoNotOptimize(platform::GetLocaleInfoA(
            platform::LOCALE_USER_DEFAULT, platform::LOCALE_SDECIMAL, decimal, sizeof decimal));
        const std::int64_t seconds =
            static_cast<std::int64_t>(
                ((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) / 10000000) -
            11644473600;
        std::tm fields{};
        platform::_localtime64_s(&fields, &seconds);
        char16_t name[512];
        const std::size_t n = platform::wcsftime(name, 512, u"%p", &fields);
        char narrow[8];
        benchmark::DoNotOptimize(platform::WideCharToMultiByte(platform::CP_ACP, 0, name,
                                                               static_cast<int>(n), narrow,
                                                               sizeof narrow, nullptr, nullptr));
    }

  private:
    static platform::LONG Offset(std::uint64_t position) {
        return static_cast<platform::LONG>(position);
    }

    int fd = -1;
    platform::HANDLE handle = nullptr;
    platform::OVERLAPPED at{};
    std::array<char, layout::kMarkersLength> head{};
    std::array<platform::WCHAR, 1024> finalPath{};
    std::array<char, layout::kRowLength> row = layout::kBlankRow;
    layout::Markers markers = layout::MakeMarkers(1, 1, kSmall);
    std::uint32_t newest = 1;
};

void BM_BareAppendCalls(benchmark::State& state) {
    const BenchFile file(u"bare.html");
    BareAppend bare(file);
    for (auto _ : state) {
        bare.Append();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareAppendCalls);

void BM_MinimalAppendCalls(benchmark::State& state) {
    const BenchFile file(u"minimal.html");
    BareAppend bare(file);
    for (auto _ : state) {
        bare.Minimal();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinimalAppendCalls);

void BM_BareAppendCallsWithTime(benchmark::State& state) {
    const BenchFile file(u"bare-timed.html");
    BareAppend bare(file);
    for (auto _ : state) {
        bare.TimeCalls();
        bare.Append();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareAppendCallsWithTime);

// A new file of the largest capacity.
void BM_FreshFile(benchmark::State& state) {
    const BenchFile file(u"fresh.html");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file.host);
        state.ResumeTiming();
        InternalEventLog log(file.path, kLargest, 0);
        benchmark::DoNotOptimize(log.IsOpen());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * layout::FileLength(kLargest)));
}
BENCHMARK(BM_FreshFile)->Unit(benchmark::kMillisecond);

// As many bytes, written in one call to a file opened the same way.
void WriteInOneGo(const BenchFile& file, const std::vector<char>& bytes, std::uint64_t length) {
    BinaryFile raw;
    raw.Open(file.path, BinaryFile::ReadWrite | BinaryFile::Truncate | BinaryFile::Create);
    raw.Write(bytes.data(), length);
}

// Timed as the fresh file is: the old file is removed outside the timing.
void BM_FreshFilePlainWrite(benchmark::State& state) {
    const BenchFile file(u"plain.html");
    const std::vector<char> bytes(layout::FileLength(kLargest), ' ');
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file.host);
        state.ResumeTiming();
        WriteInOneGo(file, bytes, bytes.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FreshFilePlainWrite)->Unit(benchmark::kMillisecond);

// A full ring of the largest capacity shrunk to 1,000 rows and grown back:
// 1,000 rows read and written each way, and the blank rows of the growth.
void BM_ResizeDownAndUp(benchmark::State& state) {
    const BenchFile file(u"resize.html");
    {
        InternalEventLog log(file.path, kLargest, 0);
        for (std::uint32_t i = 0; i < kLargest; ++i) {
            log.LogEvent(AbsTimeMin, 1000, "qv/zel/osdep/Bench", i, "a full ring");
        }
    }
    for (auto _ : state) {
        { InternalEventLog shrunk(file.path, kSmall, 0); }
        { InternalEventLog grown(file.path, kLargest, 0); }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(
        state.iterations() * (layout::FileLength(kSmall) + layout::FileLength(kLargest))));
}
BENCHMARK(BM_ResizeDownAndUp)->Unit(benchmark::kMillisecond);

void BM_ResizePlainWrites(benchmark::State& state) {
    const BenchFile file(u"plain-resize.html");
    const std::vector<char> bytes(layout::FileLength(kLargest), ' ');
    for (auto _ : state) {
        WriteInOneGo(file, bytes, layout::FileLength(kSmall));
        WriteInOneGo(file, bytes, layout::FileLength(kLargest));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(
        state.iterations() * (layout::FileLength(kSmall) + layout::FileLength(kLargest))));
}
BENCHMARK(BM_ResizePlainWrites)->Unit(benchmark::kMillisecond);

// Opening an intact log of the largest capacity, against one read of the
// whole file: an opening reads the fixed parts, the markers and the rows it
// is about to use, not the rows in between.
void BM_OpenLargeLog(benchmark::State& state) {
    const BenchFile file(u"large.html");
    {
        InternalEventLog log(file.path, kLargest, 0);
        for (std::uint32_t i = 0; i < 10; ++i) {
            log.LogEvent(AbsTimeMin, 1000, "qv/zel/osdep/Bench", i, "an intact log");
        }
    }
    for (auto _ : state) {
        InternalEventLog log(file.path, kLargest, 0);
        benchmark::DoNotOptimize(log.IsOpen());
    }
}
BENCHMARK(BM_OpenLargeLog)->Unit(benchmark::kMicrosecond);

// Opening an intact log of 10, 1,000 and 99,999 rows, against the least an
// opening reads: the file opened, its markers and header and its footer
// read, the file closed.
void WriteIntactLog(const BenchFile& file, std::uint32_t rows) {
    InternalEventLog log(file.path, rows, 0);
    for (std::uint32_t i = 0; i < 10; ++i) {
        log.LogEvent(AbsTimeMin, 1000, "qv/zel/osdep/Bench", i, "an intact log");
    }
}

void BM_OpenLog(benchmark::State& state) {
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    const BenchFile file(u"open.html");
    WriteIntactLog(file, rows);
    for (auto _ : state) {
        InternalEventLog log(file.path, rows, 0);
        benchmark::DoNotOptimize(log.IsOpen());
    }
}
BENCHMARK(BM_OpenLog)->Arg(10)->Arg(1000)->Arg(99999)->Unit(benchmark::kMicrosecond);

void BM_OpenLogFloor(benchmark::State& state) {
    const auto rows = static_cast<std::uint32_t>(state.range(0));
    const BenchFile file(u"open-floor.html");
    WriteIntactLog(file, rows);
    std::array<char, layout::kRowsOffset> head{};
    std::array<char, layout::kFooter.size()> footer{};
    const auto footerAt = static_cast<platform::LONG>(layout::FileLength(rows) - footer.size());
    for (auto _ : state) {
        int fd = -1;
        platform::_wsopen_s(&fd, file.path.Text(), platform::kO_RDWR | platform::kO_BINARY,
                            platform::kSH_DENYNO, platform::kS_IREAD | platform::kS_IWRITE);
        benchmark::DoNotOptimize(platform::_read(fd, head.data(), head.size()));
        platform::_lseek(fd, footerAt, SEEK_SET);
        benchmark::DoNotOptimize(platform::_read(fd, footer.data(), footer.size()));
        platform::_close(fd);
    }
}
BENCHMARK(BM_OpenLogFloor)->Arg(10)->Arg(1000)->Arg(99999)->Unit(benchmark::kMicrosecond);

void BM_ReadWholeLog(benchmark::State& state) {
    const BenchFile file(u"large-read.html");
    { InternalEventLog log(file.path, kLargest, 0); }
    std::vector<char> bytes(layout::FileLength(kLargest));
    for (auto _ : state) {
        BinaryFile raw;
        raw.Open(file.path, BinaryFile::ReadWrite);
        benchmark::DoNotOptimize(raw.Read(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadWholeLog)->Unit(benchmark::kMicrosecond);

}  // namespace
