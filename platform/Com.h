// COM task allocator: storage that both sides of a module boundary may resize
// and release.
#pragma once

#include "platform/Types.h"

namespace qv::platform {

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// The task allocator interface. Callers reach its operations by slot, so
// they keep the system's order.
class IMalloc {
  public:
    virtual HRESULT QueryInterface(const GUID& riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual void* Alloc(SIZE_T cb) = 0;
    virtual void* Realloc(void* pv, SIZE_T cb) = 0;
    virtual void Free(void* pv) = 0;
    virtual SIZE_T GetSize(void* pv) = 0;
    virtual int DidAlloc(void* pv) = 0;
    virtual void HeapMinimize() = 0;

  protected:
    ~IMalloc() = default;
};

constexpr DWORD MEMCTX_TASK = 1;

HRESULT CoGetMalloc(DWORD dwMemContext, IMalloc** ppMalloc);
void* CoTaskMemAlloc(SIZE_T cb);
void* CoTaskMemRealloc(void* pv, SIZE_T cb);
void CoTaskMemFree(void* pv);

}  // namespace qv::platform
