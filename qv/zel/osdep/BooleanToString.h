// Boolean to text by two words.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// A copy of trueText or of falseText.
DllString BooleanToString(bool value, const DllString& trueText, const DllString& falseText);

}  // namespace qv::zel::osdep
