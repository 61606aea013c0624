#include "qv/zel/osdep/FloatToString.h"

#include <exception>
#include <ios>
#include <sstream>
#include <string>

#include "qv/zel/Exceptions.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/LocaleByName.h"

namespace qv::zel::osdep {

DllString FloatToString(double value, const char* localeName, FloatNotation notation,
                        std::int64_t precision) {
    std::ostringstream stream;
    if (precision < 0) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 51);
    }
    // The standard library formats on the stack and passes the precision on
    // as an int: a precision of some millions overflows the stack and one
    // beyond int is cut short, so neither is a format that can be set up.
    if (precision > MaxFloatPrecision) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 65);
    }
    try {
        stream.imbue(detail::LocaleByName(localeName));
        stream.setf(notation == FloatNotation::Scientific ? std::ios_base::scientific
                                                          : std::ios_base::fixed,
                    std::ios_base::floatfield);
        stream.precision(static_cast<std::streamsize>(precision));
    } catch (const std::exception&) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 65);
    }
    stream << value;
    if (stream.fail()) {  // failbit or badbit
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/FloatToString", 110);
    }
    const std::string text = stream.str();
    return DllString(text.data(), NumericCast<std::uint32_t>(std::uint64_t{text.size()}));
}

}  // namespace qv::zel::osdep
