// The reader's texts: the log's narrow text of the ANSI code page, command-line
// arguments and paths, all printed as UTF-8, and kept from acting on a
// terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qv/zel/DllString.h"

namespace qv::eventlog {

// Narrow text of the ANSI code page to UTF-8, through the OS layer's
// conversion.
void AppendUtf8(std::string_view ansi, std::string& out);

// Wide text to UTF-8; a surrogate outside a pair becomes U+FFFD.
void AppendUtf8(std::u16string_view wide, std::string& out);

// A command-line argument as a wide path: the ANSI code page's on Windows,
// UTF-8 elsewhere (a byte that is none becomes U+FFFD), as each system hands
// programs their arguments.
zel::DllWString PathOfArgument(const std::string& argument);

// UTF-8 with every control character, C0, DEL and C1 (U+0080 to U+009F), as
// '?': a terminal acts on them.
void AppendForTerminal(std::string_view utf8, std::string& out);

// An argument as an error line shows it: in UTF-8, its control characters
// as '?'.
std::string Shown(const std::string& argument);

// The characters of UTF-8 text.
std::size_t Width(std::string_view utf8);

// Whether every byte is ASCII.
bool IsAscii(std::string_view text);

// A cell's text as it was written: the log's escapes undone, in UTF-8.
// `scratch` is room for the work.
void AppendCellText(std::string_view cell, std::string& scratch, std::string& out);

}  // namespace qv::eventlog
