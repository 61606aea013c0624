/*
 * Keeps one module handle for a named library. The constructor settles the name and loads, and any
 * later Load reuses that stored name and search flag. The handle alone records success, so a
 * failed load stays silent until GetProcedure meets the null. Unload and the destructor share one
 * release step that clears the handle, so the second of the two finds nothing to free.
 */
#include "qv/zel/osdep/SharedLibrary.h"

#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/path.h"

namespace qv::zel::osdep {

namespace {

// The dot is sought in the file-name part alone: "C:\v1.2\abc" becomes "C:\v1.2\abc.dll". A path
// ending in a backslash has no file name and stays as it is.
DllWString NormalisedName(const DllWString& name) {
    if (name.IsEmpty()) {
        return name;
    }
    const DllWString fileName = GetFileName(name);
    if (!fileName.IsEmpty() && fileName.FindLast(DllWString(u".")) == DllWString::npos) {
        return DllWString(name, DllWString(u".dll"));
    }
    return name;
}

}  // namespace

SharedLibrary::SharedLibrary(const DllWString& libraryName, bool unload, bool altered)
    : name(NormalisedName(libraryName)), unloadOnDestroy(unload), alteredSearchPath(altered) {
    Load();
}

SharedLibrary::~SharedLibrary() {
    if (unloadOnDestroy) {
        Release();
    }
}

void SharedLibrary::Load() {
    if (name.IsEmpty()) {
        return;
    }
    handle = alteredSearchPath ? platform::LoadLibraryExW(name.Text(), nullptr,
                                                          platform::LOAD_WITH_ALTERED_SEARCH_PATH)
                               : platform::LoadLibraryW(name.Text());
}

void SharedLibrary::Unload() {
    Release();
}

void SharedLibrary::Release() noexcept {
    if (handle != nullptr) {
        platform::FreeLibrary(handle);
        handle = nullptr;
    }
}

platform::FARPROC SharedLibrary::GetProcedure(const DllString& procedure, bool noThrow) {
    if (handle == nullptr) {
        if (noThrow) {
            return nullptr;
        }
        throw exception::WithLocation(WinError("library not loaded", 9999),
                                      "qv/zel/osdep/SharedLibrary", 165);
    }
    const platform::FARPROC address = platform::GetProcAddress(handle, procedure.Text());
    if (address != nullptr || noThrow) {
        return address;
    }
    throw exception::WithLocation(WinError(), "qv/zel/osdep/SharedLibrary", 175);
}

platform::FARPROC SharedLibrary::GetProcedure(const DllWString& procedure, bool noThrow) {
    // Export names are narrow text to GetProcAddress, so the wide form is converted first.
    return GetProcedure(DllString(procedure), noThrow);
}

}  // namespace qv::zel::osdep
