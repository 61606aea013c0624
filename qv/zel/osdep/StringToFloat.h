// Text to double under a named locale.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Reads one double with the standard formatted input of the named locale (null:
// the process-wide default); text after the number is not examined. A number
// that begins with 0x is never hexadecimal: it reads as the 0 before the x,
// whatever the standard library. Throws
// UnableToConvert for an unknown locale or when no number can be read.
double StringToFloat(const DllString& text, const char* localeName);

}  // namespace qv::zel::osdep
