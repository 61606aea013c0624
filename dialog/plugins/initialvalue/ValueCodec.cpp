/*
 * Converts bit-array values between numbers and decimal text, and analog values to fixed-point
 * text; no state is kept between calls.
 */
#include "dialog/plugins/initialvalue/ValueCodec.h"

#include <sstream>
#include <string>

#include "qv/zel/Exceptions.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/FloatToString.h"

namespace qv::variable::dialog::plugins {

using qv::zel::DllString;
using qv::zel::exception::UnableToConvert;

std::uint32_t StringToUnsigned(const DllString& text) {
    std::istringstream stream(std::string(text.Text()), std::ios_base::in);
    std::uint32_t value = 0;
    stream >> value;
    // The text "4294967296" is one too large and throws, while "12abc" reads as 12.
    if (stream.fail()) {  // no digits, or beyond 32 bits
        throw UnableToConvert();
    }
    return value;
}

DllString UnsignedToString(std::uint32_t value) {
    std::ostringstream stream;
    stream << value;
    if (stream.fail()) {
        throw UnableToConvert();
    }
    const std::string text = stream.str();
    // The length is passed along, narrowed to 32 bits through NumericCast.
    return DllString(text.data(), qv::zel::NumericCast<std::uint32_t>(std::uint64_t{text.size()}));
}

DllString AnalogToString(double value) {
    // For example, 3.25 is stored as "3.250000".
    return qv::zel::osdep::FloatToString(value, "C", qv::zel::osdep::FloatNotation::Fixed, 6);
}

}  // namespace qv::variable::dialog::plugins
