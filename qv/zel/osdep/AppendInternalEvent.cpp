#include "qv/zel/osdep/AppendInternalEvent.h"

#include <exception>

#include "platform/File.h"
#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"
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

// Whether a folder below the common application-data directory is a link
// (a reparse point): every user can write there, so a link could lead the
// log to any file.
bool IsLink(const DllWString& folder) {
    const platform::DWORD attributes = platform::GetFileAttributesW(folder.Text());
    return attributes != platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// <common application data>\ZEL\Error Logs\<executable's name up to its first
// full stop>.html; the directories are created on the way. Empty when a
// folder on the way is a link, before anything is created through it and
// after.
DllWString LogFilePath(const char* executable) {
    // Can come back to AppendInternalEvent (see g_buildingLog).
    const DllWString zel = JoinPath(GetCommonAppDataDirectory(), u"ZEL");
    const DllWString directory = JoinPath(zel, u"Error Logs\\");
    const DllWString logs = JoinPath(zel, u"Error Logs");
    const auto linked = [&] { return IsLink(zel) || IsLink(logs); };
    if (linked()) {
        return DllWString();
    }
    try {
        CreateDirectories(directory.Text());
    } catch (const exception::ObjectAlreadyExists&) {
        // Another thread or process came first.
    }
    if (linked()) {
        return DllWString();
    }
    const DllWString name = GetFileName(DllWString(executable));
    const std::uint32_t stop = name.Find(u'.');
    DllWString fileName(name, 0, stop);  // npos: the whole name
    fileName.Append(u".html");
    return JoinPath(directory, fileName);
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
            const DllWString path = LogFilePath(executable);
            if (!path.IsEmpty()) {
                g_internalEventLog = std::make_unique<InternalEventLog>(path, rows, 0);
            }
            if (!g_internalEventLog) {
                return;
            }
            justMade = true;
        }
        // A log closed for now opens its file again at a later event, if the
        // way to it still has no link.
        if (!g_internalEventLog->IsOpen()) {
            if (justMade || !g_internalEventLog->OpensAgain()) {
                return;
            }
            const BuildingLog building;
            if (LogFilePath(executable).IsEmpty()) {
                return;
            }
        }
        g_internalEventLog->LogEvent(AbsTime::Now(), kReleaseAssertionPriority, file,
                                     static_cast<std::uint32_t>(line), message);
    } catch (const std::exception&) {
        // Reporting must never fail its caller.
    }
}

}  // namespace qv::zel::osdep
