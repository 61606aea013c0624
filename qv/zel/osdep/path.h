// Windows paths in wide text; the separator is the backslash alone.
#pragma once

#include <string_view>

#include "platform/Types.h"
#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

// Whether a path begins with two backslashes, or with one or two letters, ":"
// and a backslash. Null and the empty text are not absolute.
bool IsAbsolutePath(const char16_t* path);

// The relative path when it is absolute or the base is empty; otherwise the
// base, a backslash unless it ends in one, and the relative path.
DllWString JoinPath(const DllWString& base, const DllWString& relative);

// The text after the last backslash (all of it without one); empty for a
// bare drive such as "C:".
DllWString GetFileName(const DllWString& path);

// The last name of a path: what follows its last backslash or slash, as the
// file system takes either (all of it without one).
std::u16string_view LastName(std::u16string_view path);

// Whether two names or final paths name the same file, as the file system
// compares them: unit by unit, each letter of either case alike over all of
// Unicode (Ü and ü, Σ and σ).
bool SameFileName(std::u16string_view a, std::u16string_view b);

// The system's temporary directory as it reports it, normally ending in a
// backslash; empty when it cannot report one.
DllWString GetTempDirectory();

// Creates every missing directory of an absolute path up to its last
// backslash; what follows that backslash is a file name and is not created.
void CreateDirectories(const char16_t* path);

// Creates one directory.
void MakeDirectory(const char16_t* path);

// The locale of IsAbsolutePath's letter test: the user's default locale, or
// the invariant one when the system cannot classify for the default. One
// object per module, made at load (or on first use before that).
class PathLocale {
  public:
    PathLocale() noexcept;
    bool IsLetter(char16_t c) const noexcept;
    platform::LCID Id() const noexcept { return locale; }

  private:
    platform::LCID locale;
};

const PathLocale& GetPathLocale();

}  // namespace qv::zel::osdep
