// The page's text forms of bit-array and analog initial values.
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"

namespace qv::variable::dialog::plugins {

// Reads one unsigned 32-bit number in decimal with the standard formatted
// input (leading blanks skipped, text after the number not examined). Throws
// UnableToConvert, without a site, when no number in range can be read.
std::uint32_t StringToUnsigned(const qv::zel::DllString& text);

// Plain decimal digits. Throws UnableToConvert, without a site, when writing fails.
qv::zel::DllString UnsignedToString(std::uint32_t value);

// The stored form of an analog value: "C" conventions, fixed, six decimals.
qv::zel::DllString AnalogToString(double value);

}  // namespace qv::variable::dialog::plugins
