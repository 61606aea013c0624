// The seam restates the Windows constants, types and structures it uses, so
// that the layers above compile without <windows.h>. This file holds each of
// them against the system's headers: a value that drifted would pass the wrong
// flag or read the wrong field without a sound. It compiles to nothing; the
// static_asserts are the check. A constant added to a seam header is added to
// a list here; tools/check-seam-constants fails while one is missing.
//
// The seam's headers come first and their values are taken before the
// system's headers are included: those define most of the same names as
// macros, which would rewrite any later mention of the seam's.
#include "platform/CodePage.h"
#include "platform/Com.h"
#include "platform/Console.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/Io.h"
#include "platform/Library.h"
#include "platform/Locale.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Time.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The constants that the system spells as the seam does. Each name is pasted
// or quoted, never expanded, until the checks below, where it expands to the
// system's definition.
// clang-format off
#define QV_SEAM_CONSTANTS(X)                                                                       \
    /* Types.h */                                                                                  \
    X(TRUE) X(FALSE) X(S_OK) X(E_OUTOFMEMORY) X(E_INVALIDARG) X(E_NOINTERFACE) X(E_ACCESSDENIED)   \
    /* CodePage.h, Com.h */                                                                        \
    X(CP_ACP) X(MEMCTX_TASK)                                                                       \
    /* Console.h */                                                                                \
    X(STD_INPUT_HANDLE) X(STD_OUTPUT_HANDLE) X(STD_ERROR_HANDLE)                                   \
    /* Error.h */                                                                                  \
    X(ERROR_SUCCESS) X(ERROR_FILE_NOT_FOUND) X(ERROR_PATH_NOT_FOUND) X(ERROR_ACCESS_DENIED)        \
    X(ERROR_INVALID_HANDLE) X(ERROR_NOT_ENOUGH_MEMORY) X(ERROR_BAD_NETPATH)                        \
    X(ERROR_INVALID_PARAMETER) X(ERROR_INSUFFICIENT_BUFFER) X(ERROR_MOD_NOT_FOUND)                 \
    X(ERROR_PROC_NOT_FOUND) X(ERROR_BAD_PATHNAME) X(ERROR_MORE_DATA) X(ERROR_MR_MID_NOT_FOUND)     \
    X(ERROR_NOACCESS) X(ERROR_INVALID_FLAGS) X(ERROR_KEY_DELETED) X(ERROR_SHARING_VIOLATION)       \
    X(ERROR_LOCK_VIOLATION) X(ERROR_DISK_FULL) X(ERROR_FILE_EXISTS) X(ERROR_NOT_LOCKED)            \
    X(ERROR_ALREADY_EXISTS) X(ERROR_TOO_MANY_OPEN_FILES) X(ERROR_BAD_FORMAT) X(ERROR_OUTOFMEMORY)  \
    X(ERROR_INVALID_DRIVE) X(ERROR_CURRENT_DIRECTORY) X(ERROR_WRITE_PROTECT) X(ERROR_BAD_UNIT)     \
    X(ERROR_CRC) X(ERROR_HANDLE_EOF) X(ERROR_HANDLE_DISK_FULL) X(ERROR_INVALID_NAME)               \
    X(ERROR_MUI_FILE_NOT_FOUND)                                                                    \
    /* File.h, Library.h */                                                                        \
    X(MAX_PATH) X(INVALID_FILE_ATTRIBUTES) X(FILE_ATTRIBUTE_READONLY)                              \
    X(FILE_ATTRIBUTE_DIRECTORY) X(FILE_ATTRIBUTE_ARCHIVE) X(LOAD_WITH_ALTERED_SEARCH_PATH)         \
    X(LOAD_LIBRARY_SEARCH_SYSTEM32) X(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)                            \
    X(FILE_ATTRIBUTE_NORMAL) X(FILE_ATTRIBUTE_REPARSE_POINT) X(FILE_FLAG_OPEN_REPARSE_POINT)       \
    X(FILE_SHARE_READ) X(FILE_SHARE_WRITE) X(FILE_SHARE_DELETE) X(CREATE_NEW) X(CREATE_ALWAYS)     \
    X(OPEN_EXISTING) X(OPEN_ALWAYS) X(TRUNCATE_EXISTING) X(FILE_TYPE_UNKNOWN) X(FILE_TYPE_DISK)    \
    X(FILE_TYPE_CHAR) X(FILE_TYPE_PIPE) X(LOCKFILE_FAIL_IMMEDIATELY) X(LOCKFILE_EXCLUSIVE_LOCK)    \
    X(MOVEFILE_REPLACE_EXISTING) X(FILE_NAME_NORMALIZED) X(VOLUME_NAME_DOS)                        \
    X(FILE_FLAG_BACKUP_SEMANTICS) X(FileRenameInfo) X(FileDispositionInfo) X(FILE_READ_ATTRIBUTES)  \
    X(FileStandardInfo) X(FileIdInfo)                                                              \
    X(ERROR_NO_MORE_FILES)                                                                         \
    /* Locale.h */                                                                                 \
    X(LOCALE_USER_DEFAULT) X(LOCALE_SYSTEM_DEFAULT) X(LOCALE_INVARIANT) X(NORM_IGNORECASE)         \
    X(CSTR_LESS_THAN) X(CSTR_EQUAL) X(CSTR_GREATER_THAN) X(LOCALE_SDECIMAL) X(LOCALE_SSHORTDATE)   \
    X(LOCALE_STIMEFORMAT) X(LOCALE_NOUSEROVERRIDE) X(CT_CTYPE1) X(C1_UPPER) X(C1_LOWER)            \
    X(C1_DIGIT) X(C1_SPACE) X(C1_PUNCT) X(C1_CNTRL) X(C1_BLANK) X(C1_XDIGIT) X(C1_ALPHA)           \
    X(C1_DEFINED)                                                                                  \
    /* Message.h, MessageBox.h */                                                                  \
    X(FORMAT_MESSAGE_ALLOCATE_BUFFER) X(FORMAT_MESSAGE_IGNORE_INSERTS)                             \
    X(FORMAT_MESSAGE_FROM_SYSTEM) X(MB_OK) X(MB_OKCANCEL) X(MB_ICONHAND) X(MB_ICONQUESTION)        \
    X(MB_ICONEXCLAMATION) X(MB_ICONASTERISK) X(MB_SYSTEMMODAL) X(MB_TASKMODAL)                     \
    X(MB_SERVICE_NOTIFICATION) X(IDOK) X(IDCANCEL)                                                 \
    /* Registry.h */                                                                               \
    X(KEY_QUERY_VALUE) X(KEY_SET_VALUE) X(KEY_CREATE_SUB_KEY) X(KEY_ENUMERATE_SUB_KEYS)            \
    X(KEY_NOTIFY) X(KEY_CREATE_LINK) X(KEY_WOW64_64KEY) X(KEY_WOW64_32KEY) X(DELETE)               \
    X(READ_CONTROL) X(WRITE_DAC) X(WRITE_OWNER) X(MAXIMUM_ALLOWED) X(GENERIC_ALL)                  \
    X(GENERIC_EXECUTE) X(GENERIC_WRITE) X(GENERIC_READ) X(KEY_READ) X(KEY_WRITE) X(KEY_EXECUTE)    \
    X(KEY_ALL_ACCESS) X(REG_OPTION_NON_VOLATILE) X(REG_OPTION_VOLATILE) X(REG_CREATED_NEW_KEY)     \
    X(REG_OPENED_EXISTING_KEY) X(REG_NONE) X(REG_SZ) X(REG_EXPAND_SZ) X(REG_BINARY) X(REG_DWORD)   \
    X(REG_DWORD_BIG_ENDIAN) X(REG_LINK) X(REG_MULTI_SZ) X(REG_QWORD)                               \
    /* Shell.h */                                                                                  \
    X(CSIDL_COMMON_APPDATA) X(SHGFP_TYPE_CURRENT) X(SHGFP_TYPE_DEFAULT) X(E_FAIL)                  \
    /* Thread.h */                                                                                 \
    X(INFINITE) X(WAIT_OBJECT_0) X(WAIT_TIMEOUT) X(WAIT_FAILED) X(STILL_ACTIVE)
// clang-format on

namespace taken {
#define QV_TAKE(name) constexpr auto seam_##name = qv::platform::name;
QV_SEAM_CONSTANTS(QV_TAKE)
#undef QV_TAKE
}  // namespace taken

#include <windows.h>

#include <fcntl.h>
#include <objbase.h>
#include <share.h>
#include <shlobj.h>
#include <sys/stat.h>
#include <time.h>

namespace {

namespace seam = qv::platform;

template <typename T>
constexpr auto Number(T value) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else {
        return value;
    }
}

// Equal as numbers, whatever the two types: the system spells its constants
// as int, long, unsigned long, casts and enumerators.
template <typename A, typename B>
constexpr bool SameValue(A a, B b) {
    const auto x = Number(a);
    const auto y = Number(b);
    using X = decltype(x);
    using Y = decltype(y);
    if constexpr (std::is_signed_v<X> == std::is_signed_v<Y>) {
        return x == y;
    } else if constexpr (std::is_signed_v<X>) {
        return x >= 0 && static_cast<std::make_unsigned_t<X>>(x) == y;
    } else {
        return y >= 0 && static_cast<std::make_unsigned_t<Y>>(y) == x;
    }
}

// The same width and signedness: what a value passed through a cast keeps.
template <typename Seam, typename System>
constexpr bool SameInteger =
    sizeof(Seam) == sizeof(System) && std::is_signed_v<Seam> == std::is_signed_v<System>;

}  // namespace

#define QV_CHECK(name) static_assert(SameValue(taken::seam_##name, name), #name);
QV_SEAM_CONSTANTS(QV_CHECK)
#undef QV_CHECK

// The runtime's open flags, sharing modes and permissions, which the seam
// spells with a k in front.
#define QV_CHECK_AS(seamName, name) static_assert(SameValue(seam::seamName, name), #name);
QV_CHECK_AS(kO_RDONLY, _O_RDONLY)
QV_CHECK_AS(kO_WRONLY, _O_WRONLY)
QV_CHECK_AS(kO_RDWR, _O_RDWR)
QV_CHECK_AS(kO_APPEND, _O_APPEND)
QV_CHECK_AS(kO_CREAT, _O_CREAT)
QV_CHECK_AS(kO_TRUNC, _O_TRUNC)
QV_CHECK_AS(kO_EXCL, _O_EXCL)
QV_CHECK_AS(kO_TEXT, _O_TEXT)
QV_CHECK_AS(kO_BINARY, _O_BINARY)
QV_CHECK_AS(kSH_DENYRW, _SH_DENYRW)
QV_CHECK_AS(kSH_DENYWR, _SH_DENYWR)
QV_CHECK_AS(kSH_DENYRD, _SH_DENYRD)
QV_CHECK_AS(kSH_DENYNO, _SH_DENYNO)
QV_CHECK_AS(kS_IWRITE, _S_IWRITE)
QV_CHECK_AS(kS_IREAD, _S_IREAD)
#undef QV_CHECK_AS

// The predefined keys and the invalid handle are casts of integers to the
// system's handle types. Read where those names are integer types, they are
// constants to compare with the bits the seam names.
namespace handles {
using HKEY = std::intptr_t;
using HANDLE = std::intptr_t;
constexpr std::intptr_t Bits(std::uint32_t predefinedKey) {
    return seam::detail::PredefinedKeyBits(predefinedKey);
}
constexpr std::intptr_t Bits(std::uintptr_t handle) {
    return static_cast<std::intptr_t>(handle);
}
#define QV_CHECK_HANDLE(name, bits) static_assert(SameValue(name, Bits(seam::detail::bits)), #name);
QV_CHECK_HANDLE(HKEY_CLASSES_ROOT, kClassesRoot)
QV_CHECK_HANDLE(HKEY_CURRENT_USER, kCurrentUser)
QV_CHECK_HANDLE(HKEY_LOCAL_MACHINE, kLocalMachine)
QV_CHECK_HANDLE(HKEY_USERS, kUsers)
QV_CHECK_HANDLE(HKEY_CURRENT_CONFIG, kCurrentConfig)
QV_CHECK_HANDLE(INVALID_HANDLE_VALUE, kInvalidHandleBits)
#undef QV_CHECK_HANDLE
}  // namespace handles

// The types the backend casts between.
static_assert(SameInteger<seam::BYTE, ::BYTE>);
static_assert(SameInteger<seam::WORD, ::WORD>);
static_assert(SameInteger<seam::DWORD, ::DWORD>);
static_assert(SameInteger<seam::LONG, ::LONG>);
static_assert(SameInteger<seam::ULONG, ::ULONG>);
static_assert(SameInteger<seam::UINT, ::UINT>);
static_assert(SameInteger<seam::INT, ::INT>);
static_assert(SameInteger<seam::BOOL, ::BOOL>);
static_assert(SameInteger<seam::BOOLEAN, ::BOOLEAN>);
static_assert(SameInteger<seam::HRESULT, ::HRESULT>);
static_assert(SameInteger<seam::LCID, ::LCID>);
static_assert(SameInteger<seam::LCTYPE, ::LCTYPE>);
static_assert(SameInteger<seam::REGSAM, ::REGSAM>);
static_assert(SameInteger<seam::SIZE_T, ::SIZE_T>);
static_assert(SameInteger<seam::WCHAR, ::WCHAR>);
static_assert(std::is_same_v<std::int64_t, __time64_t>);  // _localtime64_s's time

// Structures the system reads and writes through the seam's pointers.
static_assert(sizeof(seam::FILETIME) == sizeof(::FILETIME) &&
              alignof(seam::FILETIME) == alignof(::FILETIME));
static_assert(offsetof(seam::FILETIME, dwLowDateTime) == offsetof(::FILETIME, dwLowDateTime) &&
              offsetof(seam::FILETIME, dwHighDateTime) == offsetof(::FILETIME, dwHighDateTime));

static_assert(sizeof(seam::SYSTEMTIME) == sizeof(::SYSTEMTIME) &&
              alignof(seam::SYSTEMTIME) == alignof(::SYSTEMTIME));
#define QV_CHECK_FIELD(type, field) \
    static_assert(offsetof(seam::type, field) == offsetof(::type, field), #type "::" #field);
QV_CHECK_FIELD(SYSTEMTIME, wYear)
QV_CHECK_FIELD(SYSTEMTIME, wMonth)
QV_CHECK_FIELD(SYSTEMTIME, wDayOfWeek)
QV_CHECK_FIELD(SYSTEMTIME, wDay)
QV_CHECK_FIELD(SYSTEMTIME, wHour)
QV_CHECK_FIELD(SYSTEMTIME, wMinute)
QV_CHECK_FIELD(SYSTEMTIME, wSecond)
QV_CHECK_FIELD(SYSTEMTIME, wMilliseconds)

static_assert(sizeof(seam::GUID) == sizeof(::GUID) && alignof(seam::GUID) == alignof(::GUID));
QV_CHECK_FIELD(GUID, Data1)
QV_CHECK_FIELD(GUID, Data2)
QV_CHECK_FIELD(GUID, Data3)
QV_CHECK_FIELD(GUID, Data4)

// The file calls hand the system a pointer to this one as it is.
static_assert(sizeof(seam::BY_HANDLE_FILE_INFORMATION) == sizeof(::BY_HANDLE_FILE_INFORMATION) &&
              alignof(seam::BY_HANDLE_FILE_INFORMATION) == alignof(::BY_HANDLE_FILE_INFORMATION));
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, dwFileAttributes)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, ftCreationTime)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, ftLastAccessTime)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, ftLastWriteTime)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, dwVolumeSerialNumber)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, nFileSizeHigh)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, nFileSizeLow)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, nNumberOfLinks)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, nFileIndexHigh)
QV_CHECK_FIELD(BY_HANDLE_FILE_INFORMATION, nFileIndexLow)

static_assert(sizeof(seam::FILE_RENAME_INFO) == sizeof(::FILE_RENAME_INFO) &&
              alignof(seam::FILE_RENAME_INFO) == alignof(::FILE_RENAME_INFO));
QV_CHECK_FIELD(FILE_RENAME_INFO, ReplaceIfExists)
QV_CHECK_FIELD(FILE_RENAME_INFO, RootDirectory)
QV_CHECK_FIELD(FILE_RENAME_INFO, FileNameLength)
QV_CHECK_FIELD(FILE_RENAME_INFO, FileName)
// Written by the system through the seam's pointers.
static_assert(sizeof(seam::FILE_STANDARD_INFO) == sizeof(::FILE_STANDARD_INFO) &&
              alignof(seam::FILE_STANDARD_INFO) == alignof(::FILE_STANDARD_INFO));
QV_CHECK_FIELD(FILE_STANDARD_INFO, AllocationSize)
QV_CHECK_FIELD(FILE_STANDARD_INFO, EndOfFile)
QV_CHECK_FIELD(FILE_STANDARD_INFO, NumberOfLinks)
QV_CHECK_FIELD(FILE_STANDARD_INFO, DeletePending)
QV_CHECK_FIELD(FILE_STANDARD_INFO, Directory)
static_assert(sizeof(seam::FILE_ID_INFO) == sizeof(::FILE_ID_INFO) &&
              alignof(seam::FILE_ID_INFO) == alignof(::FILE_ID_INFO));
QV_CHECK_FIELD(FILE_ID_INFO, VolumeSerialNumber)
QV_CHECK_FIELD(FILE_ID_INFO, FileId)
// One BOOLEAN (its field's name is a macro of the system's headers).
static_assert(sizeof(seam::FILE_DISPOSITION_INFO) == sizeof(::FILE_DISPOSITION_INFO));
// A folder listing's entry, written by the system through the seam's pointer.
static_assert(sizeof(seam::WIN32_FIND_DATAW) == sizeof(::WIN32_FIND_DATAW) &&
              alignof(seam::WIN32_FIND_DATAW) == alignof(::WIN32_FIND_DATAW));
QV_CHECK_FIELD(WIN32_FIND_DATAW, dwFileAttributes)
QV_CHECK_FIELD(WIN32_FIND_DATAW, ftCreationTime)
QV_CHECK_FIELD(WIN32_FIND_DATAW, ftLastAccessTime)
QV_CHECK_FIELD(WIN32_FIND_DATAW, ftLastWriteTime)
QV_CHECK_FIELD(WIN32_FIND_DATAW, nFileSizeHigh)
QV_CHECK_FIELD(WIN32_FIND_DATAW, nFileSizeLow)
QV_CHECK_FIELD(WIN32_FIND_DATAW, cFileName)
QV_CHECK_FIELD(WIN32_FIND_DATAW, cAlternateFileName)
#undef QV_CHECK_FIELD

// The seam's critical section is storage that the system's is built in.
static_assert(sizeof(::CRITICAL_SECTION) <= sizeof(seam::CRITICAL_SECTION) &&
                  alignof(::CRITICAL_SECTION) <= alignof(seam::CRITICAL_SECTION),
              "the seam's storage must hold the system's critical section");
