/*
 * Shows a Windows message box and returns the identifier of the button chosen, or 0 on failure.
 */
#include "platform/MessageBox.h"

#include <windows.h>

namespace qv::platform {

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) {
    return ::MessageBoxA(static_cast<::HWND>(hWnd), lpText, lpCaption, uType);
}

}  // namespace qv::platform
