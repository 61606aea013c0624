// The folders on the way to a file, held open while the file is used.
//
// Every user can write where the event log lives, so a folder checked once by
// name could be swapped for a link a moment later. Held without delete
// sharing, none of them can be renamed or removed meanwhile, and a file
// opened in the last one is checked to be there by its whole final path.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "qv/zel/DllString.h"
#include "qv/zel/osdep/Handle.h"

namespace qv::zel::osdep {

class HeldFolders {
  public:
    HeldFolders() = default;  // holds nothing
    ~HeldFolders();
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    // What Hold does with an appended folder that is not there.
    enum class Missing { Fail, Create };

    // Holds `given` as the system gives it (links in it are the system's),
    // then each name of `appended` below it in turn: made when it is missing
    // and `missing` is Create, refused when it is a link or no folder, and
    // checked by its whole final path. With Create, a `given` that does not
    // exist yet is made in the same way below the deepest folder of it that
    // does. A drive alone ("C:") is its root. False, holding nothing, when a
    // step fails.
    bool Hold(const DllWString& given, const std::vector<DllWString>& appended, Missing missing);
    bool IsHeld() const noexcept { return !handles.empty(); }
    void Release() noexcept;

    // The last folder's path as it was asked for.
    const DllWString& Path() const noexcept { return path; }

    // Whether the file the handle has open is `name` in the last folder, by
    // whole final paths: the folder's as it was when held, and the file's.
    // What HoldsFile answers when the system tells no final path of the file.
    enum class Unanswered { Refused, Held };
    bool HoldsFile(platform::HANDLE file, std::u16string_view name,
                   Unanswered unanswered = Unanswered::Refused) const;

  private:
    std::vector<Handle> handles;
    DllWString path;
    DllWString finalPath;  // of the last folder, as the system resolved it
};

}  // namespace qv::zel::osdep
