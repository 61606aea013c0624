// Seam headers first: <windows.h> defines many of their names as macros.
#include "platform/Com.h"

#include <objbase.h>

namespace qv::platform {

HRESULT CoGetMalloc(DWORD dwMemContext, IMalloc** ppMalloc) {
    return ::CoGetMalloc(dwMemContext, reinterpret_cast<::IMalloc**>(ppMalloc));
}

void* CoTaskMemAlloc(SIZE_T cb) {
    return ::CoTaskMemAlloc(cb);
}
void* CoTaskMemRealloc(void* pv, SIZE_T cb) {
    return ::CoTaskMemRealloc(pv, cb);
}
void CoTaskMemFree(void* pv) {
    ::CoTaskMemFree(pv);
}

}  // namespace qv::platform
