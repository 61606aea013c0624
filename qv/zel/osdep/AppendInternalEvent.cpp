#include "qv/zel/osdep/AppendInternalEvent.h"

#include <exception>
#include <memory>
#include <vector>

#include "qv/zel/DllString.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/CriticalSection.h"
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "qv/zel/osdep/ModuleEventLog.h"
#include "qv/zel/osdep/path.h"

namespace qv::zel::osdep {

namespace {

constexpr std::uint32_t kReleaseAssertionPriority = 1000;

// The log of the executable, in <common application data>\ZEL\Error Logs,
// named by the executable's name up to its first full stop, with ".html".
// Every user can write there, so every folder the module appends to what the
// system gives (ZEL, "Error Logs", and the maker's folder when the module
// names it) is made when missing, refused when it is a link, and held for as
// long as the log is in use. Null when the way cannot be held. A directory
// that stands in for the one the lookups could not find is not reported
// here: the report would go to the log being made, for the event that is
// on its way to it.
std::unique_ptr<InternalEventLog> MakeLog(const DllWString& executable, std::uint32_t rows) {
    const CommonAppDataPlace place = LocateCommonAppDataDirectory();
    std::vector<DllWString> appended;
    if (!place.appended.IsEmpty()) {
        appended.push_back(place.appended);
    }
    appended.emplace_back(u"ZEL");
    appended.emplace_back(u"Error Logs");
    const DllWString name = GetFileName(executable);
    const std::uint32_t stop = name.Find(u'.');
    DllWString fileName(name, 0, stop);  // npos: the whole name
    fileName.Append(u".html");
    auto log = std::make_unique<InternalEventLog>(place.given, appended, fileName, rows, 0);
    if (!log->HoldsItsWay()) {
        return nullptr;
    }
    return log;
}

}  // namespace

void AppendInternalEvent(const char* message, const char* executable, const char* file,
                         std::int32_t line, std::uint32_t rows) noexcept {
    try {
        const DllWString wide(executable);
        AppendInternalEvent(message, wide.Text(), file, line, rows);
    } catch (const std::exception&) {
        // Reporting must never fail its caller.
    }
}

void AppendInternalEvent(const char* message, const char16_t* executable, const char* file,
                         std::int32_t line, std::uint32_t rows) noexcept {
    try {
        const CriticalSectionLock locked(g_eventLogLock);
        bool justMade = false;
        if (!g_internalEventLog) {
            g_internalEventLog = MakeLog(DllWString(executable), rows);
            if (!g_internalEventLog) {
                return;
            }
            justMade = true;
        }
        // A log closed for now opens its file again at a later event, in the
        // folder it holds.
        if (!g_internalEventLog->IsOpen() && (justMade || !g_internalEventLog->OpensAgain())) {
            return;
        }
        // A null text is written as empty.
        g_internalEventLog->LogEvent(AbsTime::Now(), kReleaseAssertionPriority,
                                     file != nullptr ? file : "", static_cast<std::uint32_t>(line),
                                     message != nullptr ? message : "");
    } catch (const std::exception&) {
        // Reporting must never fail its caller.
    }
}

void CloseModuleLogForTests() {
    const CriticalSectionLock locked(g_eventLogLock);
    g_internalEventLog.reset();
}

}  // namespace qv::zel::osdep
