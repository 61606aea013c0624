// Output gathered in a buffer and written a block at a time, the writing of
// one block on a thread of its own while the next is put together, so that a
// slow reader of a pipe and the work overlap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace qv::eventlog {

class Output {
  public:
    explicit Output(std::FILE* to) : file(to) {}
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string text;
    // Writes what is gathered and waits until it is written: false when the
    // output cannot be written (a closed pipe).
    bool Flush();
    // Hands the buffer on to be written once it holds a block; false once a
    // write has failed.
    bool Spill() { return text.size() < kBlock || HandOn(); }

  private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    bool HandOn();
    void Work();
    // Waits until the block handed on is written; false when it failed.
    bool Written(std::unique_lock<std::mutex>& hold);

    std::FILE* file;
    std::string writing;  // the block being written
    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;  // `writing` holds a block not yet written
    bool failed = false;
    bool stop = false;
    std::thread writer;
};

}  // namespace qv::eventlog
