// Text to Boolean by two words.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// True when the text equals trueText, false when it equals falseText, both
// compared whole and with case ignored in the user's default locale (the true
// text first). A null word counts as the empty text. Throws UnableToConvert
// for any other text.
bool StringToBoolean(const DllString& text, const char* trueText, const char* falseText);

}  // namespace qv::zel::osdep
