// Locale pictures and time formats over arbitrary input: LocalePictureToFormat
// turns every picture into a format whose percent signs all start a
// conversion (on ASCII pictures, exactly the one its table gives), and
// AbsTimeToString with arbitrary formats, times, digits, modes and user
// settings either prints at most 511 characters or throws one of the module's
// errors, and prints formats without conversions as they stand.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"
#include "platform/Locale.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/LocalePictureToFormat.h"

namespace {

using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::DecimalSeparatorMode;
using qv::zel::osdep::TimeZoneMode;
namespace emulated = qv::platform::emulated;

// The conversions of the picture letters, for runs of 1 to 4 (empty: nothing).
const char16_t* ExpectedRun(char letter, int run) {
    // The column is the run length less one, and an empty entry still uses up its letters: yyy
    // adds nothing, while yyyy adds %Y.
    static const struct {
        char letter;
        const char16_t* run[4];
    } kTable[] = {
        {'d', {u"%#d", u"%d", u"%a", u"%A"}}, {'M', {u"%#m", u"%m", u"%b", u"%B"}},
        {'y', {u"%#y", u"%y", u"", u"%Y"}},   {'h', {u"%#I", u"%I", u"", u""}},
        {'H', {u"%#H", u"%H", u"", u""}},     {'m', {u"%#M", u"%M", u"", u""}},
        {'s', {u"%#S", u"%S", u"", u""}},     {'t', {u"%p", u"%p", u"", u""}},
    };
    for (const auto& entry : kTable) {
        if (entry.letter == letter) {
            // The run must be at least 1, as it indexes the row at run - 1. Five or more equal
            // letters give the empty text.
            return run <= 4 ? entry.run[run - 1] : u"";
        }
    }
    // Null, unlike the empty text, says that the letter is no picture letter, and ExpectedFormat
    // then copies it as it stands.
    return nullptr;
}

// The format an ASCII picture stands for.
std::u16string ExpectedFormat(const std::string& picture) {
    // Built independently of the tested function, in one pass from left to right: "h:mm tt"
    // becomes "%#I:%M %p".
    std::u16string out;
    // A percent sign is doubled, or it would start a conversion with whatever follows it: "5%"
    // becomes "5%%".
    auto literal = [&out](char c) { out.append(c == '%' ? 2 : 1, static_cast<char16_t>(c)); };
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            // Letters between quotes are copied, so "h'h'" gives "%#Ih". A quote that is never
            // closed reaches to the end of the picture, and two quotes side by side enclose
            // nothing and add nothing.
            const std::size_t close = picture.find('\'', i + 1);
            const std::size_t stop = close == std::string::npos ? picture.size() : close;
            for (std::size_t k = i + 1; k < stop; ++k) {
                literal(picture[k]);
            }
            i = close == std::string::npos ? picture.size() : close + 1;
        } else if (c == 'g') {
            // Outside quotes a g is dropped. The table has no row for it, so without this branch
            // it would be copied as a literal.
            ++i;
        } else if (ExpectedRun(c, 1) != nullptr) {
            // The whole run is taken before the table is asked: ddddd is one run of five and adds
            // nothing, not %A followed by %#d.
            std::size_t end = i;
            while (end < picture.size() && picture[end] == c) {
                ++end;
            }
            out += ExpectedRun(c, static_cast<int>(end - i));
            i = end;
        } else {
            literal(c);
            ++i;
        }
    }
    return out;
}

// Looks only at the shape of the format, so it can judge pictures beyond ASCII, for which
// CheckPicture has no exact expectation.
bool ConversionsWellFormed(const std::u16string& format) {
    // These are the letters that end the conversions in ExpectedRun's table; a conversion added
    // there needs its letter here as well.
    static const std::u16string kKnown = u"dmyYIHMSaAbBp";
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            continue;
        }
        std::size_t k = i + 1;
        if (k < format.size() && format[k] == u'%') {
            // Moves to the second percent sign, which the loop then steps over. Otherwise "%%d"
            // would be read as a literal percent sign and the start of %d.
            i = k;
            continue;
        }
        if (k < format.size() && format[k] == u'#') {
            ++k;
        }
        // A format that ends after "%" or "%#" fails here too.
        if (k >= format.size() || kKnown.find(format[k]) == std::u16string::npos) {
            return false;
        }
        i = k;
    }
    return true;
}

// The picture must hold no NUL, since the length passed on is its size plus one for the
// terminator; Narrow sees to that.
void CheckPicture(const std::string& picture) {
    const DllWString format = qv::zel::osdep::LocalePictureToFormat(
        picture.c_str(), static_cast<int>(picture.size() + 1));
    const std::u16string text(format.Text(), format.Size());
    QV_FUZZ_CHECK(ConversionsWellFormed(text), "a picture's format has only its conversions");
    bool ascii = true;
    for (char c : picture) {
        // Where char is signed, a byte from 0x80 up is negative and would pass the comparison
        // without the cast.
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        QV_FUZZ_CHECK(text == ExpectedFormat(picture), "a picture becomes the format of its table");
    }
}

// A format that only prints itself: no conversion, no surrogate.
bool PlainText(const std::u16string& s) {
    // Surrogates count against the text whether paired or not, so a format with a character beyond
    // U+FFFF is left out of the exact comparison.
    for (char16_t c : s) {
        if (c == u'%' || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
    }
    return true;
}

// Cut at the first NUL because the text is later passed as a pointer: the callee would stop there,
// while the expected text would still hold the rest.
std::u16string Wide(FuzzedDataProvider& input) {
    const std::string bytes = input.ConsumeRandomLengthString(64);
    std::u16string text =
        qv::fuzz::WideText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return text.substr(0, text.find(u'\0'));
}

// The same cut for byte strings; without a NUL, find returns npos and substr keeps everything.
std::string Narrow(FuzzedDataProvider& input, std::size_t most) {
    const std::string bytes = input.ConsumeRandomLengthString(most);
    return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    ::setenv("TZ", "EST5EDT", 1);  // a zone with daylight-saving time
    return 0;
}

// The order of the reads gives the input bytes their meaning, so moving or adding one changes what
// a saved input reproduces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Lives until the function returns and so spans every setting changed below. A setting left
    // behind would make one input's result depend on those before it.
    emulated::ScopedLocaleAndTimeHooks restore;

    const std::string datePicture = Narrow(input, 80);
    const std::string timePicture = Narrow(input, 80);
    CheckPicture(datePicture);
    CheckPicture(timePicture);
    if (input.ConsumeBool()) {
        emulated::SetUserLocaleInfo(qv::platform::LOCALE_SSHORTDATE, datePicture.c_str());
        emulated::SetUserLocaleInfo(qv::platform::LOCALE_STIMEFORMAT, timePicture.c_str());
    }
    if (input.ConsumeBool()) {
        emulated::SetUserLocaleInfo(qv::platform::LOCALE_SDECIMAL, Narrow(input, 8).c_str());
    }
    if (input.ConsumeBool()) {
        emulated::FailFileTimeToLocalFileTime(87);
    }

    AbsTime time{};
    if (input.ConsumeBool()) {
        // Nearly all 64-bit values lie outside the calendar, so this branch serves mainly the
        // error path and the other one gives times that can print.
        time.seconds = input.ConsumeIntegral<std::int64_t>();
    } else {  // 1600 to 10000, where the calendars are
        time.seconds = input.ConsumeIntegralInRange<std::int64_t>(-9'500'000'000, 255'000'000'000);
    }
    time.fraction = input.ConsumeIntegral<std::uint64_t>();
    // About one input in fifty gets the special value, which random seconds and fraction would
    // hardly ever hit together.
    if (input.ConsumeProbability<float>() < 0.02f) {
        time = qv::zel::osdep::AbsTimeMin;
    }
    // Reaches past the limit of six, so that 7 and 8 test the refusal.
    const auto digits = input.ConsumeIntegralInRange<std::uint32_t>(0, 8);
    const auto zone = static_cast<TimeZoneMode>(input.ConsumeIntegralInRange<std::int32_t>(-1, 3));
    const auto separator =
        static_cast<DecimalSeparatorMode>(input.ConsumeIntegralInRange<std::int32_t>(-1, 3));
    const bool timeFirst = input.ConsumeBool();
    const bool nullDate = input.ConsumeBool();
    const bool nullTime = input.ConsumeBool();
    const bool nullSuffix = input.ConsumeBool();
    // The texts are read even where a null pointer takes their place, so those flags do not shift
    // the bytes of later texts.
    const std::u16string dateFormat = Wide(input);
    const std::u16string timeFormat = Wide(input);
    const std::u16string suffix = Wide(input);

    bool printed = false;
    bool invalidArgument = false;
    std::u16string text;
    // An exception of a type not caught below leaves the function and ends the run as a failure.
    try {
        const DllWString result = qv::zel::osdep::AbsTimeToString(
            time, nullDate ? nullptr : dateFormat.c_str(), nullTime ? nullptr : timeFormat.c_str(),
            digits, zone,
            timeFirst ? qv::zel::osdep::PartOrder::TimeFirst : qv::zel::osdep::PartOrder::DateFirst,
            nullSuffix ? nullptr : suffix.c_str(), separator);
        // Copied out because the result is destroyed at the end of the try block.
        text.assign(result.Text(), result.Size());
        printed = true;
    } catch (const qv::zel::exception::InvalidArgument&) {
        invalidArgument = true;
    } catch (const qv::zel::exception::Exception&) {
        // OutOfRange for a time the calendar has not, WinError for a setting
        // that cannot be read
    }
    // Checked both ways: 7 or 8 digits must be refused even for AbsTimeMin, and no value of the
    // zone or separator may cause this exception.
    QV_FUZZ_CHECK(invalidArgument == (digits > 6), "only more than six digits are refused");
    QV_FUZZ_CHECK(!printed || text.size() <= 511, "at most 511 characters");
    if (printed && time == qv::zel::osdep::AbsTimeMin) {
        QV_FUZZ_CHECK(text.empty(), "no time prints as the empty text");
    }
    if (digits <= 6 && time == qv::zel::osdep::AbsTimeMin) {
        // Holds even when the local time conversion was made to fail above.
        QV_FUZZ_CHECK(printed, "no time is never an error");
    }

    // Formats without a conversion print as themselves; the fraction needs a
    // seconds conversion to go anywhere.
    if (printed && time != qv::zel::osdep::AbsTimeMin && !nullDate && !nullTime &&
        PlainText(dateFormat) && PlainText(timeFormat) && (nullSuffix || PlainText(suffix))) {
        // The suffix belongs to the time: "noon" with "UTC" gives "noon UTC", but an empty time
        // format drops the suffix as well.
        std::u16string timePart = timeFormat;
        if (!nullSuffix && !suffix.empty() && !timePart.empty()) {
            timePart += u" " + suffix;
        }
        const std::u16string& first = timeFirst ? timePart : dateFormat;
        const std::u16string& second = timeFirst ? dateFormat : timePart;
        // The space stands only between two parts that both have text, so an empty part leaves
        // none at either end.
        std::u16string expected = first + (first.empty() || second.empty() ? u"" : u" ") + second;
        // An overlong result is expected to be empty, not cut short: 511 characters stay, 512 give
        // nothing.
        if (expected.size() > 511) {
            expected.clear();
        }
        QV_FUZZ_CHECK(text == expected, "a format without conversions prints as itself");
    }
    return 0;
}
