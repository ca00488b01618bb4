// The focus of elements and the default key navigation: next and previous
// in tab order (across the frames of a page), the moves that keep the focus
// in view, and the directional moves of the control-arrow keys.  Also the
// document a link target names.

#include <cstdint>

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "layout/display_manager.h"
#include "platform/rect.h"
#include "platform/wide_string.h"

namespace {

constexpr intptr_t kKeyUp = 0x10003;
constexpr intptr_t kKeyDown = 0x10004;
constexpr intptr_t kKeyPrevious = 0x1000B;
constexpr intptr_t kKeyNext = 0x1000C;
constexpr intptr_t kKeyLeft = 0x1001A;
constexpr intptr_t kKeyRight = 0x1001B;

BodyFocusHolder* BodyBoxOf(HTMLDocument* document) {
  HTMLBodyElement* body = document ? document->GetBody() : nullptr;
  BodyFocusHolder* box = body ? body->GetBodyBox() : nullptr;
  return box && box->AcceptsFocusChanges() ? box : nullptr;
}

DisplayManager* ManagerOf(DisplayElement* display) { return display ? display->GetManager() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Focus
// ---------------------------------------------------------------------------

void HTMLElement::SetFocus(HTMLElement* sub_target, int32_t index) {
  if (sub_target || index || RareOrNull()) {
    RareFields* rare = Rare();
    rare->focus_sub_target = sub_target;
    rare->focus_index = index;
  }
  HTMLDocument* document = GetDocument();
  if (!document) return;
  document->SetFocusedElement(nullptr);
  BodyFocusHolder* box = BodyBoxOf(document);
  if (!box) {
    // Not laid out yet: the document focuses the element when loading ends.
    document->SetFocusedElement(this);
    return;
  }
  LifeWatch self(this);
  DisplayElement* display = GetExistingDisplay();
  if (DisplayManager* manager = ManagerOf(display)) {
    if (manager->SetFocus(display) == kEventElementGone || !self.Alive()) return;
    display = GetExistingDisplay();
  } else {
    // The BODY's box holds the focus for an element without a display; the
    // first display of its subtree stands for it.
    if (box->FocusElement(this) == kEventElementGone || !self.Alive()) return;
    NthDisplayedFinder displayed(0, nullptr);
    HTMLElement* shown = FindInSubtree(&displayed, nullptr);
    display = shown ? shown->GetExistingDisplay() : nullptr;
  }
  if (this == document->GetBody()) return;
  if (DisplayManager* manager = ManagerOf(display)) manager->ScrollIntoView(display);
}

void HTMLElement::Blur() {
  DisplayElement* display = GetExistingDisplay();
  if (DisplayManager* manager = ManagerOf(display)) {
    manager->KillFocus(display);
  } else if (BodyFocusHolder* box = BodyBoxOf(GetDocument())) {
    box->BlurElement(this);
  }
}

// ---------------------------------------------------------------------------
// Next and previous focusable element
// ---------------------------------------------------------------------------

namespace {

bool IsShownFrame(HTMLElement* element) {
  int32_t type = element->GetElementType();
  if (type != kElementFrame && type != kElementIFrame) return false;
  if (!element->GetFrameDocument()) return false;
  return element->GetDisplayKind() != kDisplayNone && element->GetVisibility() != kVisibilityHidden;
}

// The frames of a page in order: each frame element of a document's tree,
// followed by the frames of the document it shows.  Collects the frame just
// after `holder` (the first one when holder is null) and the one just before
// it (the last one when holder is null).
class FrameSequence : public ElementVisitor {
 public:
  explicit FrameSequence(HTMLElement* holder) : holder_(holder), passed_(holder == nullptr) {}
  void Visit(HTMLDocument* document, int32_t depth) {
    depth_ = depth;
    document->Walk(this, nullptr);
  }
  int Match(HTMLElement* element, void*) override {
    int32_t type = element->GetElementType();
    if (type != kElementFrame && type != kElementIFrame) return 0;
    if (element == holder_) {
      passed_ = true;
    } else if (IsShownFrame(element)) {
      if (passed_ && !after_) after_ = element;
      if (!passed_ || !holder_) before_ = element;
    }
    HTMLDocument* inner = element->GetFrameDocument();
    if (inner && depth_ < HTMLDocument::kMaxFrameDepth) {
      int32_t depth = depth_;
      Visit(inner, depth + 1);
      depth_ = depth;
    }
    return 0;
  }
  HTMLElement* after() const { return after_; }
  HTMLElement* before() const { return before_; }

 private:
  HTMLElement* holder_;
  bool passed_;
  int32_t depth_ = 0;
  HTMLElement* after_ = nullptr;
  HTMLElement* before_ = nullptr;
};

HTMLElement* FirstInTabOrder(HTMLDocument* document) {
  FirstInTabOrderFinder finder;
  document->Walk(&finder, nullptr);
  return finder.GetResult();
}

HTMLElement* LastInTabOrder(HTMLDocument* document) {
  LastInTabOrderFinder finder;
  document->Walk(&finder, nullptr);
  return finder.GetResult();
}

HTMLElement* OrBody(HTMLElement* element, HTMLDocument* document) {
  return element ? element : document->GetBody();
}

}  // namespace

HTMLElement* HTMLElement::FindNextFocusable(int cross_frames, int wrap) {
  HTMLDocument* document = GetDocument();
  if (!document) return nullptr;
  NextInTabOrderFinder next(this);
  document->Walk(&next, nullptr);
  if (HTMLElement* found = next.GetResult()) return found;
  if (cross_frames) {
    HTMLDocument* top = document->GetTopDocument();
    FrameSequence frames(document == top ? nullptr : document->GetFrameElement());
    frames.Visit(top, 0);
    if (HTMLElement* frame = frames.after()) {
      HTMLDocument* inner = frame->GetFrameDocument();
      return OrBody(FirstInTabOrder(inner), inner);
    }
    return OrBody(FirstInTabOrder(top), top);
  }
  return wrap ? FirstInTabOrder(document) : nullptr;
}

HTMLElement* HTMLElement::FindPreviousFocusable(int cross_frames, int wrap) {
  HTMLDocument* document = GetDocument();
  if (!document) return nullptr;
  PreviousInTabOrderFinder previous(this);
  document->Walk(&previous, nullptr);
  if (HTMLElement* found = previous.GetResult()) return found;
  if (cross_frames) {
    HTMLDocument* top = document->GetTopDocument();
    FrameSequence frames(document == top ? nullptr : document->GetFrameElement());
    frames.Visit(top, 0);
    if (HTMLElement* frame = frames.before()) {
      HTMLDocument* inner = frame->GetFrameDocument();
      return OrBody(LastInTabOrder(inner), inner);
    }
    return OrBody(LastInTabOrder(top), top);
  }
  return wrap ? LastInTabOrder(document) : nullptr;
}

// ---------------------------------------------------------------------------
// Key navigation
// ---------------------------------------------------------------------------

namespace {

// Moves on from `target` (focused already) while the focused element is out
// of view.  A page on which nothing can come into view (no view, everything
// scrolled away) ends after one full pass through the tab order, with the
// focus back on the first target.
void MoveWhileOutOfView(HTMLElement* target, bool forward) {
  LifeWatch first_alive(target);
  HTMLElement* first = target;
  HTMLElement* second = nullptr;
  WeakRef* current = target->GetWeakRef();
  // Another bound besides the full pass: a tab order that handlers change
  // as it is walked still ends.
  constexpr int32_t kMaxMoves = 100000;
  for (int32_t moves = 0; moves < kMaxMoves; ++moves) {
    HTMLElement* element = current ? static_cast<HTMLElement*>(current->Get()) : nullptr;
    if (!element || element->IsInView()) break;
    HTMLElement* next = forward ? element->FindNextFocusable(1, 1) : element->FindPreviousFocusable(1, 1);
    if (!next) break;
    if (next == first || next == second) {
      // A full pass found nothing in view.
      if (first_alive.Alive()) first->SetFocus(nullptr, 0);
      break;
    }
    if (!second) second = next;
    AssignWeakRef(&current, next);
    next->SetFocus(nullptr, 0);
  }
  ReleaseWeakRef(current);
}

// Rectangles turned so that every direction becomes a move toward smaller x.
struct Turned {
  int64_t l, t, r, b;
};

Turned Turn(const Rect& x, intptr_t key) {
  int64_t l = x.left, t = x.top, r = x.right, b = x.bottom;
  switch (key) {
    case kKeyUp:
      return Turned{t, -r, b, -l};
    case kKeyDown:
      return Turned{-b, l, -t, r};
    case kKeyRight:
      return Turned{-r, t, -l, b};
    default:
      return Turned{l, t, r, b};
  }
}

int64_t Distance(const Turned& o, const Turned& x) { return o.l - x.r; }

int64_t VerticalGap(const Turned& o, const Turned& x) {
  if (x.b < o.t) return o.t - x.b;
  if (x.t > o.b) return x.t - o.b;
  return 0;
}

bool InRow(const Turned& o, const Turned& x) { return x.t <= o.b && x.b >= o.t; }

int64_t VerticalOverlap(const Turned& o, const Turned& x) { return x.t < o.t ? x.b - o.t : o.b - x.t; }

// Squares a gap without overflow: gaps come from 32-bit pixel coordinates,
// and each is held to 31 bits before it is squared.
int64_t Square(int64_t v) {
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < -INT32_MAX) v = -INT32_MAX;
  return v * v;
}

// The directional comparison: whether candidate C (with its gap) beats the
// best B so far, in the turned coordinates of origin O.
bool Beats(const Turned& o, const Turned& c, int64_t c_gap, const Turned& b) {
  bool b_row = InRow(o, b);
  bool c_row = InRow(o, c);
  if (b_row != c_row) return c_row;
  int64_t c_distance = Distance(o, c);
  int64_t b_distance = Distance(o, b);
  if (c_row) {
    int c_score = 0;
    int b_score = 0;
    if (c.r >= b.l && b.r >= c.l) {
      c_score = c.t >= o.t && c.b <= o.b ? 1 : 0;
      b_score = b.t >= o.t && b.b <= o.b ? 1 : 0;
      if (c_score != b_score) return c_score > b_score;
    }
    if (c_distance != b_distance) return c_distance < b_distance;
    if (c_score != 0) return false;
    return VerticalOverlap(o, c) > VerticalOverlap(o, b);
  }
  int64_t c_vgap = VerticalGap(o, c);
  int64_t b_vgap = VerticalGap(o, b);
  if (b_vgap < c_vgap && b_distance <= c_gap) return false;
  if (b_vgap > c_vgap && b_distance >= c_gap) return true;
  int64_t c_value = Square(c_vgap) + Square((c_gap + 1) >> 1);
  int64_t b_value = Square(b_vgap) + Square((b_distance + 1) >> 1);
  return c_value < b_value;
}

struct DirectionalSearch {
  Turned origin;
  intptr_t key;
  bool found = false;
  Turned best{};
  HTMLElement* element = nullptr;     // the candidate that wins
  HTMLElement* sub_target = nullptr;  // the displayed element of its rectangle
  int32_t index = 0;

  void Offer(HTMLElement* candidate, HTMLElement* shown, int32_t rect_index, const Rect& rect) {
    Turned c = Turn(rect, key);
    int64_t gap = 0;
    if (c.r < origin.l) {
      gap = Distance(origin, c);
    } else if (c.r > ((origin.l + origin.r) >> 1)) {
      return;
    }
    // Within 45 degrees of the direction.
    if (VerticalGap(origin, c) > gap) return;
    if (found && !Beats(origin, c, gap, best)) return;
    found = true;
    best = c;
    element = candidate;
    sub_target = shown;
    index = rect_index;
  }
};

// The element after `element` in pre-order within the subtree of `root`.
HTMLElement* NextWithin(HTMLElement* element, HTMLElement* root) {
  if (HTMLElement* child = element->GetFirstChild()) return child;
  for (HTMLElement* at = element; at && at != root; at = at->GetParent()) {
    if (HTMLElement* next = at->GetNextSibling()) return next;
  }
  return nullptr;
}

}  // namespace

int HTMLElement::HandleNavigationKey(EngineEvent* event) {
  if (!event || event->type != kEventKeyDown) return kEventNotHandled;
  const intptr_t key = event->x;
  const bool arrow = key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight;
  if (arrow ? !(event->flags & kEventControlKey) : (key != kKeyNext && key != kKeyPrevious)) {
    return kEventNotHandled;
  }
  LifeWatch self(this);
  Blur();
  if (!self.Alive()) return kEventElementGone;
  HTMLDocument* document = GetDocument();

  if (!arrow) {
    const bool forward = key == kKeyNext;
    HTMLElement* target = nullptr;
    if (IsInView() || !document) {
      target = forward ? FindNextFocusable(1, 1) : FindPreviousFocusable(1, 1);
    } else if (forward) {
      FirstVisibleInTabOrderFinder visible;
      document->Walk(&visible, nullptr);
      target = visible.GetResult() ? visible.GetResult() : FindNextFocusable(1, 1);
    } else {
      LastVisibleInTabOrderFinder visible;
      document->Walk(&visible, nullptr);
      target = visible.GetResult() ? visible.GetResult() : FindPreviousFocusable(1, 1);
    }
    if (!target) return kEventHandled;
    {
      LifeWatch target_alive(target);
      target->SetFocus(nullptr, 0);
      if (target_alive.Alive()) MoveWhileOutOfView(target, forward);
    }
    return self.Alive() ? kEventHandled : kEventElementGone;
  }

  // Directional move from the remembered rectangle (or the first one).
  Rect origin_rect;
  HTMLElement* sub_target = GetFocusSubTarget();
  HTMLElement* origin_element = sub_target ? sub_target : this;
  int32_t origin_index = sub_target ? GetFocusIndex() : 0;
  if (!document || origin_element->GetBoundingRect(&origin_rect, origin_index) != 0) {
    SetFocus(nullptr, 0);
    return self.Alive() ? kEventHandled : kEventElementGone;
  }
  DirectionalSearch search;
  search.key = key;
  search.origin = Turn(origin_rect, key);
  HTMLElement* body = document->GetBody();
  for (HTMLElement* candidate = body; candidate; candidate = NextWithin(candidate, body)) {
    if (candidate == this || candidate->GetTabIndex() == -1) continue;
    for (HTMLElement* shown = candidate; shown; shown = NextWithin(shown, candidate)) {
      if (!shown->GetExistingDisplay()) continue;
      Rect rect;
      for (int32_t i = 0; shown->GetBoundingRect(&rect, i) == 0; ++i) search.Offer(candidate, shown, i, rect);
    }
  }
  if (search.element) {
    search.element->SetFocus(search.sub_target, search.index);
  } else {
    SetFocus(GetFocusSubTarget(), GetFocusIndex());
  }
  return self.Alive() ? kEventHandled : kEventElementGone;
}

// ---------------------------------------------------------------------------
// Link targets
// ---------------------------------------------------------------------------

HTMLDocument* HTMLElement::ResolveTargetDocument(const char16_t* target) {
  HTMLDocument* document = GetDocument();
  if (!document) return nullptr;
  if (!target || !target[0]) target = document->GetBaseTarget();
  if (!target || !target[0]) return document;
  HTMLDocument* answer = document;
  if (CompareWideNarrowNoCase(target, "_top") == 0) {
    for (int32_t steps = 0; steps < HTMLDocument::kMaxFrameDepth + 1; ++steps) {
      if (answer->IsQuarantined()) break;
      HTMLDocument* parent = answer->GetParentDocument();
      if (!parent) break;
      answer = parent;
    }
  } else if (CompareWideNarrowNoCase(target, "_parent") == 0) {
    HTMLDocument* parent = document->GetParentDocument();
    if (parent && !document->IsQuarantined()) answer = parent;
  } else if (CompareWideNarrowNoCase(target, "_self") == 0) {
    answer = document;
  } else if (CompareWideNarrowNoCase(target, "_blank") == 0) {
    Browser* browser = document->GetBrowser();
    if (browser) {
      HostEvent open;
      open.Init(kHostEventOpenWindow, nullptr, document);
      int32_t reply = browser->SendHostEvent(&open);
      HTMLDocument* opened = static_cast<HTMLDocument*>(open.object);
      if (reply != 2 && opened) {
        opened->SetURL(document->GetBaseURL());
        answer = opened;
      }
    }
  } else {
    // The frame of that name, in this page and then in the pages around
    // it, not past a quarantined frame; else the last page searched.
    FrameByNameFinder frames(target);
    for (int32_t steps = 0; steps < HTMLDocument::kMaxFrameDepth + 1; ++steps) {
      if (HTMLElement* frame = answer->Walk(&frames, nullptr)) {
        answer = frame->GetFrameDocument();
        break;
      }
      HTMLDocument* parent = answer->GetParentDocument();
      if (answer->IsQuarantined() || !parent) break;
      answer = parent;
    }
  }
  return answer ? answer : document;
}
