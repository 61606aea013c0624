// The message box of a machine without a screen: caption and text go to
// standard error and the box answers OK at once. Tests can capture the calls
// instead.
#include "platform/MessageBox.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/emulated/Hooks.h"

namespace qv::platform {

namespace {

std::mutex g_boxLock;
bool g_capturing = false;
int g_answer = IDOK;
std::vector<emulated::MessageBoxCall> g_captured;

}  // namespace

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) {
    const char* text = lpText != nullptr ? lpText : "";
    // Windows titles a box without a caption "Error".
    const char* caption = lpCaption != nullptr ? lpCaption : "Error";
    std::lock_guard<std::mutex> guard(g_boxLock);
    if (g_capturing) {
        g_captured.push_back({text, caption, uType, hWnd != nullptr, std::this_thread::get_id()});
        return g_answer;
    }
    // One box at a time on the shared stream, so that boxes of several
    // threads do not interleave.
    std::fprintf(stderr, "[%s]\n%s", caption, text);
    const std::size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n') {
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    return IDOK;
}

namespace emulated {

void CaptureMessageBoxes(int answer) {
    std::lock_guard<std::mutex> guard(g_boxLock);
    g_capturing = true;
    g_answer = answer;
    g_captured.clear();
}

std::vector<MessageBoxCall> StopCapturingMessageBoxes() {
    std::lock_guard<std::mutex> guard(g_boxLock);
    g_capturing = false;
    return std::exchange(g_captured, {});
}

std::vector<MessageBoxCall> CapturedMessageBoxes() {
    std::lock_guard<std::mutex> guard(g_boxLock);
    return g_captured;
}

}  // namespace emulated

}  // namespace qv::platform
