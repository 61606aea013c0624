// The user interface's message box.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

// Buttons, icons and modality of uType.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SERVICE_NOTIFICATION = 0x00200000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Shows the box and returns the button the user chose, or 0 on failure.
int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType);

}  // namespace qv::platform
