/*
 * Chooses between two caller-supplied texts, copying only the chosen one.
 */
#include "qv/zel/osdep/BooleanToString.h"

namespace qv::zel::osdep {

DllString BooleanToString(bool value, const DllString& trueText, const DllString& falseText) {
    return value ? trueText : falseText;
}

}  // namespace qv::zel::osdep
