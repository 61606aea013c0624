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

// The module's one call cycle passes here. Finding the log's folder asks
// GetCommonAppDataDirectory, which raises a release assertion when every
// lookup fails; with logging on, that assertion comes back to
// AppendInternalEvent on the same thread, inside the lock (the critical
// section lets its holder in again). This is set while the lock's holder finds
// the log's way, to build the log or to open its file again, and the inner
// event is dropped: the cycle ends after one turn and the outer event is
// logged once.
bool g_buildingLog = false;

class BuildingLog {
  public:
    BuildingLog() { g_buildingLog = true; }
    ~BuildingLog() { g_buildingLog = false; }
    BuildingLog(const BuildingLog&) = delete;
    BuildingLog& operator=(const BuildingLog&) = delete;
};

// The log of the executable, in <common application data>\ZEL\Error Logs,
// named by the executable's name up to its first full stop, with ".html".
// Every user can write there, so every folder the module appends to what the
// system gives (ZEL, "Error Logs", and the maker's folder when the module
// names it) is made when missing, refused when it is a link, and held for as
// long as the log is in use. Null when the way cannot be held.
std::unique_ptr<InternalEventLog> MakeLog(const char* executable, std::uint32_t rows) {
    // Can come back to AppendInternalEvent (see g_buildingLog).
    const CommonAppDataPlace place = LocateCommonAppDataDirectory();
    std::vector<DllWString> appended;
    if (!place.appended.IsEmpty()) {
        appended.push_back(place.appended);
    }
    appended.emplace_back(u"ZEL");
    appended.emplace_back(u"Error Logs");
    const DllWString name = GetFileName(DllWString(executable));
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
        const CriticalSectionLock locked(g_eventLogLock);
        if (g_buildingLog) {
            return;
        }
        bool justMade = false;
        if (!g_internalEventLog) {
            const BuildingLog building;
            g_internalEventLog = MakeLog(executable, rows);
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
