/*
 * Converts by repeated division, filling a stack buffer from its end so the digits need no
 * reversing, then builds the string from the filled part.
 */
#include "qv/zel/osdep/IntegerToString.h"

#include "qv/zel/Exceptions.h"

namespace qv::zel::osdep {

namespace detail {

char16_t* WriteDigits(std::uint32_t value, std::uint32_t base, char16_t* area, std::size_t size) {
    static const char16_t kDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char16_t* position = area + (size - 1);
    // Must precede the loop, which divides by the base; other bad bases are refused at the first
    // digit.
    if (base == 0) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/IntegerToString", 53);
    }
    for (;;) {
        const std::uint32_t quotient = value / base;
        const std::uint32_t remainder = value % base;
        // Tested before stepping back, so nothing is written below the area.
        if (position == area) {
            throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/IntegerToString", 64);
        }
        --position;
        if (base < 2 || base > 36 || remainder >= base || remainder > 35) {
            throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/IntegerToString", 33);
        }
        *position = kDigits[remainder];
        // Tested after storing, so 0 still gives "0"; 255 in base 16 stores F twice.
        if (quotient == 0) {
            return position;
        }
        value = quotient;
    }
}

}  // namespace detail

DllWString IntegerToString(std::uint32_t value, std::uint32_t base) {
    // 32 digits (the largest number in base 2) and the terminator.
    char16_t area[33] = {};
    const char16_t* first = detail::WriteDigits(value, base, area, 33);
    // The end pointer is the terminator slot, which stays out of the text.
    return DllWString(first, area + 32);
}

}  // namespace qv::zel::osdep
