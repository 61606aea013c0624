// A message box shown on a thread of its own, for callers that must not run a
// window's message loop themselves.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace qv::zel::osdep {

// Shows MessageBoxA with these arguments on a new thread and waits, without a
// time limit, until the box is dismissed; returns its result. When no thread
// can be started the box is not shown and the result is 0, as a box that
// fails returns.
int MessageBoxOnThread(platform::HWND owner, const char* text, const char* caption,
                       std::uint32_t style);

}  // namespace qv::zel::osdep
