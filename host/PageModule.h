// Loads a page module at run time, as the product's host does, and holds the
// references the host takes on its pages.
#pragma once

#include <QLibrary>
#include <QString>

#include <stdexcept>

#include "dialog/plugins/initialvalue/Page.h"

namespace qv::host {

class ModuleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PageModule {
  public:
    // Throws ModuleError when the file cannot be loaded or lacks GetInterface.
    explicit PageModule(const QString& path);
    // Unloads the module. Everything it made (pages, their widgets) must be gone.
    ~PageModule();
    PageModule(const PageModule&) = delete;
    PageModule& operator=(const PageModule&) = delete;

    // The module's answer, null included; the caller takes the first reference.
    variable::dialog::QtPage* GetInterface(const char16_t* id) const { return getInterface(id); }
    QString Path() const { return library.fileName(); }

  private:
    QLibrary library;
    variable::dialog::GetInterfaceFunction getInterface = nullptr;
};

// One reference to a page: AddRef when it is taken, Release when it ends.
class PageReference {
  public:
    PageReference() = default;
    explicit PageReference(variable::dialog::QtPage* taken) : page(taken) {
        if (page != nullptr) {
            page->AddRef();
        }
    }
    PageReference(PageReference&& other) noexcept : page(other.page) { other.page = nullptr; }
    PageReference& operator=(PageReference&& other) noexcept {
        if (this != &other) {
            Reset();
            page = other.page;
            other.page = nullptr;
        }
        return *this;
    }
    PageReference(const PageReference&) = delete;
    PageReference& operator=(const PageReference&) = delete;
    ~PageReference() { Reset(); }

    void Reset() {
        if (page != nullptr) {
            variable::dialog::QtPage* p = page;
            page = nullptr;
            p->Release();
        }
    }

    variable::dialog::QtPage* Get() const { return page; }
    variable::dialog::QtPage* operator->() const { return page; }
    variable::dialog::QtPage& operator*() const { return *page; }
    explicit operator bool() const { return page != nullptr; }

  private:
    variable::dialog::QtPage* page = nullptr;
};

}  // namespace qv::host
