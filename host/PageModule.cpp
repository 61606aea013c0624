/*
 * Loads the library and resolves its entry point on construction; either failure throws, so a
 * constructed object has a callable getInterface.
 */
#include "host/PageModule.h"

#include <string>

namespace qv::host {

PageModule::PageModule(const QString& path) : library(path) {
    if (!library.load()) {
        throw ModuleError("cannot load the page module " + path.toStdString() + ": " +
                          library.errorString().toStdString());
    }
    getInterface = reinterpret_cast<variable::dialog::GetInterfaceFunction>(
        library.resolve(variable::dialog::GetInterfaceName));
    if (getInterface == nullptr) {
        // No destructor runs for an object whose constructor throws, so the library is unloaded
        // here.
        library.unload();
        throw ModuleError("the module " + path.toStdString() + " has no " +
                          variable::dialog::GetInterfaceName);
    }
}

PageModule::~PageModule() {
    library.unload();
}

}  // namespace qv::host
