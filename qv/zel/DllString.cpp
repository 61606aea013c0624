/*
 * Implements the narrow and wide strings on one template, which keeps text in a task-allocator
 * block tracked by three pointers: start, end (where the terminator sits) and limit (the end of
 * the usable room). The block is one unit longer than limit - start, which leaves the terminator a
 * place even when the room is full. Sizes are 32-bit and are checked before storage is requested.
 * Conversions between narrow and wide text measure first, allocate that much, then convert
 * straight into the storage.
 */
#include "qv/zel/DllString.h"

#include <cstring>
#include <type_traits>

#include "platform/Locale.h"
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/SafeInteger.h"
#include "qv/zel/osdep/AnsiToWide.h"
#include "qv/zel/osdep/WideToAnsi.h"

namespace qv::zel {

namespace detail {

namespace {

// Bytes for `units` storage units, checked: one byte for narrow text, two for
// wide (the utility layer's doubling).
template <class Unit>
std::uint32_t BytesFor(SafeInteger units) {
    if constexpr (sizeof(Unit) == 1) {
        return units;
    } else {
        return units.Doubled();
    }
}

// Bytes for the text plus its terminator.
template <class Unit>
std::uint32_t StorageBytes(std::uint32_t count) {
    // The added unit goes through the checked sum, so the largest count raises instead of wrapping
    // to 0 bytes. A count of 5 takes 6 bytes of narrow text or 12 of wide.
    return BytesFor<Unit>(SafeInteger(count) + 1);
}

template <class Unit>
std::uint32_t Distance(const Unit* first, const Unit* last) {
    // If last lies before first, the unsigned 64-bit value is huge and the narrowing refuses it.
    return NumericCast<std::uint32_t>(static_cast<std::uint64_t>(last - first));
}

}  // namespace

template <class Unit>
std::uint32_t DllStringStorage<Unit>::LengthOf(const Unit* p) {
    if (p == nullptr) {
        return 0;
    }
    // Counted in 64 bits so that text too long for a 32-bit size is refused below rather than
    // wrapped.
    std::uint64_t n = 0;
    while (p[n] != Unit{}) {
        ++n;
    }
    return NumericCast<std::uint32_t>(n);
}

// Reserves room for count units but holds the empty text; the unnamed int only tells this overload
// from the others. Callers fill the room and then call SetSize.
template <class Unit>
DllStringStorage<Unit>::DllStringStorage(std::uint32_t count, int) {
    start = static_cast<Unit*>(DLLAllocator::Allocate(StorageBytes<Unit>(count)));
    end = start;
    limit = start + count;
    *end = Unit{};
}

template <class Unit>
DllStringStorage<Unit>::DllStringStorage() : DllStringStorage(0, 0) {}

template <class Unit>
DllStringStorage<Unit>::DllStringStorage(const Unit* p, std::uint32_t count)
    : DllStringStorage(count, 0) {
    // With a count of 0, p may be null, and memcpy must not be given a null pointer.
    if (count != 0) {
        std::memcpy(start, p, std::size_t{count} * sizeof(Unit));
    }
    SetSize(count);
}

template <class Unit>
DllStringStorage<Unit>::DllStringStorage(const DllStringStorage& other)
    : DllStringStorage(other.start, other.Size()) {}

template <class Unit>
DllStringStorage<Unit>& DllStringStorage<Unit>::operator=(const DllStringStorage& other) {
    AssignUnits(other.start, other.Size());
    return *this;
}

template <class Unit>
void DllStringStorage<Unit>::Destroy() noexcept {
    if (start != nullptr) {
        DLLAllocator::Free(start);
    }
    // With the pointers cleared, a second call frees nothing.
    start = end = limit = nullptr;
}

// Does no check: size must not exceed the capacity. At exactly the capacity, the terminator goes
// into the extra unit at limit.
template <class Unit>
void DllStringStorage<Unit>::SetSize(std::uint32_t size) noexcept {
    end = start + size;
    *end = Unit{};
}

template <class Unit>
void DllStringStorage<Unit>::AssignUnits(const Unit* p, std::uint32_t count) {
    if (p == start) {
        return;  // its own text: nothing to do, whatever the count
    }
    // With a capacity of 100, a count of 50 keeps the storage, while 49 (98 < 100) or 101
    // reallocates to exactly that count. The product is taken in 64 bits so that it cannot wrap.
    const std::uint32_t capacity = Capacity();
    if (count > capacity || std::uint64_t{count} * 2 < capacity) {
        // Exact size: assignment never keeps storage that would be less than half used.
        const std::uint32_t bytes = StorageBytes<Unit>(count);
        // Should this throw, no member has changed and the old text stands. After it succeeds, end
        // is stale until SetSize sets it again.
        start = static_cast<Unit*>(DLLAllocator::Reallocate(start, bytes));
        limit = start + count;
    }
    if (count != 0) {
        std::memmove(start, p, std::size_t{count} * sizeof(Unit));
    }
    SetSize(count);
}

// Makes room for n more units and returns the place where they go. The size and terminator are
// left alone, so the caller writes the units and then calls SetSize.
template <class Unit>
Unit* DllStringStorage<Unit>::GrowBy(std::uint32_t n, const Unit** source) {
    const std::uint32_t size = Distance(start, end);
    // Comparing with the free room avoids the sum size + n, which could wrap.
    if (Capacity() - size >= n) {
        return end;
    }
    // Outside the try block on purpose: if even the exact size exceeds 32 bits, the error goes to
    // the caller.
    const SafeInteger required = SafeInteger(size) + n;

    Unit* grown = nullptr;
    std::uint32_t capacity = 0;
    try {
        // Doubling leaves room for later appends. For size 10 and n 5, required is 15 and the
        // capacity becomes 30, in 31 bytes of narrow text or 62 of wide.
        const SafeInteger doubled = required.Doubled();
        const std::uint32_t bytes = BytesFor<Unit>(doubled + 1);
        grown = static_cast<Unit*>(DLLAllocator::TryReallocate(start, bytes));
        capacity = doubled;
    } catch (const exception::OutOfRange&) {
        // The doubled size does not fit in 32 bits. The throw came before any reallocation, so
        // start is still valid for the exact attempt.
        grown = nullptr;
    }
    if (grown == nullptr) {
        // Exact growth; its own failures reach the caller.
        const std::uint32_t bytes = BytesFor<Unit>(required + 1);
        grown = static_cast<Unit*>(DLLAllocator::Reallocate(start, bytes));
        capacity = required;
    }

    if (source != nullptr && *source == start) {
        *source = grown;  // appending the string to itself
    }
    start = grown;
    // Rebuilt from the saved size, since the block may have moved and the old end with it.
    end = grown + size;
    limit = grown + capacity;
    return end;
}

template <class Unit>
void DllStringStorage<Unit>::AppendUnits(const Unit* p, std::uint32_t count) {
    // The common case, kept short: the text fits in the free room, so neither
    // the storage nor any size check can change, and the new size stays below
    // the capacity.
    if (count <= static_cast<std::uint64_t>(limit - end)) {
        if (count == 1) {
            *end = *p;  // a single character costs no library call
        } else if (count != 0) {
            std::memmove(end, p, std::size_t{count} * sizeof(Unit));
        }
        end += count;
        *end = Unit{};
        return;
    }
    Unit* at = GrowBy(count, &p);
    if (count != 0) {
        std::memmove(at, p, std::size_t{count} * sizeof(Unit));
    }
    // The distance to at is the old size. GrowBy has already made sure that this sum fits, so it
    // cannot wrap.
    SetSize(Distance(start, at) + count);
}

template <class Unit>
void DllStringStorage<Unit>::AppendRepeated(std::uint32_t count, Unit unit) {
    Unit* at = GrowBy(count, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
        at[i] = unit;
    }
    SetSize(Distance(start, at) + count);
}

// The template's bodies live in this file, so other files link against these two instantiations;
// another unit type would need its own line.
template class DllStringStorage<char>;
template class DllStringStorage<char16_t>;

}  // namespace detail

// ---- DllString ----

DllString::DllString(const char* text) : DllStringStorage(text, LengthOf(text)) {}

DllString::DllString(const char* p, std::uint32_t count) : DllStringStorage(p, count) {}

void DllString::Assign(const char* text) {
    if (text == nullptr) {
        // The count of 0 shrinks any nonzero capacity to a bare terminator, because 0 * 2 is below
        // it.
        AssignUnits("", 0);
    } else {
        AssignUnits(text, LengthOf(text));
    }
}

namespace {
// Characters of the ANSI text the wide text converts to; 0 for the empty text.
std::uint32_t AnsiSizeOf(const char16_t* first, const char16_t* last) {
    if (first == last) {
        return 0;
    }
    // Called without an output range, the conversion only reports the length it needs.
    return NumericCast<std::uint32_t>(std::uint64_t{osdep::WideToAnsi(first, last, "")});
}
}  // namespace

DllString::DllString(const DllWString& wide) : DllString(wide.Text(), wide.End()) {}

// Should the conversion throw, the base releases the storage on the way out.
DllString::DllString(const char16_t* first, const char16_t* last)
    : DllStringStorage(AnsiSizeOf(first, last), 0) {
    // No capacity means that there is nothing to convert; the base constructor has already written
    // the terminator.
    if (Capacity() != 0) {
        // Goes in as the end of the room; the size is then taken from where it points after the
        // conversion.
        char* written = limit;
        osdep::WideToAnsi(first, last, "", start, written);
        SetSize(detail::Distance(start, written));
    }
}

// Compares by the user's locale and, with lengths of -1, only up to the first null character. A
// null text is compared as the empty one, and a failed comparison counts as unequal.
bool DllString::EqualsIgnoreCase(const char* text) const {
    return platform::CompareStringA(platform::LOCALE_USER_DEFAULT, platform::NORM_IGNORECASE, start,
                                    -1, text != nullptr ? text : "", -1) == platform::CSTR_EQUAL;
}

// ---- DllWString ----

DllWString::DllWString(const char16_t* text) : DllStringStorage(text, LengthOf(text)) {}

DllWString::DllWString(const char16_t* p, std::uint32_t count) : DllStringStorage(p, count) {}

namespace {
// Characters of the wide text the ANSI text converts to; 0 for the empty text.
std::uint32_t WideSizeOf(const char* narrow) {
    // Null is treated as empty here, and the resulting capacity of 0 keeps the constructor from
    // calling strlen on it.
    if (narrow == nullptr || *narrow == '\0') {
        return 0;
    }
    const char* last = narrow + std::strlen(narrow);
    return NumericCast<std::uint32_t>(std::uint64_t{osdep::AnsiToWide(narrow, last, "")});
}
}  // namespace

// Should the conversion throw, the base releases the storage on the way out.
DllWString::DllWString(const char* narrow) : DllStringStorage(WideSizeOf(narrow), 0) {
    if (Capacity() != 0) {
        char16_t* last = limit;
        osdep::AnsiToWide(narrow, narrow + std::strlen(narrow), "", start, last);
        SetSize(detail::Distance(start, last));
    }
}

DllWString::DllWString(const char16_t* first, const char16_t* last)
    : DllStringStorage(first, detail::Distance(first, last)) {}

DllWString::DllWString(std::uint32_t count, char16_t ch) : DllStringStorage(count, 0) {
    for (std::uint32_t i = 0; i < count; ++i) {
        start[i] = ch;
    }
    SetSize(count);
}

// The checked sum in the initializer raises before anything is copied if the joined size exceeds
// 32 bits, so the plain sum given to SetSize cannot wrap.
DllWString::DllWString(const DllWString& a, const DllWString& b)
    : DllStringStorage(SafeInteger(a.Size()) + b.Size(), 0) {
    std::memcpy(start, a.start, std::size_t{a.Size()} * sizeof(char16_t));
    std::memcpy(start + a.Size(), b.start, std::size_t{b.Size()} * sizeof(char16_t));
    SetSize(a.Size() + b.Size());
}

namespace {
// Cuts count to what the source holds after position. For size 5 and position 2 the rest is 3: a
// count of 10 gives 3 and a count of 2 gives 2. Position 5 is allowed and gives 0.
std::uint32_t SubstringCount(const DllWString& source, std::uint32_t position,
                             std::uint32_t count) {
    // The rest from position; a position beyond the size fails here.
    const std::uint32_t rest = NumericCast<std::uint32_t>(
        static_cast<std::uint64_t>(std::int64_t{source.Size()} - std::int64_t{position}));
    // npos asks for the whole rest and is tested first, so that it never enters the checked sum.
    if (count == DllWString::npos || SafeInteger(position) + count > source.Size()) {
        return rest;
    }
    return count;
}
}  // namespace

DllWString::DllWString(const DllWString& source, std::uint32_t position, std::uint32_t count)
    : DllStringStorage(SubstringCount(source, position, count), 0) {
    // The capacity carries the cut count over from the initializer, which saves working it out
    // again.
    const std::uint32_t n = Capacity();
    std::memcpy(start, source.start + position, std::size_t{n} * sizeof(char16_t));
    SetSize(n);
}

void DllWString::Append(const char16_t* text) {
    if (text != nullptr) {
        AppendUnits(text, LengthOf(text));
    }
}

// A from at or beyond the size finds nothing, as the loop never runs.
std::uint32_t DllWString::Find(char16_t ch, std::uint32_t from) const noexcept {
    const std::uint32_t size = Size();
    for (std::uint32_t i = from; i < size; ++i) {
        if (start[i] == ch) {
            return i;
        }
    }
    return npos;
}

// Searches backwards for the last match that begins at or before from. An empty text matches at
// once, at from or at the size, whichever is smaller.
std::uint32_t DllWString::FindLast(const DllWString& text, std::uint32_t from) const noexcept {
    const std::uint32_t size = Size();
    const std::uint32_t n = text.Size();
    // Without this test the unsigned size - n below would wrap and the comparison would read
    // outside the text.
    if (n > size) {
        return npos;
    }
    // The last place where a match still fits is size - n: for size 10 and n 3 the search starts
    // no later than 7.
    std::uint32_t k = from < size - n ? from : size - n;
    for (;;) {
        if (std::memcmp(start + k, text.start, std::size_t{n} * sizeof(char16_t)) == 0) {
            return k;
        }
        // k is unsigned, so 0 has to be caught before the decrement, which would otherwise wrap.
        if (k == 0) {
            return npos;
        }
        --k;
    }
}

}  // namespace qv::zel
