// Internal to the emulated backend: one fixed UTF-8 locale of the host, so
// that classification and transliteration do not follow the environment.
#pragma once

#include <locale.h>

namespace qv::platform::emulated {

// The host's C.UTF-8 locale; (locale_t)0 when the host has none.
locale_t Utf8Locale();

}  // namespace qv::platform::emulated
