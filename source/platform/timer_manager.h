// TimerManager: the engine's software timers.  Window timers of scripts
// (setTimeout, setInterval), deferred navigations of documents (META refresh
// and scripted location changes), the browser's keep-alive check and widget
// repeat timers all live here.  The manager owns no operating-system timer:
// the host calls Dispatch on every tick of its window timer, and due times
// come from the millisecond tick (sys_get_ticks), compared by signed
// difference so that the order survives the counter's wrap.
//
// Timers may be added and cancelled from inside timer callbacks and destroy
// callbacks.  Records removed while a dispatch runs wait on the deferred-free
// list and are destroyed after it, so the dispatch loop never touches freed
// records.  Every record's destroy callback runs exactly once, with its
// context, when the record is destroyed.
//
// Engine thread only.
#pragma once

#include <cstdint>

// Called when the timer fires: its context and how many milliseconds after
// its due tick it runs (0 or more).
using TimerCallback = void (*)(void* context, int32_t lateness_ms);
// Called once when the record is destroyed.
using TimerDestroyCallback = void (*)(void* context);

// Record flags.
enum TimerFlag : uint8_t {
  kTimerRunning = 1,    // its callback runs now
  kTimerCancelled = 2,  // it will not fire again
};

struct TimerRecord {
  TimerRecord* next;
  uint16_t id;
  TimerCallback callback;         // may be null
  TimerDestroyCallback destroy;   // may be null
  void* context;
  uint32_t interval_ms;
  uint32_t due_tick;
  int32_t repeat;  // fires repeat + 1 times; kTimerRepeatForever until cancelled
  uint8_t flags;
  // When it was added, counted per manager: records due at the same tick fire
  // in the order they were added.
  uint32_t sequence;
};

// Answers non-zero for the records to cancel.
using TimerPredicate = int32_t (*)(const TimerRecord* record, void* argument);

// Accepts every record.
int32_t MatchAnyTimer(const TimerRecord* record, void* argument);
// Accepts the deferred navigations of the document `argument`; defined with
// the document's deferred navigation.
int32_t IsDeferredNavigationOf(const TimerRecord* record, void* document);

class TimerManager {
 public:
  static constexpr int32_t kMaxTimers = 200;
  static constexpr uint16_t kNoTimer = 0xFFFF;  // never an id: Add's failure
  static constexpr int32_t kRepeatForever = -100;

  TimerManager() { Init(); }
  // Destroys the records that are left (their destroy callbacks run).
  ~TimerManager();
  TimerManager(const TimerManager&) = delete;
  TimerManager& operator=(const TimerManager&) = delete;

  // An empty manager; ids start at 0.
  void Init();

  // A timer due `interval_ms` from now (a negative interval counts as 0) that
  // fires repeat + 1 times, or until cancelled for kRepeatForever (any other
  // negative repeat fires once).  It waits in the pending list and joins the
  // due list at the next dispatch, so a timer added by a callback never fires
  // in the same dispatch.  Answers the new id (0 to 0xFFFE, skipping ids that
  // a record still holds), or kNoTimer when kMaxTimers records exist, memory
  // runs out, CancelAll is under way or the manager is closed.
  uint16_t Add(TimerCallback callback, TimerDestroyCallback destroy, void* context,
               int32_t interval_ms, int32_t repeat);
  // The same; the caller's source file and line are for debugging only.
  uint16_t AddTimer(TimerCallback callback, TimerDestroyCallback destroy, void* context,
                    int32_t interval_ms, int32_t repeat, const char* source, int line);

  // Cancels the records (due list first, then pending) the predicate accepts:
  // every one with `all`, else the first.  Answers how many were cancelled.
  // During a dispatch a cancelled record's callback is skipped from now on
  // and it is destroyed after the dispatch; otherwise it is destroyed now.
  int32_t CancelMatching(TimerPredicate predicate, void* argument, int32_t all);
  // Cancels and destroys every record.  New timers are refused while it
  // works, so a destroy callback cannot keep the manager filled.  Called by
  // the owner's destructor; during a dispatch the records are destroyed when
  // it ends.
  void CancelAll();
  // CancelAll, and every later Add is refused: for an owner that is going
  // away, whose timers' contexts point into what it is about to delete.
  void Close();

  // Runs the due timers, each at most once.  A dispatch reached from inside a
  // dispatch (a callback pumping host messages) returns at once.
  void Dispatch();

  // Records that exist: due, pending or waiting to be freed.
  int32_t Count() const { return count_; }
  bool IsDispatching() const { return dispatching_ != 0; }

 private:
  // Moves the pending records into the due list in due order (equal ticks in
  // the order added); cancelled ones go to the deferred-free list.
  void MergePending();
  // Unlinks a record from its list (given its predecessor or null) and puts
  // it on the deferred-free list.
  void DisposeTimer(TimerRecord* record, TimerRecord* previous, TimerRecord** head);
  void AppendDeferred(TimerRecord* record);
  // Destroys everything on the deferred-free list, including what destroy
  // callbacks cancel meanwhile.
  void FreeDeferred();
  void InsertDue(TimerRecord* record);
  bool IdIsHeld(uint16_t id) const;

  TimerRecord* due_;
  TimerRecord* pending_;
  TimerRecord* deferred_free_;  // in the order the records were removed
  TimerRecord* deferred_free_tail_;
  uint32_t next_id_;
  int32_t dispatching_;
  int32_t count_;
  uint32_t next_sequence_;
  bool freeing_;
  bool cancelling_all_;
  bool closed_;
};
