// Double to text under a named locale.
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Digits after the point that a precision may ask for: no double has more
// (the smallest subnormal is 2^-1074), so a larger precision would only add
// zeros.
constexpr std::int64_t MaxFloatPrecision = 1074;

enum class FloatNotation { Fixed, Scientific };

// Writes the value with the standard formatted output of the named locale
// (null: the process-wide default), in the given notation with `precision`
// digits after the point. Throws UnableToConvert for a negative precision, for
// a precision above MaxFloatPrecision or an unknown locale, and when writing
// fails.
DllString FloatToString(double value, const char* localeName, FloatNotation notation,
                        std::int64_t precision);

}  // namespace qv::zel::osdep
