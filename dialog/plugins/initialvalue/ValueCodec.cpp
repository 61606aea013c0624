/*
 * Converts bit-array and analog values to and from their stored text. The bit-array pair goes
 * through string streams and turns a stream failure into UnableToConvert, while analog output is
 * checked by reading it back. IsWholeAnalogText is a separate hand-written scan that converts
 * nothing.
 */
#include "dialog/plugins/initialvalue/ValueCodec.h"

#include <sstream>
#include <string>

#include "qv/zel/Exceptions.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/FloatToString.h"
#include "qv/zel/osdep/StringToFloat.h"

namespace qv::variable::dialog::plugins {

using qv::zel::DllString;
using qv::zel::exception::UnableToConvert;

std::uint32_t StringToUnsigned(const DllString& text) {
    std::istringstream stream(std::string(text.Text()), std::ios_base::in);
    std::uint32_t value = 0;
    stream >> value;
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
    // The length is narrowed from 64 to 32 bits with a checked cast; the largest value,
    // 4294967295, has just ten digits.
    return DllString(text.data(), qv::zel::NumericCast<std::uint32_t>(std::uint64_t{text.size()}));
}

DllString AnalogToString(double value, int shownDecimals) {
    using qv::zel::osdep::FloatNotation;
    // Six decimals are tried first: 0.5 reads back equal and stays "0.500000". With eight shown
    // decimals, 0.12345678 would come back as 0.123457, so it is written again with eight.
    DllString text = qv::zel::osdep::FloatToString(value, "C", FloatNotation::Fixed, 6);
    if (shownDecimals > 6 && qv::zel::osdep::StringToFloat(text, "C") != value) {
        text = qv::zel::osdep::FloatToString(value, "C", FloatNotation::Fixed, shownDecimals);
    }
    return text;
}

bool IsWholeAnalogText(const char* text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* at = text;
    while (blank(*at)) {
        ++at;
    }
    if (*at == '+' || *at == '-') {
        ++at;
    }
    int digits = 0;
    for (; digit(*at); ++at) {
        ++digits;
    }
    if (*at == '.') {
        for (++at; digit(*at); ++at) {
            ++digits;
        }
    }
    // Digits on either side of the point count together, so ".5" and "5." pass while "." and "+"
    // do not.
    if (digits == 0) {
        return false;
    }
    if (*at == 'e' || *at == 'E') {
        ++at;
        if (*at == '+' || *at == '-') {
            ++at;
        }
        if (!digit(*at)) {
            return false;
        }
        while (digit(*at)) {
            ++at;
        }
    }
    while (blank(*at)) {
        ++at;
    }
    return *at == '\0';
}

}  // namespace qv::variable::dialog::plugins
