// Test hooks of the emulated platform. They exist only on Linux; tests that use
// them are built for the Linux configurations alone.
#pragma once

#include <cstdint>

namespace qv::platform::emulated {

// ---- COM task allocator ----

struct AllocatorStats {
    std::uint64_t allocations;  // blocks handed out (Alloc, and Realloc of null)
    std::uint64_t frees;        // blocks given back (Free, and Realloc to 0 bytes)
    std::uint64_t failures;     // requests refused by FailAllocation
};

AllocatorStats GetAllocatorStats();

// Fails the n-th allocation request from now on (1: the next one), and every
// one after it while `sticky` is set. Reallocations to a non-zero size count
// as requests. 0 cancels.
void FailAllocation(std::uint64_t n, bool sticky = false);

// Number of requests (successful or not) since the process started.
std::uint64_t AllocationRequests();

// References held on the process's task allocator interface (1 for the
// process itself, plus one for each CoGetMalloc not yet released).
std::uint32_t TaskAllocatorReferences();

// Blocks handed out and not yet given back.
inline std::int64_t LiveBlocks() {
    const AllocatorStats s = GetAllocatorStats();
    return static_cast<std::int64_t>(s.allocations) - static_cast<std::int64_t>(s.frees);
}

// Cancels a pending allocation failure when it goes out of scope.
class ScopedAllocationFailure {
  public:
    explicit ScopedAllocationFailure(std::uint64_t n, bool sticky = false) {
        FailAllocation(n, sticky);
    }
    ~ScopedAllocationFailure() { FailAllocation(0); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace qv::platform::emulated

// ---- system message texts, code pages ----

namespace qv::platform::emulated {

// Makes FormatMessageA report `text` exactly (no CR LF added) for `id`; a null
// text restores the system's own.
void SetSystemMessage(std::uint32_t id, const char* text);

// Fails the n-th MultiByteToWideChar or WideCharToMultiByte call from now on
// (1: the next one) with `error` as the last error. 0 cancels.
void FailConversion(std::uint32_t n, std::uint32_t error);

}  // namespace qv::platform::emulated
