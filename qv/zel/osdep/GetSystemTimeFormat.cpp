/*
 * Fetches the user's time picture as ANSI text, afresh on each call, and lets
 * LocalePictureToFormat build the wide format.
 */
#include "qv/zel/osdep/GetSystemTimeFormat.h"

#include "platform/Locale.h"
#include "qv/zel/osdep/LocalePictureToFormat.h"
#include "qv/zel/osdep/OSException.h"

namespace qv::zel::osdep {

int GetSystemTimePicture(char* picture) {
    const int length = platform::GetLocaleInfoA(platform::LOCALE_USER_DEFAULT,
                                                platform::LOCALE_STIMEFORMAT, picture, 512);
    if (length <= 0) {
        throw WithLocation(WinError(), "qv/zel/osdep/GetSystemTimeFormat", 47);
    }
    return length;
}

DllWString GetSystemTimeFormat() {
    // Must hold at least the 512 bytes that GetSystemTimePicture tells the system it may fill,
    // since the pointer carries no size.
    char picture[512];
    const int length = GetSystemTimePicture(picture);
    return LocalePictureToFormat(picture, length);
}

}  // namespace qv::zel::osdep
