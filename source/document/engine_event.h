// Events posted to elements: the EngineEvent record, the process-wide
// PostedEventQueue that keeps handler-raised events from nesting without
// bound, and the native handlers that the host registers by name.
#pragma once

#include <cstdint>

#include "platform/object_lifetimes.h"

class Browser;
class HTMLDocument;
class HTMLElement;

enum EngineEventType : int32_t {
  kEventClick = 1,
  kEventDoubleClick = 2,
  kEventKeyDown = 3,
  kEventKeyPress = 4,
  kEventKeyUp = 5,
  kEventPointerDown = 6,
  kEventPointerMove = 7,
  kEventPointerOut = 8,
  kEventPointerOver = 9,
  kEventPointerUp = 10,
  kEventFocus = 11,
  kEventUnfocus = 12,
  kEventLoad = 13,
  kEventUnload = 14,
  kEventSubmit = 15,
  kEventChange = 16,
  kEventEdit = 17,
  kEventReset = 18,
  // Native handlers only.
  kEventElementCreated = 19,
  kEventElementDestroyed = 20,
  kEventUnknownAttribute = 21,  // key: the attribute's name, y: its value
};

// Event flags.
constexpr uint8_t kEventCancelBubble = 1;
constexpr uint8_t kEventDefaultPrevented = 2;
constexpr uint8_t kEventShiftKey = 8;
constexpr uint8_t kEventControlKey = 16;

// Results of handlers and dispatch.
constexpr int kEventHandled = 0;
constexpr int kEventNotHandled = 1;
constexpr int kEventElementGone = 2;

struct EngineEvent {
  int32_t type = 0;
  // The pointer position (x also the key code); for kEventUnknownAttribute
  // the attribute's name and value (const char16_t*).
  intptr_t x = 0;
  intptr_t y = 0;
  HTMLElement* current = nullptr;  // whose handlers run now (set by dispatch)
  HTMLElement* source = nullptr;   // the dispatch target (set by dispatch)
  uint8_t flags = 0;
};

// A native event handler registered by name (at most 35 units).  The
// callback gets (browser, document, element, event, 8-bit argument) and
// answers an event result.
using NamedHandlerCallback = int (*)(Browser* browser, HTMLDocument* document,
                                     HTMLElement* element, EngineEvent* event,
                                     const char* argument);

class NamedHandler {
 public:
  static constexpr int kMaxNameLength = 35;
  NamedHandler(const char16_t* name, NamedHandlerCallback callback);
  virtual ~NamedHandler() = default;
  // 1 without a callback; otherwise the callback's answer.  The argument
  // text reaches the callback as 8-bit text (the low byte of each unit; an
  // empty text when there is none).
  virtual int Invoke(HTMLElement* element, EngineEvent* event, const char16_t* argument);
  virtual const char16_t* GetName() const { return name_; }
  void SetCallback(NamedHandlerCallback callback) { callback_ = callback; }

 private:
  char16_t name_[kMaxNameLength + 1];
  NamedHandlerCallback callback_;
};

// The process-wide index of 20 handlers through which `eventhandler`
// attributes find a handler by name.
constexpr int kNamedHandlerSlots = 20;
int AddNamedHandler(NamedHandler* handler);  // 0, or -1 when all slots are taken
// The first handler whose name equals the name ignoring ASCII case; null for
// a null name or none.
NamedHandler* FindNamedHandler(const char16_t* name);
// Finds by the first `length` units of name.
NamedHandler* FindNamedHandlerN(const char16_t* name, int32_t length);
void ClearNamedHandlers();

// Holds a weak reference to an element or document for the length of a step
// that may run handlers (which may delete either).
class LifeWatch {
 public:
  explicit LifeWatch(Referable* object) : ref_(object ? object->GetWeakRef() : nullptr) {}
  ~LifeWatch() { ReleaseWeakRef(ref_); }
  LifeWatch(const LifeWatch&) = delete;
  LifeWatch& operator=(const LifeWatch&) = delete;
  bool Alive() const { return ref_ && ref_->Get(); }

 private:
  WeakRef* ref_;
};

// A ring of 15 entries holding at most 14 {event, target}.  Each entry
// carries a ticket, so that a poster can learn the result of its own event
// whichever dispatch loop delivers it.
class PostedEventQueue {
 public:
  static constexpr int kSlots = 15;
  // A null target posts nothing (-1).  An entry queued for the same target
  // and type is overwritten in place (and keeps its ticket); a full ring
  // drops the event (-1).  The entry's ticket goes to `ticket` when given.
  int Post(const EngineEvent& event, HTMLElement* target, uint32_t* ticket = nullptr);
  // -1 when empty; otherwise copies the oldest entry out.
  int Pop(EngineEvent* event, HTMLElement** target, uint32_t* ticket = nullptr);
  // Removes every entry for the element; the posters waiting for them learn
  // that the element is gone.
  void Purge(HTMLElement* element);
  int Count() const;
  bool IsEmpty() const { return read_ == write_; }

 private:
  struct Entry {
    EngineEvent event;
    HTMLElement* target;
    uint32_t ticket;
  };
  uint32_t next_ticket_ = 0;
  Entry entries_[kSlots] = {};
  uint8_t read_ = 0;
  uint8_t write_ = 0;
};

// The queue made at engine start (null before and after).
void CreatePostedEventQueue();
void DestroyPostedEventQueue();
PostedEventQueue* GetPostedEventQueue();

// Posts the event and, unless 4 dispatch loops are already running,
// dispatches what is queued, in order.  Answers the result of this event's
// own dispatch (whichever loop ran it; 2 when its target was destroyed while
// it waited), or 1 when it waits for an outer loop or a full ring dropped it.
int PostEvent(HTMLElement* target, const EngineEvent& event);
