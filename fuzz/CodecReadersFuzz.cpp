// The initial-value codec's readers over arbitrary bytes: StringToFloat,
// StringToUnsigned and StringToBoolean either read a value or throw
// UnableToConvert, what they read survives the writers' round trip, and the
// texts with a plain answer get it.
//
// Input: the text, then optionally '\0', the true word, '\0', the false word.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/plugins/initialvalue/ValueCodec.h"
#include "fuzz/FuzzCheck.h"
#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/BooleanToString.h"
#include "qv/zel/osdep/FloatToString.h"
#include "qv/zel/osdep/StringToBoolean.h"
#include "qv/zel/osdep/StringToFloat.h"

namespace {

using qv::variable::dialog::plugins::AnalogToString;
using qv::variable::dialog::plugins::StringToUnsigned;
using qv::variable::dialog::plugins::UnsignedToString;
using qv::zel::DllString;
using qv::zel::exception::UnableToConvert;
using qv::zel::osdep::BooleanToString;
using qv::zel::osdep::FloatToString;
using qv::zel::osdep::StringToBoolean;
using qv::zel::osdep::StringToFloat;

// Blanks allowed before the digits in CheckUnsigned's own reading of a text. Trailing ones are not
// skipped, so "12 " is left out of the digits check.
constexpr const char* kBlanks = " \t\n\v\f\r";

// A text that throws ends the check, since no rule here says which texts must read as a double. A
// throw while reading the stored form back is not caught and ends the run.
void CheckFloat(const std::string& text, const char* locale) {
    double value = 0.0;
    try {
        value = StringToFloat(DllString(text.c_str()), locale);
    } catch (const UnableToConvert&) {
        return;
    }
    QV_FUZZ_CHECK(std::isfinite(value), "a read double is finite");
    // The page's stored form reads back to within its six decimals.
    const DllString stored = AnalogToString(value);
    const double again = StringToFloat(stored, "C");
    // Six decimals are off by at most half of the last one, 5e-7: 0.1234567 stored as 0.123457
    // differs by 3e-7. The relative term takes over for large values, where neighbouring doubles
    // lie further apart; at 1e15 it allows about 0.89.
    const double slack = 5e-7 + std::fabs(value) * 4 * DBL_EPSILON;
    QV_FUZZ_CHECK(std::fabs(again - value) <= slack, "the stored analog form reads back");
}

void CheckUnsigned(const std::string& text) {
    bool failed = false;
    std::uint32_t value = 0;
    try {
        value = StringToUnsigned(DllString(text.c_str()));
    } catch (const UnableToConvert&) {
        failed = true;
    }
    // Blanks and decimal digits alone: the number, or a failure beyond 32 bits.
    const std::size_t first = text.find_first_not_of(kBlanks);
    // An empty or all-blank text gives npos and is not judged here, nor is one with a sign or a
    // letter.
    if (first != std::string::npos &&
        text.find_first_not_of("0123456789", first) == std::string::npos) {
        std::uint64_t expected = 0;
        bool tooLarge = false;
        // Stopping at the first value beyond 32 bits keeps the 64-bit sum from wrapping, however
        // many digits follow. 4294967296 passes the limit on its tenth digit, 4294967295 never
        // does.
        for (std::size_t i = first; i < text.size() && !tooLarge; ++i) {
            expected = expected * 10 + static_cast<std::uint64_t>(text[i] - '0');
            tooLarge = expected > 0xFFFFFFFFu;
        }
        QV_FUZZ_CHECK(failed == tooLarge, "digits fail exactly when beyond 32 bits");
        QV_FUZZ_CHECK(failed || value == expected, "digits read as their number");
    }
    if (!failed) {
        QV_FUZZ_CHECK(StringToUnsigned(UnsignedToString(value)) == value,
                      "the stored bit-array form reads back");
    }
}

bool PrintableAscii(const std::string& s) {
    for (char c : s) {
        // Bytes from 0x80 up are refused whether char is signed (negative, so below 0x20) or
        // unsigned (above 0x7E).
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z alone, whatever the locale: 'A' (65) becomes 'a' (97).
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

void CheckBoolean(const std::string& text, const std::string& trueText,
                  const std::string& falseText) {
    int result = -1;  // -1: UnableToConvert
    try {
        result =
            StringToBoolean(DllString(text.c_str()), trueText.c_str(), falseText.c_str()) ? 1 : 0;
    } catch (const UnableToConvert& e) {
        QV_FUZZ_CHECK(e.GetLine() == 44, "the failure's site is line 44");
    }
    // Beyond printable ASCII this simple folding may not match the reader's, so no result is
    // predicted.
    if (PrintableAscii(text) && PrintableAscii(trueText) && PrintableAscii(falseText)) {
        // The true word is tried first: with the words "ON" and "on", the text "On" must read as
        // true.
        const int expected = SameIgnoringAsciiCase(text, trueText)    ? 1
                             : SameIgnoringAsciiCase(text, falseText) ? 0
                                                                      : -1;
        QV_FUZZ_CHECK(result == expected, "a word reads as the first text it equals");
    }
    // What the writer gives back is read as the same value.
    if (result >= 0) {
        // The comparison is exact in case: "tRUE" read against "True" must be written as "True".
        const DllString written =
            BooleanToString(result == 1, DllString(trueText.c_str()), DllString(falseText.c_str()));
        QV_FUZZ_CHECK(
            std::strcmp(written.Text(), result == 1 ? trueText.c_str() : falseText.c_str()) == 0,
            "the writer copies its word");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        // Only the first two null bytes split the input; later ones stay in the third part.
        if (data[i] == 0 && parts.size() < 3) {
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    // A text is read up to its terminator.
    const std::string text = parts[0];
    CheckFloat(text, "C");
    CheckFloat(text, nullptr);
    CheckUnsigned(text);
    CheckBoolean(text, "True", "False");
    if (parts.size() == 3) {
        // Cuts the false word at its first null byte, where the reader's c_str() argument ends
        // too. Otherwise the size comparison in SameIgnoringAsciiCase would count bytes the reader
        // never sees.
        auto terminated = [](const std::string& s) { return std::string(s.c_str()); };
        CheckBoolean(text, terminated(parts[1]), terminated(parts[2]));
    }
    return 0;
}
