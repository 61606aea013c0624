#include "qv/zel/osdep/FloatToString.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <ios>
#include <sstream>
#include <string>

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

}  // namespace

DllString FloatToString(double value, const char* localeName, bool scientific,
                        std::int64_t precision) {
    std::ostringstream stream;
    if (precision < 0) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 51);
    }
    const std::int64_t written = std::min(precision, kMostDigits);
    try {
        stream.imbue(detail::LocaleByName(localeName));
        stream.setf(scientific ? std::ios_base::scientific : std::ios_base::fixed,
                    std::ios_base::floatfield);
        stream.precision(static_cast<std::streamsize>(written));
    } catch (const std::exception&) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 65);
    }
    stream << value;
    if (stream.fail()) {  // failbit or badbit
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 110);
    }
    std::string text = stream.str();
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
