#include "qv/zel/osdep/ReleaseAssert.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "platform/File.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/osdep/AppendInternalEvent.h"
#include "qv/zel/osdep/MessageBoxOnThread.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/RegKey.h"

namespace qv::zel::osdep {

namespace {

constexpr std::uint32_t kIgnore = 0;
constexpr std::uint32_t kShowMessageBox = 1;
constexpr std::uint32_t kLogEvent = 2;
constexpr std::uint32_t kDefaultLogRows = 1000;

constexpr char kBoxFormat[] =
    "An unexpected condition occurred. Contact Quorvane with this information.\n"
    "    Module: %s:\n"
    "    File: %s\n"
    "    Line: %d\n"
    "\n"
    "    Message: %s\n";
constexpr char kBoxCaption[] = "Unexpected Program Condition!";
// OK, exclamation icon, above every window, shown even without a desktop.
constexpr std::uint32_t kBoxStyle = platform::MB_OK | platform::MB_ICONEXCLAMATION |
                                    platform::MB_SYSTEMMODAL | platform::MB_SERVICE_NOTIFICATION;
static_assert(kBoxStyle == 0x201030);

constexpr std::size_t kBoxTextSize = 1000;
constexpr platform::DWORD kExecutablePathSize = 260;

// The executable's whole path, terminated; empty when the system gives none.
// A buffer the path fills is taken as a sign that it was cut: asked again
// with a larger one.
std::vector<char16_t> WideExecutablePath() {
    constexpr platform::DWORD kLongestPath = 32768;
    std::vector<char16_t> path(platform::MAX_PATH);
    for (;;) {
        const auto size = static_cast<platform::DWORD>(path.size());
        const platform::DWORD length = platform::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            path.resize(length + 1);
            path[length] = u'\0';
            return path;
        }
        if (size >= kLongestPath) {
            return {};
        }
        path.assign(std::min<std::size_t>(std::size_t{size} * 2, kLongestPath), u'\0');
    }
}

}  // namespace

void ReleaseAssert(const char* /*condition*/, const char* message, const char* file,
                   std::int32_t line) noexcept {
    try {
        std::uint32_t mode = kIgnore;
        std::uint32_t rows = kDefaultLogRows;
        // A missing key, a missing value and one that is no number leave the
        // defaults, found without a throw: the setting is read at every
        // assertion, most often from a machine that has none.
        try {
            const auto key = RegKey::OpenIfPresent(RegKey::LocalMachine,
                                                   DllWString(u"Common\\ZEL Shared"), true, false);
            if (key != nullptr) {
                mode = key->ReadDword(DllWString(u"ShowReleaseAsserts"), kIgnore, false);
                if (mode == kLogEvent) {
                    rows = key->ReadDword(DllWString(u"ReleaseAssertLogFileSize"), kDefaultLogRows,
                                          false);
                }
            }
        } catch (const std::exception&) {
            // No memory: what was read so far stands.
        }
        if (mode != kShowMessageBox && mode != kLogEvent) {
            return;
        }

        char executable[kExecutablePathSize] = {};
        const bool knowExecutable =
            platform::GetModuleFileNameA(nullptr, executable, kExecutablePathSize) != 0;
        if (!knowExecutable) {
            std::snprintf(executable, sizeof executable, "%s", "<unknown>");
        }

        if (mode == kShowMessageBox) {
            // The message is an argument, never the format: a "%" in it is text.
            char text[kBoxTextSize];
            // A null text shows as empty, as the log writes it.
            std::snprintf(text, sizeof text, kBoxFormat, executable, file != nullptr ? file : "",
                          line, message != nullptr ? message : "");
            MessageBoxOnThread(nullptr, text, kBoxCaption, kBoxStyle);
        } else if (knowExecutable) {
            // The log is named after the wide path: the ANSI code page may
            // hold no name of the executable's.
            const std::vector<char16_t> wide = WideExecutablePath();
            if (!wide.empty()) {
                AppendInternalEvent(message, wide.data(), file, line, rows);
            }
        }
    } catch (const std::exception&) {
        // A report must never become a failure of its own.
    }
}

}  // namespace qv::zel::osdep
