#include "qv/zel/osdep/StringToFloat.h"

#include <cstddef>
#include <exception>
#include <locale>
#include <sstream>
#include <string>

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

}  // namespace

double StringToFloat(const DllString& text, const char* localeName) {
    std::locale locale;
    try {
        locale = detail::LocaleByName(localeName);
    } catch (const std::exception&) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/StringToFloat", 58);
    }
    std::istringstream stream(WithoutHexadecimal(text.Text(), locale), std::ios_base::in);
    stream.imbue(locale);
    double value = 0.0;
    stream >> value;
    if (stream.fail()) {  // failbit or badbit
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/StringToFloat", 63);
    }
    return value;
}

}  // namespace qv::zel::osdep
