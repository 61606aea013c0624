// Wide text from fuzz input. The first byte chooses the reading: even, one
// code unit per byte (short inputs reach the backslashes, colons and letters
// that matter); odd, little-endian pairs (any code unit, surrogates included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::fuzz {

inline std::u16string WideText(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    if (size == 0) {
        return text;
    }
    if (data[0] % 2 == 0) {
        for (std::size_t i = 1; i < size; ++i) {
            text.push_back(static_cast<char16_t>(data[i]));
        }
    } else {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    }
    return text;
}

inline bool IsAscii(const std::u16string& text) {
    for (char16_t c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace qv::fuzz
