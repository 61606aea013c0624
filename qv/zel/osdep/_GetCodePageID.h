// Code page of an encoding name.
#pragma once

#include "platform/Types.h"

namespace qv::zel::osdep {

// "" (the system's ANSI code page) -> 0, "US-ASCII" -> 20127, "cp932" -> 932,
// compared exactly; any other name (null included) throws InvalidLocale.
platform::UINT _GetCodePageID(const char* encoding);

}  // namespace qv::zel::osdep
