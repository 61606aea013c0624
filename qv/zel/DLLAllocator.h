// Storage that crosses the module boundary. Everything comes from the COM task
// allocator so that the host may resize or release what the module made.
#pragma once

#include <cstddef>
#include <new>

namespace qv::zel {

// The standard allocation failure with the same text on every platform.
class BadAllocation : public std::bad_alloc {
  public:
    const char* what() const noexcept override;
};

class DLLAllocator {
  public:
    static void* Allocate(std::size_t bytes);
    // A null result for 0 bytes is returned as it is; otherwise null raises.
    static void* Reallocate(void* p, std::size_t bytes);
    // For callers with a fallback: null on failure, the old storage untouched.
    [[nodiscard]] static void* TryReallocate(void* p, std::size_t bytes) noexcept;
    static void Free(void* p) noexcept;
};

// Base of objects handed to the host: their storage is the task allocator's.
class DLLAlloced {
  public:
    static void* operator new(std::size_t bytes) { return DLLAllocator::Allocate(bytes); }
    static void operator delete(void* p) noexcept { DLLAllocator::Free(p); }
};

// The module's reference to the process's task allocator: taken at load,
// released at unload. Defined among the module-wide objects.
class TaskAllocatorReference {
  public:
    TaskAllocatorReference() noexcept;
    ~TaskAllocatorReference();
    TaskAllocatorReference(const TaskAllocatorReference&) = delete;
    TaskAllocatorReference& operator=(const TaskAllocatorReference&) = delete;

    bool IsHeld() const noexcept { return malloc != nullptr; }

  private:
    void* malloc = nullptr;  // the platform's IMalloc
};

extern TaskAllocatorReference g_taskAllocator;

}  // namespace qv::zel
