// Reference counting of the objects handed to the host.
#pragma once

#include <atomic>
#include <cstdint>

#include "qv/zel/DLLAllocator.h"

namespace qv::zel {

class IRefCounted {
  public:
    virtual std::int32_t AddRef() = 0;  // slot 0: the new count
    virtual void Release() = 0;         // slot 1: destroys the object at 0

  protected:
    ~IRefCounted() = default;
};

// Marks an interface as reference counted; adds no operations.
template <class Interface>
class RefCountedInterface : public IRefCounted {
  protected:
    ~RefCountedInterface() = default;
};

// Owns the count. Its virtual destructor is how the last Release destroys the
// whole object and hands its storage back to the task allocator.
class RefCountedThreadSafePolicy : public DLLAlloced {
  public:
    RefCountedThreadSafePolicy() noexcept {
        count.store(0, std::memory_order_seq_cst);
#if defined(__SANITIZE_THREAD__) && defined(__GNUC__) && !defined(__clang__)
// The thread sanitizer does not model stand-alone fences and says so; the
// object is not shared yet, so nothing it checks depends on this one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
        std::atomic_thread_fence(std::memory_order_seq_cst);
#if defined(__SANITIZE_THREAD__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
    RefCountedThreadSafePolicy(const RefCountedThreadSafePolicy&) = delete;
    RefCountedThreadSafePolicy& operator=(const RefCountedThreadSafePolicy&) = delete;
    virtual ~RefCountedThreadSafePolicy() = default;

    std::int32_t Count() const noexcept {
        return count.load();
    }

  protected:
    std::int32_t Increment() noexcept {
        return count.fetch_add(1, std::memory_order_seq_cst) + 1;
    }
    std::int32_t Decrement() noexcept {
        return count.fetch_sub(1, std::memory_order_seq_cst) - 1;
    }

  private:
    std::atomic<std::int32_t> count;
};

template <class Interface, class Policy>
class RefCountedImplementation : public Interface, public Policy {
  public:
    std::int32_t AddRef() override { return Policy::Increment(); }

    void Release() override {
        if (Policy::Decrement() == 0) {
            delete static_cast<Policy*>(this);
        }
    }

  protected:
    RefCountedImplementation() = default;
    ~RefCountedImplementation() override = default;
};

}  // namespace qv::zel
