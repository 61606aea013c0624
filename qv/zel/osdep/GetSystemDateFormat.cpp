#include "qv/zel/osdep/GetSystemDateFormat.h"

#include "platform/Locale.h"
#include "qv/zel/osdep/LocalePictureToFormat.h"
#include "qv/zel/osdep/OSException.h"

namespace qv::zel::osdep {

DllWString GetSystemDateFormat() {
    char picture[512];
    const int length =
        platform::GetLocaleInfoA(platform::LOCALE_USER_DEFAULT, platform::LOCALE_SSHORTDATE,
                                 picture, static_cast<int>(sizeof picture));
    if (length <= 0) {
        throw WithLocation(WinError(), "qv/zel/osdep/GetSystemDateFormat", 47);
    }
    return LocalePictureToFormat(picture, length);
}

}  // namespace qv::zel::osdep
