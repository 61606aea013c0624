// A dynamic library loaded by name, with its exports looked up on demand.
#pragma once

#include "platform/Library.h"
#include "qv/zel/DllString.h"

namespace qv::zel::osdep {

class SharedLibrary {
  public:
    // A name whose file-name part has no "." gets ".dll". The library is
    // loaded at once (with the altered search path flag when
    // alteredSearchPath is set); a failed load shows only in GetProcedure.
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

    // The same switches by name, for call sites that read better so; each
    // enumerator has the value of the flag it stands for.
    enum class OnDestroy { Keep = 0, Unload = 1 };  // unloadOnDestroy
    // alteredSearchPath: a library given by its path finds the libraries it
    // needs from its own folder first.
    enum class Search { Standard = 0, AlteredPath = 1 };
    enum class OnFailure { Throw = 0, GiveNull = 1 };  // noThrow

    SharedLibrary(const DllWString& libraryName, OnDestroy onDestroy, Search search)
        : SharedLibrary(libraryName, onDestroy == OnDestroy::Unload,
                        search == Search::AlteredPath) {}
    platform::FARPROC GetProcedure(const DllString& procedure, OnFailure onFailure) {
        return GetProcedure(procedure, onFailure == OnFailure::GiveNull);
    }
    platform::FARPROC GetProcedure(const DllWString& procedure, OnFailure onFailure) {
        return GetProcedure(procedure, onFailure == OnFailure::GiveNull);
    }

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
