// Internal to the emulated backend: where Windows paths live on the host.
//
//   C:  the folder named by QV_PLATFORM_ROOT, or by default
//       $XDG_DATA_HOME/qv-platform/C (~/.local/share/qv-platform/C), created on
//       first use
//   Z:  the host's /
//
// Backslashes become slashes; "." and ".." are resolved on the text, as
// Windows does before it touches a file system, and trailing dots of a
// component go. A path without a drive ("\x") is on Z:, a relative one stays
// relative to the host's working directory. Letter case is kept as it is.
#pragma once

#include <string>

#include "platform/Types.h"

namespace qv::platform::emulated {

// The host folder that stands for C:\, without a trailing slash.
const std::string& DriveCRoot();

enum class PathMapping {
    Mapped,       // the host path is in `host`
    Empty,        // the empty text
    NoSuchDrive,  // a drive letter other than C: and Z:
    NetworkPath,  // \\computer\share...: no computer is reachable
};

// Maps a terminated Windows path to a host path (UTF-8).
PathMapping ToHostPath(const WCHAR* windowsPath, std::string& host);

// Whether a name in the path holds a character Windows file names cannot
// (< > : " | ? * and controls); the drive and the long-path prefix aside.
bool HasInvalidNameCharacter(const WCHAR* windowsPath);

// The Z: form of an absolute host path: "/usr/bin/x" -> "Z:\usr\bin\x".
std::u16string ToDriveZPath(const std::string& hostPath);

// Creates a host folder and its parents (like mkdir -p); false on failure.
bool CreateHostFolders(const std::string& hostPath);

}  // namespace qv::platform::emulated
