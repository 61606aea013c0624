// A fresh folder below the temporary directory for one test, removed with
// everything in it afterwards; and the host path of a Windows path, for
// setting up and inspecting files.
#pragma once

#include <filesystem>
#include <random>
#include <string>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/path.h"

#ifndef _WIN32
#include "platform/emulated/DriveMap.h"
#endif

namespace qv::test {

inline std::filesystem::path HostPathOf(const std::u16string& windowsPath) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(windowsPath.begin(), windowsPath.end()));
#else
    std::string host;
    platform::emulated::ToHostPath(windowsPath.c_str(), host);
    return std::filesystem::path(host);
#endif
}

class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device random;
        std::u16string name = u"qv-scratch-";
        for (int i = 0; i < 4; ++i) {
            for (char c : std::to_string(random())) {
                name.push_back(static_cast<char16_t>(c));
            }
        }
        const zel::DllWString temp = zel::osdep::GetTempDirectory();
        path = std::u16string(temp.Text(), temp.Size());
        if (!path.empty() && path.back() != u'\\') {
            path.push_back(u'\\');
        }
        path += name;
        std::filesystem::create_directories(HostPathOf(path));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(HostPathOf(path), ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder's Windows path, without a trailing backslash.
    const std::u16string& Path() const { return path; }
    // A path inside the folder: "<folder>\<relative>".
    std::u16string operator/(const std::u16string& relative) const {
        return path + u"\\" + relative;
    }

  private:
    std::u16string path;
};

}  // namespace qv::test
