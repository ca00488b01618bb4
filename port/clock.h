// The millisecond tick: CLOCK_MONOTONIC truncated to 32 bits, or a value that
// tests set by hand.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start; wraps after about 49.7 days.
uint32_t port_tick_ms();

// With manual time on, port_tick_ms() answers only what port_clock_set and
// port_clock_advance say (starting from the tick at the moment it was turned on).
void port_clock_set_manual(bool manual);
void port_clock_set(uint32_t tick_ms);
void port_clock_advance(uint32_t delta_ms);
// Moves time on by delta_ms at once, manual or not: the tick keeps running in
// real time from there (a tool lets a page's time pass without sleeping).
void port_clock_skip(uint32_t delta_ms);
