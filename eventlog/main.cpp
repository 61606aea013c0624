// qv-eventlog: lists, checks and follows the internal event logs.
#include <cstdio>
#include <string>
#include <vector>

#include "eventlog/Reader.h"
#include "platform/Io.h"

int main(int argc, char** argv) {
    // Lines end in a line feed, as JSON lines do, on every system: the
    // runtime's text mode would write CR LF a few kilobytes at a time.
    qv::platform::_setmode(1, qv::platform::kO_BINARY);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qv::eventlog::Run(args, stdout, stderr);
}
