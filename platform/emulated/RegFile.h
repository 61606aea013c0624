// Reader of the registry editor's text export (.reg), which seeds the emulated
// registry so that a person on Linux configures the module as on Windows.
//
//   Windows Registry Editor Version 5.00
//   [HKEY_LOCAL_MACHINE\Software\Quorvane\Common\ZEL Shared]
//   "ShowReleaseAsserts"=dword:00000002
//   "QVPUBAPPDATADIR"="C:\\Data\\"
//   @="the default value"
//   "Blob"=hex:01,02,03                           (a backslash at the end of
//                                                 a line continues the list)
//   "Other"=hex(7):41,00,00,00,00,00             (any type, in hex)
//   "Gone"=-
//   [-HKEY_CURRENT_USER\Software\Old]
//
// Not part of the seam: the emulated registry and fuzz targets call it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace qv::platform::emulated {

struct RegFileStatement {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    unsigned line = 0;                // where the statement starts
    HKEY hive = nullptr;              // one of the predefined hives
    std::vector<std::u16string> key;  // the path below the hive, one name per level
    std::u16string valueName;         // empty: the key's default value
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct RegFileContents {
    // The statements before the first malformed line, in file order.
    std::vector<RegFileStatement> statements;
    // Line number of the first malformed line, 0 when there is none; the
    // reader stops there.
    unsigned errorLine = 0;
    std::string error;
};

// Reads a file's bytes: UTF-16LE when it starts with its byte-order mark, else
// UTF-8 (with or without the mark) when the bytes are valid UTF-8, else the
// ANSI code page 1252. Never fails on any input; a malformed line ends the
// reading.
RegFileContents ReadRegFile(std::string_view bytes);

}  // namespace qv::platform::emulated
