/*
 * Wraps the COM task allocator: Allocate and Reallocate turn failure into BadAllocation, while
 * TryReallocate leaves a null result to its caller. A separate object holds a reference to the
 * process's IMalloc for as long as it lives.
 */
#include "qv/zel/DLLAllocator.h"

#include "platform/Com.h"

namespace qv::zel {

const char* BadAllocation::what() const noexcept {
    return "bad allocation";
}

void* DLLAllocator::Allocate(std::size_t bytes) {
    void* p = platform::CoTaskMemAlloc(bytes);
    if (p == nullptr) {
        throw BadAllocation();
    }
    return p;
}

void* DLLAllocator::Reallocate(void* p, std::size_t bytes) {
    void* q = platform::CoTaskMemRealloc(p, bytes);
    // Resizing an existing block to 0 bytes frees it and yields null, so null counts as failure
    // only for other sizes.
    if (q == nullptr && bytes != 0) {
        throw BadAllocation();
    }
    return q;
}

void* DLLAllocator::TryReallocate(void* p, std::size_t bytes) noexcept {
    return platform::CoTaskMemRealloc(p, bytes);
}

void DLLAllocator::Free(void* p) noexcept {
    if (p != nullptr) {
        platform::CoTaskMemFree(p);
    }
}

TaskAllocatorReference::TaskAllocatorReference() noexcept {
    platform::IMalloc* m = nullptr;
    // The constructor cannot throw; on failure malloc stays null, which IsHeld() reports and the
    // destructor skips.
    if (platform::CoGetMalloc(platform::MEMCTX_TASK, &m) == platform::S_OK) {
        malloc = m;
    }
}

TaskAllocatorReference::~TaskAllocatorReference() {
    if (malloc != nullptr) {
        // Balances the reference that CoGetMalloc handed out.
        static_cast<platform::IMalloc*>(malloc)->Release();
    }
}

}  // namespace qv::zel
