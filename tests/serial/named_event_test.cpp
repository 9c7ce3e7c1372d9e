/*
 * Checks how events are shared by name. While somebody holds an event, Create and Open with its
 * name hand back that same object; when the last holder lets go, the name is free and its state is
 * forgotten. Signals behave as auto-reset and manual-reset events do.
 */
#include "platform/named_event.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(NamedEventTest, AutoResetWakesOneWaitManualResetStays) {
    const auto autoEvent = NamedEvent::Create("AutoT", false, false);
    const auto manualEvent = NamedEvent::Create("ManualT", true, true);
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

TEST(NamedEventTest, OpenFindsTheEventWhileItLives) {
    EXPECT_EQ(NamedEvent::Open("LifeT"), nullptr);
    auto created = NamedEvent::Create("LifeT", false, false);
    const auto opened = NamedEvent::Open("LifeT");
    EXPECT_EQ(opened, created);
    EXPECT_EQ(NamedEvent::Create("LifeT", true, true), created) << "the existing event, unchanged";
    EXPECT_FALSE(created->manualReset());

    // Signalled through one handle, seen through the other, from another thread.
    std::thread setter([opened] { opened->Set(); });
    EXPECT_TRUE(created->Wait(5000));
    setter.join();

    // Drops one of two holders, so the name must still be found.
    created.reset();
    EXPECT_NE(NamedEvent::Open("LifeT"), nullptr) << "still held by `opened`";
}

TEST(NamedEventTest, TheNameIsFreeOnceTheLastHolderLetsGo) {
    // The returned pointer is the sole holder, so the signalled event ends here and the next
    // Create must start unsignalled.
    NamedEvent::Create("GoneT", true, true).reset();
    EXPECT_EQ(NamedEvent::Open("GoneT"), nullptr);
    const auto again = NamedEvent::Create("GoneT", false, false);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsSignalled());
}

}  // namespace
