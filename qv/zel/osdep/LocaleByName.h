// The locale that the stream conversions run under, chosen by name.
#pragma once

#include <locale>

namespace qv::zel::osdep::detail {

// Null selects the process-wide default locale; any other name is made into a
// locale for all categories, which throws std::runtime_error for a name the
// standard library does not know.
inline std::locale LocaleByName(const char* localeName) {
    return localeName != nullptr ? std::locale(localeName) : std::locale();
}

}  // namespace qv::zel::osdep::detail
