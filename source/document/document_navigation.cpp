// What a document does toward its surroundings: navigation requested for
// later (META refresh) on the browser's timers, addresses the user types,
// history pushes, restoring the focus, its view and the view's scrolling.

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "layout/display_manager.h"
#include "platform/rect.h"
#include "platform/sys.h"
#include "platform/sys_format.h"
#include "platform/timer_manager.h"
#include "platform/wide_string.h"
#include "url/transcoding_proxy.h"
#include "url/url.h"

namespace {

// A deferred navigation: the address (null reloads) and its document.
struct DeferredNavigation {
  char16_t* url_text;
  WeakRef* document;
};

HTMLDocument* DocumentOf(const DeferredNavigation* record) {
  return record->document ? static_cast<HTMLDocument*>(record->document->Get()) : nullptr;
}

}  // namespace

int32_t IsDeferredNavigationOf(const TimerRecord* record, void* document) {
  if (record->callback != &HTMLDocument::RunDeferredNavigation || !record->context) return 0;
  const DeferredNavigation* navigation = static_cast<const DeferredNavigation*>(record->context);
  // A record whose document is gone belongs to nobody.
  return DocumentOf(navigation) == document && document ? 1 : 0;
}

void HTMLDocument::NavigateLater(const char16_t* url_text, int32_t delay_ms) {
  CancelDeferredNavigation();
  if (delay_ms > 0) {
    TimerManager* timers = browser_ ? browser_->GetTimerManager() : nullptr;
    if (!timers) return;
    DeferredNavigation* record = static_cast<DeferredNavigation*>(sys_malloc(sizeof(DeferredNavigation)));
    if (!record) return;
    record->url_text = url_text ? DupWideString(url_text) : nullptr;
    record->document = GetWeakRef();
    if (url_text && !record->url_text) {
      FreeDeferredNavigation(record);
      return;
    }
    if (timers->AddTimer(RunDeferredNavigation, FreeDeferredNavigation, record, delay_ms, 0, __FILE__,
                         __LINE__) == TimerManager::kNoTimer) {
      FreeDeferredNavigation(record);
    }
  } else if (delay_ms == 0 && url_text) {
    SetPendingURL(url_text, nullptr);
    LoadPendingURL(1);
  }
}

void HTMLDocument::CancelDeferredNavigation() {
  TimerManager* timers = browser_ ? browser_->GetTimerManager() : nullptr;
  if (timers) timers->CancelMatching(IsDeferredNavigationOf, this, 1);
}

void HTMLDocument::RunDeferredNavigation(void* context, int32_t) {
  DeferredNavigation* record = static_cast<DeferredNavigation*>(context);
  HTMLDocument* document = DocumentOf(record);
  if (!document) return;
  if (record->url_text) {
    // Leaving the page for another records it in the history; a javascript:
    // address runs in the page and leaves it where it is.
    Url target(record->url_text, document->GetBaseURL());
    if (target.GetScheme() != kSchemeJavascript) document->PushHistory();
    document->SetPendingURL(record->url_text, nullptr);
    document->LoadPendingURL(1);
  } else {
    Url address(*document->GetURL());
    document->Load(&address, 1);
  }
}

void HTMLDocument::FreeDeferredNavigation(void* context) {
  DeferredNavigation* record = static_cast<DeferredNavigation*>(context);
  if (!record) return;
  FreeWideString(record->url_text);
  ReleaseWeakRef(record->document);
  sys_free(record);
}

// ---------------------------------------------------------------------------
// Typed addresses
// ---------------------------------------------------------------------------

namespace {

bool Contains(const char16_t* text, const char* part) { return FindNarrowInWide(text, part) != nullptr; }

// Whether the authority of the address (after "scheme://" when there is one,
// up to the path) names a user: such an address carries credentials, which
// must never travel inside the service's query.
bool NamesUser(const char16_t* text) {
  const char16_t* start = FindNarrowInWide(text, "://");
  start = start ? start + 3 : text;
  for (const char16_t* p = start; *p && *p != u'/' && *p != u'?' && *p != u'#'; ++p) {
    if (*p == u'@') return true;
  }
  return false;
}

// "http://" + service host [+ ":" port] + "/gwt/n?u=http://" + the text
// escaped for the query; null without memory.
char16_t* TranscodedAddress(const char16_t* text) {
  char head[64 + TranscodingProxy::kMaxHostLength];
  uint16_t port = TranscodingProxy::GetPort();
  if (port != 80) {
    sys_snprintf(head, sizeof head, "http://%s:%u%s", TranscodingProxy::GetHost(), static_cast<unsigned>(port),
                 TranscodingProxy::kPathPrefix);
  } else {
    sys_snprintf(head, sizeof head, "http://%s%s", TranscodingProxy::GetHost(), TranscodingProxy::kPathPrefix);
  }
  int32_t head_length = static_cast<int32_t>(sys_strlen(head));
  int32_t tail_length = TranscodingProxy::EscapeQueryText(nullptr, text, -1);
  char16_t* address = static_cast<char16_t*>(sys_malloc((head_length + tail_length + 1) * sizeof(char16_t)));
  if (!address) return nullptr;
  NarrowToWideCopy(address, head);
  TranscodingProxy::EscapeQueryText(address + head_length, text, -1);
  address[head_length + tail_length] = 0;
  return address;
}

char16_t* Concat(const char* before, const char16_t* text, const char* after) {
  int32_t a = static_cast<int32_t>(sys_strlen(before));
  int32_t n = static_cast<int32_t>(sys_wcslen(text));
  int32_t b = static_cast<int32_t>(sys_strlen(after));
  char16_t* address = static_cast<char16_t*>(sys_malloc((a + n + b + 1) * sizeof(char16_t)));
  if (!address) return nullptr;
  NarrowToWideCopy(address, before);
  sys_memcpy(address + a, text, n * sizeof(char16_t));
  NarrowToWideCopy(address + a + n, after);
  return address;
}

}  // namespace

void HTMLDocument::NavigateToUserText(const char16_t* text, int push_history) {
  if (push_history) PushHistory();
  if (!text) text = u"";
  const bool service = TranscodingProxy::IsActive();
  char16_t* address = nullptr;
  if (text[0] && !Contains(text, "://")) {
    if (!sys_wcschr(text, u'.')) {
      address = Concat("http://www.", text, ".com");
    } else if (service && !NamesUser(text)) {
      address = TranscodedAddress(text);
    } else {
      address = Concat("http://", text, "");
    }
  } else if (service && CompareWideNarrowN(text, "http://", 7) == 0 &&
             !TranscodingProxy::NamesServiceSite(text) && !NamesUser(text)) {
    // Only a plain http address goes through the service, without its
    // "http://" (the service's own prefix ends with it).
    address = TranscodedAddress(text + 7);
  }
  // Other texts (other schemes, the service's own pages, addresses with
  // credentials, and any address while memory runs out) load as typed.
  SetPendingURL(address ? address : text, nullptr);
  FreeWideString(address);
  LoadPendingURL(1);
}

void HTMLDocument::PushHistory() {
  if (!browser_) return;
  int32_t x = 0;
  int32_t y = 0;
  if (view_) {
    x = view_->GetViewRect().left;
    y = view_->GetViewRect().top;
  }
  char16_t* text = url_.ToNewString();
  if (text && text[0]) browser_->PushHistory(text, x, y, this);
  Url::FreeString(text);
}

// ---------------------------------------------------------------------------
// Focus, view and scrolling
// ---------------------------------------------------------------------------

void HTMLDocument::RestoreFocus() {
  HTMLElement* element = GetFocusedElement();
  SetFocusedElement(nullptr);
  if (element) element->SetFocus(nullptr, 0);
}

void HTMLDocument::SetView(DisplayManager* view) {
  if (view_) view_->SetContent(nullptr);
  view_ = view;
  if (view_) view_->SetContent(body_ ? body_->GetDisplay(1) : nullptr);
}

void HTMLDocument::ScrollTo(int32_t x, int32_t y) {
  if (!view_) return;
  const Rect& now = view_->GetViewRect();
  int32_t width = now.right - now.left;
  int32_t height = now.bottom - now.top;
  view_->SetViewRect(Rect{x, y, x + width, y + height});
}

void HTMLDocument::ScrollBy(int32_t dx, int32_t dy) {
  if (view_) ScrollTo(view_->GetViewRect().left + dx, view_->GetViewRect().top + dy);
}

void HTMLDocument::SetScrollX(int32_t x) {
  if (view_) ScrollTo(x, view_->GetViewRect().top);
}

void HTMLDocument::SetScrollY(int32_t y) {
  if (view_) ScrollTo(view_->GetViewRect().left, y);
}

int32_t HTMLDocument::GetScrollX() const { return view_ ? view_->GetViewRect().left : 0; }
int32_t HTMLDocument::GetScrollY() const { return view_ ? view_->GetViewRect().top : 0; }

int HTMLDocument::ScrollToAnchor(const char16_t* name) {
  BodyFocusHolder* box = body_ ? body_->GetBodyBox() : nullptr;
  if (!box || !box->AcceptsFocusChanges() || !view_) {
    // Not laid out yet: the end of the page's load scrolls there.
    char16_t* copy = name ? DupWideString(name) : nullptr;
    FreeWideString(pending_anchor_);
    pending_anchor_ = copy;
    return 0;
  }
  AnchorByNameFinder anchors(name);
  HTMLElement* anchor = name ? Walk(&anchors, nullptr) : nullptr;
  if (!anchor) return 0;
  NthDisplayedFinder displayed(0, anchor);
  HTMLElement* shown = Walk(&displayed, nullptr);
  DisplayElement* display = shown ? shown->GetExistingDisplay() : nullptr;
  if (!display) return 0;
  Rect at;
  view_->GetDisplayRectInContent(&at, display);
  ScrollTo(0, at.top);
  FreeWideString(pending_anchor_);
  pending_anchor_ = nullptr;
  return 1;
}

void HTMLDocument::ApplyPendingScroll() {
  if (char16_t* anchor = pending_anchor_) {
    // Taken first; an anchor the page cannot scroll to yet (not laid out)
    // is kept again by ScrollToAnchor for the next layout.
    pending_anchor_ = nullptr;
    ScrollToAnchor(anchor);
    FreeWideString(anchor);
  } else if (flags_ & kDocumentScrollPending) {
    ScrollTo(pending_scroll_x_, pending_scroll_y_);
    flags_ &= static_cast<uint16_t>(~kDocumentScrollPending);
  }
}

// ---------------------------------------------------------------------------
// Frame documents
// ---------------------------------------------------------------------------

namespace {

// Counts the frame documents below a document, depth first, until the
// count passes the limit.
class FrameDocumentCounter : public ElementVisitor {
 public:
  FrameDocumentCounter(int32_t limit, int32_t depth) : limit_(limit), depth_(depth) {}
  int Match(HTMLElement* element, void*) override {
    int32_t type = element->GetElementType();
    if (type != kElementFrame && type != kElementIFrame) return 0;
    HTMLDocument* inner = element->GetFrameDocument();
    if (!inner) return 0;
    ++count_;
    if (count_ <= limit_ && depth_ < HTMLDocument::kMaxFrameDepth) {
      FrameDocumentCounter below(limit_ - count_, depth_ + 1);
      inner->Walk(&below, nullptr);
      count_ += below.count_;
    }
    return count_ > limit_ ? 1 : 0;
  }
  int32_t count() const { return count_; }

 private:
  int32_t limit_;
  int32_t depth_;
  int32_t count_ = 0;
};

}  // namespace

int32_t HTMLDocument::CountFrameDocuments(int32_t limit) {
  FrameDocumentCounter counter(limit, GetFrameDepth());
  Walk(&counter, nullptr);
  return counter.count();
}
