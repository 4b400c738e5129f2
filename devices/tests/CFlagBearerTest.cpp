/*
 * Tests that CFlagBearer sets the shared atomic flag to 1 while it exists and that unwinding from
 * an exception brings it back to 0.
 */
#include "devices/CFlagBearer.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(CFlagBearerTest, HoldsTheFlagWhileItLivesAndDropsItWhenAnExceptionLeaves)
{
    std::atomic<std::int32_t> searchRunning{0};
    try {
        CFlagBearer bearer(&searchRunning);
        EXPECT_EQ(1, searchRunning);
        throw std::runtime_error("search failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(0, searchRunning);
}
