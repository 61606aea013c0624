#include "qv/zel/osdep/StringToFloat.h"

#include <charconv>
#include <cstddef>
#include <exception>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>

#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/LocaleByName.h"

namespace qv::zel::osdep {

namespace {

// Standard libraries disagree on a number that begins with 0x: some read it as
// hexadecimal, others stop at the x. The text is cut after that 0, so that
// every library reads the digits before the x.
std::string WithoutHexadecimal(std::string text, const std::locale& locale) {
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    std::size_t at = 0;
    while (at < text.size() && ctype.is(std::ctype_base::space, text[at])) {
        ++at;
    }
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        text.resize(at + 1);
    }
    return text;
}

// A text that is a plain decimal and nothing else, "-12.5": an optional
// minus, digits, and a point with digits, at most 15 digits in all. The
// classic locale's formatted input reads it as std::from_chars does, to the
// nearest double, which every standard library finds for so few digits;
// without a stream it costs a fraction. False for any other text.
bool ReadPlainDecimal(const char* text, double& value) {
    const char* at = *text == '-' ? text + 1 : text;
    const auto digitsFrom = [](const char* p) {
        const char* q = p;
        while (*q >= '0' && *q <= '9') {
            ++q;
        }
        return q;
    };
    const char* end = digitsFrom(at);
    std::ptrdiff_t digits = end - at;
    if (digits == 0) {
        return false;
    }
    if (*end == '.') {
        const char* fraction = end + 1;
        end = digitsFrom(fraction);
        if (end == fraction) {
            return false;
        }
        digits += end - fraction;
    }
    if (*end != '\0' || digits > 15) {
        return false;
    }
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

double StringToFloat(const DllString& text, const char* localeName) {
    double value = 0.0;
    if (detail::IsClassicLocale(localeName) && ReadPlainDecimal(text.Text(), value)) {
        return value;
    }
    detail::ConversionStream<std::istringstream> stream;
    try {
        stream.Imbue(localeName);
    } catch (const std::exception&) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/StringToFloat", 58);
    }
    stream->str(WithoutHexadecimal(text.Text(), stream->getloc()));
    *stream >> value;
    if (stream->fail()) {  // failbit or badbit
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/StringToFloat", 63);
    }
    return value;
}

}  // namespace qv::zel::osdep
