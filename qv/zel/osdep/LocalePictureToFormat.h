// A locale's date or time picture (M/d/yyyy, h:mm:ss tt) as a format of the C
// runtime's wide time formatting.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// `length` is the length GetLocaleInfoA reported, terminator included. Runs
// of d, M, y, h, H, m, s and t become conversions; quoted text and other bytes
// are literal text, converted from the system's ANSI code page, with a percent
// sign doubled so that it prints as itself; era letters g are dropped.
DllWString LocalePictureToFormat(const char* picture, int length);

}  // namespace qv::zel::osdep
