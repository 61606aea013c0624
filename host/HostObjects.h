// The host's side of the dialog contract: an in-memory variable and the
// dialog objects the page calls. The demo host and the tests use these same
// classes. Every call the page makes is recorded (until a benchmark stops the
// recording), so that a caller can see what was asked and in which order; a
// call on a placeholder slot is recorded under its slot name (and is always a
// fault of the page).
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
    void Record(const char* operation) {
        if (recording) {
            calls.emplace_back(operation);
        }
    }
    // From now on nothing is recorded: the benchmarks' host, like a real one,
    // keeps no log that grows with every call.
    void StopRecording() { recording = false; }
    int Count(const std::string& operation) const;
    // Calls on placeholder slots.
    int Unexpected() const;
    const std::vector<std::string>& Calls() const { return calls; }
    void Clear() { calls.clear(); }

  private:
    std::vector<std::string> calls;
    bool recording = true;
};

// clang-format off
// What a host object does on a placeholder slot, which the page never calls:
// it records the call under the slot's name.
#define QV_HOST_PLACEHOLDER(slot) \
    void Reserved##slot() { log.Record("Reserved" #slot); }
// Reserved<tens>0 to Reserved<tens>9; with no tens, Reserved0 to Reserved9.
#define QV_HOST_PLACEHOLDERS_BY_TEN(tens) \
    QV_HOST_PLACEHOLDER(tens##0) QV_HOST_PLACEHOLDER(tens##1) QV_HOST_PLACEHOLDER(tens##2) \
    QV_HOST_PLACEHOLDER(tens##3) QV_HOST_PLACEHOLDER(tens##4) QV_HOST_PLACEHOLDER(tens##5) \
    QV_HOST_PLACEHOLDER(tens##6) QV_HOST_PLACEHOLDER(tens##7) QV_HOST_PLACEHOLDER(tens##8) \
    QV_HOST_PLACEHOLDER(tens##9)
// clang-format on

// A host object of the contract's interface, with the log of what it was
// asked and the placeholder slots of every interface, Reserved0 to
// Reserved29. Each placeholder takes the interface's slot of that name where
// there is one, and is otherwise a plain member that adds no slot.
template <class Interface>
class HostObject : public Interface {
  public:
    CallLog log;

  private:
    QV_HOST_PLACEHOLDERS_BY_TEN()
    QV_HOST_PLACEHOLDERS_BY_TEN(1)
    QV_HOST_PLACEHOLDERS_BY_TEN(2)
};

#undef QV_HOST_PLACEHOLDERS_BY_TEN
#undef QV_HOST_PLACEHOLDER

// What a type handle points at.
struct HostDataType {
    std::int32_t code;
};

// What a group handle points at.
struct HostPropertyGroup {
    std::string name;
    std::u16string wideName;
};

class HostVariable final : public HostObject<contract::Variable> {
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

    // Told after each SetProperty and RemovePropertyGroup.
    std::function<void(const std::string& key, const std::string& text)> onSetProperty;
    std::function<void(const std::string& group)> onRemoveGroup;

  private:
    HostDataType dataType;
    std::set<std::string> groups;
    std::map<std::string, std::string> properties;
};

class HostGroupCatalog final : public HostObject<contract::PropertyGroupCatalog> {
  public:
    // Knows the groups named here; FindGroup answers null for any other name.
    explicit HostGroupCatalog(const std::vector<std::string>& names = {"Initial Value"});
    HostGroupCatalog(const HostGroupCatalog&) = delete;
    HostGroupCatalog& operator=(const HostGroupCatalog&) = delete;
    ~HostGroupCatalog() = default;

    contract::GroupHandle FindGroup(const char16_t* name) override;

    // The last name FindGroup was asked for.
    std::u16string lastName;

  private:
    std::deque<HostPropertyGroup> groups;  // handles stay put
};

class HostServiceProvider final : public HostObject<contract::HostServices> {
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

    bool alternativeHelp = false;
};

class HostEventSource final : public HostObject<contract::EventSource> {
  public:
    HostEventSource() = default;
    HostEventSource(const HostEventSource&) = delete;
    HostEventSource& operator=(const HostEventSource&) = delete;
    ~HostEventSource() = default;

    void AddListener(contract::EventListener* listener) override;

    // Hands the event to every listener, in the order they were added.
    void Deliver(contract::DialogEvent& event);
    // Listeners get no more events; a host does this before it releases them.
    void StopDelivering() { listeners.clear(); }
    std::size_t ListenerCount() const { return listeners.size(); }
    contract::EventListener* Listener(std::size_t i) const { return listeners.at(i); }

  private:
    std::vector<contract::EventListener*> listeners;
};

class HostDialogEvent final : public HostObject<contract::DialogEvent> {
  public:
    // Of a contract::EventKind, or of any other kind.
    HostDialogEvent(std::int32_t eventKind, contract::Variable& variable)
        : kind(eventKind), handle{&variable} {}
    HostDialogEvent(const HostDialogEvent&) = delete;
    HostDialogEvent& operator=(const HostDialogEvent&) = delete;
    ~HostDialogEvent() = default;

    std::int32_t GetKind() override;
    const contract::VariableHandle& GetVariable() override;

  private:
    std::int32_t kind;
    contract::VariableHandle handle;
};

struct HelpRequest {
    std::string topicFile;
    std::string helpFile;
};

class HostDialogContext final : public HostObject<contract::DialogContext> {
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

    // Of the context and of the objects it hands out.
    void StopRecording();

    HostGroupCatalog catalog;
    HostServiceProvider services;
    HostEventSource events;

    std::vector<HelpRequest> helpRequests;
    std::int32_t helpResult = 0;
    std::function<void(const HelpRequest&)> onHelp;
};

}  // namespace qv::host
