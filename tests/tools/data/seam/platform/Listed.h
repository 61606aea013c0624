// Every form the check reads, each constant in the list.
#pragma once

#include <cstdint>

namespace qv::platform {

constexpr DWORD LISTED = 1;  // constexpr DWORD IN_A_COMMENT = 2;
/* constexpr DWORD IN_A_BLOCK = 3;
   constexpr DWORD STILL_IN_IT = 4; */
constexpr int kRenamed = 0x40;
constexpr HRESULT CAST = static_cast<HRESULT>(0x80004005U);
constexpr DWORD BRACED{7};
namespace detail {
constexpr std::uintptr_t kBits = ~std::uintptr_t{0};
constexpr std::intptr_t Widen(std::uint32_t value) {
    return static_cast<std::intptr_t>(static_cast<std::int32_t>(value));
}
}  // namespace detail
inline const HANDLE HANDLE_VALUE = reinterpret_cast<HANDLE>(detail::kBits);
const char* FunctionReturningConst(int number);

}  // namespace qv::platform
