// Unsigned 32-bit numbers as wide text in bases 2 to 36.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Digits 0-9 then upper-case letters; no sign, prefix, padding or grouping.
// Throws UnableToConvert for a base outside 2 to 36.
DllWString IntegerToString(std::uint32_t value, std::uint32_t base);

namespace detail {

// The digits of `value`, written backwards from the terminator slot at
// area[size - 1] of a cleared work area of `size` characters; returns where
// they start. Throws UnableToConvert when they do not fit.
char16_t* WriteDigits(std::uint32_t value, std::uint32_t base, char16_t* area, std::size_t size);

}  // namespace detail

}  // namespace qv::zel::osdep
