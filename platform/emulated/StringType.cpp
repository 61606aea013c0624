// Character classification of the user default locale, with Unicode's letter
// classes whatever the host's environment says.
#include <ctype.h>
#include <wctype.h>

#include <cstddef>

#include "platform/CRuntime.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/emulated/Unicode.h"
#include "platform/emulated/Utf8Locale.h"

namespace qv::platform {

namespace emulated {

// Sorts UTF-16 units into the CT_CTYPE1 classes, mostly by asking the C library's wide classifiers
// in a fixed UTF-8 locale. Utf8Locale creates that locale once and keeps it for the life of the
// process; a failed creation is kept as well, and Test then falls back to ASCII. Ctype1 combines
// the answers into one mask, which GetStringTypeExW stores for each unit and iswalpha narrows to
// the letter and case bits.
locale_t Utf8Locale() {
    static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8;
}

}  // namespace emulated

namespace {

bool Test(int (*classify)(wint_t, locale_t), int (*ascii)(int), WCHAR c) {
    const locale_t utf8 = emulated::Utf8Locale();
    if (utf8 != static_cast<locale_t>(0)) {
        return classify(static_cast<wint_t>(c), utf8) != 0;
    }
    // The range check has to come first: the narrow classifiers are defined only for unsigned char
    // values and EOF. Units beyond ASCII match no class on this path.
    return c < 0x80 && ascii(c) != 0;
}

WORD Ctype1(WCHAR c) {
    if (emulated::IsSurrogate(c)) {
        return 0;  // half of a pair says nothing by itself
    }
    WORD type = 0;
    if (Test(iswupper_l, isupper, c)) {
        type |= C1_UPPER;
    }
    if (Test(iswlower_l, islower, c)) {
        type |= C1_LOWER;
    }
    if (c >= u'0' && c <= u'9') {
        type |= C1_DIGIT;
    }
    if (Test(iswspace_l, isspace, c)) {
        type |= C1_SPACE;
    }
    if (Test(iswpunct_l, ispunct, c)) {
        type |= C1_PUNCT;
    }
    if (Test(iswcntrl_l, iscntrl, c)) {
        type |= C1_CNTRL;
    }
    if (c == u' ' || c == u'\t') {
        type |= C1_BLANK;
    }
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')) {
        type |= C1_XDIGIT;
    }
    if (Test(iswalpha_l, isalpha, c)) {
        type |= C1_ALPHA;
    }
    if (type != 0 || c == 0) {
        type |= C1_DEFINED;
    }
    return type;
}

}  // namespace

BOOL GetStringTypeExW(LCID Locale, DWORD dwInfoType, const WCHAR* lpSrcStr, int cchSrc,
                      WORD* lpCharType) {
    (void)Locale;  // the letter classes are the same in every locale
    if (lpSrcStr == nullptr || lpCharType == nullptr || cchSrc == 0 || cchSrc < -1 ||
        static_cast<const void*>(lpSrcStr) == static_cast<const void*>(lpCharType)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwInfoType != CT_CTYPE1) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    std::size_t n = 0;
    if (cchSrc < 0) {
        while (lpSrcStr[n] != u'\0') {
            ++n;
        }
        // The terminator is classified too: "ab" with a count of -1 fills three entries, so
        // lpCharType needs room for one more than the text's length.
        ++n;
    } else {
        n = static_cast<std::size_t>(cchSrc);
    }
    for (std::size_t i = 0; i < n; ++i) {
        lpCharType[i] = Ctype1(lpSrcStr[i]);
    }
    return TRUE;
}

// The Windows runtime classifies by Unicode, as the system does.
int iswalpha(WCHAR c) {
    // A letter gives a nonzero mask, not 1: 'A' yields C1_ALPHA | C1_UPPER.
    return (Ctype1(c) & C1_ALPHA) != 0 ? C1_ALPHA | (Ctype1(c) & (C1_UPPER | C1_LOWER)) : 0;
}

}  // namespace qv::platform
