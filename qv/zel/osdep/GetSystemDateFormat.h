// The user's short-date picture as a format of the C runtime's wide time formatting.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Throws WinError when the picture cannot be read.
DllWString GetSystemDateFormat();

// The user's short-date picture itself, terminated, into `picture` (512 bytes);
// its length with the terminator, as GetLocaleInfoA reports it. Throws as
// GetSystemDateFormat does.
int GetSystemDatePicture(char* picture);

}  // namespace qv::zel::osdep
