#include "qv/zel/osdep/StringToFloat.h"

#include <exception>
#include <sstream>
#include <string>

#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/LocaleByName.h"

namespace qv::zel::osdep {

double StringToFloat(const DllString& text, const char* localeName) {
    std::istringstream stream(std::string(text.Text()), std::ios_base::in);
    try {
        stream.imbue(detail::LocaleByName(localeName));
    } catch (const std::exception&) {
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/StringToFloat", 58);
    }
    double value = 0.0;
    stream >> value;
    if (stream.fail()) {  // failbit or badbit
        throw WithLocation(exception::UnableToConvert(), "qv/zel/osdep/StringToFloat", 63);
    }
    return value;
}

}  // namespace qv::zel::osdep
