#include "browser/host_browser.h"

#include <climits>
#include <new>
#include <vector>

#include "document/html_document.h"
#include "layout/display_manager.h"
#include "layout/font_word.h"
#include "layout/render_context.h"
#include "net/http_connection.h"
#include "net/load_job.h"
#include "net/stream_pool.h"
#include "platform/object_lifetimes.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "url/url.h"

namespace {

// The HTTP client's pool of parked connections.
const KeepAliveOperations kHttpKeepAlivePool = {KeepAlivePool::ExpireIdle, KeepAlivePool::TimeToNextExpiry};
const KeepAliveOperations* g_keep_alive = &kHttpKeepAlivePool;

// The context of the pending keep-alive timer: the browser and the timer's
// own id, so that a record destroyed late never forgets a newer timer.
struct KeepAliveTicket {
  HostBrowser* browser;
  uint16_t id;
};

// Whether the job's document is `document` or shown in a frame below it.
bool JobBelongsTo(LoadJob* job, HTMLDocument* document) {
  HTMLDocument* own = job->GetDocument();
  return own != nullptr && (own == document || document->IsAncestorOf(own));
}

// Whether the document or one above it is being stopped.
bool IsBeingStopped(HTMLDocument* document) {
  for (int32_t steps = 0; document != nullptr && steps <= HTMLDocument::kMaxFrameDepth;
       document = document->GetParentDocument(), ++steps) {
    if (document->GetFlags() & kDocumentStopping) return true;
  }
  return false;
}

void ReplaceText(char16_t** field, const char16_t* text) {
  FreeWideString(*field);
  *field = text != nullptr ? DupWideString(text) : nullptr;
}

}  // namespace

void SetKeepAliveOperations(const KeepAliveOperations* operations) {
  g_keep_alive = operations != nullptr ? operations : &kHttpKeepAlivePool;
}

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------

HostBrowser::HostBrowser(const BrowserHostRecord* host, const char16_t* home_url)
    : fonts_(host != nullptr ? host->port : nullptr) {
  job_queue_.InitPointerList();
  if (host != nullptr) {
    user_data_ = host->user_data;
    services_ = host->services;
    port_ = host->port;
    event_callback_ = host->event_callback;
  }
  MakeViews();
  top_document_ = new HTMLDocument(this);
  top_document_->Clear();
  top_document_->SetView(document_manager_);
  if (home_url != nullptr) home_url_ = DupWideString(home_url);
  SetStatusText(u"");
}

HostBrowser::~HostBrowser() {
  // Timers go first and no new ones are taken: their contexts point into the
  // documents deleted below.
  timers_.Close();
  HTMLDocument* document = top_document_;
  top_document_ = nullptr;
  delete document;
  delete view_manager_;
  view_manager_ = nullptr;
  delete document_manager_;
  document_manager_ = nullptr;
  FreeWideString(home_url_);
  home_url_ = nullptr;
  FreeWideString(transient_text_);
  transient_text_ = nullptr;
  FreeWideString(status_text_);
  status_text_ = nullptr;
  if (render_context_ != nullptr) {
    render_context_->Destroy();
    render_context_->Release();
    render_context_ = nullptr;
  }
  running_ = 0;
  AbortQueuedJobs([](LoadJob*) { return true; }, false);
}

void HostBrowser::MakeViews() {
  // Without a port, or without memory, the browser has no views: a document
  // without a view loads but shows nothing.
  if (port_ == nullptr) return;
  view_manager_ = new (std::nothrow) DisplayManager();
  if (view_manager_ == nullptr) return;
  render_context_ = new (std::nothrow) RenderContext(port_);
  if (render_context_ == nullptr) {
    delete view_manager_;
    view_manager_ = nullptr;
    return;
  }
  render_context_->AddRef();
  document_manager_ = new (std::nothrow) DisplayManager();
  if (document_manager_ == nullptr) {
    render_context_->Destroy();
    render_context_->Release();
    render_context_ = nullptr;
    delete view_manager_;
    view_manager_ = nullptr;
    return;
  }
  Rect canvas;
  render_context_->GetCanvasRect(&canvas);
  document_manager_->SetScrollBarMode(kScrollBarsAuto);
  // The page is read aloud by its own view: the window's view around it
  // draws nothing else that could be read.
  document_manager_->SetPageReader(true);
  view_manager_->SetRenderContext(render_context_);
  view_manager_->SetContent(document_manager_);
  view_manager_->SetRect(canvas);
  view_manager_->SetViewRect(Rect{0, 0, canvas.right - canvas.left, canvas.bottom - canvas.top});
  view_manager_->Invalidate();
}

void HostBrowser::Close(int32_t argument) {
  AbortQueuedJobs([](LoadJob*) { return true; }, true);
  if (!running_) job_queue_.Clear();
  close_argument_ = argument;
  if (!running_ && lock_count_ < 1) {
    delete this;
    return;
  }
  close_pending_ = 1;
}

void HostBrowser::Lock() { ++lock_count_; }

void HostBrowser::Unlock() {
  if (lock_count_ <= 0) return;
  --lock_count_;
  if (lock_count_ == 0 && close_pending_) Close(close_argument_);
}

int32_t HostBrowser::GetHostRecord(BrowserHostRecord* record) const {
  if (record == nullptr) return 0;
  record->port = port_;
  record->services = services_;
  record->user_data = user_data_;
  return 0;
}

// ---------------------------------------------------------------------------
// Host events and status
// ---------------------------------------------------------------------------

int32_t HostBrowser::SendHostEvent(HostEvent* record) {
  if (event_callback_ == nullptr) return 1;
  return event_callback_(this, record);
}

void HostBrowser::ReportStatus(const char16_t* text) {
  HostEvent event;
  event.Init(kHostEventStatusText, text, nullptr);
  SendHostEvent(&event);
}

void HostBrowser::SetStatusText(const char16_t* text) {
  ReplaceText(&status_text_, text);
  ReportStatus(status_text_);
}

void HostBrowser::SetTransientStatus(const char16_t* text, int32_t owner) {
  ReplaceText(&transient_text_, text);
  transient_owner_ = owner;
  ReportStatus(transient_text_);
}

void HostBrowser::ClearTransientStatus(int32_t owner) {
  if (owner != transient_owner_) return;
  FreeWideString(transient_text_);
  transient_text_ = nullptr;
  if (status_text_ != nullptr) ReportStatus(status_text_);
}

void HostBrowser::OnTitleChanged(const char16_t*) {}

NamedHandler* HostBrowser::GetTagHandler(int32_t) {
  // The shell installs no per-tag handlers.
  return nullptr;
}

// ---------------------------------------------------------------------------
// History
// ---------------------------------------------------------------------------

void HostBrowser::PushHistory(const char16_t* url, int32_t x, int32_t y, HTMLDocument* document) {
  if (url == nullptr) return;
  char16_t* copy = DupWideString(url);
  if (copy == nullptr) return;  // nothing moves without memory
  back_.Push(copy, x, y, document);
  forward_.Clear();
}

void HostBrowser::ForgetDocumentHistory(HTMLDocument* document) {
  back_.ForgetDocument(document);
  forward_.ForgetDocument(document);
}

const char16_t* HostBrowser::GetReferrer(HTMLDocument* document) {
  HistoryEntry entry;
  if (document != nullptr) return back_.FindLastForDocument(&entry, document) ? entry.url : nullptr;
  return back_.PeekFromEnd(&entry, 0) ? entry.url : nullptr;
}

int32_t HostBrowser::GoHistory(int32_t n) {
  if (n == 0) return 0;
  HistoryList& from = n < 0 ? back_ : forward_;
  HistoryList& to = n < 0 ? forward_ : back_;
  if (n == INT32_MIN) return -1;  // further than any list holds
  int32_t k = n < 0 ? -n : n;
  if (k > from.Count()) return -1;
  // The page being left is the current page of the newest entry's document.
  // Its copy is made before any entry moves, so a refusal for want of memory
  // leaves both lists as they were.
  HistoryEntry e;
  from.PeekFromEnd(&e, 0);
  HTMLDocument* leaving = e.document;
  int32_t x = e.scroll_x;
  int32_t y = e.scroll_y;
  char16_t* leaving_url = nullptr;
  if (leaving != nullptr) {
    if (top_document_ != nullptr && top_document_->GetView() != nullptr && leaving->GetView() != nullptr) {
      x = leaving->GetView()->GetViewRect().left;
      y = leaving->GetView()->GetViewRect().top;
    }
    char16_t* printed = leaving->GetURL()->ToNewString();
    if (printed == nullptr) return -1;
    leaving_url = DupWideString(printed);
    Url::FreeString(printed);
    if (leaving_url == nullptr) return -1;
  }
  from.Pop(&e);
  // A page without an address (a document that never loaded) is not kept.
  if (leaving_url != nullptr && leaving_url[0] != 0) {
    to.Push(leaving_url, x, y, leaving);
  } else {
    FreeWideString(leaving_url);
  }
  for (int32_t step = 1; step < k; ++step) {
    to.Push(e.url, e.scroll_x, e.scroll_y, e.document);
    from.Pop(&e);
  }
  if (e.url != nullptr && e.document != nullptr) {
    e.document->SetPendingURLAndScroll(e.url, nullptr, e.scroll_x, e.scroll_y);
    e.document->LoadPendingURL(1);
  }
  FreeWideString(e.url);
  return 0;
}

int32_t HostBrowser::GetHistoryLength() { return back_.Count() + forward_.Count() + 1; }


int32_t HostBrowser::PumpHostMessages(int32_t wait) {
  HostServices* services = services_;
  if (services == nullptr || services->PumpMessage == nullptr) return 0;
  int32_t exit_code = 0;
  int32_t result = services->PumpMessage(services, wait, &exit_code);
  if (result < 0) {
    // The quit was meant for the host's own loop: keep it queued for it, and
    // let the wait that pumped end.
    close_argument_ = exit_code;
    if (services->PostQuit != nullptr) services->PostQuit(services, exit_code);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------

uint16_t HostBrowser::ComposeFontWord(const CssValue* family, const CssValue* size,
                                      const CssValue* style, const CssValue* weight,
                                      uint16_t base) {
  return ::ComposeFontWord(port_, family, size, style, weight, base);
}

int32_t HostBrowser::FontWordToCssValue(uint16_t font_word, int32_t property, CssValue* out) {
  return ::FontWordToCssValue(port_, font_word, property, out);
}

int32_t HostBrowser::FamilyIndex(const char16_t* list, const char16_t* second) {
  return ::FamilyIndex(port_, list, second);
}

// ---------------------------------------------------------------------------
// Navigation and the load queue
// ---------------------------------------------------------------------------

int32_t HostBrowser::LoadUrl(const char16_t* text, int32_t push_history) {
  if (text != nullptr && top_document_ != nullptr) top_document_->NavigateToUserText(text, push_history);
  return 0;
}

int32_t HostBrowser::GoHome() {
  if (home_url_ != nullptr && top_document_ != nullptr) top_document_->NavigateToUserText(home_url_, 1);
  return 0;
}

int32_t HostBrowser::Stop() {
  if (top_document_ != nullptr) StopDocumentLoads(top_document_);
  return 0;
}

int32_t HostBrowser::Refresh() {
  if (top_document_ == nullptr) return -1;
  Url address(*top_document_->GetURL());
  top_document_->Load(&address, 1);
  return 0;
}

int32_t HostBrowser::RequestNavigation(LoadJob* job, const Url* url, const Url* base,
                                       HTMLDocument* document, int32_t run_now) {
  if (job == nullptr) return -1;
  char16_t* url_text = url != nullptr ? url->ToNewString() : nullptr;
  char16_t* base_text = base != nullptr ? base->ToNewString() : nullptr;
  HostEvent event;
  event.Init(kHostEventNavigationRequest, nullptr, document);
  NavigationRequestPayload payload{url_text, base_text, job};
  sys_memcpy(event.payload, &payload, sizeof payload);
  int32_t answer = SendHostEvent(&event);
  Url::FreeString(url_text);
  Url::FreeString(base_text);
  if (answer != 1) {
    delete job;
    return -1;
  }
  if (run_now) {
    // A null block makes StartStream fail; the job then reports its failure.
    job->StartStream(StreamPool::Instance().Allocate(true));
    int32_t result = job->IsAborted() ? -1 : job->Run();
    delete job;
    return result < 0 ? result : 0;
  }
  if (url == nullptr || url->GetScheme() != kSchemeJavascript) StreamPool::Instance().Request(job);
  return QueueJob(job, document);
}

int32_t HostBrowser::QueueJob(LoadJob* job, HTMLDocument* document) {
  if (job == nullptr) return -1;
  if (close_pending_ || IsBeingStopped(document) || job_queue_.PushBackPointer(job) != 0) {
    delete job;
    return -1;
  }
  return 0;
}

int32_t HostBrowser::RunLoadQueue() {
  if (running_ || job_queue_.Count() == 0) return 0;
  Lock();
  running_ = 1;
  SetStatusText(kLoadingText);
  HostEvent started;
  started.Init(kHostEventLoadingStarted, nullptr, nullptr);
  SendHostEvent(&started);

  // Jobs that a running job queues join the end and run in the same pass.
  // While the queue runs nothing else removes a record, so the first one
  // stays in place while its job runs.
  int32_t count = 0;
  RecordListIter iter;
  while (auto* record = static_cast<LoadJob**>(job_queue_.First(&iter))) {
    if (LoadJob* job = *record) {
      if (!job->IsAborted()) job->Run();
      delete job;
    }
    job_queue_.RemoveAt(0);
    ++count;
  }

  HostEvent finished;
  finished.Init(kHostEventLoadingFinished, nullptr, nullptr);
  SendHostEvent(&finished);
  SetStatusText(u"");
  KeepAliveCheck();
  running_ = 0;
  Unlock();  // may carry out a deferred close: nothing of the browser is used after it
  return count;
}

template <class Matches>
void HostBrowser::AbortQueuedJobs(Matches matches, bool keep_records) {
  // The jobs are taken out of the queue first and aborted and deleted
  // afterwards: aborting releases streams and deleting ends loads, either of
  // which may run engine code that changes the queue.
  const bool remove = !running_;
  std::vector<LoadJob*> taken;
  RecordListIter iter;
  void* record = job_queue_.First(&iter);
  while (record != nullptr) {
    LoadJob*& job = *static_cast<LoadJob**>(record);
    if (job != nullptr && matches(job)) {
      taken.push_back(job);
      if (remove && !keep_records) {
        record = job_queue_.RemoveCurrent(&iter);
        continue;
      }
      if (remove) job = nullptr;
    }
    record = job_queue_.Next(&iter);
  }
  for (LoadJob* job : taken) {
    job->Abort();
    if (remove) delete job;
  }
}

int32_t HostBrowser::StopDocumentLoads(HTMLDocument* document) {
  if (document == nullptr || (document->GetFlags() & kDocumentStopping)) return 0;
  document->SetFlags(kDocumentStopping);
  WeakRef* watch = document->GetWeakRef();
  if (document->HasWriteStream()) document->CloseWriteStream();
  if (watch == nullptr || watch->Get() != nullptr) {
    AbortQueuedJobs([document](LoadJob* job) { return JobBelongsTo(job, document); }, false);
  }
  if (watch == nullptr || watch->Get() != nullptr) document->ClearFlags(kDocumentStopping);
  ReleaseWeakRef(watch);
  return 0;
}

void HostBrowser::CancelJobsForDocument(HTMLDocument* document, int32_t script_only) {
  if (document == nullptr) return;
  AbortQueuedJobs(
      [document, script_only](LoadJob* job) {
        return !job->IsAborted() && JobBelongsTo(job, document) &&
               (!script_only || job->GetScriptElement() != nullptr);
      },
      true);
}

void HostBrowser::CancelScriptJobsForDocument(HTMLDocument* document) {
  CancelJobsForDocument(document, 1);
}

// ---------------------------------------------------------------------------
// Keep-alive expiry
// ---------------------------------------------------------------------------

void HostBrowser::KeepAliveCheck() {
  g_keep_alive->ExpireIdle();
  // One check at a time: each queue run used to start a chain of its own,
  // which filled the timer manager while connections stayed parked.
  if (keep_alive_timer_ != TimerManager::kNoTimer) return;
  int32_t wait = g_keep_alive->TimeToNextExpiry();
  if (wait == kKeepAliveNoneParked) return;
  auto* ticket = static_cast<KeepAliveTicket*>(sys_malloc(sizeof(KeepAliveTicket)));
  if (ticket == nullptr) return;
  ticket->browser = this;
  ticket->id = timers_.Add(KeepAliveTimer, KeepAliveTimerGone, ticket, wait, 0);
  if (ticket->id == TimerManager::kNoTimer) {
    sys_free(ticket);
    return;
  }
  keep_alive_timer_ = ticket->id;
}

void HostBrowser::KeepAliveTimer(void* context, int32_t) {
  auto* ticket = static_cast<KeepAliveTicket*>(context);
  HostBrowser* browser = ticket->browser;
  if (browser->keep_alive_timer_ == ticket->id) browser->keep_alive_timer_ = TimerManager::kNoTimer;
  browser->KeepAliveCheck();
}

void HostBrowser::KeepAliveTimerGone(void* context) {
  auto* ticket = static_cast<KeepAliveTicket*>(context);
  if (ticket->browser->keep_alive_timer_ == ticket->id) {
    ticket->browser->keep_alive_timer_ = TimerManager::kNoTimer;
  }
  sys_free(ticket);
}
