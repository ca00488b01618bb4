/*
 * Drives a TimerManager on a hand-set clock, so due ticks and lateness are exact numbers. Each
 * logged timer carries a Probe as its context; Fire and Destroy append to one shared event log,
 * which the tests compare as a whole to check order as well as counts. The fixture puts the clock
 * at 1000 and empties the log before each test. A probe's on_fire hook lets a test cancel, add or
 * dispatch from inside a running dispatch, where destroy callbacks have to wait until the firing
 * is over.
 */
#include "platform/timer_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys.h"
#include "port/clock.h"

namespace {

// Global because Fire and Destroy are plain functions that receive just the timer's context.
std::vector<std::string> events;

// A timer's context: it logs "NAME@LATENESS" when it fires and "~NAME" when
// it is destroyed, and may act when it fires.
struct Probe {
  std::string name;
  std::function<void()> on_fire;
  int fired = 0;
  int destroyed = 0;
};

void Fire(void* context, int32_t lateness) {
  auto* probe = static_cast<Probe*>(context);
  ++probe->fired;
  events.push_back(probe->name + "@" + std::to_string(lateness));
  // Runs after the firing is counted and logged, so entries pushed by the hook follow this timer's
  // own.
  if (probe->on_fire) probe->on_fire();
}

void Destroy(void* context) {
  auto* probe = static_cast<Probe*>(context);
  ++probe->destroyed;
  events.push_back("~" + probe->name);
}

// A nonzero result selects the record. The match is by address, so it picks up each timer that
// shares the probe.
int32_t ProbeIs(const TimerRecord* record, void* argument) {
  return record->context == argument;
}

// The argument points to the id rather than holding it, so the caller's variable must live through
// the call.
int32_t IdIs(const TimerRecord* record, void* argument) {
  return record->id == *static_cast<uint16_t*>(argument);
}

class TimerManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_clock_set_manual(true);
    // Due ticks count from this base: an interval of 100 added now is due at 1100.
    port_clock_set(1000);
    events.clear();
  }
  // The manual clock is process-wide state; left on, it would stand still for tests that run
  // later.
  void TearDown() override { port_clock_set_manual(false); }

  Probe* NewProbe(const std::string& name) {
    // Timers keep raw pointers to probes, so each probe has its own heap block and stays put when
    // the vector grows. The fixture also outlives a manager local to a test body, whose destructor
    // may still call Destroy on them.
    probes_.push_back(std::make_unique<Probe>());
    probes_.back()->name = name;
    return probes_.back().get();
  }
  uint16_t Add(TimerManager& timers, Probe* probe, int32_t interval, int32_t repeat) {
    return timers.Add(Fire, Destroy, probe, interval, repeat);
  }
  // Every probe was destroyed exactly once.
  void ExpectEachDestroyedOnce() {
    for (auto& probe : probes_) EXPECT_EQ(probe->destroyed, 1) << probe->name;
  }

  std::vector<std::unique_ptr<Probe>> probes_;
};

TEST_F(TimerManagerTest, OneShotFiresOnceAtTheNextDispatchThenIsDestroyed) {
  TimerManager timers;
  Probe* a = NewProbe("a");
  // Ids start at 0, so 0 is a valid id and failure has to be tested against kNoTimer.
  EXPECT_EQ(Add(timers, a, 0, 0), 0);
  EXPECT_EQ(timers.Count(), 1);
  port_clock_advance(7);
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"a@7", "~a"}));
  EXPECT_EQ(timers.Count(), 0);
  timers.Dispatch();
  EXPECT_EQ(a->fired, 1);
}

TEST_F(TimerManagerTest, RepeatCountsFireThatManyTimesPlusOne) {
  struct Case {
    int32_t repeat;
    int dispatches;
    int fired;
    int destroyed;
  };
  const Case cases[] = {{0, 5, 1, 1}, {1, 5, 2, 1}, {3, 5, 4, 1},
                        {TimerManager::kRepeatForever, 10, 10, 0},
                        {-5, 5, 1, 1},  // other negatives fire once
                        {-99, 5, 1, 1}};
  for (const Case& c : cases) {
    Probe probe;  // outlives the manager, whose destructor destroys its timer
    probe.name = "p";
    TimerManager timers;
    timers.Add(Fire, Destroy, &probe, 10, c.repeat);
    for (int i = 0; i < c.dispatches; ++i) {
      timers.Dispatch();  // merges it; the first one finds it not yet due
      port_clock_advance(10);
    }
    // Covers the tick reached by the loop's last advance. With ten passes the endless timer fires
    // nine times in the loop, at 10 to 90 ticks after the add, and this call gives the tenth at
    // 100.
    timers.Dispatch();
    EXPECT_EQ(probe.fired, c.fired) << c.repeat;
    EXPECT_EQ(probe.destroyed, c.destroyed) << c.repeat;
    events.clear();
  }
}

TEST_F(TimerManagerTest, LateRepeatingTimerFiresOnceAndKeepsItsCadence) {
  TimerManager timers;
  Probe* a = NewProbe("a");
  Add(timers, a, 100, TimerManager::kRepeatForever);  // due 1100
  port_clock_set(1450);
  timers.Dispatch();
  // 1450 - 1100 is 350. One dispatch fires the timer once however many periods it missed, and the
  // next due tick is the old one plus the interval, not the present tick plus the interval. The
  // backlog is therefore worked off one period per dispatch and the timer stays on multiples of
  // 100.
  EXPECT_EQ(events, (std::vector<std::string>{"a@350"}));
  timers.Dispatch();  // due again at 1200: 250 late
  timers.Dispatch();  // 1300
  timers.Dispatch();  // 1400
  timers.Dispatch();  // 1500 is not due yet
  EXPECT_EQ(events, (std::vector<std::string>{"a@350", "a@250", "a@150", "a@50"}));
  port_clock_set(1500);
  timers.Dispatch();
  EXPECT_EQ(events.back(), "a@0");
}

TEST_F(TimerManagerTest, CallbackCancellingItsOwnTimerIsDestroyedAfterTheDispatch) {
  TimerManager timers;
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  a->on_fire = [&] {
    // The record still counts as a match while its own callback runs. Destroying its context here
    // would pull the probe from under the function that is executing.
    EXPECT_EQ(timers.CancelMatching(ProbeIs, a, 0), 1);
    EXPECT_EQ(a->destroyed, 0);  // not while the dispatch runs
    events.push_back("cancelled");
  };
  Add(timers, a, 0, TimerManager::kRepeatForever);
  Add(timers, b, 0, 0);
  timers.Dispatch();
  // b still fires after a cancels itself, and both destroys come once the firing is done.
  EXPECT_EQ(events, (std::vector<std::string>{"a@0", "cancelled", "b@0", "~a", "~b"}));
  timers.Dispatch();
  EXPECT_EQ(a->fired, 1);
  ExpectEachDestroyedOnce();
}

TEST_F(TimerManagerTest, TimerAddedByACallbackWaitsForTheNextDispatch) {
  TimerManager timers;
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  // The new timer is due at once, yet the running dispatch leaves it alone; otherwise a callback
  // that keeps adding zero-interval timers could stop a dispatch from ever ending.
  a->on_fire = [&] { EXPECT_NE(Add(timers, b, 0, 0), TimerManager::kNoTimer); };
  Add(timers, a, 0, 0);
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"a@0", "~a"}));
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"a@0", "~a", "b@0", "~b"}));
}

TEST_F(TimerManagerTest, CancellingNeighboursDuringADispatchKeepsTheRestIntact) {
  // Five timers in due order; the first cancels the second and third (adjacent
  // in the due list) with the all flag, then the fifth alone.
  TimerManager timers;
  Probe* probe[5];
  for (int i = 0; i < 5; ++i) probe[i] = NewProbe(std::string(1, static_cast<char>('a' + i)));
  // Static so that the lambda below can reach it without a capture; a capturing lambda would not
  // convert to the plain function pointer CancelMatching takes.
  static Probe* victims[2];
  victims[0] = probe[1];
  victims[1] = probe[2];
  auto is_victim = [](const TimerRecord* record, void*) -> int32_t {
    return record->context == victims[0] || record->context == victims[1];
  };
  probe[0]->on_fire = [&] {
    // This timer repeats, so the second dispatch runs the hook again, when the victims are gone
    // and the counts below would be wrong.
    if (probe[0]->fired > 1) return;
    // Both victims directly follow the firing record, so a walk that had saved its next record
    // beforehand would step onto a cancelled one.
    EXPECT_EQ(timers.CancelMatching(is_victim, nullptr, 1), 2);
    EXPECT_EQ(timers.CancelMatching(ProbeIs, probe[4], 1), 1);
    EXPECT_EQ(timers.CancelMatching(ProbeIs, probe[4], 1), 0);  // already gone
  };
  for (int i = 0; i < 5; ++i) Add(timers, probe[i], i * 10, TimerManager::kRepeatForever);
  port_clock_advance(40);
  timers.Dispatch();
  // The clock is at 1040: a was due at 1000 and d at 1030. The timer e, due at exactly 1040, would
  // have fired too had it not been cancelled.
  EXPECT_EQ(events, (std::vector<std::string>{"a@40", "d@10", "~b", "~c", "~e"}));
  EXPECT_EQ(timers.Count(), 2);
  port_clock_advance(20);  // a is due at 1000 for ever, d again at 1060
  events.clear();
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"a@60", "d@0"}));
  timers.CancelAll();
  ExpectEachDestroyedOnce();
}

TEST_F(TimerManagerTest, TheTwoHundredAndFirstAddFails) {
  TimerManager timers;
  std::vector<uint16_t> ids;
  Probe* probe = NewProbe("p");
  for (int i = 0; i < TimerManager::kMaxTimers; ++i) {
    ids.push_back(timers.Add(nullptr, nullptr, probe, 1000, 0));
    EXPECT_EQ(ids.back(), i);
  }
  EXPECT_EQ(timers.Add(nullptr, nullptr, probe, 0, 0), TimerManager::kNoTimer);
  EXPECT_EQ(timers.Count(), TimerManager::kMaxTimers);
  uint16_t id = 17;
  EXPECT_EQ(timers.CancelMatching(IdIs, &id, 0), 1);
  // The cancel frees a place at once, but not its number for immediate reuse: ids run on from 199,
  // and the refused add used none up.
  EXPECT_EQ(timers.Add(nullptr, nullptr, probe, 0, 0), 200);
  EXPECT_EQ(timers.Add(nullptr, nullptr, probe, 0, 0), TimerManager::kNoTimer);
}

TEST_F(TimerManagerTest, OutOfMemoryAddsNothing) {
  TimerManager timers;
  sys_debug_fail_allocations(0);
  uint16_t id = timers.Add(Fire, Destroy, NewProbe("p"), 0, 0);
  // The failure setting is global, so it is lifted before the checks and before another test can
  // inherit it.
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(id, TimerManager::kNoTimer);
  EXPECT_EQ(timers.Count(), 0);
}

TEST_F(TimerManagerTest, DueOrderSurvivesTheTickWrap) {
  port_clock_set(0xFFFFFF00u);
  TimerManager timers;
  Probe* late = NewProbe("late");
  Probe* early = NewProbe("early");
  // A plain unsigned comparison would rank 0x100 before 0xFFFFFFF0 and call it overdue. The
  // wrapped difference gives the true order: at 0xFFFFFFF8, 0x100 lies 0x108 ticks ahead.
  Add(timers, late, 0x200, 0);   // due 0x100, after the wrap
  Add(timers, early, 0xF0, 0);   // due 0xFFFFFFF0, before it
  port_clock_set(0xFFFFFFF8u);
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"early@8", "~early"}));
  port_clock_set(0x80);
  timers.Dispatch();
  EXPECT_EQ(events.size(), 2u);  // 0x100 is still ahead
  port_clock_set(0x104);
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"early@8", "~early", "late@4", "~late"}));
}

TEST_F(TimerManagerTest, RepeatingTimerKeepsFiringAcrossTheWrap) {
  port_clock_set(0xFFFFFFC0u);
  TimerManager timers;
  Probe* a = NewProbe("a");
  Add(timers, a, 0x20, TimerManager::kRepeatForever);
  // The clock steps through 0xFFFFFFE0, 0, 0x20 and on to 0x80. The second due tick is exactly 0,
  // so zero must work as an ordinary due time.
  for (int i = 0; i < 6; ++i) {
    port_clock_advance(0x20);
    timers.Dispatch();
  }
  EXPECT_EQ(a->fired, 6);
  for (const std::string& e : events) EXPECT_EQ(e, "a@0");
}

TEST_F(TimerManagerTest, EqualDueTicksFireInTheOrderAdded) {
  TimerManager timers;
  for (const char* name : {"a", "b", "c", "d"}) Add(timers, NewProbe(name), 0, 0);
  timers.Dispatch();
  // Destroys are batched: none runs until all four timers have fired.
  EXPECT_EQ(events, (std::vector<std::string>{"a@0", "b@0", "c@0", "d@0", "~a", "~b", "~c", "~d"}));

  // Repeating timers that fall due together stay in their order, and one
  // added later at the same tick comes after them.
  events.clear();
  TimerManager repeating;
  Probe* x = NewProbe("x");
  Probe* y = NewProbe("y");
  Probe* z = NewProbe("z");
  Add(repeating, x, 50, TimerManager::kRepeatForever);
  Add(repeating, y, 50, TimerManager::kRepeatForever);
  port_clock_advance(50);
  repeating.Dispatch();
  // Added at 1050 and due at 1100, the tick x and y were already rescheduled to, so it queues
  // behind them.
  Add(repeating, z, 50, 0);  // due with the second round of x and y
  port_clock_advance(50);
  repeating.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"x@0", "y@0", "x@0", "y@0", "z@0", "~z"}));
}

TEST_F(TimerManagerTest, IdsWrapPastFfffAndSkipIdsStillHeld) {
  TimerManager timers;
  Probe* old_probe = NewProbe("old");
  EXPECT_EQ(timers.Add(Fire, Destroy, old_probe, 100000, 0), 0);
  EXPECT_EQ(timers.Add(nullptr, nullptr, nullptr, 100000, 0), 1);
  uint16_t one = 1;
  timers.CancelMatching(IdIs, &one, 0);  // id 1 is free again
  // Uses up the ids one at a time; cancelling each straight away keeps the count far below the
  // limit.
  for (uint32_t i = 2; i <= 0xFFFE; ++i) {
    uint16_t id = timers.Add(nullptr, nullptr, nullptr, 0, 0);
    ASSERT_EQ(id, i);
    timers.CancelMatching(IdIs, &id, 0);
  }
  // The next id wraps to 0, which the old timer still holds: it is skipped.
  uint16_t fresh = timers.Add(Fire, Destroy, NewProbe("fresh"), 100000, 0);
  EXPECT_EQ(fresh, 1);
  uint16_t zero = 0;
  // Must hit the old timer alone. Had the fresh one been given id 0 as well, this cancel could
  // have taken the wrong one.
  EXPECT_EQ(timers.CancelMatching(IdIs, &zero, 0), 1);
  EXPECT_EQ(old_probe->destroyed, 1);
  EXPECT_EQ(timers.Count(), 1);  // the fresh timer is untouched
  timers.CancelAll();
  ExpectEachDestroyedOnce();
}

TEST_F(TimerManagerTest, EveryDestroyCallbackRunsExactlyOnce) {
  // Fired out, cancelled outside a dispatch, cancelled inside one, cancelled
  // twice, cancelled by CancelAll, and left to the destructor.
  Probe* fired = NewProbe("fired");
  Probe* outside = NewProbe("outside");
  Probe* inside = NewProbe("inside");
  Probe* twice = NewProbe("twice");
  Probe* all = NewProbe("all");
  Probe* left = NewProbe("left");
  {
    TimerManager timers;
    Add(timers, fired, 0, 0);
    Add(timers, outside, 500, 0);
    Add(timers, inside, 500, 0);
    Add(timers, twice, 500, 0);
    fired->on_fire = [&] {
      timers.CancelMatching(ProbeIs, inside, 1);
      timers.CancelMatching(ProbeIs, twice, 1);
      // The record still awaits its destroy callback here, but a second cancel must not queue it
      // again.
      timers.CancelMatching(ProbeIs, twice, 1);
    };
    timers.Dispatch();
    timers.CancelMatching(ProbeIs, outside, 1);
    Add(timers, all, 10, TimerManager::kRepeatForever);
    timers.CancelAll();
    EXPECT_EQ(timers.Count(), 0);
    // CancelAll leaves the manager open to new timers, unlike Close. This one is still waiting
    // when the block ends, so its destroy comes from the destructor.
    Add(timers, left, 10, TimerManager::kRepeatForever);
  }
  ExpectEachDestroyedOnce();
}

TEST_F(TimerManagerTest, DestroyCallbacksMayCancelAndAddSafely) {
  // A destroy callback that cancels another record and tries to add one:
  // outside CancelAll the add works, inside it is refused.
  TimerManager timers;
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  Probe* c = NewProbe("c");
  struct Hook {
    TimerManager* timers;
    Probe* other;
    Probe* spawn;
    uint16_t spawned;
  };
  static Hook hook;
  hook = {&timers, b, c, 0};
  auto destroy = [](void* context) {
    Destroy(context);
    hook.timers->CancelMatching(ProbeIs, hook.other, 1);
    hook.spawned = hook.timers->Add(Fire, Destroy, hook.spawn, 0, 0);
  };
  timers.Add(Fire, destroy, a, 0, 0);
  Add(timers, b, 1000, 0);
  timers.Dispatch();
  // b is not due until 2000; its destroy comes from the cancel inside a's destroy callback. The
  // timer for c, added there with interval 0, waits for the next dispatch.
  EXPECT_EQ(events, (std::vector<std::string>{"a@0", "~a", "~b"}));
  EXPECT_NE(hook.spawned, TimerManager::kNoTimer);
  timers.Dispatch();
  EXPECT_EQ(c->fired, 1);
  EXPECT_EQ(timers.Count(), 0);

  Probe* d = NewProbe("d");
  // The null probe matches no record. The spare probe's add is refused, so it gets no destroy
  // call, which is why this test does not end with ExpectEachDestroyedOnce.
  hook = {&timers, nullptr, NewProbe("never"), 0};
  timers.Add(Fire, destroy, d, 1000, 0);
  timers.CancelAll();
  EXPECT_EQ(hook.spawned, TimerManager::kNoTimer);
  EXPECT_EQ(timers.Count(), 0);
}

TEST_F(TimerManagerTest, ClosedManagerRefusesNewTimers) {
  TimerManager timers;
  Probe* a = NewProbe("a");
  Add(timers, a, 1000, 0);
  // Destroys the waiting timer at once, though it is not due until 2000.
  timers.Close();
  EXPECT_EQ(a->destroyed, 1);
  EXPECT_EQ(Add(timers, NewProbe("late"), 0, 0), TimerManager::kNoTimer);
  EXPECT_EQ(timers.Count(), 0);
}

TEST_F(TimerManagerTest, NestedDispatchReturnsAtOnce) {
  TimerManager timers;
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  a->on_fire = [&] {
    EXPECT_TRUE(timers.IsDispatching());
    // If this call did any work, b would fire inside a's callback and be logged before "back".
    timers.Dispatch();  // a callback pumping host messages
    events.push_back("back");
  };
  Add(timers, a, 0, 0);
  Add(timers, b, 0, 0);
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"a@0", "back", "b@0", "~a", "~b"}));
  EXPECT_FALSE(timers.IsDispatching());
}

TEST_F(TimerManagerTest, CancelAllDuringADispatchDefersTheDestroys) {
  TimerManager timers;
  Probe* a = NewProbe("a");
  Probe* b = NewProbe("b");
  a->on_fire = [&] {
    // b is due in this same dispatch, but the cancel comes first, so it must not fire.
    timers.CancelAll();
    EXPECT_EQ(b->destroyed, 0);
  };
  Add(timers, a, 0, 0);
  Add(timers, b, 0, 0);
  timers.Dispatch();
  EXPECT_EQ(events, (std::vector<std::string>{"a@0", "~b", "~a"}));  // in the order cancelled
  EXPECT_EQ(b->fired, 0);
  EXPECT_EQ(timers.Count(), 0);
}

}  // namespace
