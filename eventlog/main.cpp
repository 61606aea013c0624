// qv-eventlog: lists, checks and follows the internal event logs.
#include <cstdio>
#include <string>
#include <vector>

#include "eventlog/Reader.h"

int main(int argc, char** argv) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qv::eventlog::Run(args, stdout, stderr);
}
