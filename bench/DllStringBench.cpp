// Appending to module strings against the standard library's strings: one
// character a million times, and 1 KiB blocks up to 1 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "qv/zel/DllString.h"

namespace {

using qv::zel::DllString;
using qv::zel::DllWString;

// Signed 64-bit, so it multiplies directly with the library's signed iteration count when the
// items are totalled.
constexpr std::int64_t kCharacterAppends = 1000000;
constexpr std::size_t kBlockBytes = 1024;
// Keep this a whole multiple of kBlockBytes: AppendBlock divides the two to get its number of
// appends, and a remainder would be dropped while still being reported as processed.
constexpr std::size_t kTotalBytes = 1024 * 1024;

// The same operations under one spelling for both kinds of string.
template <class S>
struct Ops;

template <>
struct Ops<DllString> {
    using Unit = char;
    static DllString Make(const Unit* p, std::uint32_t n) { return DllString(p, n); }
    static void Append(DllString& s, const DllString& t) { s.Append(t); }
    // A char is one byte, so the unit count is already a byte count; the extra 1 counts the
    // terminator.
    static std::size_t CapacityBytes(const DllString& s) { return s.Capacity() + 1; }
    static std::size_t Size(const DllString& s) { return s.Size(); }
};

template <>
struct Ops<DllWString> {
    using Unit = char16_t;
    static DllWString Make(const Unit* p, std::uint32_t n) { return DllWString(p, n); }
    static void Append(DllWString& s, const DllWString& t) { s.Append(t); }
    static std::size_t CapacityBytes(const DllWString& s) {
        // The capacity is widened before the 1 is added, so neither the sum nor the product is
        // worked out in a narrower type.
        return (std::size_t{s.Capacity()} + 1) * sizeof(Unit);
    }
    static std::size_t Size(const DllWString& s) { return s.Size(); }
};

// One partial specialization serves both std::string and std::u16string; the unit size keeps their
// capacities comparable in bytes.
template <class U>
struct Ops<std::basic_string<U>> {
    using Unit = U;
    using S = std::basic_string<Unit>;
    static S Make(const Unit* p, std::uint32_t n) { return S(p, n); }
    static void Append(S& s, const S& t) { s.append(t); }
    static std::size_t CapacityBytes(const S& s) { return (s.capacity() + 1) * sizeof(Unit); }
    static std::size_t Size(const S& s) { return s.size(); }
};

template <class S>
void AppendCharacter(benchmark::State& state) {
    using O = Ops<S>;
    const typename O::Unit unit[1] = {'x'};
    // Built once before the loop, so the timing holds the appends and not the making of their
    // argument.
    const S one = O::Make(unit, 1);
    std::size_t capacityBytes = 0;
    for (auto _ : state) {
        // A length of 0 gives an empty string, new in each iteration, so every pass pays again for
        // growing from nothing and for the release at the end.
        S s = O::Make(unit, 0);
        for (std::int64_t i = 0; i < kCharacterAppends; ++i) {
            O::Append(s, one);
        }
        benchmark::DoNotOptimize(s);
        capacityBytes = O::CapacityBytes(s);
        if (O::Size(s) != kCharacterAppends) {
            state.SkipWithError("wrong size");
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacterAppends);
    state.counters["capacity_bytes"] = static_cast<double>(capacityBytes);
}

// The wide strings' own way to add one character: a repeat count of 1.
void AppendRepeatedCharacter(benchmark::State& state, DllWString*) {
    for (auto _ : state) {
        DllWString s;
        for (std::int64_t i = 0; i < kCharacterAppends; ++i) {
            s.Append(1, u'x');
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * kCharacterAppends);
}

void AppendRepeatedCharacter(benchmark::State& state, std::u16string*) {
    for (auto _ : state) {
        std::u16string s;
        for (std::int64_t i = 0; i < kCharacterAppends; ++i) {
            s.append(1, u'x');
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * kCharacterAppends);
}

template <class S>
void AppendBlock(benchmark::State& state) {
    using O = Ops<S>;
    using Unit = typename O::Unit;
    // The same bytes for both widths: 1024 units of char, but 512 of char16_t.
    constexpr std::size_t units = kBlockBytes / sizeof(Unit);
    const std::basic_string<Unit> text(units, Unit{'b'});
    const S block = O::Make(text.data(), static_cast<std::uint32_t>(units));
    constexpr std::size_t blocks = kTotalBytes / kBlockBytes;
    std::size_t capacityBytes = 0;
    for (auto _ : state) {
        S s = O::Make(text.data(), 0);
        for (std::size_t i = 0; i < blocks; ++i) {
            O::Append(s, block);
        }
        benchmark::DoNotOptimize(s);
        capacityBytes = O::CapacityBytes(s);
        // With 1024 blocks this expects 1048576 units for char and 524288 for char16_t, both 1
        // MiB.
        if (O::Size(s) != blocks * units) {
            state.SkipWithError("wrong size");
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kTotalBytes));
    // Holds the figure of the last iteration; each pass does the same appends, so one reading
    // stands for the run.
    state.counters["capacity_bytes"] = static_cast<double>(capacityBytes);
}

BENCHMARK_TEMPLATE(AppendCharacter, DllString)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(AppendCharacter, std::string)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(AppendCharacter, DllWString)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(AppendCharacter, std::u16string)->Unit(benchmark::kMillisecond);
// The second argument is just the label in the report; the typed null pointer after it picks the
// overload.
BENCHMARK_CAPTURE(AppendRepeatedCharacter, DllWString, static_cast<DllWString*>(nullptr))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AppendRepeatedCharacter, std::u16string, static_cast<std::u16string*>(nullptr))
    ->Unit(benchmark::kMillisecond);
// Reported in microseconds, since a pass here makes 1024 appends rather than a million.
BENCHMARK_TEMPLATE(AppendBlock, DllString)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(AppendBlock, std::string)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(AppendBlock, DllWString)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(AppendBlock, std::u16string)->Unit(benchmark::kMicrosecond);

}  // namespace
