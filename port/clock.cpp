/*
 * Answers a 32-bit millisecond tick from a hand-set value while manual mode is on, and otherwise
 * from the monotonic clock plus the sum of all skips.
 */
#include "port/clock.h"

#include <time.h>

#include <atomic>

namespace {

std::atomic<bool> manual_clock{false};
std::atomic<uint32_t> manual_tick{0};
std::atomic<uint32_t> skipped{0};

uint32_t MonotonicTick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace

uint32_t port_tick_ms() {
  if (manual_clock.load(std::memory_order_acquire)) {
    return manual_tick.load(std::memory_order_acquire);
  }
  return MonotonicTick() + skipped.load(std::memory_order_acquire);
}

void port_clock_set_manual(bool manual) {
  // Only the switch from off to on seeds the tick, and it does so before the flag is published;
  // turning manual mode on twice keeps the tick already set.
  if (manual && !manual_clock.load()) manual_tick.store(MonotonicTick());
  manual_clock.store(manual, std::memory_order_release);
}

void port_clock_set(uint32_t tick_ms) { manual_tick.store(tick_ms); }

void port_clock_advance(uint32_t delta_ms) { manual_tick.fetch_add(delta_ms); }

void port_clock_skip(uint32_t delta_ms) {
  skipped.fetch_add(delta_ms);
  manual_tick.fetch_add(delta_ms);
}
