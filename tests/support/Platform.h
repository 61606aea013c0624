// What tests ask of the system they run on.
#pragma once

#include "platform/Library.h"

namespace qv::test {

// Whether the program runs under Wine, whose differences from Windows some
// tests assert as they are.
inline bool UnderWine() {
    const platform::HMODULE ntdll = platform::GetModuleHandleW(u"ntdll.dll");
    return ntdll != nullptr && platform::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace qv::test
