// A dynamic library loaded by name, with its exports looked up on demand.
#pragma once

#include "platform/Library.h"
#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

class SharedLibrary {
  public:
    // Whether the destructor releases the library.
    enum class OnDestroy { Unload, Keep };
    // Where a library given by its path looks for the libraries it needs:
    // the system's usual order, or from the library's own folder first.
    enum class Search { Standard, AlteredPath };
    // What GetProcedure does when the library is not loaded or has no such
    // export.
    enum class OnFailure { Throw, GiveNull };

    // A name whose file-name part has no "." gets ".dll". The library is
    // loaded at once; a failed load shows only in GetProcedure.
    SharedLibrary(const DllWString& name, OnDestroy onDestroy, Search search);
    // Releases the library only with OnDestroy::Unload.
    virtual ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads again by the stored name; a loaded library is loaded once more.
    virtual void Load();
    // Releases the library if it is loaded.
    virtual void Unload();

    // The export's address; WinError or null by onFailure.
    platform::FARPROC GetProcedure(const DllString& name, OnFailure onFailure);
    platform::FARPROC GetProcedure(const DllWString& name, OnFailure onFailure);

    const DllWString& GetName() const noexcept { return name; }
    bool IsLoaded() const noexcept { return handle != nullptr; }

  private:
    void Release() noexcept;

    DllWString name;
    platform::HMODULE handle = nullptr;
    bool unloadOnDestroy;
    bool alteredSearchPath;
};

}  // namespace qv::zel::osdep
