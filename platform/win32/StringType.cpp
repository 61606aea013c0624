/*
 * Has Windows classify wide characters; lpCharType needs one WORD for each character, including
 * the terminator when cchSrc is -1.
 */
#include "platform/Locale.h"

#include <windows.h>

namespace qv::platform {

BOOL GetStringTypeExW(LCID Locale, DWORD dwInfoType, const WCHAR* lpSrcStr, int cchSrc,
                      WORD* lpCharType) {
    return ::GetStringTypeExW(Locale, dwInfoType, reinterpret_cast<const wchar_t*>(lpSrcStr),
                              cchSrc, lpCharType);
}

}  // namespace qv::platform
