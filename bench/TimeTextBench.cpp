// The time text of AbsTimeToString, with pictures given, beside the C
// runtime's own formatting of the same picture: the local time of the same
// second and wcsftime of the whole format, fraction digits written in.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

#include "platform/Time.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AbsTimeToString.h"

namespace {

using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;

// 2024-03-05 14:07:09.250 UTC.
constexpr std::int64_t kSeconds = 1709647629;

void BM_AbsTimeToString(benchmark::State& state) {
    const AbsTime time = AbsTime::FromSeconds(static_cast<double>(kSeconds), 0.25);
    for (auto _ : state) {
        const DllWString text = qv::zel::osdep::AbsTimeToString(time, u"%m/%d/%Y", u"%I:%M:%S %p",
                                                                3, qv::zel::osdep::Local, false,
                                                                nullptr, qv::zel::osdep::Point);
        benchmark::DoNotOptimize(text.Text());
    }
}
BENCHMARK(BM_AbsTimeToString);

void BM_TimeTextStrftime(benchmark::State& state) {
    for (auto _ : state) {
        const std::int64_t seconds = kSeconds;
        std::tm fields{};
        qv::platform::_localtime64_s(&fields, &seconds);
        char16_t buffer[512];
        const std::size_t length =
            qv::platform::wcsftime(buffer, 512, u"%m/%d/%Y %I:%M:%S.250 %p", &fields);
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_TimeTextStrftime);

}  // namespace
