// A growable list of wide module strings, read by the host through its layout:
// the three pointers start, end and limit into task-allocator storage.
#pragma once

#include <cstdint>

#include "qv/zel/DllString.h"

namespace qv::zel {

class DllWStringList {
  public:
    DllWStringList() noexcept = default;
    DllWStringList(const DllWStringList&) = delete;
    DllWStringList& operator=(const DllWStringList&) = delete;
    ~DllWStringList();

    // Adds a copy of the text at the end. When it fails the list keeps its
    // old contents.
    void Add(const DllWString& text);

    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(end - start); }
    std::uint32_t Capacity() const noexcept { return static_cast<std::uint32_t>(limit - start); }
    bool IsEmpty() const noexcept { return end == start; }

    const DllWString* Data() const noexcept { return start; }
    // The position is not checked.
    const DllWString& operator[](std::uint32_t position) const noexcept { return start[position]; }

  private:
    void Grow(const DllWString& text);

    DllWString* start = nullptr;
    DllWString* end = nullptr;
    DllWString* limit = nullptr;
};

}  // namespace qv::zel
