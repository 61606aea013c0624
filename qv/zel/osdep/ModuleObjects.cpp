// The module-wide objects, in the order in which they must come to life at
// module load; unload destroys them in reverse. Keep them in this one
// translation unit: only here is the order of construction defined.
//
//  1. meta-object links of the widget classes (constant data of the toolkit,
//     ready before any code runs)
//  2. the event-log critical section, and the event log it guards (made on
//     first use)
//  3. the four conversion weights of AbsTime
//  4. the locale of the path code
//  5. the task allocator reference of DLLAllocator
//  6. AbsTimeMax and AbsTimeMin
#include <cstdint>
#include <limits>
#include <memory>

#include "qv/zel/DLLAllocator.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/CriticalSection.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "qv/zel/osdep/ModuleEventLog.h"
#include "qv/zel/osdep/path.h"

// 2. the event-log critical section, and the log it guards: the log is made on
//    first use, but held from here, so that unload closes it before the
//    section goes
namespace qv::zel::osdep {

CriticalSection g_eventLogLock;
std::unique_ptr<InternalEventLog> g_internalEventLog;

}  // namespace qv::zel::osdep

// 3. the four conversion weights of AbsTime
namespace qv::zel::osdep::detail {

const AbsTimeWeights g_absTimeWeights;

}  // namespace qv::zel::osdep::detail

// 4. the locale of the path code: made here through its one-time
//    initialisation, so that it comes to life in its place
namespace qv::zel::osdep {

const PathLocale& g_pathLocale = GetPathLocale();

}  // namespace qv::zel::osdep

namespace qv::zel {

TaskAllocatorReference g_taskAllocator;

}  // namespace qv::zel

// 6. AbsTimeMax and AbsTimeMin
namespace qv::zel::osdep {

const AbsTime AbsTimeMax{std::numeric_limits<std::uint64_t>::max(),
                         std::numeric_limits<std::int64_t>::max()};
const AbsTime AbsTimeMin{0, std::numeric_limits<std::int64_t>::min()};

}  // namespace qv::zel::osdep
