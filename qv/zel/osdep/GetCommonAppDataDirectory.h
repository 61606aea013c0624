// Where the maker's shared data lives on this computer.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// The installer's setting when there is one, else the shell's common
// application-data folder with "Quorvane", else the temporary directory with
// "Quorvane Common App Data". Looked up on every call; the directory may not
// exist. Only errors outside the error family (such as running out of memory)
// reach the caller.
DllWString GetCommonAppDataDirectory();

}  // namespace qv::zel::osdep
