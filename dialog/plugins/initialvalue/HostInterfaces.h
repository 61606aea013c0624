// The host dialog's objects as the page sees them. The host calls and is
// called by slot position, so every operation sits at its fixed slot and an
// operation the page never calls keeps its slot with a placeholder. The page
// never deletes a host object: the destructors are protected and not virtual.
//
// This header is part of the contract with the host: it uses nothing of the
// module but the module strings.
#pragma once

#include <QWidget>

#include <cstdint>

#include "qv/zel/DllString.h"

namespace qv::variable::dialog {

class DialogContext;
class DialogEvent;

// Opaque to the page: handed back to the host unchanged.
using TypeHandle = const void*;
using GroupHandle = const void*;

// The host's data-type codes that the page has an editor for, as
// HostServices::GetTypeCode writes them. The host knows others (12, 14 and
// more); the page shows none of those.
enum TypeCode : std::int32_t {
    kTypeFloat32 = 0,
    kTypeFloat64 = 1,
    kTypeInt8 = 2,
    kTypeUInt8 = 3,
    kTypeInt16 = 4,
    kTypeUInt16 = 5,
    kTypeInt32 = 6,
    kTypeUInt32 = 7,
    kTypeLong = 8,  // 32 bits, as the host's long
    kTypeULong = 9,
    kTypeBoolean = 10,
    kTypeString = 11,
    kTypeBitArray = 13,  // 32 bits
};

// The kinds of DialogEvent::GetKind; the only one that concerns the page.
enum EventKind : std::int32_t {
    kDataTypeChanged = 1,
};

// Receives the dialog's events. Implemented by the page; slot 0 is the
// destructor, which destroys the whole implementing object.
class EventListener {
  public:
    virtual ~EventListener() = default;
    virtual void OnEvent(DialogEvent& event) = 0;  // slot 1
};

// The host's widget that shows the page. QWidget's own operations come first
// (slots 0 to 49 in the host's toolkit; another toolkit version counts its
// own); the container adds two.
class PageContainer : public QWidget {
  public:
    using QWidget::QWidget;

    // The container's first added operation, which the page never calls.
    virtual void ReservedFirstAdded() = 0;
    virtual DialogContext* GetDialogContext() = 0;  // second added slot

  protected:
    ~PageContainer() override = default;
};

class PropertyGroupCatalog {
  public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual void Reserved7() = 0;
    // The group of that name, or what the host answers for an unknown name.
    virtual GroupHandle FindGroup(const char16_t* name) = 0;  // slot 8

  protected:
    ~PropertyGroupCatalog() = default;
};

class HostServices {
  public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    virtual bool UsesAlternativeHelp() = 0;  // slot 9
    virtual void Reserved10() = 0;
    // Writes the data type's code to *code. The page passes null for the
    // last two arguments.
    virtual std::int32_t GetTypeCode(TypeHandle type, std::int32_t* code, void* reserved1,
                                     void* reserved2) = 0;  // slot 11

  protected:
    ~HostServices() = default;
};

class EventSource {
  public:
    virtual void Reserved0() = 0;
    virtual void AddListener(EventListener* listener) = 0;  // slot 1

  protected:
    ~EventSource() = default;
};

class DialogContext {
  public:
    virtual void Reserved0() = 0;
    virtual PropertyGroupCatalog* GetPropertyGroupCatalog() = 0;  // slot 1
    virtual HostServices* GetServices() = 0;                      // slot 2
    virtual void Reserved3() = 0;
    virtual EventSource* GetEventSource() = 0;  // slot 4
    // 0 when the topic was opened.
    virtual std::int32_t OpenHelpTopic(const char* topicFile,
                                       const char* helpFile) = 0;  // slot 5

  protected:
    ~DialogContext() = default;
};

// The variable being edited. Keys, values and group names are narrow module
// strings; the host fills `value` in storage that the page made.
class Variable {
  public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual TypeHandle GetDataType() = 0;  // slot 6
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    // Leaves `value` empty when there is no such property.
    virtual std::int32_t GetProperty(const zel::DllString& key,
                                     zel::DllString& value) = 0;  // slot 9
    virtual void Reserved10() = 0;
    virtual void Reserved11() = 0;
    virtual void Reserved12() = 0;
    virtual void Reserved13() = 0;
    virtual bool HasPropertyGroup(const zel::DllString& name) = 0;  // slot 14
    virtual void Reserved15() = 0;
    virtual void Reserved16() = 0;
    virtual void Reserved17() = 0;
    virtual void Reserved18() = 0;
    virtual void Reserved19() = 0;
    virtual void Reserved20() = 0;
    virtual void Reserved21() = 0;
    virtual void Reserved22() = 0;
    virtual std::int32_t AddPropertyGroup(GroupHandle group) = 0;     // slot 23
    virtual std::int32_t RemovePropertyGroup(GroupHandle group) = 0;  // slot 24
    virtual void Reserved25() = 0;
    virtual void Reserved26() = 0;
    virtual std::int32_t SetProperty(const zel::DllString& key,
                                     const zel::DllString& value) = 0;  // slot 27

  protected:
    ~Variable() = default;
};

// How an event names its variable: the variable's address comes first.
struct VariableHandle {
    Variable* variable;
};

class DialogEvent {
  public:
    virtual void Reserved0() = 0;
    // An EventKind, or another kind the page ignores.
    virtual std::int32_t GetKind() = 0;               // slot 1
    virtual const VariableHandle& GetVariable() = 0;  // slot 2

  protected:
    ~DialogEvent() = default;
};

}  // namespace qv::variable::dialog
