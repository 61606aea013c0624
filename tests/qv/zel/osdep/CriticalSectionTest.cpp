/*
 * Checks the recursive lock, its scope guard and the system's critical section. The holder may
 * enter repeatedly and must leave as often before another thread gets in; the guard enters when
 * built and leaves when destroyed, also during an exception. Several tests show a lock left held
 * by blocking forever, not by a failed check.
 */
#include "qv/zel/osdep/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Sync.h"

using qv::zel::osdep::CriticalSection;
using qv::zel::osdep::CriticalSectionLock;

namespace {

TEST(CriticalSectionTest, HolderMayEnterAgain) {
    CriticalSection section;
    section.Enter();
    section.Enter();  // would block forever if it were not recursive
    section.Leave();
    section.Leave();
}

TEST(CriticalSectionTest, KeepsOtherThreadsOut) {
    CriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                section.Enter();
                // The second entry makes the first Leave an inner one, which must not yet let
                // another thread in.
                section.Enter();
                // Reading and writing back are separate steps, so threads inside together would
                // overwrite each other's counts and the total would fall short of 80000.
                const long seen = counter;
                counter = seen + 1;
                section.Leave();
                section.Leave();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 4 * 20000);
}

TEST(CriticalSectionLockTest, HoldsTheSectionUntilItsScopeEnds) {
    CriticalSection section;
    std::atomic<bool> otherGotIn{false};
    // Declared outside the block because it can only be joined after the lock is gone; joining
    // inside would wait forever.
    std::thread other;
    {
        const CriticalSectionLock locked(section);
        other = std::thread([&] {
            const CriticalSectionLock alsoLocked(section);
            otherGotIn = true;
        });
        // Gives the other thread time to get in wrongly. If it starts late the check still passes,
        // so a slow machine causes no false failure.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(otherGotIn);
    }
    other.join();  // would block forever if the scope's end had not left it
}

TEST(CriticalSectionLockTest, LeavesWhenItsScopeEndsByAnException) {
    CriticalSection section;
    EXPECT_THROW(
        {
            const CriticalSectionLock locked(section);
            throw std::runtime_error("a step failed");
        },
        std::runtime_error);
    // Would block forever if the section were still held.
    std::thread([&] { const CriticalSectionLock locked(section); }).join();
}

TEST(CriticalSectionTest, SystemSectionIsHeldUntilLeftAsOftenAsEntered) {
    qv::platform::CRITICAL_SECTION cs;
    qv::platform::InitializeCriticalSection(&cs);
    qv::platform::EnterCriticalSection(&cs);
    qv::platform::EnterCriticalSection(&cs);
    // Asks from a separate thread because the holder itself would always get in. It only tries, so
    // a held section gives an answer instead of blocking, and it leaves at once so that the next
    // question starts from the same state.
    auto otherThreadGetsIn = [&] {
        qv::platform::BOOL entered = qv::platform::FALSE;
        std::thread([&] {
            entered = qv::platform::TryEnterCriticalSection(&cs);
            if (entered) {
                qv::platform::LeaveCriticalSection(&cs);
            }
        }).join();
        return entered != qv::platform::FALSE;
    };
    EXPECT_FALSE(otherThreadGetsIn());
    qv::platform::LeaveCriticalSection(&cs);
    // Two entries and one Leave still hold the section; only the second Leave frees it.
    EXPECT_FALSE(otherThreadGetsIn());
    qv::platform::LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherThreadGetsIn());
    qv::platform::DeleteCriticalSection(&cs);
}

}  // namespace
