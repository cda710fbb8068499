// Simulated kernel signals between two processes.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ose.h"

namespace {

struct PtrSig {
    ose::SIGSELECT sig_no;
    void* ptr;
};

}  // namespace

TEST(OseSignals, SelectiveReceiveLeavesOtherSignalsQueuedAndRepliesReachTheSender) {
    static const ose::SIGSELECT only3[] = {1, 3};
    static const ose::SIGSELECT any[] = {0};
    std::atomic<int> order{0};
    std::atomic<int> firstSeen{0}, secondSeen{0};
    const ose::PROCESS me = ose::current_process();
    ose::PROCESS echo = ose::create_process("echo", [&] {
        ose::SIGNAL* s = ose::receive(only3);
        firstSeen = int(s->sig_no);
        ose::PROCESS from = ose::sender(&s);
        ose::SIGNAL* r = ose::alloc(sizeof(PtrSig), 3);
        reinterpret_cast<PtrSig*>(r)->ptr = reinterpret_cast<PtrSig*>(s)->ptr;
        ose::send(&r, from);
        ose::free_buf(&s);
        s = ose::receive(any);
        secondSeen = int(s->sig_no);
        ose::free_buf(&s);
        order = 1;
        ose::receive(any);  // waits until stopped
    });
    ose::SIGNAL* four = ose::alloc(4, 4);
    ose::send(&four, echo);
    EXPECT_EQ(four, nullptr);
    int cookie = 0;
    ose::SIGNAL* three = ose::alloc(sizeof(PtrSig), 3);
    reinterpret_cast<PtrSig*>(three)->ptr = &cookie;
    ose::send(&three, echo);

    ose::SIGNAL* reply = ose::receive_w_tmo(5000, only3);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->sig_no, 3u);
    EXPECT_EQ(reinterpret_cast<PtrSig*>(reply)->ptr, &cookie);
    EXPECT_EQ(ose::sender(&reply), echo);
    ose::free_buf(&reply);
    EXPECT_EQ(ose::receive_w_tmo(20, only3), nullptr);  // nothing else comes
    ose::kill_and_join(echo);
    EXPECT_EQ(firstSeen, 3);
    EXPECT_EQ(secondSeen, 4);  // the early signal 4 stayed queued
    EXPECT_EQ(order, 1);
    EXPECT_NE(me, echo);
}

// Under a memory limit a signal allocation that cannot be met throws; it
// never hands out a null buffer to write the header through.
TEST(OseSignalsDeathTest, AnAllocationWithoutMemoryThrows) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator reports instead of failing";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer's allocator reports instead of failing";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto allocUnderLimit = [] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(512) << 20;
        setrlimit(RLIMIT_AS, &limit);
        try {
            ose::alloc(0xFFFFFFF0u, 3);
        } catch (const std::bad_alloc&) {
            std::_Exit(3);
        }
        std::_Exit(0);
    };
    EXPECT_EXIT(allocUnderLimit(), ::testing::ExitedWithCode(3), "");
}
