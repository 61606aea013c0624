// An AbsTime as date and time text in the user's conventions, with fractional
// seconds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"

namespace qv::zel::osdep {

// Which clock the calendar fields show, as a signed 32-bit value; any other
// value counts as Local.
enum TimeZoneMode : std::int32_t {
    Universal = 0,
    Local = 1,  // the C runtime's local time; SystemLocal where it refuses the time
    SystemLocal = 2,
};

// The text in front of the fraction digits, as a signed 32-bit value; any
// other value counts as FromLocale.
enum DecimalSeparatorMode : std::int32_t {
    FromLocale = 0,
    Point = 1,
    Comma = 2,
};

// dateFormat and timeFormat are formats of the C runtime's wide time
// formatting; null means the user's short date or time picture, an empty text
// no date or time part. With timeFirst the time part comes first. Up to 6
// fraction digits go after every seconds conversion of the time part,
// timeSuffix (if any) after one space at its end. AbsTimeMin gives the empty
// text, and so does a text longer than 511 characters or a format that the
// runtime rejects.
DllWString AbsTimeToString(AbsTime time, const char16_t* dateFormat, const char16_t* timeFormat,
                           std::uint32_t fractionDigits, std::int32_t zone, bool timeFirst,
                           const char16_t* timeSuffix, std::int32_t separator);

// Which part of the text comes first, by name, for call sites that read
// better so.
enum class PartOrder { DateFirst = 0, TimeFirst = 1 };

inline DllWString AbsTimeToString(AbsTime time, const char16_t* dateFormat,
                                  const char16_t* timeFormat, std::uint32_t fractionDigits,
                                  std::int32_t zone, PartOrder order, const char16_t* timeSuffix,
                                  std::int32_t separator) {
    return AbsTimeToString(time, dateFormat, timeFormat, fractionDigits, zone,
                           order == PartOrder::TimeFirst, timeSuffix, separator);
}

// The event log's time text: AbsTimeToString(time, nullptr, nullptr, 3,
// Local, false, nullptr, FromLocale) in the ANSI code page, byte for byte,
// at a fraction of its cost. The user's pictures become a format once; each
// text reads them back and builds the format again only when they, the
// decimal separator or the ANSI code page have changed. Numbers go into the
// text as digits, with no wide text and no conversion on the way.
class EventTimeText {
  public:
    // 511 UTF-16 units at most, each of at most two bytes in the code page.
    static constexpr std::size_t kCapacity = 1024;
    using Buffer = std::array<char, kCapacity>;

    // Writes the text of `time` into `out` and returns its length, without
    // a terminator; AbsTimeMin gives the empty text and reads no setting.
    // Throws what AbsTimeToString throws for the same time and settings.
    std::size_t Print(AbsTime time, Buffer& out);

  private:
    // The settings the format is made from, as they were read.
    struct Settings {
        std::array<char, 512> date{};
        int dateLength = 0;
        std::array<char, 512> time{};
        int timeLength = 0;
        std::array<char, 5> decimal{};
        int decimalLength = 0;  // 0 when the time has no seconds to follow
        platform::UINT codePage = 0;
    };
    // One part of the format: text as it is, a number, a name the C
    // runtime gives (from its own conversion), or the fraction digits.
    struct Piece {
        enum class Kind : std::uint8_t { Text, Number, Name, Fraction };
        Kind kind;
        char16_t conversion;   // the conversion's letter
        bool alternate;        // "#": no leading zero
        std::uint32_t offset;  // Text: its bytes in `texts`
        std::uint32_t length;
        std::uint32_t units;  // Text: its UTF-16 length
    };

    bool ReadSettings(Settings& now) const;
    void Build(const Settings& now);
    std::size_t PrintLikeAbsTimeToString(const AbsTime& time, Buffer& out) const;

    bool built = false;
    bool timeHasText = false;  // whether the time picture gives a time part
    bool unusual = false;      // a format only the runtime's formatting prints
    Settings settings;
    std::vector<Piece> pieces;
    std::string texts;
};

}  // namespace qv::zel::osdep
