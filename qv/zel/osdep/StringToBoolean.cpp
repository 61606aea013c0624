/*
 * Tests the true word before the false word, so when both words are alike a matching text reads as
 * true.
 */
#include "qv/zel/osdep/StringToBoolean.h"

#include "qv/zel/Exceptions.h"

namespace qv::zel::osdep {

bool StringToBoolean(const DllString& text, const char* trueText, const char* falseText) {
    if (text.EqualsIgnoreCase(trueText)) {
        return true;
    }
    if (text.EqualsIgnoreCase(falseText)) {
        return false;
    }
    throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/StringToBoolean", 44);
}

}  // namespace qv::zel::osdep
