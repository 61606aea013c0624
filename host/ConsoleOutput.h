// The demo host's lines on standard output and standard error: on a console
// in the user's characters, whatever the code pages; redirected as UTF-8 with
// a line feed at the end, the same bytes on every system.
#pragma once

#include <QString>

#include <string>

namespace qv::host {

enum class Stream { Output, Error };

// The text and a line end.
void WriteLine(Stream stream, const QString& line);
// UTF-8 text, written as it is.
void WriteLine(Stream stream, const std::string& utf8);
// Text with its own line ends.
void WriteText(Stream stream, const QString& text);

}  // namespace qv::host
