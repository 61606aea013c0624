// Windows handles the module keeps open: one holder that closes each once,
// and what the system tells of an open file by its handle.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/File.h"
#include "platform/Thread.h"
#include "platform/Types.h"

namespace qv::zel::osdep {

// Holds one open handle and closes it, once, with `Closer::Close` when the
// holder ends. Moved, never copied, so that no two holders close the same
// handle; Release() hands it over to whatever closes it instead.
template <class Closer>
class BasicHandle {
  public:
    BasicHandle() = default;
    // Takes `opened`, which may be what a failed open gives (null or
    // INVALID_HANDLE_VALUE): nothing is closed then.
    explicit BasicHandle(platform::HANDLE opened) noexcept : handle(opened) {}
    ~BasicHandle() { Close(); }
    BasicHandle(BasicHandle&& other) noexcept : handle(other.Release()) {}
    BasicHandle& operator=(BasicHandle&& other) noexcept {
        if (this != &other) {
            Close();
            handle = other.Release();
        }
        return *this;
    }
    BasicHandle(const BasicHandle&) = delete;
    BasicHandle& operator=(const BasicHandle&) = delete;

    bool IsOpen() const noexcept {
        return handle != nullptr && handle != platform::INVALID_HANDLE_VALUE;
    }
    platform::HANDLE Get() const noexcept { return handle; }

    // The handle, no longer closed by this holder, which holds none after.
    platform::HANDLE Release() noexcept {
        const platform::HANDLE given = handle;
        handle = platform::INVALID_HANDLE_VALUE;
        return given;
    }

    void Close() noexcept {
        if (IsOpen()) {
            Closer::Close(handle);
        }
        handle = platform::INVALID_HANDLE_VALUE;
    }

  private:
    platform::HANDLE handle = platform::INVALID_HANDLE_VALUE;
};

struct CloseHandleCloser {
    static void Close(platform::HANDLE handle) noexcept { platform::CloseHandle(handle); }
};
struct FindCloseCloser {
    static void Close(platform::HANDLE handle) noexcept { platform::FindClose(handle); }
};

// A file, folder or thread handle, closed with CloseHandle.
using Handle = BasicHandle<CloseHandleCloser>;
// A search handle of FindFirstFileW, closed with FindClose.
using FindHandle = BasicHandle<FindCloseCloser>;

// The whole path the system resolved for an open file or folder (links
// followed, with its drive letter). Most paths fit the room held in place,
// so that asking on every append takes no storage; a longer one is asked for
// again in room of the size the system names, up to its longest path.
class FinalPath {
  public:
    explicit FinalPath(platform::HANDLE handle);
    FinalPath(const FinalPath&) = delete;
    FinalPath& operator=(const FinalPath&) = delete;

    // Empty when the system gives no path. Only of a FinalPath that lives
    // on: the view points into it.
    std::u16string_view View() const& noexcept { return std::u16string_view(text, length); }
    std::u16string_view View() const&& = delete;

  private:
    static constexpr std::size_t kRoomInPlace = 1024;
    platform::WCHAR inPlace[kRoomInPlace];
    std::vector<platform::WCHAR> longer;
    const platform::WCHAR* text = inPlace;
    std::size_t length = 0;
};

}  // namespace qv::zel::osdep
