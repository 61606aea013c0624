// Printing the largest log (99,999 rows) as JSON lines to the null device
// with the reader's own code, against reading the same file through to the
// null device in blocks as a plain copy does.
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

// The full log, written once by the module itself.
const fs::path& LargeLog() {
    static const fs::path path = [] {
        const fs::path host = fs::temp_directory_path() / "qv-eventlog-reader-bench" / "large.html";
        fs::create_directories(host.parent_path());
        fs::remove(host);
        const std::string text = "Z:" + host.string();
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

void BM_PrintJsonLines(benchmark::State& state) {
    const std::string file = LargeLog().string();
    std::FILE* null = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::eventlog::Run({"--json", file}, null, stderr));
    }
    std::fclose(null);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}
BENCHMARK(BM_PrintJsonLines)->Unit(benchmark::kMillisecond);

// As a plain copy to the null device does it: blocks of 128 KiB.
void BM_CatLog(benchmark::State& state) {
    const std::string file = LargeLog().string();
    std::FILE* null = std::fopen("/dev/null", "wb");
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
