// The module-wide objects, in the order in which they must come to life at
// module load; unload destroys them in reverse. Keep them in this one
// translation unit: only here is the order of construction defined.
//
//  1. meta-object links of the widget classes (constant data of the toolkit,
//     ready before any code runs)
//  2. the event-log critical section
//  3. the four conversion weights of AbsTime
//  4. the locale of the path code
//  5. the task allocator reference of DLLAllocator
//  6. AbsTimeMax and AbsTimeMin
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/osdep/path.h"

// 4. the locale of the path code: made here through its one-time
//    initialisation, so that it comes to life in its place
namespace qv::zel::osdep {

const PathLocale& g_pathLocale = GetPathLocale();

}  // namespace qv::zel::osdep

namespace qv::zel {

TaskAllocatorReference g_taskAllocator;

}  // namespace qv::zel
