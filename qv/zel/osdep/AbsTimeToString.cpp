#include "qv/zel/osdep/AbsTimeToString.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/Locale.h"
#include "platform/Time.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/GetSystemDateFormat.h"
#include "qv/zel/osdep/GetSystemTimeFormat.h"
#include "qv/zel/osdep/LocalePictureToFormat.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/WideToAnsi.h"

namespace qv::zel::osdep {

namespace {

// The numbers passed with it are fixed identifiers that logs and callers
// compare; not line numbers.
constexpr const char* kSource = "qv/zel/osdep/AbsTimeToString";
constexpr std::size_t kBufferSize = 512;

bool IsLeapYear(unsigned year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::tm FieldsFromSystemTime(const platform::SYSTEMTIME& st) {
    static const int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::tm fields{};
    fields.tm_sec = st.wSecond;
    fields.tm_min = st.wMinute;
    fields.tm_hour = st.wHour;
    fields.tm_mday = st.wDay;
    fields.tm_mon = st.wMonth - 1;
    fields.tm_year = st.wYear - 1900;
    fields.tm_wday = st.wDayOfWeek;
    fields.tm_yday = kDaysBeforeMonth[st.wMonth - 1] + st.wDay - 1 +
                     (st.wMonth > 2 && IsLeapYear(st.wYear) ? 1 : 0);
    fields.tm_isdst = -1;  // no daylight-saving information
    return fields;
}

platform::FILETIME AsFileTime(std::int64_t ticks) {
    const auto bits = static_cast<std::uint64_t>(ticks);
    return platform::FILETIME{static_cast<platform::DWORD>(bits),
                              static_cast<platform::DWORD>(bits >> 32)};
}

std::tm SystemFields(const platform::FILETIME& fileTime) {
    platform::SYSTEMTIME st;
    if (!platform::FileTimeToSystemTime(&fileTime, &st)) {
        throw WithLocation(exception::OutOfRange(), kSource, 240);
    }
    if (st.wYear > 9999) {
        throw WithLocation(exception::OutOfRange(), kSource, 245);
    }
    return FieldsFromSystemTime(st);
}

std::tm SystemLocalFields(const AbsTime& time) {
    const platform::FILETIME universal = AsFileTime(time.ToFileTime(true));
    platform::FILETIME local;
    if (!platform::FileTimeToLocalFileTime(&universal, &local)) {
        throw WithLocation(exception::OutOfRange(), kSource, 260);
    }
    return SystemFields(local);
}

std::tm CalendarFields(const AbsTime& time, std::int32_t zone, std::uint32_t fractionDigits) {
    switch (zone) {
        case Universal:
            return SystemFields(AsFileTime(time.ToFileTime(true)));
        case SystemLocal:
            return SystemLocalFields(time);
        default: {
            // Whole seconds: rounded when no fraction is printed; otherwise
            // the whole second not after the time, the one the fraction
            // digits count up from, before 1970 as after.
            const std::int64_t posix = fractionDigits == 0
                                           ? time.ToPosixSeconds(true)
                                           : AbsTime{0, time.seconds}.ToPosixSeconds(false);
            std::tm fields{};
            if (platform::_localtime64_s(&fields, &posix) == 0) {
                return fields;
            }
            return SystemLocalFields(time);  // outside the runtime's range
        }
    }
}

// Appends text to a format so that it prints as itself.
void AppendLiteral(std::u16string& format, std::u16string_view text) {
    for (const char16_t c : text) {
        format.append(c == u'%' ? 2 : 1, c);
    }
}

// The user's decimal separator, terminated, into `decimal`; its length with
// the terminator.
int LocaleDecimal(char (&decimal)[5]) {
    const int length =
        platform::GetLocaleInfoA(platform::LOCALE_USER_DEFAULT, platform::LOCALE_SDECIMAL, decimal,
                                 static_cast<int>(sizeof decimal));
    if (length <= 0) {
        throw WithLocation(WinError(), kSource, 280);
    }
    return length;
}

void AppendSeparator(std::u16string& format, std::int32_t separator) {
    switch (separator) {
        case Point:
            format += u'.';
            break;
        case Comma:
            format += u',';
            break;
        default: {
            char decimal[5];
            LocaleDecimal(decimal);
            const DllWString wide(static_cast<const char*>(decimal));
            AppendLiteral(format, std::u16string_view(wide.Text(), wide.Size()));
            break;
        }
    }
}

// The fraction of `time` in `digits` digits, rounded. A fraction that rounds
// up to a whole second moves `time` to that second.
std::uint32_t RoundedFraction(AbsTime& time, std::uint32_t digits) {
    // 10^digits, exactly, for the at most 6 digits there are.
    static constexpr double kScales[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    const double scale = kScales[digits];
    const double fraction = time.FractionalSeconds();
    double n = fraction * scale + 0.5;
    // A fraction that FractionalSeconds gives as 0 but is not is within
    // 2^-52 s of the next second: it rounds up to it like any other.
    if (n >= scale || (fraction == 0 && time.fraction != 0)) {
        time.AddSecond();
        // The carried second is whole; a fraction left behind could round the
        // file time up by a second more.
        time.fraction = 0;
        n = 0;
    }
    return static_cast<std::uint32_t>(n);
}

// The separator and `digits` digits of the fraction of `time`, to follow a
// seconds conversion. A fraction that rounds up to a whole second moves `time`
// to that second.
std::u16string FractionText(AbsTime& time, std::uint32_t digits, std::int32_t separator) {
    std::uint32_t value = RoundedFraction(time, digits);
    std::u16string text;
    AppendSeparator(text, separator);
    char16_t number[6];
    for (std::uint32_t i = digits; i > 0; --i) {
        number[i - 1] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    text.append(number, digits);
    return text;
}

// True when clock[i] ends a seconds conversion, %S or %#S.
bool EndsSeconds(std::u16string_view clock, std::size_t i) {
    return clock[i] == u'S' && i > 0 &&
           (clock[i - 1] == u'%' || (clock[i - 1] == u'#' && i > 1 && clock[i - 2] == u'%'));
}

// Writes the time part with the fraction after every seconds conversion into
// `out`, unless it is null; the number of units either way.
std::size_t WriteWithFraction(std::u16string_view clock, std::u16string_view fraction,
                              char16_t* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < clock.size(); ++i) {
        if (out != nullptr) {
            out[n] = clock[i];
        }
        ++n;
        if (EndsSeconds(clock, i)) {
            if (out != nullptr) {
                fraction.copy(out + n, fraction.size());
            }
            n += fraction.size();
        }
    }
    return n;
}

// Appends the time part with the fraction after every seconds conversion, %S
// and %#S.
void AppendWithFraction(std::u16string& format, std::u16string_view clock,
                        std::u16string_view fraction) {
    for (std::size_t i = 0; i < clock.size(); ++i) {
        const char16_t c = clock[i];
        format += c;
        if (EndsSeconds(clock, i)) {
            format += fraction;
        }
    }
}

}  // namespace

DllWString AbsTimeToString(AbsTime time, const char16_t* dateFormat, const char16_t* timeFormat,
                           std::uint32_t fractionDigits, std::int32_t zone, bool timeFirst,
                           const char16_t* timeSuffix, std::int32_t separator) {
    if (fractionDigits > 6) {
        throw WithLocation(exception::InvalidArgument(), kSource, 558);
    }
    if (time == AbsTimeMin) {
        return DllWString();
    }
    // The user's pictures are read only when no picture is given; the
    // format is built in one string of the standard library's, without a
    // module string for each step.
    DllWString systemDate;
    DllWString systemTime;
    if (dateFormat == nullptr) {
        systemDate = GetSystemDateFormat();
    }
    if (timeFormat == nullptr) {
        systemTime = GetSystemTimeFormat();
    }
    const std::u16string_view date =
        dateFormat != nullptr ? std::u16string_view(dateFormat)
                              : std::u16string_view(systemDate.Text(), systemDate.Size());
    const std::u16string_view clock =
        timeFormat != nullptr ? std::u16string_view(timeFormat)
                              : std::u16string_view(systemTime.Text(), systemTime.Size());
    const std::u16string_view suffix = timeSuffix != nullptr && !clock.empty()
                                           ? std::u16string_view(timeSuffix)
                                           : std::u16string_view();
    std::u16string fraction;
    if (fractionDigits != 0 && !clock.empty()) {
        fraction = FractionText(time, fractionDigits, separator);
    }

    // The time part is its picture, then its suffix after one space, with the
    // fraction after every seconds conversion of either (none can reach
    // across the space); the parts have one space between them when neither
    // is empty. Measured first and then written, on the stack when it is as
    // short as formats are.
    const bool space = !date.empty() && !clock.empty();
    const auto write = [&](char16_t* out) {
        std::size_t n = 0;
        const auto put = [&](std::u16string_view text) {
            if (out != nullptr) {
                text.copy(out + n, text.size());
            }
            n += text.size();
        };
        const auto putTime = [&] {
            n += WriteWithFraction(clock, fraction, out != nullptr ? out + n : nullptr);
            if (!suffix.empty()) {
                put(u" ");
                n += WriteWithFraction(suffix, fraction, out != nullptr ? out + n : nullptr);
            }
        };
        if (timeFirst) {
            putTime();
            put(space ? u" " : u"");
            put(date);
        } else {
            put(date);
            put(space ? u" " : u"");
            putTime();
        }
        return n;
    };
    const std::size_t formatLength = write(nullptr);
    char16_t shortFormat[kBufferSize];
    std::u16string longFormat;
    char16_t* format = shortFormat;
    if (formatLength >= kBufferSize) {
        longFormat.resize(formatLength);
        format = &longFormat[0];
    }
    write(format);
    format[formatLength] = u'\0';

    const std::tm fields = CalendarFields(time, zone, fractionDigits);
    char16_t buffer[kBufferSize];
    const std::size_t length = platform::wcsftime(buffer, kBufferSize, format, &fields);
    // 0 when the text does not fit or the runtime rejects the format; a runtime
    // that fills the whole buffer leaves no room for the terminator either.
    if (length == 0 || length >= kBufferSize) {
        return DllWString();
    }
    return DllWString(buffer, static_cast<std::uint32_t>(length));
}

// ---- the event log's time text ----

namespace {

constexpr std::uint32_t kEventFractionDigits = 3;
// Where the fraction digits go in an event's format: no picture gives a
// conversion f, and each of its percent signs comes doubled.
constexpr char16_t kFractionSlot[] = u"%f";

bool IsNumberConversion(char16_t c) {
    switch (c) {
        case u'd':
        case u'm':
        case u'y':
        case u'Y':
        case u'H':
        case u'I':
        case u'M':
        case u'S':
            return true;
        default:
            return false;
    }
}

bool IsNameConversion(char16_t c) {
    return c == u'a' || c == u'A' || c == u'b' || c == u'B' || c == u'p';
}

// Fields every conversion of a picture prints as the runtime would; others
// (a leap second, a year before 1900) are left to the runtime's formatting.
bool Ordinary(const std::tm& t) {
    return t.tm_sec >= 0 && t.tm_sec <= 59 && t.tm_min >= 0 && t.tm_min <= 59 && t.tm_hour >= 0 &&
           t.tm_hour <= 23 && t.tm_mday >= 1 && t.tm_mday <= 31 && t.tm_mon >= 0 &&
           t.tm_mon <= 11 && t.tm_wday >= 0 && t.tm_wday <= 6 && t.tm_year >= 0 &&
           t.tm_year <= 8099;
}

int NumberOf(char16_t conversion, const std::tm& t) {
    switch (conversion) {
        case u'd':
            return t.tm_mday;
        case u'm':
            return t.tm_mon + 1;
        case u'y':
            return t.tm_year % 100;
        case u'Y':
            return t.tm_year + 1900;
        case u'H':
            return t.tm_hour;
        case u'I':
            return t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        case u'M':
            return t.tm_min;
        default:
            return t.tm_sec;
    }
}

template <std::size_t N>
bool SameSetting(const std::array<char, N>& a, int aLength, const std::array<char, N>& b,
                 int bLength) {
    return aLength == bLength &&
           std::memcmp(a.data(), b.data(), static_cast<std::size_t>(aLength)) == 0;
}

}  // namespace

bool EventTimeText::ReadSettings(Settings& now) const {
    now.dateLength = GetSystemDatePicture(now.date.data());
    now.timeLength = GetSystemTimePicture(now.time.data());
    now.codePage = platform::GetACP();
    const bool samePictures =
        built && now.codePage == settings.codePage &&
        SameSetting(now.date, now.dateLength, settings.date, settings.dateLength) &&
        SameSetting(now.time, now.timeLength, settings.time, settings.timeLength);
    // The separator is read only for a time part, as AbsTimeToString reads it.
    const bool hasTime = samePictures
                             ? timeHasText
                             : !LocalePictureToFormat(now.time.data(), now.timeLength).IsEmpty();
    now.decimalLength = 0;
    if (hasTime) {
        char decimal[5];
        now.decimalLength = LocaleDecimal(decimal);
        std::memcpy(now.decimal.data(), decimal, sizeof decimal);
    }
    return samePictures &&
           SameSetting(now.decimal, now.decimalLength, settings.decimal, settings.decimalLength);
}

// The format AbsTimeToString makes for these settings, with the slot where its
// fraction goes, cut into pieces.
void EventTimeText::Build(const Settings& now) {
    const DllWString date = LocalePictureToFormat(now.date.data(), now.dateLength);
    const DllWString clock = LocalePictureToFormat(now.time.data(), now.timeLength);
    const bool hasTime = !clock.IsEmpty();
    std::u16string slot;
    if (hasTime) {
        const DllWString decimal(now.decimal.data());
        AppendLiteral(slot, std::u16string_view(decimal.Text(), decimal.Size()));
        slot += kFractionSlot;
    }
    std::u16string format(date.Text(), date.Size());
    format.append(!date.IsEmpty() && hasTime ? 1 : 0, u' ');
    AppendWithFraction(format, std::u16string_view(clock.Text(), clock.Size()), slot);

    std::vector<Piece> newPieces;
    std::string newTexts;
    bool newUnusual = false;
    std::u16string run;  // text as it is, up to the next conversion
    const auto flush = [&] {
        if (run.empty()) {
            return;
        }
        const char16_t* first = run.data();
        const char16_t* last = first + run.size();
        std::string bytes(WideToAnsi(first, last, ""), '\0');
        char* end = &bytes[0] + bytes.size();
        WideToAnsi(first, last, "", &bytes[0], end);
        newPieces.push_back(
            {Piece::Kind::Text, 0, false, static_cast<std::uint32_t>(newTexts.size()),
             static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(run.size())});
        newTexts += bytes;
        run.clear();
    };
    const std::size_t size = format.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = format[i];
        if (c != u'%') {
            run.push_back(c);
            continue;
        }
        if (i + 1 < size && format[i + 1] == u'%') {
            run.push_back(u'%');
            ++i;
            continue;
        }
        const bool alternate = i + 1 < size && format[i + 1] == u'#';
        const std::size_t at = i + (alternate ? 2 : 1);
        const char16_t conversion = at < size ? format[at] : u'\0';
        Piece piece{Piece::Kind::Number, conversion, alternate, 0, 0, 0};
        if (conversion == u'f' && !alternate) {
            piece.kind = Piece::Kind::Fraction;
        } else if (IsNameConversion(conversion)) {
            piece.kind = Piece::Kind::Name;
        } else if (!IsNumberConversion(conversion)) {
            newUnusual = true;
            break;
        }
        flush();
        newPieces.push_back(piece);
        i = at;
    }
    flush();

    pieces.swap(newPieces);
    texts.swap(newTexts);
    unusual = newUnusual;
    timeHasText = hasTime;
    settings = now;
    built = true;
}

std::size_t EventTimeText::PrintLikeAbsTimeToString(const AbsTime& time, Buffer& out) const {
    const DllString text(AbsTimeToString(time, nullptr, nullptr, kEventFractionDigits,
                                         TimeZoneMode::Local, PartOrder::DateFirst, nullptr,
                                         DecimalSeparatorMode::FromLocale));
    std::memcpy(out.data(), text.Text(), text.Size());
    return text.Size();
}

std::size_t EventTimeText::Print(AbsTime time, Buffer& out) {
    if (time == AbsTimeMin) {
        return 0;
    }
    Settings now;
    if (!ReadSettings(now)) {
        Build(now);
    }
    if (unusual) {
        return PrintLikeAbsTimeToString(time, out);
    }
    const AbsTime asGiven = time;
    const std::uint32_t fraction = timeHasText ? RoundedFraction(time, kEventFractionDigits) : 0;
    const std::tm fields = CalendarFields(time, TimeZoneMode::Local, kEventFractionDigits);
    if (!Ordinary(fields)) {
        return PrintLikeAbsTimeToString(asGiven, out);
    }

    // The runtime's buffer holds 511 units and the terminator; a longer text
    // is the empty text. Each unit takes at most two bytes in `out`.
    constexpr std::size_t kMostUnits = 511;
    std::size_t length = 0;
    std::size_t units = 0;
    char* const text = out.data();
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
            case Piece::Kind::Text:
                if (units + piece.units > kMostUnits) {
                    return 0;
                }
                std::memcpy(text + length, texts.data() + piece.offset, piece.length);
                length += piece.length;
                units += piece.units;
                break;
            case Piece::Kind::Number:
            case Piece::Kind::Fraction: {
                const bool isFraction = piece.kind == Piece::Kind::Fraction;
                const int value =
                    isFraction ? static_cast<int>(fraction) : NumberOf(piece.conversion, fields);
                const int width = isFraction ? 3 : piece.alternate ? 1 : 2;
                char digits[8];
                const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
                const std::size_t count = static_cast<std::size_t>(end - digits);
                const std::size_t zeros =
                    count < static_cast<std::size_t>(width) ? width - count : 0;
                if (units + zeros + count > kMostUnits) {
                    return 0;
                }
                std::memset(text + length, '0', zeros);
                std::memcpy(text + length + zeros, digits, count);
                length += zeros + count;
                units += zeros + count;
                break;
            }
            case Piece::Kind::Name: {
                // The runtime's own names, in whatever locale it is set to.
                const char16_t format[] = {u'%', piece.conversion, 0};
                char16_t name[kMostUnits + 1];
                const std::size_t n =
                    platform::wcsftime(name, sizeof name / sizeof name[0], format, &fields);
                if (n == 0) {
                    // An empty name, or one that does not fit.
                    return PrintLikeAbsTimeToString(asGiven, out);
                }
                if (units + n > kMostUnits) {
                    return 0;
                }
                char* end = text + out.size();
                length += WideToAnsi(name, name + n, "", text + length, end);
                units += n;
                break;
            }
        }
    }
    return length;
}

}  // namespace qv::zel::osdep
