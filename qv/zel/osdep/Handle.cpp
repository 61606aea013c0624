#include "qv/zel/osdep/Handle.h"

namespace qv::zel::osdep {

namespace {
// The longest path the system gives, in characters with the terminator.
constexpr platform::DWORD kLongestPath = 32768;
}  // namespace

FinalPath::FinalPath(platform::HANDLE handle) {
    platform::WCHAR* room = inPlace;
    auto size = static_cast<platform::DWORD>(kRoomInPlace);
    // A path that grew since the system named its size is asked for again, a
    // few times at most.
    for (int round = 0; round < 3; ++round) {
        const platform::DWORD got =
            platform::GetFinalPathNameByHandleW(handle, room, size, platform::VOLUME_NAME_DOS);
        if (got == 0 || got > kLongestPath) {
            return;
        }
        if (got < size) {
            text = room;
            length = got;
            return;
        }
        longer.resize(got);  // the size it needs, terminator included
        room = longer.data();
        size = got;
    }
}

}  // namespace qv::zel::osdep
