// Compiles on every ABI, with the stream headers before the seam.
#include <sstream>

#include "platform/Io.h"

static_assert(qv::platform::kSH_DENYNO == 0x40, "the runtime's value");
