// The host's side of the dialog contract: an in-memory variable and the
// dialog objects the page calls. The demo host and the tests use these same
// classes. Every call the page makes is recorded, so that a caller can see
// what was asked and in which order; a call on a placeholder slot is recorded
// under its slot name (and is always a fault of the page).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialog/plugins/initialvalue/HostInterfaces.h"

namespace qv::host {

namespace contract = qv::variable::dialog;

// The operations an object was asked for, by name, in order.
class CallLog {
  public:
    void Record(const char* operation) { calls.emplace_back(operation); }
    int Count(const std::string& operation) const;
    // Calls on placeholder slots.
    int Unexpected() const;
    const std::vector<std::string>& Calls() const { return calls; }
    void Clear() { calls.clear(); }

  private:
    std::vector<std::string> calls;
};

// What a type handle points at.
struct HostDataType {
    std::int32_t code;
};

// What a group handle points at.
struct HostPropertyGroup {
    std::string name;
    std::u16string wideName;
};

class HostVariable final : public contract::Variable {
  public:
    explicit HostVariable(std::int32_t typeCode = contract::kTypeFloat64) : dataType{typeCode} {}
    HostVariable(const HostVariable&) = delete;
    HostVariable& operator=(const HostVariable&) = delete;
    ~HostVariable() = default;

    std::int32_t TypeCode() const { return dataType.code; }
    void SetTypeCode(std::int32_t code) { dataType.code = code; }

    // The host's own access, not recorded.
    void AddGroup(const std::string& name) { groups.insert(name); }
    bool HasGroup(const std::string& name) const { return groups.count(name) != 0; }
    void SetText(const std::string& key, const std::string& text) { properties[key] = text; }
    std::optional<std::string> Text(const std::string& key) const;

    contract::TypeHandle GetDataType() override;
    std::int32_t GetProperty(const zel::DllString& key, zel::DllString& value) override;
    bool HasPropertyGroup(const zel::DllString& name) override;
    std::int32_t AddPropertyGroup(contract::GroupHandle group) override;
    // Drops the group and every property in it.
    std::int32_t RemovePropertyGroup(contract::GroupHandle group) override;
    std::int32_t SetProperty(const zel::DllString& key, const zel::DllString& value) override;

    void Reserved0() override { log.Record("Reserved0"); }
    void Reserved1() override { log.Record("Reserved1"); }
    void Reserved2() override { log.Record("Reserved2"); }
    void Reserved3() override { log.Record("Reserved3"); }
    void Reserved4() override { log.Record("Reserved4"); }
    void Reserved5() override { log.Record("Reserved5"); }
    void Reserved7() override { log.Record("Reserved7"); }
    void Reserved8() override { log.Record("Reserved8"); }
    void Reserved10() override { log.Record("Reserved10"); }
    void Reserved11() override { log.Record("Reserved11"); }
    void Reserved12() override { log.Record("Reserved12"); }
    void Reserved13() override { log.Record("Reserved13"); }
    void Reserved15() override { log.Record("Reserved15"); }
    void Reserved16() override { log.Record("Reserved16"); }
    void Reserved17() override { log.Record("Reserved17"); }
    void Reserved18() override { log.Record("Reserved18"); }
    void Reserved19() override { log.Record("Reserved19"); }
    void Reserved20() override { log.Record("Reserved20"); }
    void Reserved21() override { log.Record("Reserved21"); }
    void Reserved22() override { log.Record("Reserved22"); }
    void Reserved25() override { log.Record("Reserved25"); }
    void Reserved26() override { log.Record("Reserved26"); }

    CallLog log;
    // Told after each SetProperty and RemovePropertyGroup.
    std::function<void(const std::string& key, const std::string& text)> onSetProperty;
    std::function<void(const std::string& group)> onRemoveGroup;

  private:
    HostDataType dataType;
    std::set<std::string> groups;
    std::map<std::string, std::string> properties;
};

class HostGroupCatalog final : public contract::PropertyGroupCatalog {
  public:
    // Knows the groups named here; FindGroup answers null for any other name.
    explicit HostGroupCatalog(const std::vector<std::string>& names = {"Initial Value"});
    HostGroupCatalog(const HostGroupCatalog&) = delete;
    HostGroupCatalog& operator=(const HostGroupCatalog&) = delete;
    ~HostGroupCatalog() = default;

    contract::GroupHandle FindGroup(const char16_t* name) override;

    void Reserved0() override { log.Record("Reserved0"); }
    void Reserved1() override { log.Record("Reserved1"); }
    void Reserved2() override { log.Record("Reserved2"); }
    void Reserved3() override { log.Record("Reserved3"); }
    void Reserved4() override { log.Record("Reserved4"); }
    void Reserved5() override { log.Record("Reserved5"); }
    void Reserved6() override { log.Record("Reserved6"); }
    void Reserved7() override { log.Record("Reserved7"); }

    CallLog log;
    // The last name FindGroup was asked for.
    std::u16string lastName;

  private:
    std::deque<HostPropertyGroup> groups;  // handles stay put
};

class HostServiceProvider final : public contract::HostServices {
  public:
    HostServiceProvider() = default;
    HostServiceProvider(const HostServiceProvider&) = delete;
    HostServiceProvider& operator=(const HostServiceProvider&) = delete;
    ~HostServiceProvider() = default;

    bool UsesAlternativeHelp() override;
    // Reads the code from a handle of HostVariable::GetDataType; -1 and no
    // code for a null handle.
    std::int32_t GetTypeCode(contract::TypeHandle type, std::int32_t* code, void* reserved1,
                             void* reserved2) override;

    void Reserved0() override { log.Record("Reserved0"); }
    void Reserved1() override { log.Record("Reserved1"); }
    void Reserved2() override { log.Record("Reserved2"); }
    void Reserved3() override { log.Record("Reserved3"); }
    void Reserved4() override { log.Record("Reserved4"); }
    void Reserved5() override { log.Record("Reserved5"); }
    void Reserved6() override { log.Record("Reserved6"); }
    void Reserved7() override { log.Record("Reserved7"); }
    void Reserved8() override { log.Record("Reserved8"); }
    void Reserved10() override { log.Record("Reserved10"); }

    CallLog log;
    bool alternativeHelp = false;
};

class HostEventSource final : public contract::EventSource {
  public:
    HostEventSource() = default;
    HostEventSource(const HostEventSource&) = delete;
    HostEventSource& operator=(const HostEventSource&) = delete;
    ~HostEventSource() = default;

    void AddListener(contract::EventListener* listener) override;
    void Reserved0() override { log.Record("Reserved0"); }

    // Hands the event to every listener, in the order they were added.
    void Deliver(contract::DialogEvent& event);
    // Listeners get no more events; a host does this before it releases them.
    void StopDelivering() { listeners.clear(); }
    std::size_t ListenerCount() const { return listeners.size(); }
    contract::EventListener* Listener(std::size_t i) const { return listeners.at(i); }

    CallLog log;

  private:
    std::vector<contract::EventListener*> listeners;
};

class HostDialogEvent final : public contract::DialogEvent {
  public:
    // Of a contract::EventKind, or of any other kind.
    HostDialogEvent(std::int32_t eventKind, contract::Variable& variable)
        : kind(eventKind), handle{&variable} {}
    HostDialogEvent(const HostDialogEvent&) = delete;
    HostDialogEvent& operator=(const HostDialogEvent&) = delete;
    ~HostDialogEvent() = default;

    std::int32_t GetKind() override;
    const contract::VariableHandle& GetVariable() override;
    void Reserved0() override { log.Record("Reserved0"); }

    CallLog log;

  private:
    std::int32_t kind;
    contract::VariableHandle handle;
};

struct HelpRequest {
    std::string topicFile;
    std::string helpFile;
};

class HostDialogContext final : public contract::DialogContext {
  public:
    HostDialogContext() = default;
    HostDialogContext(const HostDialogContext&) = delete;
    HostDialogContext& operator=(const HostDialogContext&) = delete;
    ~HostDialogContext() = default;

    contract::PropertyGroupCatalog* GetPropertyGroupCatalog() override;
    contract::HostServices* GetServices() override;
    contract::EventSource* GetEventSource() override;
    // Records the request, tells onHelp and answers helpResult.
    std::int32_t OpenHelpTopic(const char* topicFile, const char* helpFile) override;
    void Reserved0() override { log.Record("Reserved0"); }
    void Reserved3() override { log.Record("Reserved3"); }

    HostGroupCatalog catalog;
    HostServiceProvider services;
    HostEventSource events;

    CallLog log;
    std::vector<HelpRequest> helpRequests;
    std::int32_t helpResult = 0;
    std::function<void(const HelpRequest&)> onHelp;
};

}  // namespace qv::host
