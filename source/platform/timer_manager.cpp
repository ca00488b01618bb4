#include "platform/timer_manager.h"

#include "platform/sys.h"

namespace {

// True when tick `a` comes before tick `b` on the wrapping 32-bit clock.
bool TickBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// True when `record` fires before `other`: earlier due tick, or the same tick
// and added earlier.
bool FiresBefore(const TimerRecord* record, const TimerRecord* other) {
  if (record->due_tick != other->due_tick) return TickBefore(record->due_tick, other->due_tick);
  return static_cast<int32_t>(record->sequence - other->sequence) < 0;
}

bool ListHoldsId(const TimerRecord* list, uint16_t id) {
  for (; list != nullptr; list = list->next) {
    if (list->id == id) return true;
  }
  return false;
}

}  // namespace

int32_t MatchAnyTimer(const TimerRecord*, void*) { return 1; }

TimerManager::~TimerManager() { CancelAll(); }

void TimerManager::Init() {
  due_ = nullptr;
  pending_ = nullptr;
  deferred_free_ = nullptr;
  deferred_free_tail_ = nullptr;
  next_id_ = 0;
  dispatching_ = 0;
  count_ = 0;
  next_sequence_ = 0;
  freeing_ = false;
  cancelling_all_ = false;
  closed_ = false;
}

bool TimerManager::IdIsHeld(uint16_t id) const {
  return ListHoldsId(due_, id) || ListHoldsId(pending_, id) || ListHoldsId(deferred_free_, id);
}

uint16_t TimerManager::Add(TimerCallback callback, TimerDestroyCallback destroy, void* context,
                           int32_t interval_ms, int32_t repeat) {
  if (count_ >= kMaxTimers || cancelling_all_ || closed_) return kNoTimer;
  auto* record = static_cast<TimerRecord*>(sys_calloc(1, sizeof(TimerRecord)));
  if (record == nullptr) return kNoTimer;
  // At most kMaxTimers ids are held, so a free one is met within that many
  // steps; after the wrap an id still held by an old timer is skipped, so
  // cancelling the old id can never reach a newer timer.
  uint16_t id = static_cast<uint16_t>(next_id_);
  for (;;) {
    if (id == kNoTimer) id = 0;
    if (!IdIsHeld(id)) break;
    ++id;
  }
  next_id_ = id + 1u == kNoTimer ? 0u : id + 1u;

  if (interval_ms < 0) interval_ms = 0;
  if (repeat < 0 && repeat != kRepeatForever) repeat = 0;
  record->id = id;
  record->callback = callback;
  record->destroy = destroy;
  record->context = context;
  record->interval_ms = static_cast<uint32_t>(interval_ms);
  record->due_tick = sys_get_ticks() + static_cast<uint32_t>(interval_ms);
  record->repeat = repeat;
  record->flags = 0;
  record->sequence = next_sequence_++;
  record->next = pending_;
  pending_ = record;
  ++count_;
  return id;
}

uint16_t TimerManager::AddTimer(TimerCallback callback, TimerDestroyCallback destroy,
                                void* context, int32_t interval_ms, int32_t repeat,
                                const char*, int) {
  return Add(callback, destroy, context, interval_ms, repeat);
}

void TimerManager::DisposeTimer(TimerRecord* record, TimerRecord* previous, TimerRecord** head) {
  if (previous != nullptr) {
    previous->next = record->next;
  } else {
    *head = record->next;
  }
  record->flags |= kTimerCancelled;
  AppendDeferred(record);
}

void TimerManager::AppendDeferred(TimerRecord* record) {
  record->next = nullptr;
  if (deferred_free_tail_ != nullptr) {
    deferred_free_tail_->next = record;
  } else {
    deferred_free_ = record;
  }
  deferred_free_tail_ = record;
}

void TimerManager::FreeDeferred() {
  // A destroy callback may cancel further records; they join the list and
  // this loop frees them too.
  if (freeing_) return;
  freeing_ = true;
  while (deferred_free_ != nullptr) {
    TimerRecord* record = deferred_free_;
    deferred_free_ = record->next;
    if (deferred_free_ == nullptr) deferred_free_tail_ = nullptr;
    if (record->destroy != nullptr) record->destroy(record->context);
    sys_free(record);
    --count_;
  }
  freeing_ = false;
}

int32_t TimerManager::CancelMatching(TimerPredicate predicate, void* argument, int32_t all) {
  if (predicate == nullptr) return 0;
  int32_t cancelled = 0;
  TimerRecord** heads[] = {&due_, &pending_};
  for (TimerRecord** head : heads) {
    TimerRecord* previous = nullptr;
    TimerRecord* record = *head;
    while (record != nullptr) {
      TimerRecord* next = record->next;
      if (predicate(record, argument) != 0) {
        DisposeTimer(record, previous, head);
        ++cancelled;
        if (!all) break;
      } else {
        previous = record;
      }
      record = next;
    }
    if (cancelled > 0 && !all) break;
  }
  // Outside a dispatch the records go now; the destroy callbacks run after
  // the walk, so whatever they add or cancel cannot upset it.
  if (!dispatching_) FreeDeferred();
  return cancelled;
}

void TimerManager::CancelAll() {
  bool was_cancelling = cancelling_all_;
  cancelling_all_ = true;
  CancelMatching(MatchAnyTimer, nullptr, 1);
  if (!dispatching_) FreeDeferred();
  cancelling_all_ = was_cancelling;
}

void TimerManager::Close() {
  closed_ = true;
  CancelAll();
}

void TimerManager::InsertDue(TimerRecord* record) {
  TimerRecord* previous = nullptr;
  TimerRecord* at = due_;
  while (at != nullptr && !FiresBefore(record, at)) {
    previous = at;
    at = at->next;
  }
  record->next = at;
  if (previous != nullptr) {
    previous->next = record;
  } else {
    due_ = record;
  }
}

void TimerManager::MergePending() {
  // The pending list is newest first; taking it oldest first destroys the
  // records that ran out in the order they fired.  The due order itself does
  // not depend on it (equal ticks go by the order added).
  TimerRecord* oldest_first = nullptr;
  while (pending_ != nullptr) {
    TimerRecord* record = pending_;
    pending_ = record->next;
    record->next = oldest_first;
    oldest_first = record;
  }
  while (oldest_first != nullptr) {
    TimerRecord* record = oldest_first;
    oldest_first = record->next;
    if (record->flags & kTimerCancelled) {
      AppendDeferred(record);
    } else {
      InsertDue(record);
    }
  }
}

void TimerManager::Dispatch() {
  if (dispatching_) return;
  // The flag stays set until the end, so that records cancelled by the
  // destroy callbacks of the final clean-up are deferred as well.
  dispatching_ = 1;
  MergePending();
  FreeDeferred();
  uint32_t now = sys_get_ticks();
  while (due_ != nullptr) {
    TimerRecord* record = due_;
    int32_t lateness = static_cast<int32_t>(now - record->due_tick);
    if (lateness < 0) break;
    due_ = record->next;
    record->next = pending_;
    pending_ = record;
    if (record->repeat != kRepeatForever) --record->repeat;
    if (record->callback != nullptr && !(record->flags & kTimerCancelled)) {
      record->flags |= kTimerRunning;
      record->callback(record->context, lateness);
      record->flags &= static_cast<uint8_t>(~kTimerRunning);
    }
    if (record->repeat < 0 && record->repeat != kRepeatForever) {
      record->flags |= kTimerCancelled;
    } else {
      // The next due time keeps the cadence of the first.
      record->due_tick += record->interval_ms;
    }
  }
  FreeDeferred();
  MergePending();
  FreeDeferred();
  // Destroy callbacks may have added timers; they wait in the pending list.
  dispatching_ = 0;
}
