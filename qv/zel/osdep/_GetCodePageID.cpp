/*
 * Turns an encoding name into a code page number by case-sensitive comparison, so "us-ascii" is
 * refused; null skips the comparisons, which cannot take it, and reaches the throw.
 */
#include "qv/zel/osdep/_GetCodePageID.h"

#include <cstring>

#include "qv/zel/Exceptions.h"

namespace qv::zel::osdep {

platform::UINT _GetCodePageID(const char* encoding) {
    if (encoding != nullptr) {
        if (*encoding == '\0') {
            return 0;
        }
        if (std::strcmp(encoding, "US-ASCII") == 0) {
            return 20127;
        }
        if (std::strcmp(encoding, "cp932") == 0) {
            return 932;
        }
    }
    throw exception::WithLocation(exception::InvalidLocale(), "qv/zel/osdep/_GetCodePageID", 58);
}

}  // namespace qv::zel::osdep
