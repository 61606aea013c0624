#include "qv/zel/osdep/CriticalSection.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Sync.h"

using qv::zel::osdep::CriticalSection;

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
                section.Enter();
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

TEST(CriticalSectionTest, SystemSectionIsHeldUntilLeftAsOftenAsEntered) {
    qv::platform::CRITICAL_SECTION cs;
    qv::platform::InitializeCriticalSection(&cs);
    qv::platform::EnterCriticalSection(&cs);
    qv::platform::EnterCriticalSection(&cs);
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
    EXPECT_FALSE(otherThreadGetsIn());
    qv::platform::LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherThreadGetsIn());
    qv::platform::DeleteCriticalSection(&cs);
}

}  // namespace
