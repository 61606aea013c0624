// Output gathered in a buffer and written a block at a time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace qv::eventlog {

class Output {
  public:
    explicit Output(std::FILE* to) : file(to) {}
    std::string text;
    // False when the output cannot be written (a closed pipe).
    bool Flush() {
        const bool ok =
            text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
        text.clear();
        return ok && std::fflush(file) == 0;
    }
    // Writes the buffer once it holds a block.
    bool Spill() { return text.size() < kBlock || Flush(); }

  private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::FILE* file;
};

}  // namespace qv::eventlog
