// The user's time picture as a format of the C runtime's wide time formatting.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Throws WinError when the picture cannot be read.
DllWString GetSystemTimeFormat();

// The user's time picture itself, terminated, into `picture` (512 bytes);
// its length with the terminator, as GetLocaleInfoA reports it. Throws as
// GetSystemTimeFormat does.
int GetSystemTimePicture(char* picture);

}  // namespace qv::zel::osdep
