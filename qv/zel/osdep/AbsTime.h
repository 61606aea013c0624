// Absolute time: a signed 128-bit fixed-point count of seconds since
// 1904-01-01 00:00:00 UTC with 64 fractional bits, exact to 2^-64 s.
#pragma once

#include <cstdint>

namespace qv::zel::osdep {

// A plain 16-byte value. The two fields are one two's-complement 128-bit
// number whose high half is `seconds`: a negative time has negative seconds
// and a fraction counting upwards from them (-0.25 s is seconds -1, fraction
// 3 * 2^62).
struct AbsTime {
    std::uint64_t fraction;  // units of 2^-64 s
    std::int64_t seconds;    // whole seconds, rounded towards minus infinity

    // The current time from the system clock.
    static AbsTime Now();
    // 100-ns ticks since 1601-01-01 00:00:00 UTC.
    static AbsTime FromFileTime(std::int64_t ticks);
    // The sum of the two, each truncated towards zero to 2^-64 s. An infinity
    // or NaN gives AbsTimeMax, or AbsTimeMin when its sign bit is set; so does
    // a sum of 2^63 s or more in magnitude.
    static AbsTime FromSeconds(double whole, double fraction);

    double AsDouble() const;
    // The part of a second after the largest whole second not after the time,
    // 0 <= result < 1; a part so close to 1 that it rounds to 1 counts as 0.
    double FractionalSeconds() const;
    void AddSecond() {
        seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) + 1);
    }

    // 100-ns ticks since 1601-01-01 00:00:00 UTC, and whole seconds since
    // 1970-01-01 00:00:00 UTC: rounded to the nearest with roundToNearest (a
    // tie to the even number), else towards zero. Results beyond 64 bits give
    // the nearest limit.
    std::int64_t ToFileTime(bool roundToNearest) const;
    std::int64_t ToPosixSeconds(bool roundToNearest) const;

    // The rounding by name, for call sites that read better so.
    enum class Rounding { TowardsZero = 0, Nearest = 1 };
    std::int64_t ToFileTime(Rounding rounding) const {
        return ToFileTime(rounding == Rounding::Nearest);
    }
    std::int64_t ToPosixSeconds(Rounding rounding) const {
        return ToPosixSeconds(rounding == Rounding::Nearest);
    }
};

inline bool operator==(const AbsTime& a, const AbsTime& b) {
    return a.fraction == b.fraction && a.seconds == b.seconds;
}
inline bool operator!=(const AbsTime& a, const AbsTime& b) {
    return !(a == b);
}

// The largest time, and the smallest, which means that no time is set.
extern const AbsTime AbsTimeMax;
extern const AbsTime AbsTimeMin;

namespace detail {

// The weights of the four 32-bit words of the 128-bit number, lowest first
// (2^-64, 2^-32, 1, 2^32), made at module load.
struct AbsTimeWeights {
    AbsTimeWeights() noexcept;
    double word[4];
};

extern const AbsTimeWeights g_absTimeWeights;

}  // namespace detail

}  // namespace qv::zel::osdep
