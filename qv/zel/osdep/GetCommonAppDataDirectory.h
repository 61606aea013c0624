// Where the maker's shared data lives on this computer.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// The installer's setting when there is one, else the shell's common
// application-data folder with "Quorvane", else the temporary directory with
// "Quorvane Common App Data". Looked up on every call; the directory may not
// exist. Only errors outside the error family (such as running out of memory)
// reach the caller. When every lookup fails, a release assertion reports it
// before the temporary directory is returned.
DllWString GetCommonAppDataDirectory();

// The same directory in two parts: what the system or the installer gives
// (trusted as it is), and the name the module appends to it (empty when the
// installer's setting names the whole directory). Reports nothing itself:
// when the temporary directory stands in, `fallback` says why, and the
// caller decides whether to report it.
struct CommonAppDataPlace {
    DllWString given;
    DllWString appended;
    const char* fallback = nullptr;  // null for the installer's or the shell's folder
};
CommonAppDataPlace LocateCommonAppDataDirectory();

}  // namespace qv::zel::osdep
