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

// The stored form of an edited analog value: "C" conventions, fixed, six
// decimals; or `shownDecimals` of them where six would not read back as the
// value (a field that shows eight decimals holds values that six lose).
qv::zel::DllString AnalogToString(double value, int shownDecimals = 6);

// True when the whole text, blanks around it aside, is one number as the
// analog conversion reads it: an optional sign, digits with at most one '.',
// an optional exponent. Such a text can be kept as it stands; one like "12abc"
// reads as a number too, but holds more than the number.
bool IsWholeAnalogText(const char* text);

}  // namespace qv::variable::dialog::plugins
