/*
 * Delivers engine events to elements and keeps the process-wide table of native handlers found by
 * name. PostEvent queues an event and then drains the queue itself, so a handler that posts again
 * starts a nested drain, which may deliver events an outer caller is waiting for. Results travel
 * back by ticket through a list of waits linked across those nested calls. Each popped event goes
 * to DispatchEvent, whose passes can end early on a handled event, a prevented default or a
 * destroyed element. The globals have no locking, so callers must share one thread.
 */
#include "document/engine_event.h"

#include <vector>

#include "document/html_document.h"
#include "document/html_element.h"
#include "platform/object_lifetimes.h"
#include "platform/sys.h"
#include "platform/wide_string.h"

// ---------------------------------------------------------------------------
// Named handlers
// ---------------------------------------------------------------------------

NamedHandler::NamedHandler(const char16_t* name, NamedHandlerCallback callback)
    : callback_(callback) {
  int n = 0;
  // Longer names are cut at 35 units, and a null name becomes an empty one.
  for (; name && n < kMaxNameLength && name[n]; ++n) name_[n] = name[n];
  name_[n] = 0;
}

int NamedHandler::Invoke(HTMLElement* element, EngineEvent* event, const char16_t* argument) {
  if (!callback_) return kEventNotHandled;
  HTMLDocument* document = element ? element->GetDocument() : nullptr;
  Browser* browser = document ? document->GetBrowser() : nullptr;
  char* narrow = argument ? WideToNarrowDup(argument) : nullptr;
  // The callback may get a null browser or document, and its argument text is freed as soon as it
  // returns.
  int result = callback_(browser, document, element, event, narrow ? narrow : "");
  FreeNarrowString(narrow);
  return result;
}

namespace {

// The table borrows its pointers: clearing it deletes no handler.
NamedHandler* g_named_handlers[kNamedHandlerSlots] = {};

char16_t FoldUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

}  // namespace

int AddNamedHandler(NamedHandler* handler) {
  if (!handler) return -1;
  // Names are not compared here, so a duplicate takes a slot of its own and lookup keeps finding
  // the one in the lower slot.
  for (NamedHandler*& slot : g_named_handlers) {
    if (!slot) {
      slot = handler;
      return 0;
    }
  }
  return -1;
}

NamedHandler* FindNamedHandlerN(const char16_t* name, int32_t length) {
  if (!name) return nullptr;
  for (NamedHandler* handler : g_named_handlers) {
    if (!handler) continue;
    const char16_t* own = handler->GetName();
    int32_t i = 0;
    while (i < length && own[i] && FoldUpper(own[i]) == FoldUpper(name[i])) ++i;
    // Both ends must match: with length 3, "foo" does not find a handler named "foobar", because
    // own[3] is not the terminator.
    if (i == length && own[i] == 0) return handler;
  }
  return nullptr;
}

NamedHandler* FindNamedHandler(const char16_t* name) {
  if (!name) return nullptr;
  return FindNamedHandlerN(name, static_cast<int32_t>(sys_wcslen(name)));
}

void ClearNamedHandlers() {
  for (NamedHandler*& slot : g_named_handlers) slot = nullptr;
}

// ---------------------------------------------------------------------------
// The posted-event queue
// ---------------------------------------------------------------------------

namespace {

// The posters whose events wait in the queue, innermost first: each learns
// its own event's result from the loop that delivers it.
struct PostWait {
  uint32_t ticket;
  int result;
  PostWait* next;
};
// The nodes live on the stack of the running PostEvent calls, so each must be unlinked before its
// call returns.
PostWait* g_post_waits = nullptr;

void ReportPostResult(uint32_t ticket, int result) {
  // The walk goes on after a match, because posts merged into one entry share its ticket and
  // several waits may need the result.
  for (PostWait* wait = g_post_waits; wait; wait = wait->next) {
    if (wait->ticket == ticket) wait->result = result;
  }
}

}  // namespace

int PostedEventQueue::Post(const EngineEvent& event, HTMLElement* target, uint32_t* ticket) {
  if (!target) return -1;
  for (uint8_t i = read_; i != write_; i = (i + 1) % kSlots) {
    if (entries_[i].target == target && entries_[i].event.type == event.type) {
      // The newer event takes over the older one's place in line, so repeated posts of one type
      // cannot fill the ring.
      entries_[i].event = event;
      if (ticket) *ticket = entries_[i].ticket;
      return 0;
    }
  }
  uint8_t next = (write_ + 1) % kSlots;
  // One slot stays unused so that read_ == write_ can only mean empty. With read_ 0 and write_ 14,
  // next is 0 and the event is dropped.
  if (next == read_) return -1;
  entries_[write_].event = event;
  entries_[write_].target = target;
  // 0 is never a ticket: a poster whose event was dropped waits for none.
  if (++next_ticket_ == 0) ++next_ticket_;
  entries_[write_].ticket = next_ticket_;
  if (ticket) *ticket = next_ticket_;
  write_ = next;
  return 0;
}

int PostedEventQueue::Pop(EngineEvent* event, HTMLElement** target, uint32_t* ticket) {
  if (read_ == write_) {
    if (target) *target = nullptr;
    return -1;
  }
  if (event) *event = entries_[read_].event;
  if (target) *target = entries_[read_].target;
  if (ticket) *ticket = entries_[read_].ticket;
  read_ = (read_ + 1) % kSlots;
  return 0;
}

void PostedEventQueue::Purge(HTMLElement* element) {
  uint8_t i = read_;
  while (i != write_) {
    if (entries_[i].target != element) {
      i = (i + 1) % kSlots;
      continue;
    }
    ReportPostResult(entries_[i].ticket, kEventElementGone);
    // The entries behind move up one place.
    for (uint8_t j = i; (j + 1) % kSlots != write_; j = (j + 1) % kSlots) {
      entries_[j] = entries_[(j + 1) % kSlots];
    }
    // Stepping back adds kSlots first, so 0 becomes 14. The index i stays put, since the entry
    // that moved into it has not been checked yet.
    write_ = (write_ + kSlots - 1) % kSlots;
  }
}

// Adding kSlots keeps the difference positive after a wrap: read_ 13 and write_ 2 give 4.
int PostedEventQueue::Count() const { return (write_ + kSlots - read_) % kSlots; }

namespace {
PostedEventQueue* g_event_queue = nullptr;
int g_dispatch_depth = 0;
constexpr int kMaxDispatchDepth = 4;
}  // namespace

void CreatePostedEventQueue() {
  if (!g_event_queue) g_event_queue = new PostedEventQueue();
}

void DestroyPostedEventQueue() {
  delete g_event_queue;
  g_event_queue = nullptr;
}

PostedEventQueue* GetPostedEventQueue() { return g_event_queue; }

int PostEvent(HTMLElement* target, const EngineEvent& event) {
  if (!g_event_queue) return kEventNotHandled;
  uint32_t ticket = 0;
  if (g_event_queue->Post(event, target, &ticket) != 0) ticket = 0;
  // The event stays queued here, and the loops already running will deliver it.
  if (g_dispatch_depth >= kMaxDispatchDepth) return kEventNotHandled;
  PostWait wait = {ticket, kEventNotHandled, g_post_waits};
  g_post_waits = &wait;
  ++g_dispatch_depth;
  EngineEvent copy;
  HTMLElement* queued = nullptr;
  uint32_t queued_ticket = 0;
  // The global is tested again on each turn because a handler may destroy the queue.
  while (g_event_queue && g_event_queue->Pop(&copy, &queued, &queued_ticket) == 0) {
    int result = queued->DispatchEvent(&copy);
    ReportPostResult(queued_ticket, result);
  }
  --g_dispatch_depth;
  // Inner loops end first, so this wait is the innermost one.
  g_post_waits = wait.next;
  return wait.result;
}

// ---------------------------------------------------------------------------
// Dispatch: native handlers, script handlers, default actions, each pass up
// the event-parent chain.
// ---------------------------------------------------------------------------


namespace {
// One pass up the event-parent chain.  An element whose event parent is not
// its tree parent (a label hands its events to its control) sends the pass to
// that element once and then on up its own ancestors; an element the pass
// has already reached is never given the event again, so labels that name
// themselves, something inside them or each other still end at the root.
class EventPath {
 public:
  explicit EventPath(HTMLElement* start) { visited_.push_back(start); }
  HTMLElement* Next(HTMLElement* element) {
    HTMLElement* next;
    // Leaving the redirected element resumes at the tree parent of the one that sent the pass
    // there. If L with parent P hands over to C, the order is L, C, P, and C's own parents are not
    // followed.
    if (resume_target_ != nullptr && element == resume_target_) {
      next = resume_;
      resume_target_ = nullptr;
      resume_ = nullptr;
    } else {
      next = element->GetEventParent();
      HTMLElement* real = element->GetParent();
      if (next != nullptr && next != real) {
        if (Visited(next)) {
          next = real;
        } else {
          resume_target_ = next;
          resume_ = real;
        }
      }
    }
    while (next != nullptr && Visited(next)) next = next->GetParent();
    if (next != nullptr) visited_.push_back(next);
    return next;
  }

 private:
  bool Visited(HTMLElement* element) const {
    for (HTMLElement* seen : visited_)
      if (seen == element) return true;
    return false;
  }
  std::vector<HTMLElement*> visited_;
  HTMLElement* resume_target_ = nullptr;
  HTMLElement* resume_ = nullptr;
};
}  // namespace

int HTMLElement::DispatchEvent(EngineEvent* event) {
  LifeWatch target(this);
  // A load event reaches its target alone in all three passes.
  bool bubbles = event->type != kEventLoad;
  event->source = this;
  // Only the two result bits are reset; the shift and control bits stay for the handlers.
  event->flags &= static_cast<uint8_t>(~(kEventCancelBubble | kEventDefaultPrevented));

  EventPath native_path(this);
  for (HTMLElement* element = this; element; element = bubbles ? native_path.Next(element) : nullptr) {
    event->current = element;
    LifeWatch current(element);
    int result = element->RunNativeHandlers(event);
    // This test must precede Next, which reads the element's parents.
    if (!current.Alive()) return kEventElementGone;
    if (result == kEventHandled || result == kEventElementGone) return result;
  }

  // These are the previous and next keys of focus navigation. Script handlers do not see them on
  // key down and so cannot prevent the move.
  bool focus_key = event->type == kEventKeyDown && (event->x == 0x1000B || event->x == 0x1000C);
  if (!focus_key) {
    // The native pass watched only the element it was on, so the target may have died while an
    // ancestor's handler ran.
    if (!target.Alive()) return kEventElementGone;
    EventPath script_path(this);
    for (HTMLElement* element = this; element; element = script_path.Next(element)) {
      event->current = element;
      LifeWatch current(element);
      int result = element->RunScriptHandler(event);
      if (!current.Alive() || result == kEventElementGone) return kEventElementGone;
      if ((event->flags & kEventCancelBubble) || !bubbles) break;
    }
    if (event->flags & kEventDefaultPrevented) return kEventHandled;
  }

  if (!target.Alive()) return kEventElementGone;
  // Each pass needs a new path, since the old one has already marked its elements as visited.
  EventPath default_path(this);
  for (HTMLElement* element = this; element; element = default_path.Next(element)) {
    event->current = element;
    LifeWatch current(element);
    int result = element->DefaultEventAction(event);
    if (!current.Alive()) return kEventElementGone;
    if (result == kEventHandled || result == kEventElementGone) return result;
    // A bubble cancelled during an earlier pass still counts here, so only the target's default
    // action runs.
    if ((event->flags & kEventCancelBubble) || !bubbles) break;
  }
  return kEventNotHandled;
}
