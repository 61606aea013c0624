/*
 * Sends text to standard output or standard error through one routine, which writes UTF-16 to a
 * console and UTF-8 bytes to a file or pipe.
 */
#include "host/ConsoleOutput.h"

#include <QByteArray>

#include "platform/Console.h"

namespace qv::host {

namespace {

using namespace qv::platform;

void Write(Stream stream, const QString& text) {
    const HANDLE handle =
        GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr) {
        return;  // a program started without the stream
    }
    DWORD mode = 0;
    // The mode itself goes unused: the call fails on a handle that is no console, which is how
    // redirection is noticed.
    if (GetConsoleMode(handle, &mode)) {
        const char16_t* characters = reinterpret_cast<const char16_t*>(text.utf16());
        qsizetype left = text.size();
        // The console may take fewer characters than it was handed.
        while (left > 0) {
            DWORD written = 0;
            // Counted in UTF-16 units, not bytes: 40000 go out as 16384, 16384 and 7232 if each
            // call takes its whole chunk.
            const DWORD chunk = static_cast<DWORD>(left < 16384 ? left : 16384);
            if (!WriteConsoleW(handle, characters, chunk, &written, nullptr) || written == 0) {
                return;
            }
            characters += written;
            left -= written;
        }
        return;
    }
    const QByteArray bytes = text.toUtf8();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(left < 65536 ? left : 65536);
        // Success with zero bytes written must also end the loop, or left would never shrink.
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) {
            return;  // a closed pipe: nothing else to tell it
        }
        data += written;
        left -= written;
    }
}

}  // namespace

void WriteLine(Stream stream, const QString& line) {
    Write(stream, line + QLatin1Char('\n'));
}

// Passing the size keeps whatever follows an embedded zero character.
void WriteLine(Stream stream, const std::string& utf8) {
    WriteLine(stream, QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void WriteText(Stream stream, const QString& text) {
    Write(stream, text);
}

}  // namespace qv::host
