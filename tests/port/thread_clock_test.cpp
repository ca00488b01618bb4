/*
 * Exercises the thread wrapper's results, stack size and detaching, then the millisecond clock in
 * manual and real time. The thread tests start AddOne or DeepStack with one pointer argument and
 * either join or detach the handle. The clock test has to leave manual mode before it measures a
 * real sleep.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "port/clock.h"
#include "port/thread.h"

namespace {

uint32_t AddOne(void* argument) {
  auto* value = static_cast<std::atomic<int>*>(argument);
  return static_cast<uint32_t>(++*value);
}

uint32_t DeepStack(void*) {
  // Touches most of a one-megabyte stack, as the speech library may.
  volatile char buffer[900 * 1024];
  // One write every 4096 bytes reaches down through the buffer, so a stack too small for it
  // crashes here.
  for (size_t i = 0; i < sizeof(buffer); i += 4096) buffer[i] = static_cast<char>(i);
  return static_cast<uint32_t>(buffer[4096]);
}

TEST(PortThread, RunsAndJoinsWithResult) {
  std::atomic<int> value{41};
  PortThread* thread = port_thread_create(AddOne, &value, 16 * 1024);
  ASSERT_NE(thread, nullptr);
  uint32_t result = 0;
  EXPECT_EQ(port_thread_join(thread, &result), 0);
  EXPECT_EQ(result, 42u);
  EXPECT_EQ(port_thread_join(nullptr), -1);
}

TEST(PortThread, SmallReservationStillGetsAUsableStack) {
  // Asks for 32 KB although DeepStack needs over 900 KB, so the requested size must not become the
  // stack's limit.
  PortThread* thread = port_thread_create(DeepStack, nullptr, 32 * 1024,
                                          PORT_THREAD_PRIORITY_BELOW_NORMAL);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(port_thread_join(thread), 0);
}

TEST(PortThread, DetachedThreadFinishesOnItsOwn) {
  std::atomic<int> value{0};
  PortThread* thread = port_thread_create(AddOne, &value, 0);
  ASSERT_NE(thread, nullptr);
  port_thread_detach(thread);
  // A detached thread cannot be joined, so this polls for about a second at most (200 waits of 5
  // ms).
  for (int i = 0; i < 200 && value.load() == 0; ++i) port_sleep_ms(5);
  EXPECT_EQ(value.load(), 1);
}

TEST(PortClock, ManualTimeIsSetAndAdvancedByHand) {
  port_clock_set_manual(true);
  port_clock_set(0xFFFFFFF0u);
  EXPECT_EQ(port_tick_ms(), 0xFFFFFFF0u);
  port_clock_advance(0x20);
  EXPECT_EQ(port_tick_ms(), 0x10u);  // wraps like a 32-bit tick
  port_clock_set_manual(false);
  uint32_t before = port_tick_ms();
  port_sleep_ms(20);
  // Unsigned subtraction stays right even if the tick wraps between the readings; 19 allows for
  // rounding to whole milliseconds.
  EXPECT_GE(static_cast<uint32_t>(port_tick_ms() - before), 19u);
}

}  // namespace
