// A drive C: of the fuzz target's own: a fresh folder below the temporary
// directory, named to the emulated platform before its first use and removed
// with everything in it when the process ends. Call it from
// LLVMFuzzerInitialize.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzCheck.h"

namespace qv::fuzz {

// The folder that holds the drive (and nothing else); the drive is its
// subfolder "C".
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/qv-fuzz-XXXXXX";
        QV_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "a scratch folder");
        return std::filesystem::canonical(pattern).string();
    }();
    return folder;
}

// Makes the scratch drive and returns its host folder.
inline const std::string& ScratchDrive() {
    static const std::string drive = [] {
        const std::string root = ScratchFolder() + "/C";
        std::filesystem::create_directory(root);
        // The platform reads the setting once, at its first use of the drive.
        ::setenv("QV_PLATFORM_ROOT", root.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return root;
    }();
    return drive;
}

}  // namespace qv::fuzz
