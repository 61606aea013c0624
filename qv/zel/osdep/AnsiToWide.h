// Narrow text in a code page to UTF-16. Ranges carry no terminator and none
// is written.
#pragma once

#include <cstddef>

namespace qv::zel::osdep {

// Number of wide characters [first, last) converts to.
std::size_t AnsiToWide(const char* first, const char* last, const char* encoding);

// Converts [first, last) into [outFirst, outLast); outLast then points after
// the characters written, whose number is returned.
std::size_t AnsiToWide(const char* first, const char* last, const char* encoding,
                       char16_t* outFirst, char16_t*& outLast);

}  // namespace qv::zel::osdep
