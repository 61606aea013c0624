// The internal event log against the plain file operations it is made of:
// an append (with its lock and its reading of the markers) against the same
// seeks and writes done bare, a new or resized file against writing as many
// bytes in one go, and opening a large log against reading all of it. Files go to the
// host's temporary folder, reached through drive Z:.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/EventLogFormat.h"
#include "qv/zel/osdep/InternalEventLog.h"

namespace {

namespace fs = std::filesystem;
namespace layout = qv::zel::osdep::eventlog;
using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::AbsTimeMin;
using qv::zel::osdep::BinaryFile;
using qv::zel::osdep::InternalEventLog;

constexpr std::uint32_t kLargest = 99999;
constexpr std::uint32_t kSmall = 1000;

// A file of this benchmark's own below the host's temporary folder.
struct BenchFile {
    explicit BenchFile(const char* name)
        : host(fs::temp_directory_path() / "qv-eventlog-bench" / name) {
        fs::create_directories(host.parent_path());
        fs::remove(host);
        const std::string text = "Z:" + host.string();
        path = DllWString(std::u16string(text.begin(), text.end()).c_str());
    }
    ~BenchFile() {
        std::error_code ignored;
        fs::remove(host, ignored);
    }
    fs::path host;
    DllWString path;
};

void AppendEvent(benchmark::State& state, bool withTime) {
    const BenchFile file("append.html");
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

// The same seeks and writes on the same kind of file, with the bytes ready.
void BM_BareSeeksAndWrites(benchmark::State& state) {
    const BenchFile file("bare.html");
    { InternalEventLog log(file.path, kSmall, 0); }
    BinaryFile raw;
    raw.Open(file.path, BinaryFile::ReadWrite);
    std::array<char, layout::kRowLength> row = layout::kBlankRow;
    const layout::Markers markers = layout::MakeMarkers(1, 1, kSmall);
    std::uint32_t newest = 1;
    for (auto _ : state) {
        raw.Seek(static_cast<std::int32_t>(layout::RowOffset(newest)), SEEK_SET);
        raw.Write(layout::kOrdinaryRowPrefix.data(), layout::kRowPrefixLength);
        newest = newest % kSmall + 1;
        raw.Seek(static_cast<std::int32_t>(layout::RowOffset(newest)), SEEK_SET);
        raw.Write(row.data(), row.size());
        raw.Seek(0, SEEK_SET);
        raw.Write(markers.data(), markers.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSeeksAndWrites);

// A new file of the largest capacity.
void BM_FreshFile(benchmark::State& state) {
    const BenchFile file("fresh.html");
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

void BM_FreshFilePlainWrite(benchmark::State& state) {
    const BenchFile file("plain.html");
    const std::vector<char> bytes(layout::FileLength(kLargest), ' ');
    for (auto _ : state) {
        WriteInOneGo(file, bytes, bytes.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FreshFilePlainWrite)->Unit(benchmark::kMillisecond);

// A full ring of the largest capacity shrunk to 1,000 rows and grown back:
// 1,000 rows read and written each way, and the blank rows of the growth.
void BM_ResizeDownAndUp(benchmark::State& state) {
    const BenchFile file("resize.html");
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
    const BenchFile file("plain-resize.html");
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
    const BenchFile file("large.html");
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

void BM_ReadWholeLog(benchmark::State& state) {
    const BenchFile file("large-read.html");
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
