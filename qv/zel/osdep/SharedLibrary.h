// A dynamic library loaded by name, with its exports looked up on demand.
#pragma once

#include "platform/Library.h"
#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

class SharedLibrary {
  public:
    // A name whose file-name part has no "." gets ".dll". The library is
    // loaded at once; a failed load shows only in GetProcedure.
    SharedLibrary(const DllWString& name, bool unloadOnDestroy, bool alteredSearchPath);
    // Releases the library only when unloadOnDestroy was set.
    virtual ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads again by the stored name; a loaded library is loaded once more.
    virtual void Load();
    // Releases the library if it is loaded.
    virtual void Unload();

    // The export's address; null, or WinError without noThrow, when the
    // library is not loaded or has no such export.
    platform::FARPROC GetProcedure(const DllString& name, bool noThrow);
    platform::FARPROC GetProcedure(const DllWString& name, bool noThrow);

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
