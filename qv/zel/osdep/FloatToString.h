// Double to text under a named locale.
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Writes the value with the standard formatted output of the named locale
// (null: the process-wide default), in fixed notation, or in scientific
// notation when `scientific` is set, with `precision` digits after the point.
// Throws UnableToConvert for a negative precision, for an unknown locale, and
// when writing fails (a text too long for a module string among them).
DllString FloatToString(double value, const char* localeName, bool scientific,
                        std::int64_t precision);

// The notation by name, for call sites that read better so.
enum class FloatNotation { Fixed = 0, Scientific = 1 };

inline DllString FloatToString(double value, const char* localeName, FloatNotation notation,
                               std::int64_t precision) {
    return FloatToString(value, localeName, notation == FloatNotation::Scientific, precision);
}

}  // namespace qv::zel::osdep
