// The reader run in-process, its standard output and error caught, for the
// reader's test programs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eventlog/Reader.h"

namespace qv::test {

struct ReaderResult {
    int status = -1;
    std::string out;
    std::string err;
};

// What was written to `file`, which is closed; the Windows runtime writes a
// text stream's line feeds as CR LF, read back as line feeds.
inline std::string Drain(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    std::fclose(file);
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') {
            lines.push_back(text[i]);
        }
    }
    return lines;
}

inline ReaderResult RunReader(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_TRUE(out != nullptr && err != nullptr);
    ReaderResult r;
    r.status = qv::eventlog::Run(args, out, err);
    r.out = Drain(out);
    r.err = Drain(err);
    return r;
}

}  // namespace qv::test
