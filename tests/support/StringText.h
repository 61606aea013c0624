// Module strings as standard strings, for comparisons and messages in tests.
#pragma once

#include <string>

#include "qv/zel/DllString.h"

namespace qv::test {

inline std::string Text(const zel::DllString& s) {
    return std::string(s.Text(), s.Size());
}
inline std::u16string Text(const zel::DllWString& s) {
    return std::u16string(s.Text(), s.Size());
}

}  // namespace qv::test
