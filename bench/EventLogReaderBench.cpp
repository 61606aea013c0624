// Reading the largest log (99,999 rows) with the reader's own code, each
// output to the null device (text lines, JSON lines, the check), against
// reading the same file through to the null device in blocks as a plain copy
// does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "eventlog/Reader.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// The log's path as a path of this machine's, as the reader takes it.
std::string WindowsPath(const fs::path& host) {
#ifdef _WIN32
    return host.string();
#else
    return "Z:" + host.string();
#endif
}

// The full log, written once by the module itself.
const fs::path& LargeLog() {
    static const fs::path path = [] {
        const fs::path host = fs::temp_directory_path() / "qv-eventlog-reader-bench" / "large.html";
        fs::create_directories(host.parent_path());
        fs::remove(host);
        const std::string text = WindowsPath(host);
        qv::zel::osdep::InternalEventLog log(
            qv::zel::DllWString(std::u16string(text.begin(), text.end()).c_str()), 99999, 0);
        const qv::zel::osdep::AbsTime now = qv::zel::osdep::AbsTime::Now();
        for (int i = 0; i < 99999 + 17; ++i) {
            const std::string description =
                "failed to get common appdata directory <" + std::to_string(i) + "> & \"more\"";
            log.LogEvent(now, 1000, "qv/zel/osdep/GetCommonAppDataDirectory", 61,
                         description.c_str());
        }
        return host;
    }();
    return path;
}

// The reader's run with `mode` over the log.
void RunReader(benchmark::State& state, const char* mode) {
    const std::string file = WindowsPath(LargeLog());
    std::FILE* null = std::fopen(kNullDevice, "wb");
    std::vector<std::string> args;
    if (*mode != '\0') {
        args.push_back(mode);
    }
    args.push_back(file);
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::eventlog::Run(args, null, stderr));
    }
    std::fclose(null);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * fs::file_size(LargeLog())));
}

void BM_PrintTextLines(benchmark::State& state) {
    RunReader(state, "");
}
BENCHMARK(BM_PrintTextLines)->Unit(benchmark::kMillisecond);

void BM_PrintJsonLines(benchmark::State& state) {
    RunReader(state, "--json");
}
BENCHMARK(BM_PrintJsonLines)->Unit(benchmark::kMillisecond);

void BM_CheckLog(benchmark::State& state) {
    RunReader(state, "--check");
}
BENCHMARK(BM_CheckLog)->Unit(benchmark::kMillisecond);

// As a plain copy to the null device does it: blocks of 128 KiB.
void BM_CatLog(benchmark::State& state) {
    const std::string file = LargeLog().string();
    std::FILE* null = std::fopen(kNullDevice, "wb");
    std::vector<char> block(128 * 1024);
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), in)) > 0;) {
            std::fwrite(block.data(), 1, n, null);
        }
        std::fclose(in);
    }
    std::fclose(null);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}
BENCHMARK(BM_CatLog)->Unit(benchmark::kMillisecond);

}  // namespace
