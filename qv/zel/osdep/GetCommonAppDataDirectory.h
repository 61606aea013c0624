// Where the maker's shared data lives on this computer.
#pragma once

#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// The installer's setting when there is one, else the shell's common
// application-data folder with "Quorvane", else the temporary directory with
// "Quorvane Common App Data". Looked up on every call; the directory may not
// exist. Only errors outside the error family (such as running out of memory)
// reach the caller. When every lookup fails, a release assertion is raised
// first, and the event log it may go to calls this function again
// (AppendInternalEvent.cpp ends that cycle).
DllWString GetCommonAppDataDirectory();

// The same directory in two parts: what the system or the installer gives
// (trusted as it is), and the name the module appends to it (empty when the
// installer's setting names the whole directory).
struct CommonAppDataPlace {
    DllWString given;
    DllWString appended;
};
CommonAppDataPlace LocateCommonAppDataDirectory();

}  // namespace qv::zel::osdep
