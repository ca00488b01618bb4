// HostBrowser: the engine's top object, one per host window; the Browser that
// documents and load jobs talk to.  It owns the top document, the queue of
// load jobs, the status texts, the font cache and a TimerManager, and it is
// the engine's only way back to its host: every notification goes through the
// host's event callback as a HostEvent.
//
// The host runs the load queue after every input event and every timer tick.
// Everything here runs on the engine's thread.  The lock count and the running
// flag keep the queue consistent when a running job re-enters the browser (a
// job that navigates, a script that closes, messages pumped while the network
// waits): a nested run returns at once, cancels during a run only abort jobs,
// and a close during a run waits for the final Unlock.
#pragma once

#include <cstdint>

#include "browser/history_list.h"
#include "document/browser.h"
#include "layout/font_cache.h"
#include "platform/host_services.h"
#include "platform/record_list.h"
#include "platform/timer_manager.h"

class DisplayManager;
class RenderContext;
struct GraphicsPort;

// How the browser reaches the pool of parked keep-alive connections: it lets
// idle ones expire after every queue run and while any stay parked keeps one
// timer for the next expiry.
struct KeepAliveOperations {
  // Closes the connections whose idle time has run out.
  void (*ExpireIdle)();
  // Milliseconds until the next parked connection expires, or
  // kKeepAliveNoneParked.
  int32_t (*TimeToNextExpiry)();
};
constexpr int32_t kKeepAliveNoneParked = 0x7FFFFFFF;
// Installs other operations (tests); null restores the default, the HTTP
// client's KeepAlivePool.
void SetKeepAliveOperations(const KeepAliveOperations* operations);

class HostBrowser : public Browser {
 public:
  static constexpr char16_t kLoadingText[] = u"Loading...";

  // Reads the port, services, callback and user data from the host record
  // (copied; null means none), makes the default font, the two views over a
  // render context on the port (the window's view as large as the port's
  // canvas) and the top document shown in the document's view.  The status text
  // "" is reported already, so the host's callback runs during construction.
  HostBrowser(const BrowserHostRecord* host, const char16_t* home_url);
  ~HostBrowser() override;
  HostBrowser(const HostBrowser&) = delete;
  HostBrowser& operator=(const HostBrowser&) = delete;

  // Closes the browser: every queued job is aborted (and deleted unless the
  // queue is running), the argument is stored, and the browser is deleted at
  // once when the queue is not running and the lock count is below 1;
  // otherwise the close waits for the Unlock that brings the count to 0.
  void Close(int32_t argument);
  // Fills the record with the port, the services and the user data; the
  // callback word is left as it is.  Answers 0.
  int32_t GetHostRecord(BrowserHostRecord* record) const;
  // The word the host keeps with the browser.
  void SetHostUserData(void* data) { user_data_ = data; }
  void* GetHostUserData() const { return user_data_; }
  // Runs the queued jobs in order, with the jobs they queue, in one pass
  // between "Loading..." with host event 6 and host event 5 with "".
  // Answers the number of records taken from the queue (0, with no host
  // events, when it is empty or already running).
  int32_t RunLoadQueue();

  HTMLDocument* GetDocument() { return top_document_; }
  // The root of the window's view, whose content is the document's view
  // (automatic scroll bars); the host draws and dispatches input through it.
  // Null, with no document view either, when they could not be made.
  DisplayManager* GetViewManager() { return view_manager_; }
  DisplayManager* GetDocumentManager() { return document_manager_; }
  RenderContext* GetRenderContext() { return render_context_; }
  const char16_t* GetHomeUrl() const { return home_url_; }
  // Loads typed text into the top document as the address bar does, and the
  // home address; both go through the document's typed-address navigation.
  int32_t LoadUrl(const char16_t* text, int32_t push_history);
  int32_t GoHome() override;
  // Stops the top document's loads.  Answers 0.
  int32_t Stop() override;
  // Reloads the top document's address at once, stopping its loads first;
  // -1 without a top document.
  int32_t Refresh();
  int32_t Reload() override { return Refresh(); }

  // Appends {job, document} to the queue: 0, or -1 when the job is null or
  // refused (a close is pending, the document or one above it is being
  // stopped, no memory), and then the job is deleted.
  int32_t QueueJob(LoadJob* job, HTMLDocument* document);

  void ReportStatus(const char16_t* text);
  // The text scripts read as window.status: always none.
  const char16_t* GetWindowStatus() const { return nullptr; }
  const char16_t* GetTransientStatus() const { return transient_text_; }
  int32_t GetLockCount() const { return lock_count_; }
  bool IsClosePending() const { return close_pending_ != 0; }
  int32_t GetCloseArgument() const { return close_argument_; }
  int32_t QueuedJobCount() const { return job_queue_.Count(); }
  // The id of the pending keep-alive timer, or TimerManager::kNoTimer.
  uint16_t GetKeepAliveTimer() const { return keep_alive_timer_; }

  // Browser
  NamedHandler* GetTagHandler(int32_t tag_id) override;
  int32_t SendHostEvent(HostEvent* record) override;
  void OnTitleChanged(const char16_t* title) override;
  HTMLDocument* GetTopDocument() override { return top_document_; }
  const char16_t* GetStatusText() override { return status_text_; }
  // Asks the host (event 9); a refused job is deleted (-1).  Accepted with
  // `run_now`, the job runs at once on a forced stream block and is deleted;
  // otherwise it gets a stream from the pool (javascript: needs none) and
  // joins the queue.
  int32_t RequestNavigation(LoadJob* job, const Url* url, const Url* base, HTMLDocument* document,
                            int32_t run_now) override;
  int32_t StopDocumentLoads(HTMLDocument* document) override;
  void CancelJobsForDocument(HTMLDocument* document, int32_t script_only) override;
  void CancelScriptJobsForDocument(HTMLDocument* document) override;
  void Lock() override;
  void Unlock() override;
  // Pushes a copy of the address onto the back list and empties the
  // forward list.
  void PushHistory(const char16_t* url, int32_t x, int32_t y, HTMLDocument* document) override;
  // Drops the document's entries from both lists.
  void ForgetDocumentHistory(HTMLDocument* document) override;
  const char16_t* GetReferrer(HTMLDocument* document) override;
  // Going back k entries pops them from the back list, pushes the page being
  // left and the entries passed over onto the forward list, and loads the
  // last one popped into the document that showed it, at its scroll
  // position; going forward is the mirror image.
  int32_t GoHistory(int32_t n) override;
  // Back entries + forward entries + 1 for the page shown.
  int32_t GetHistoryLength() override;
  const HistoryList& GetBackList() const { return back_; }
  const HistoryList& GetForwardList() const { return forward_; }
  // The host's message pump.  A quit it takes is stored as the close
  // argument and posted again, so the host's own loop still ends.
  int32_t PumpHostMessages(int32_t wait) override;
  void SetStatusText(const char16_t* text) override;
  void SetTransientStatus(const char16_t* text, int32_t owner) override;
  void ClearTransientStatus(int32_t owner) override;
  TimerManager* GetTimerManager() override { return &timers_; }
  ObjectReference* GetFont(uint16_t font_word) override { return fonts_.GetFont(font_word); }
  ObjectReference* GetDefaultFont() override { return fonts_.GetDefaultFont(); }
  uint16_t ComposeFontWord(const CssValue* family, const CssValue* size, const CssValue* style,
                           const CssValue* weight, uint16_t base) override;
  int32_t FontWordToCssValue(uint16_t font_word, int32_t property, CssValue* out) override;
  // The row of the port's family tables a name of `list` (then `second`)
  // names, or -1.
  int32_t FamilyIndex(const char16_t* list, const char16_t* second);

 private:
  void MakeViews();
  // Lets idle keep-alive connections expire and, while any stay parked and
  // no check is pending, arms one check for the next expiry.
  void KeepAliveCheck();
  static void KeepAliveTimer(void* context, int32_t lateness_ms);
  static void KeepAliveTimerGone(void* context);
  // Takes the jobs accepted by `matches` out of the queue's hands: each is
  // aborted and, unless the queue runs, deleted after the walk (its record
  // removed, or with `keep_records` left with a null job).
  template <class Matches>
  void AbortQueuedJobs(Matches matches, bool keep_records);

  HTMLDocument* top_document_ = nullptr;
  char16_t* home_url_ = nullptr;
  int32_t lock_count_ = 1;
  RecordList job_queue_;  // one-word records: LoadJob*, null after a cancel
  int32_t running_ = 0;
  int32_t close_pending_ = 0;
  int32_t close_argument_ = 0;
  void* user_data_ = nullptr;
  char16_t* status_text_ = nullptr;
  int32_t transient_owner_ = 0;
  FontCache fonts_;  // with the default font; freed after the documents
  HostServices* services_ = nullptr;
  HostEventCallback event_callback_ = nullptr;
  DisplayManager* document_manager_ = nullptr;
  DisplayManager* view_manager_ = nullptr;
  RenderContext* render_context_ = nullptr;  // counted: one reference is ours
  GraphicsPort* port_ = nullptr;
  TimerManager timers_;
  char16_t* transient_text_ = nullptr;
  uint16_t keep_alive_timer_ = TimerManager::kNoTimer;
  // Shared by the top document and every frame document; they outlive the
  // documents, which drop their entries as they die.
  HistoryList back_{HistoryList::kBrowserCapacity};
  HistoryList forward_{HistoryList::kBrowserCapacity};
};
