// The COM task allocator on the C heap, with counters and a failure hook.
#include "platform/Com.h"

#include <atomic>
#include <cstdlib>

#include "platform/emulated/Hooks.h"

namespace qv::platform {

namespace {

// Serves task memory from the C heap, through free functions and through one static IMalloc object
// that forwards to them, so both routes share the same counters. Allocation and non-zero
// reallocation first take a request number, which may be chosen to fail; freeing takes none.
// Allocations minus frees gives the blocks still held.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_frees{0};
std::atomic<std::uint64_t> g_failures{0};
std::atomic<std::uint64_t> g_requests{0};
// Request number (counted from 1) that fails next; 0 for none.
std::atomic<std::uint64_t> g_failAt{0};
std::atomic<bool> g_failSticky{false};

// Numbers the request even when no failure is armed, since FailAllocation counts on from that
// total. Only these forced failures reach g_failures, not a null from the heap itself.
bool ShouldFail() {
    const std::uint64_t request = g_requests.fetch_add(1) + 1;
    const std::uint64_t failAt = g_failAt.load();
    if (failAt == 0) {
        return false;
    }
    if (request == failAt || (g_failSticky.load() && request > failAt)) {
        g_failures.fetch_add(1);
        return true;
    }
    return false;
}

class TaskAllocator final : public IMalloc {
  public:
    HRESULT QueryInterface(const GUID&, void** ppvObject) override {
        if (ppvObject != nullptr) {
            *ppvObject = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs.fetch_add(1) + 1; }
    // Reaching zero destroys nothing, as the object is static.
    ULONG Release() override { return refs.fetch_sub(1) - 1; }
    void* Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    void* Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    void Free(void* pv) override { CoTaskMemFree(pv); }
    SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}

    ULONG References() const { return refs.load(); }

  private:
    // The process's allocator lives as long as the process.
    std::atomic<ULONG> refs{1};
};

TaskAllocator g_taskAllocator;

}  // namespace

HRESULT CoGetMalloc(DWORD dwMemContext, IMalloc** ppMalloc) {
    if (ppMalloc == nullptr) {
        return E_INVALIDARG;
    }
    if (dwMemContext != MEMCTX_TASK) {
        *ppMalloc = nullptr;
        return E_INVALIDARG;
    }
    g_taskAllocator.AddRef();
    *ppMalloc = &g_taskAllocator;
    return S_OK;
}

void* CoTaskMemAlloc(SIZE_T cb) {
    if (ShouldFail()) {
        return nullptr;
    }
    // malloc(0) may return null, which callers would take for exhaustion, so an empty request gets
    // one byte.
    void* p = std::malloc(cb != 0 ? cb : 1);
    if (p != nullptr) {
        g_allocations.fetch_add(1);
    }
    return p;
}

void* CoTaskMemRealloc(void* pv, SIZE_T cb) {
    if (pv == nullptr) {
        return CoTaskMemAlloc(cb);  // a new block, even of 0 bytes
    }
    if (cb == 0) {
        CoTaskMemFree(pv);
        return nullptr;
    }
    if (ShouldFail()) {
        return nullptr;  // the old block stays valid
    }
    // A resized block is still one block, so neither counter moves.
    return std::realloc(pv, cb);
}

void CoTaskMemFree(void* pv) {
    if (pv != nullptr) {
        g_frees.fetch_add(1);
        std::free(pv);
    }
}

namespace emulated {

AllocatorStats GetAllocatorStats() {
    // Three separate loads: with other threads allocating, the figures may not belong to one
    // moment.
    return {g_allocations.load(), g_frees.load(), g_failures.load()};
}

void FailAllocation(std::uint64_t n, bool sticky) {
    // Stored before g_failAt, so a request that sees the new number also sees its stickiness.
    g_failSticky.store(sticky);
    // After 10 requests, n = 1 stores 11 and the next request fails; sticky also fails 12 onwards.
    g_failAt.store(n == 0 ? 0 : g_requests.load() + n);
}

std::uint64_t AllocationRequests() {
    return g_requests.load();
}

std::uint32_t TaskAllocatorReferences() {
    return g_taskAllocator.References();
}

}  // namespace emulated

}  // namespace qv::platform
