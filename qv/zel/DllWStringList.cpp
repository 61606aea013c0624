#include "qv/zel/DllWStringList.h"

#include <new>

#include "qv/zel/DLLAllocator.h"
#include "qv/zel/SafeInteger.h"

namespace qv::zel {

namespace {

void DestroyRange(DllWString* first, DllWString* last) noexcept {
    for (DllWString* p = first; p != last; ++p) {
        p->~DllWString();
    }
}

}  // namespace

DllWStringList::~DllWStringList() {
    DestroyRange(start, end);
    DLLAllocator::Free(start);
}

void DllWStringList::Add(const DllWString& text) {
    if (end == limit) {
        Grow(text);
        return;
    }
    new (end) DllWString(text);
    ++end;
}

// Copies into new storage first and switches only when every copy is made, so
// that a failure leaves the list as it was (and a text taken from the list
// itself is still there to be copied).
void DllWStringList::Grow(const DllWString& text) {
    const std::uint32_t capacity = ListGrowthCount(Capacity());
    const std::uint32_t bytes = SafeInteger(capacity) * sizeof(DllWString);
    auto* storage = static_cast<DllWString*>(DLLAllocator::Allocate(bytes));

    DllWString* copied = storage;
    try {
        for (const DllWString* p = start; p != end; ++p, ++copied) {
            new (copied) DllWString(*p);
        }
        new (copied) DllWString(text);
        ++copied;
    } catch (...) {
        DestroyRange(storage, copied);
        DLLAllocator::Free(storage);
        throw;
    }

    DllWString* const oldStart = start;
    DllWString* const oldEnd = end;
    start = storage;
    end = copied;
    limit = storage + capacity;
    DestroyRange(oldStart, oldEnd);
    DLLAllocator::Free(oldStart);
}

}  // namespace qv::zel
