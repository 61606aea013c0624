#include "platform/MessageBox.h"

namespace {
// The seam's values, taken before the system's macros of the same names.
namespace seam = qv::platform;
constexpr seam::UINT kStyles[] = {
    seam::MB_OK,           seam::MB_OKCANCEL,        seam::MB_ICONHAND,
    seam::MB_ICONQUESTION, seam::MB_ICONEXCLAMATION, seam::MB_ICONASTERISK,
    seam::MB_SYSTEMMODAL,  seam::MB_TASKMODAL,       seam::MB_SERVICE_NOTIFICATION};
constexpr int kAnswers[] = {seam::IDOK, seam::IDCANCEL};
}  // namespace

#include <windows.h>

static_assert(kStyles[0] == MB_OK && kStyles[1] == MB_OKCANCEL && kStyles[2] == MB_ICONHAND);
static_assert(kStyles[3] == MB_ICONQUESTION && kStyles[4] == MB_ICONEXCLAMATION);
static_assert(kStyles[5] == MB_ICONASTERISK && kStyles[6] == MB_SYSTEMMODAL);
static_assert(kStyles[7] == MB_TASKMODAL && kStyles[8] == MB_SERVICE_NOTIFICATION);
static_assert(kAnswers[0] == IDOK && kAnswers[1] == IDCANCEL);

namespace qv::platform {

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) {
    return ::MessageBoxA(static_cast<::HWND>(hWnd), lpText, lpCaption, uType);
}

}  // namespace qv::platform
