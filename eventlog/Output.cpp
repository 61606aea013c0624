/*
 * Writes gathered text to a stream on a thread that starts with the first full block. The flags
 * pass between the two sides under `mutex`; `writing` is used without it, and belongs to the
 * thread while `pending` is set. A block is handed on only once the one before it is written, so
 * the output keeps its order.
 */
#include "eventlog/Output.h"

namespace qv::eventlog {

Output::~Output() {
    // Text still gathered is dropped here, so Flush has to come first.
    if (writer.joinable()) {
        {
            std::unique_lock<std::mutex> hold(mutex);
            Written(hold);
            stop = true;
        }
        changed.notify_all();
        writer.join();
    }
}

bool Output::Written(std::unique_lock<std::mutex>& hold) {
    changed.wait(hold, [&] { return !pending; });
    return !failed;
}

bool Output::HandOn() {
    if (!writer.joinable()) {
        writer = std::thread([this] { Work(); });
    }
    std::unique_lock<std::mutex> hold(mutex);
    if (!Written(hold)) {
        text.clear();
        return false;
    }
    writing.swap(text);
    text.clear();
    pending = true;
    hold.unlock();
    changed.notify_all();
    return true;
}

void Output::Work() {
    std::unique_lock<std::mutex> hold(mutex);
    for (;;) {
        changed.wait(hold, [&] { return stop || pending; });
        if (stop) {
            return;
        }
        hold.unlock();
        const bool ok = std::fwrite(writing.data(), 1, writing.size(), file) == writing.size();
        hold.lock();
        failed = failed || !ok;
        pending = false;
        changed.notify_all();
    }
}

bool Output::Flush() {
    bool ok = true;
    if (writer.joinable()) {
        std::unique_lock<std::mutex> hold(mutex);
        ok = Written(hold);
    }
    // With nothing pending the thread leaves `file` alone, so the rest can be written from here.
    ok = ok && (text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size());
    text.clear();
    return ok && std::fflush(file) == 0;
}

}  // namespace qv::eventlog
