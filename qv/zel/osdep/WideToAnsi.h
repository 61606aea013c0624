// UTF-16 to narrow text in a code page. Ranges carry no terminator and none
// is written.
#pragma once

#include <cstddef>

namespace qv::zel::osdep {

// Number of bytes [first, last) converts to.
std::size_t WideToAnsi(const char16_t* first, const char16_t* last, const char* encoding);

// Converts [first, last) into [outFirst, outLast); outLast then points after
// the bytes written, whose number is returned.
std::size_t WideToAnsi(const char16_t* first, const char16_t* last, const char* encoding,
                       char* outFirst, char*& outLast);

}  // namespace qv::zel::osdep
