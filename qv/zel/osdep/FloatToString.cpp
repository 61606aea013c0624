#include "qv/zel/osdep/FloatToString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <ios>
#include <sstream>
#include <string>
#include <system_error>

#include "qv/zel/Exceptions.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/LocaleByName.h"

namespace qv::zel::osdep {

namespace {

// No double has more digits after the point than the smallest subnormal,
// 2^-1074, in either notation: the digits a larger precision asks for are
// zeros. They are written here, not by the stream: the standard library
// formats on the stack and takes the precision as an int, so a precision of
// some millions would overflow the stack and one beyond int be cut short.
constexpr std::int64_t kMostDigits = 1074;

// The longest text a module string holds.
constexpr std::uint64_t kLongestText = 0xFFFFFFFEU;

// The digits as the standard formatted output of the named locale writes
// them.
std::string StreamDigits(double value, const char* localeName, bool scientific,
                         std::int64_t written) {
    detail::ConversionStream<std::ostringstream> stream;
    try {
        stream.Imbue(localeName);
        stream->setf(scientific ? std::ios_base::scientific : std::ios_base::fixed,
                     std::ios_base::floatfield);
        stream->precision(static_cast<std::streamsize>(written));
    } catch (const std::exception&) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 65);
    }
    *stream << value;
    if (stream->fail()) {  // failbit or badbit
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 110);
    }
    return stream->str();
}

// The same for a finite value in the classic locale, without a stream: the
// digits of printf's %f and %e, which that output writes there.
std::string ClassicDigits(double value, bool scientific, int written) {
    // A sign, 309 digits before the point, the point and kMostDigits after it.
    char digits[1 + 309 + 1 + kMostDigits];
    const auto result = std::to_chars(
        digits, digits + sizeof digits, value,
        scientific ? std::chars_format::scientific : std::chars_format::fixed, written);
    if (result.ec != std::errc()) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 110);
    }
    return std::string(digits, result.ptr);
}

}  // namespace

DllString FloatToString(double value, const char* localeName, bool scientific,
                        std::int64_t precision) {
    if (precision < 0) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 51);
    }
    const std::int64_t written = std::min(precision, kMostDigits);
    std::string text;
    if (std::isfinite(value) && detail::IsClassicLocale(localeName)) {
        text = ClassicDigits(value, scientific, static_cast<int>(written));
    } else {
        text = StreamDigits(value, localeName, scientific, written);
    }
    if (precision > written && std::isfinite(value)) {
        const std::uint64_t zeros = static_cast<std::uint64_t>(precision - written);
        if (text.size() > kLongestText || zeros > kLongestText - text.size()) {
            throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 110);
        }
        // The zeros end the digits: before the exponent in scientific notation.
        const std::size_t exponent = scientific ? text.rfind('e') : std::string::npos;
        text.insert(exponent == std::string::npos ? text.size() : exponent,
                    static_cast<std::size_t>(zeros), '0');
    }
    return DllString(text.data(), NumericCast<std::uint32_t>(std::uint64_t{text.size()}));
}

}  // namespace qv::zel::osdep
