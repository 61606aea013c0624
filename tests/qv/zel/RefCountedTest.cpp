/*
 * Checks an intrusive reference count, first step by step and then under contention. A small
 * interface and its implementation stand in for a real class, and the implementation's destructor
 * bumps a counter owned by the test, so destruction can be observed after the object is gone.
 */
#include "qv/zel/RefCounted.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using qv::zel::RefCountedImplementation;
using qv::zel::RefCountedInterface;
using qv::zel::RefCountedThreadSafePolicy;

class Widget : public RefCountedInterface<Widget> {
  public:
    virtual int Answer() = 0;

  protected:
    // Protected and not virtual, so a plain delete through a Widget pointer does not compile; the
    // object ends through Release.
    ~Widget() = default;
};

class WidgetImpl : public RefCountedImplementation<Widget, RefCountedThreadSafePolicy> {
  public:
    explicit WidgetImpl(int* destroyedCount) : destroyed(destroyedCount) {}
    ~WidgetImpl() override { ++*destroyed; }
    int Answer() override { return 42; }

  private:
    int* destroyed;
};

TEST(RefCountedTest, CountStartsAtZeroAndLastReleaseDestroysOnce) {
    int destroyed = 0;
    WidgetImpl* impl = new WidgetImpl(&destroyed);
    Widget* w = impl;
    EXPECT_EQ(impl->Count(), 0);
    EXPECT_EQ(w->AddRef(), 1);
    EXPECT_EQ(w->AddRef(), 2);
    w->Release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(impl->Count(), 1);
    EXPECT_EQ(w->Answer(), 42);
    w->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountedTest, ConcurrentAddRefAndReleaseKeepTheCount) {
    int destroyed = 0;
    Widget* w = new WidgetImpl(&destroyed);
    // This reference is held across all the threads. Each thread adds at most one more, so the
    // count stays between 1 and 9 and no Release inside the loop can destroy the object.
    w->AddRef();
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([w] {
            for (int i = 0; i < kRounds; ++i) {
                w->AddRef();
                w->Release();
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(destroyed, 0);
    // Count is read through the implementation, and only after the joins, when no thread can still
    // change it.
    EXPECT_EQ(static_cast<WidgetImpl*>(w)->Count(), 1);
    w->Release();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
