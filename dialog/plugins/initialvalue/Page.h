// The page interface that GetInterface hands to the host, and the export
// itself. Part of the contract with the host: slots 0 and 1 are the reference
// counting of IRefCounted, the page's operations follow in this order.
#pragma once

#include "dialog/plugins/initialvalue/HostInterfaces.h"
#include "qv/zel/DllString.h"
#include "qv/zel/DllWStringList.h"
#include "qv/zel/RefCounted.h"

namespace qv::variable::dialog {

class Page : public zel::RefCountedInterface<Page> {
  public:
    virtual const zel::DllWString& GetName() = 0;          // slot 2
    virtual const zel::DllWStringList& GetNames() = 0;     // slot 3
    virtual const zel::DllWStringList& GetAltNames() = 0;  // slot 4
    virtual void LoadVariable(Variable& variable) = 0;     // slot 5
    // enabled false removes the variable's initial value.
    virtual void StoreVariable(Variable& variable, bool enabled) = 0;  // slot 6
    // Whether the page applies to the variable.
    virtual bool FirstQuery(Variable& variable) = 0;  // slot 7
    // True when the host opened the page's help topic.
    virtual bool ShowHelp() = 0;  // slot 8
    // Whether the page's contents may be stored into the variable.
    virtual bool SecondQuery(Variable& variable) = 0;  // slot 9

  protected:
    ~Page() = default;
};

// A page made of Qt widgets, built inside the host's container.
class QtPage : public Page {
  public:
    virtual void SetupWidget(PageContainer& container) = 0;  // slot 10

  protected:
    ~QtPage() = default;
};

// The one identifier GetInterface serves, compared whole.
inline constexpr char16_t PageInterfaceId[] = u"qv.variable.dialog.Page";

// The module's single export, looked up by this plain name.
inline constexpr char GetInterfaceName[] = "GetInterface";
using GetInterfaceFunction = QtPage* (*)(const char16_t* id);

}  // namespace qv::variable::dialog
