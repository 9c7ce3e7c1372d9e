/*
 * Checks that a successful wait uses up the signal of an auto-reset event, however often it was
 * set, while a manual-reset event stays signalled until Reset.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(EventTest, AutoResetWakesOneWaitManualResetStays) {
    const auto autoEvent = Event::Create(false, false);
    const auto manualEvent = Event::Create(true, true);
    ASSERT_TRUE(autoEvent && manualEvent);

    EXPECT_FALSE(autoEvent->Wait(0));
    autoEvent->Set();
    autoEvent->Set();  // a second signal before a wait is not counted twice
    EXPECT_TRUE(autoEvent->Wait(0));
    EXPECT_FALSE(autoEvent->Wait(0));

    EXPECT_TRUE(manualEvent->Wait(0));
    EXPECT_TRUE(manualEvent->Wait(0));
    manualEvent->Reset();
    EXPECT_FALSE(manualEvent->IsSignalled());
}

TEST(EventTest, ASignalFromAnotherThreadEndsTheWait) {
    const auto event = Event::Create(false, false);
    ASSERT_TRUE(event);
    std::thread setter([&event] { event->Set(); });
    // Passes whichever thread runs first, because an early Set is kept for the wait. The limit
    // keeps a lost signal from hanging the test.
    EXPECT_TRUE(event->Wait(5000));
    setter.join();
    EXPECT_FALSE(event->IsSignalled()) << "the wait took the signal";
}

}  // namespace
