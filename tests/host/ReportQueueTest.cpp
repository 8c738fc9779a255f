// The queue of reports waiting for the field: first in, first out, and a full queue gives
// up its oldest report, never a newer one.
#include "ReportQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Drain(ReportQueue& queue) {
    std::vector<std::string> out;
    while (!queue.Empty()) {
        out.push_back(queue.Front());
        queue.Pop();
    }
    return out;
}

TEST(ReportQueueTest, KeepsOrder) {
    ReportQueue queue(10);
    std::string dropped;
    for (const char* text : {"one", "two", "three"})
        EXPECT_TRUE(queue.Push(text, dropped));
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(ReportQueueTest, FullQueueDropsTheOldestAndKeepsTheRestInOrder) {
    ReportQueue queue(3);
    std::string dropped;
    for (const char* text : {"r1", "r2", "r3"})
        ASSERT_TRUE(queue.Push(text, dropped));
    EXPECT_FALSE(queue.Push("r4", dropped));
    EXPECT_EQ(dropped, "r1");
    EXPECT_FALSE(queue.Push("r5", dropped));
    EXPECT_EQ(dropped, "r2");
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"r3", "r4", "r5"}));
    EXPECT_TRUE(queue.Push("r6", dropped)); // room again once drained
}

TEST(ReportQueueTest, DefaultHoldsAThousand) {
    ReportQueue queue;
    std::string dropped;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(queue.Push(std::to_string(i), dropped)) << i;
    EXPECT_FALSE(queue.Push("1000", dropped));
    EXPECT_EQ(dropped, "0");
    EXPECT_EQ(queue.Front(), "1");
    EXPECT_EQ(queue.Size(), 1000u);
}

} // namespace
