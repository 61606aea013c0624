#include "qv/zel/osdep/EventLogFormat.h"

#include <cstring>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/IntegerToString.h"

namespace qv::zel::osdep::eventlog {

std::array<char, kMarkerLength> MakeMarker(std::uint32_t value) {
    std::array<char, kMarkerLength> marker{};
    std::memcpy(marker.data(), kBlankMarker.data(), kMarkerLength);
    // At most ten digits: the field holds every 32-bit number.
    const DllString digits(IntegerToString(value, 10));
    std::memcpy(marker.data() + kMarkerDigitsOffset, digits.Text(), digits.Size());
    return marker;
}

std::int64_t ParseMarkerField(const char* field, std::size_t length) {
    std::size_t at = 0;
    const auto more = [&] { return at < length && field[at] != '\0'; };
    while (more() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r'))) {
        ++at;
    }
    bool negative = false;
    if (more() && (field[at] == '+' || field[at] == '-')) {
        negative = field[at] == '-';
        ++at;
    }
    // Saturates far above any counter, so that no field overflows.
    constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
    std::int64_t value = 0;
    while (more() && field[at] >= '0' && field[at] <= '9') {
        if (value < kCeiling) {
            value = value * 10 + (field[at] - '0');
        }
        ++at;
    }
    return negative ? -value : value;
}

std::size_t PutEscaped(char* cell, std::size_t limit, std::string_view text) {
    std::size_t used = 0;
    for (char c : text) {
        std::string_view piece;
        switch (c) {
            case '&':
                piece = "&amp;";
                break;
            case '<':
                piece = "&lt;";
                break;
            case '>':
                piece = "&gt;";
                break;
            case '"':
                piece = "&quot;";
                break;
            default:
                piece = std::string_view(&c, 1);
                break;
        }
        if (piece.size() > limit - used) {
            break;
        }
        std::memcpy(cell + used, piece.data(), piece.size());
        used += piece.size();
    }
    return used;
}

std::size_t PutPlain(char* cell, std::size_t limit, std::string_view text) {
    const std::size_t count = text.size() < limit ? text.size() : limit;
    std::memcpy(cell, text.data(), count);
    return count;
}

}  // namespace qv::zel::osdep::eventlog
