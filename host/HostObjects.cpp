/*
 * Keeps in memory the host's side of the conversation with a page: a variable's groups and
 * property texts, and the catalogue, services and event source that the dialog context hands out.
 * The contract calls are logged under their names in the object called, before their arguments are
 * looked at, so refused calls count too. A group handle found in the catalogue goes back to the
 * variable, which takes only the name from it.
 */
#include "host/HostObjects.h"

#include <algorithm>
#include <stdexcept>

#include "qv/zel/DllString.h"

namespace qv::host {

namespace {

std::string ToStd(const zel::DllString& text) {
    // Copies by length, so a NUL inside the text is kept.
    return std::string(text.Text(), text.Size());
}

std::u16string Widened(const std::string& ascii) {
    // Each byte becomes one UTF-16 unit, which is right for ASCII only; a name in UTF-8 with other
    // characters would never match in FindGroup.
    return std::u16string(ascii.begin(), ascii.end());
}

constexpr std::int32_t kDone = 0;
constexpr std::int32_t kFailed = -1;

}  // namespace

// ---- CallLog ----

int CallLog::Count(const std::string& operation) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), operation));
}

int CallLog::Unexpected() const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
        // A name shorter than the eight characters compares unequal, so it needs no length check.
        return c.compare(0, 8, "Reserved") == 0;
    }));
}

// ---- HostVariable ----

std::optional<std::string> HostVariable::Text(const std::string& key) const {
    // Leaves no entry in the log, so looking at a property does not alter the counts. A missing
    // key gives nullopt, which differs from a property set to the empty text.
    const auto it = properties.find(key);
    if (it == properties.end()) {
        return std::nullopt;
    }
    return it->second;
}

contract::TypeHandle HostVariable::GetDataType() {
    log.Record("GetDataType");
    // The handle is the address of a member and is good only while the variable lives.
    return &dataType;
}

std::int32_t HostVariable::GetProperty(const zel::DllString& key, zel::DllString& value) {
    log.Record("GetProperty");
    const auto it = properties.find(ToStd(key));
    if (it == properties.end()) {
        // The caller's value is left as it was.
        return kFailed;
    }
    // The length is narrowed to 32 bits below; without this check a text of 4294967296 bytes would
    // be passed on with length 0.
    if (it->second.size() > 0xFFFFFFFEU) {
        throw std::length_error("property text too long for a module string");
    }
    value.Assign(it->second.data(), static_cast<std::uint32_t>(it->second.size()));
    return kDone;
}

bool HostVariable::HasPropertyGroup(const zel::DllString& name) {
    log.Record("HasPropertyGroup");
    return HasGroup(ToStd(name));
}

std::int32_t HostVariable::AddPropertyGroup(contract::GroupHandle group) {
    log.Record("AddPropertyGroup");
    if (group == nullptr) {
        return kFailed;
    }
    // The cast is unchecked, so the handle must point to a HostPropertyGroup, as those from
    // FindGroup do.
    groups.insert(static_cast<const HostPropertyGroup*>(group)->name);
    return kDone;
}

std::int32_t HostVariable::RemovePropertyGroup(contract::GroupHandle group) {
    log.Record("RemovePropertyGroup");
    if (group == nullptr) {
        return kFailed;
    }
    const std::string& name = static_cast<const HostPropertyGroup*>(group)->name;
    groups.erase(name);
    // The colon keeps groups with a common beginning apart: removing "Initial Value" takes
    // "Initial Value:X" but leaves "Initial Values:X".
    const std::string prefix = name + ":";
    for (auto it = properties.begin(); it != properties.end();) {
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        it = it->first.compare(0, prefix.size(), prefix) == 0 ? properties.erase(it) : ++it;
    }
    // Called after the texts are gone, and also when the variable did not have the group.
    if (onRemoveGroup) {
        onRemoveGroup(name);
    }
    return kDone;
}

std::int32_t HostVariable::SetProperty(const zel::DllString& key, const zel::DllString& value) {
    log.Record("SetProperty");
    const std::string name = ToStd(key);
    // Creates the property or replaces its text; whether its group is present is not looked at.
    std::string& text = properties[name];
    text = ToStd(value);
    if (onSetProperty) {
        onSetProperty(name, text);
    }
    return kDone;
}

// ---- HostGroupCatalog ----

HostGroupCatalog::HostGroupCatalog(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        groups.push_back({name, Widened(name)});
    }
}

contract::GroupHandle HostGroupCatalog::FindGroup(const char16_t* name) {
    log.Record("FindGroup");
    // Null is looked up as the empty name. The name is kept even when no group matches.
    lastName = name != nullptr ? std::u16string(name) : std::u16string();
    for (const HostPropertyGroup& group : groups) {
        if (group.wideName == lastName) {
            // Points into the catalogue itself, so the entry must stay in place as long as the
            // handle is used.
            return &group;
        }
    }
    return nullptr;
}

// ---- HostServiceProvider ----

bool HostServiceProvider::UsesAlternativeHelp() {
    log.Record("UsesAlternativeHelp");
    return alternativeHelp;
}

std::int32_t HostServiceProvider::GetTypeCode(contract::TypeHandle type, std::int32_t* code, void*,
                                              void*) {
    log.Record("GetTypeCode");
    if (type == nullptr || code == nullptr) {
        return kFailed;
    }
    *code = static_cast<const HostDataType*>(type)->code;
    return kDone;
}

// ---- HostEventSource ----

void HostEventSource::AddListener(contract::EventListener* listener) {
    log.Record("AddListener");
    // The pointer is kept as given and must be valid at every delivery; a listener added twice is
    // told twice.
    listeners.push_back(listener);
}

void HostEventSource::Deliver(contract::DialogEvent& event) {
    // A copy: a listener may add another while it is being told.
    const std::vector<contract::EventListener*> current = listeners;
    // Listeners are told in the order they were added, and one added meanwhile first hears the
    // next event.
    for (contract::EventListener* listener : current) {
        listener->OnEvent(event);
    }
}

// ---- HostDialogEvent ----

std::int32_t HostDialogEvent::GetKind() {
    log.Record("GetKind");
    return kind;
}

const contract::VariableHandle& HostDialogEvent::GetVariable() {
    log.Record("GetVariable");
    return handle;
}

// ---- HostDialogContext ----

contract::PropertyGroupCatalog* HostDialogContext::GetPropertyGroupCatalog() {
    log.Record("GetPropertyGroupCatalog");
    return &catalog;
}

contract::HostServices* HostDialogContext::GetServices() {
    log.Record("GetServices");
    return &services;
}

contract::EventSource* HostDialogContext::GetEventSource() {
    log.Record("GetEventSource");
    return &events;
}

// The variable's log is not among these, so its writes can still be counted.
void HostDialogContext::StopRecording() {
    log.StopRecording();
    catalog.log.StopRecording();
    services.log.StopRecording();
    events.log.StopRecording();
}

std::int32_t HostDialogContext::OpenHelpTopic(const char* topicFile, const char* helpFile) {
    log.Record("OpenHelpTopic");
    const HelpRequest request{topicFile != nullptr ? topicFile : "",
                              helpFile != nullptr ? helpFile : ""};
    // Stored before the callback runs, so the callback finds its request already in the list.
    helpRequests.push_back(request);
    if (onHelp) {
        onHelp(request);
    }
    return helpResult;
}

}  // namespace qv::host
