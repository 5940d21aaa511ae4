// The signal relay: one at a time, what it relays, and what it puts back.

#include "console/terminal/signal_relay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using console::SignalRelay;

std::vector<int> drained(SignalRelay& relay) {
    std::vector<int> numbers;
    relay.drain([&](int number) { numbers.push_back(number); });
    return numbers;
}

TEST(SignalRelay, OnlyOneExistsAtATime) {
    {
        SignalRelay first;
        ASSERT_TRUE(first.ok());
        const SignalRelay second;
        EXPECT_FALSE(second.ok());
    }
    const SignalRelay after;
    EXPECT_TRUE(after.ok());
}

TEST(SignalRelay, RelaysSignalsThroughThePipeAndPutsThePreviousActionsBack) {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    struct sigaction before_hup {};
    ASSERT_EQ(sigaction(SIGHUP, &ignored, &before_hup), 0);
    {
        SignalRelay relay;
        ASSERT_TRUE(relay.ok());
        EXPECT_FALSE(relay.ending());
        raise(SIGWINCH);
        raise(SIGHUP);  // ignored before, so it stays ignored
        EXPECT_EQ(drained(relay), (std::vector<int>{SIGWINCH}));
        EXPECT_FALSE(relay.ending());
        raise(SIGUSR1);
        EXPECT_EQ(drained(relay), (std::vector<int>{SIGUSR1}));
        EXPECT_TRUE(relay.ending());
        EXPECT_EQ(SignalRelay::kind_of(SIGUSR1), SignalRelay::Kind::terminating);
        EXPECT_EQ(SignalRelay::kind_of(SIGWINCH), SignalRelay::Kind::resize);
    }
    struct sigaction now {};
    sigaction(SIGWINCH, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGHUP, &before_hup, nullptr);
}

}  // namespace
