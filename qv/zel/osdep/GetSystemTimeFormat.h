// The user's time picture as a format of the C runtime's wide time formatting.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Throws WinError when the picture cannot be read.
DllWString GetSystemTimeFormat();

}  // namespace qv::zel::osdep
