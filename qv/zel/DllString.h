// Strings in task-allocator storage, shared with the host by layout: the three
// pointers start, end and limit, in that order, and a terminator always at end.
#pragma once

#include <cstdint>

namespace qv::zel {

class DllWString;

namespace detail {

// The mechanics both kinds share. Unit is char or char16_t.
template <class Unit>
class DllStringStorage {
  public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFU;

    const Unit* Text() const noexcept { return start; }
    std::uint32_t Size() const noexcept { return static_cast<std::uint32_t>(end - start); }
    std::uint32_t Capacity() const noexcept { return static_cast<std::uint32_t>(limit - start); }
    bool IsEmpty() const noexcept { return end == start; }

    // Releases the storage; a destroyed string may only be destroyed again.
    void Destroy() noexcept;

  protected:
    DllStringStorage();  // the empty string
    DllStringStorage(const Unit* p, std::uint32_t count);
    DllStringStorage(const DllStringStorage& other);
    ~DllStringStorage() { Destroy(); }
    DllStringStorage& operator=(const DllStringStorage& other);

    // Takes storage for exactly count characters; the text is left unset.
    explicit DllStringStorage(std::uint32_t count, int /*uninitialised*/);

    void AssignUnits(const Unit* p, std::uint32_t count);
    void AppendUnits(const Unit* p, std::uint32_t count);
    void AppendRepeated(std::uint32_t count, Unit unit);
    // Makes room for n more characters; returns where they go.
    Unit* GrowBy(std::uint32_t n, const Unit** source);
    void SetSize(std::uint32_t size) noexcept;

    static std::uint32_t LengthOf(const Unit* p);

    Unit* start = nullptr;
    Unit* end = nullptr;
    Unit* limit = nullptr;
};

extern template class DllStringStorage<char>;
extern template class DllStringStorage<char16_t>;

}  // namespace detail

// Narrow text in the system's ANSI code page.
class DllString : public detail::DllStringStorage<char> {
  public:
    DllString() = default;
    DllString(const char* text);  // NOLINT: null counts as the empty text
    DllString(const char* p, std::uint32_t count);
    // The wide text converted to the system's ANSI code page.
    explicit DllString(const DllWString& wide);
    // The wide range [first, last) so converted, with no wide copy of it made.
    DllString(const char16_t* first, const char16_t* last);
    DllString(const DllString& other) = default;
    DllString& operator=(const DllString& other) = default;
    ~DllString() = default;

    void Assign(const char* p, std::uint32_t count) { AssignUnits(p, count); }
    void Assign(const char* text);  // null counts as the empty text
    void Append(const DllString& other) { AppendUnits(other.start, other.Size()); }

    // The user default locale's comparison with case ignored, whole texts.
    bool EqualsIgnoreCase(const char* text) const;
};

// Wide text, UTF-16.
class DllWString : public detail::DllStringStorage<char16_t> {
  public:
    DllWString() = default;
    DllWString(const char16_t* text);  // NOLINT: null counts as the empty text
    DllWString(const char16_t* p, std::uint32_t count);
    // A terminated narrow text (null counts as the empty text) converted from
    // the system's ANSI code page.
    explicit DllWString(const char* narrow);
    DllWString(const char16_t* first, const char16_t* last);
    DllWString(std::uint32_t count, char16_t ch);
    DllWString(const DllWString& a, const DllWString& b);
    // count npos means up to the end.
    DllWString(const DllWString& source, std::uint32_t position, std::uint32_t count);
    DllWString(const DllWString& other) = default;
    DllWString& operator=(const DllWString& other) = default;
    ~DllWString() = default;

    void Assign(const char16_t* p, std::uint32_t count) { AssignUnits(p, count); }
    void Append(const DllWString& other) { AppendUnits(other.start, other.Size()); }
    void Append(const char16_t* text);  // null appends nothing
    void Append(std::uint32_t count, char16_t ch) { AppendRepeated(count, ch); }

    const char16_t* End() const noexcept { return end; }
    // The position is not checked.
    const char16_t* At(std::uint32_t position) const noexcept { return start + position; }

    std::uint32_t Find(char16_t ch, std::uint32_t from = 0) const noexcept;
    std::uint32_t FindLast(const DllWString& text, std::uint32_t from = npos) const noexcept;
};

}  // namespace qv::zel
