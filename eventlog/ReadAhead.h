// Reading ahead: the next block of a reading read on a thread of its own
// while the caller works on the last one, so that reading the file and the
// work on what was read overlap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "qv/zel/osdep/EventLogFormat.h"

namespace qv::eventlog {

// A range of the file and the markers, read in one hold of the lock.
struct Block {
    std::vector<char> bytes;
    char markers[zel::osdep::eventlog::kMarkersLength] = {};
};

// Reads the block foreseen next on a thread of its own while the caller works
// on the last one, so that reading the file and the work on it overlap. The
// source is read by one thread at a time.
class ReadAhead {
  public:
    using Reading = std::function<bool(std::uint64_t at, std::size_t count, Block& into)>;
    explicit ReadAhead(Reading read) : reading(std::move(read)) {}
    ~ReadAhead() {
        if (worker.joinable()) {
            {
                std::lock_guard<std::mutex> hold(mutex);
                stop = true;
            }
            changed.notify_all();
            worker.join();
        }
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The block at `at` of `count` bytes, as read ahead when it was
    // foreseen; it stays until the next call. Null when it cannot be read.
    const Block* Get(std::uint64_t at, std::size_t count) {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return !requested && !busy; });
        const bool foreseen = ahead && aheadAt == at && aheadCount == count && aheadRead;
        ahead = false;
        hold.unlock();
        if (foreseen) {
            std::swap(current, next);
            return &current;
        }
        return reading(at, count, current) ? &current : nullptr;
    }

    // Starts reading the block at `at` of `count` bytes.
    void Foresee(std::uint64_t at, std::size_t count) {
        if (!worker.joinable()) {
            worker = std::thread([this] { Work(); });
        }
        {
            std::lock_guard<std::mutex> hold(mutex);
            aheadAt = at;
            aheadCount = count;
            ahead = true;
            requested = true;
        }
        changed.notify_all();
    }

  private:
    void Work() {
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            changed.wait(hold, [&] { return stop || requested; });
            if (stop) {
                return;
            }
            requested = false;
            busy = true;
            const std::uint64_t at = aheadAt;
            const std::size_t count = aheadCount;
            hold.unlock();
            const bool read = reading(at, count, next);
            hold.lock();
            aheadRead = read;
            busy = false;
            changed.notify_all();
        }
    }

    Reading reading;
    Block current;
    Block next;
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;  // a block foreseen, not yet taken up by the worker
    bool busy = false;       // the worker is reading it
    bool ahead = false;      // `next` holds, or will hold, the block foreseen
    bool aheadRead = false;
    bool stop = false;
    std::uint64_t aheadAt = 0;
    std::size_t aheadCount = 0;
    std::thread worker;
};

}  // namespace qv::eventlog
