// System message texts of the emulated system: a sentence, a full stop, CR, LF,
// as the system's own table has them.
#include "platform/Message.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/Error.h"
#include "platform/emulated/Hooks.h"

namespace qv::platform {

namespace {

// Turns system error numbers into message text for callers of FormatMessageA. The call checks its
// flags and language, then looks for an override and, only when none is set for the number, in the
// fixed table. The text goes to the caller's buffer or to a new heap block, which LocalFree
// releases. The table is constant and needs no lock; the override map is shared between threads
// and is used only under g_overrideLock.
struct SystemMessage {
    DWORD id;
    const char* text;
};

// The codes the module meets, from its own calls and from the system services
// it uses.
constexpr SystemMessage kMessages[] = {
    {0, "Success."},
    {1, "Invalid function."},
    {2, "File not found."},
    {3, "Path not found."},
    {4, "Too many open files."},
    {5, "Access denied."},
    {6, "Invalid handle."},
    {8, "Not enough memory."},
    {11, "Bad format."},
    {13, "Invalid data."},
    {14, "Out of memory."},
    {15, "Invalid drive."},
    {16, "Can't delete current directory."},
    {19, "Write protected."},
    {20, "Bad unit."},
    {23, "CRC error."},
    {32, "Sharing violation."},
    {33, "Lock violation."},
    {38, "End of file."},
    {39, "Disk full."},
    {53, "Bad network path."},
    {67, "Bad network name."},
    {80, "File exists."},
    {87, "Invalid parameter."},
    {122, "Insufficient buffer."},
    {123, "Invalid name."},
    {126, "Module not found."},
    {127, "Procedure not found."},
    {161, "Path is invalid."},
    {183, "File already exists."},
    {206, "File name is too long."},
    {234, "More data available."},
    {259, "No more data available."},
    {267, "Directory name invalid."},
    {1004, "Invalid flags."},
    {1009, "Registry corrupt."},
    {1010, "Invalid key."},
    {1011, "Can't open registry key."},
    {1012, "Can't read registry key."},
    {1013, "Can't write registry key."},
    {1018, "Key deleted."},
    {1113, "No Unicode translation."},
    {1203, "No network or bad path."},
    {1222, "No network."},
    {1231, "Network unreachable."},
    {1722, "RPC server unavailable."},
    {2250, "This network connection does not exist."},
};

// Texts set by tests, reported as they are.
std::mutex g_overrideLock;
std::map<DWORD, std::string> g_overrides;

// Copies the text out while the lock is held, so the caller's copy stays good when another thread
// replaces or erases the entry afterwards.
bool FindOverride(DWORD id, std::string& text) {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    const auto it = g_overrides.find(id);
    if (it == g_overrides.end()) {
        return false;
    }
    text = it->second;
    return true;
}

const char* FindMessage(DWORD id) {
    for (const SystemMessage& m : kMessages) {
        if (m.id == id) {
            return m.text;
        }
    }
    return nullptr;
}

// A flag outside this set makes the call fail. FORMAT_MESSAGE_IGNORE_INSERTS is accepted but
// changes nothing, as insert sequences are copied unexpanded with or without it.
constexpr DWORD kSupportedFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

}  // namespace

DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     char* lpBuffer, DWORD nSize, void* Arguments) {
    (void)lpSource;  // only the system table is provided
    (void)Arguments;
    if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (dwFlags & ~kSupportedFlags) != 0 ||
        lpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The table is the neutral and English one.
    const DWORD primary = dwLanguageId & 0x3FF;
    // The low ten bits are the primary language: 0x0409 gives 0x09 and passes, 0x0407 gives 0x07
    // and fails.
    if (dwLanguageId != 0 && primary != 0x00 && primary != 0x09) {
        SetLastError(ERROR_MUI_FILE_NOT_FOUND);
        return 0;
    }
    std::string text;
    if (!FindOverride(dwMessageId, text)) {
        const char* sentence = FindMessage(dwMessageId);
        if (sentence == nullptr) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        // Only table sentences get their line end here; an override has to bring its own.
        text = std::string(sentence) + "\r\n";
    }
    const std::size_t length = text.size();
    char* out = nullptr;
    if ((dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // In this mode lpBuffer is the address of a char* variable, which receives the new block,
        // and nSize is not looked at. The block comes from malloc because LocalFree hands it to
        // free.
        out = static_cast<char*>(std::malloc(length + 1));
        if (out == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<char**>(lpBuffer) = out;
    } else {
        // nSize has to cover the terminator, which the returned length leaves out: "Access
        // denied." with CR and LF is 16 characters, so the call needs 17 and returns 16.
        if (nSize < length + 1) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        out = lpBuffer;
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return static_cast<DWORD>(length);
}

HLOCAL LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}

namespace emulated {

void SetSystemMessage(std::uint32_t id, const char* text) {
    std::lock_guard<std::mutex> lock(g_overrideLock);
    // Null takes the override away, so that the table answers for this number again.
    if (text == nullptr) {
        g_overrides.erase(id);
    } else {
        g_overrides[id] = text;
    }
}

}  // namespace emulated

}  // namespace qv::platform
