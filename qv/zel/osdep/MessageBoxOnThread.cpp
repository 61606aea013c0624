#include "qv/zel/osdep/MessageBoxOnThread.h"

#include "platform/MessageBox.h"
#include "platform/Thread.h"
#include "qv/zel/osdep/Handle.h"

namespace qv::zel::osdep {

namespace {

// Owned by the caller, which outlives the thread by waiting for it.
struct BoxArguments {
    platform::HWND owner;
    const char* text;
    const char* caption;
    std::uint32_t style;
};

unsigned int ShowBox(void* argument) {
    const auto* box = static_cast<const BoxArguments*>(argument);
    return static_cast<unsigned int>(
        platform::MessageBoxA(box->owner, box->text, box->caption, box->style));
}

}  // namespace

int MessageBoxOnThread(platform::HWND owner, const char* text, const char* caption,
                       std::uint32_t style) {
    BoxArguments box{owner, text, caption, style};
    const std::uintptr_t thread = platform::_beginthreadex(nullptr, 0, ShowBox, &box, 0, nullptr);
    if (thread == 0) {
        return 0;
    }
    const Handle handle(reinterpret_cast<platform::HANDLE>(thread));
    platform::WaitForSingleObject(handle.Get(), platform::INFINITE);
    platform::DWORD exitCode = 0;
    if (!platform::GetExitCodeThread(handle.Get(), &exitCode)) {
        exitCode = 0;
    }
    return static_cast<int>(exitCode);
}

}  // namespace qv::zel::osdep
