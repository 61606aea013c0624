/*
 * Converts narrow text to UTF-16 with MultiByteToWideChar: one overload measures the result, the
 * other fills a range the caller can size from that count.
 */
#include "qv/zel/osdep/AnsiToWide.h"

#include <cstdint>

#include "platform/CodePage.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/_GetCodePageID.h"

namespace qv::zel::osdep {

namespace {
// Counts elements, not bytes, as the API wants: char for the input, char16_t for the output.
template <class T>
int Length(const T* first, const T* last) {
    return NumericCast<std::int32_t>(static_cast<std::int64_t>(last - first));
}
}  // namespace

std::size_t AnsiToWide(const char* first, const char* last, const char* encoding) {
    const platform::UINT codePage = _GetCodePageID(encoding);
    // MultiByteToWideChar reports a zero length as an error, so empty text has to return before
    // the call.
    if (first == last) {
        return 0;
    }
    const int n =
        platform::MultiByteToWideChar(codePage, 0, first, Length(first, last), nullptr, 0);
    if (n == 0) {
        throw exception::WithLocation(WinError(), "qv/zel/osdep/AnsiToWide", 142);
    }
    return static_cast<std::size_t>(n);
}

std::size_t AnsiToWide(const char* first, const char* last, const char* encoding,
                       char16_t* outFirst, char16_t*& outLast) {
    const platform::UINT codePage = _GetCodePageID(encoding);
    if (first == last) {
        outLast = outFirst;
        return 0;
    }
    // outLast still marks the end of the room here; it moves only after success, so a throw leaves
    // it unchanged.
    const int n = platform::MultiByteToWideChar(codePage, 0, first, Length(first, last), outFirst,
                                                Length(outFirst, outLast));
    if (n == 0) {
        throw exception::WithLocation(WinError(), "qv/zel/osdep/AnsiToWide", 173);
    }
    outLast = outFirst + n;
    return static_cast<std::size_t>(n);
}

}  // namespace qv::zel::osdep
