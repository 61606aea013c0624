/*
 * Asks Windows for the user's short-date picture on every call, keeping nothing between calls, and
 * hands the text to LocalePictureToFormat for conversion.
 */
#include "qv/zel/osdep/GetSystemDateFormat.h"

#include "platform/Locale.h"
#include "qv/zel/osdep/LocalePictureToFormat.h"
#include "qv/zel/osdep/OSException.h"

namespace qv::zel::osdep {

int GetSystemDatePicture(char* picture) {
    const int length = platform::GetLocaleInfoA(platform::LOCALE_USER_DEFAULT,
                                                platform::LOCALE_SSHORTDATE, picture, 512);
    // Even an empty picture counts 1 for its terminator, so 0 means failure, a too small buffer
    // included.
    if (length <= 0) {
        throw WithLocation(WinError(), "qv/zel/osdep/GetSystemDateFormat", 47);
    }
    return length;
}

DllWString GetSystemDateFormat() {
    char picture[512];
    const int length = GetSystemDatePicture(picture);
    return LocalePictureToFormat(picture, length);
}

}  // namespace qv::zel::osdep
