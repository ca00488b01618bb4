/*
 * Drives a HostBrowser through its load queue, navigation requests, closing, timers and views, and
 * compares the results as ordered lists of lines. RecordingHost turns the events it receives into
 * lines, and FakeJob logs its run, abort and deletion, so one comparison covers both what happened
 * and in which order. A job handed to the browser belongs to it from then on, even if it is
 * refused, so the tests do not delete jobs. Hosts and logs have to outlive the browser, because
 * closing it still aborts and deletes queued jobs, which write to the log.
 */
#include "browser/host_browser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "layout/display_manager.h"
#include "layout/render_context.h"
#include "net/load_job.h"
#include "net/page_load_job.h"
#include "net/stream_pool.h"
#include "platform/object_lifetimes.h"
#include "platform/sys.h"
#include "platform/timer_manager.h"
#include "platform/wide_string.h"
#include "port/clock.h"
#include "tests/platform/headless_port.h"
#include "tools/headless_browser.h"
#include "url/url.h"

namespace {

// Null becomes "(null)", so a missing text and an empty one look different in a comparison.
std::string Utf8(const char16_t* text) {
  return text != nullptr ? WideToUtf8(text, sys_wcslen(text)) : "(null)";
}

// A host that writes every event as a line ("7 Loading...", "6") and answers
// navigation requests as told.
struct RecordingHost {
  std::vector<std::string> events;
  int32_t navigation_answer = 1;
  BrowserHostRecord record{};

  explicit RecordingHost(HostServices* services = nullptr, GraphicsPort* port = nullptr) {
    record.port = port;
    record.services = services;
    record.event_callback = &RecordingHost::OnEvent;
    // The browser gets back to this object through user_data, so the host must neither move nor
    // die while a browser uses its record.
    record.user_data = this;
  }
  static int32_t OnEvent(Browser* browser, HostEvent* event) {
    BrowserHostRecord record{};
    // The callback is static and is given just the browser, so it asks for the host record to find
    // which RecordingHost it serves. The cast holds because these tests create only HostBrowser
    // objects.
    static_cast<HostBrowser*>(browser)->GetHostRecord(&record);
    auto* self = static_cast<RecordingHost*>(record.user_data);
    std::string line = std::to_string(event->code);
    // An empty status still adds the blank, which is why the expected lists contain "7 " and not
    // "7".
    if (event->code == kHostEventStatusText) line += " " + Utf8(event->GetText());
    if (event->code == kHostEventNavigationRequest) {
      NavigationRequestPayload payload;
      // The payload is raw bytes in the event. Copying it out avoids reading it through a pointer
      // of another type or alignment.
      std::memcpy(&payload, event->payload, sizeof payload);
      line += " " + Utf8(payload.url);
      // Logs first and then answers: 1 lets the navigation go ahead, 0 refuses it. Events of other
      // kinds are answered with 0.
      return self->events.push_back(line), self->navigation_answer;
    }
    self->events.push_back(line);
    return 0;
  }
  // The events other than title and address changes, which the document
  // sends on its own.
  std::vector<std::string> BrowserEvents() const {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      if (e != "1" && e != "2") out.push_back(e);
    }
    return out;
  }
};

// A job that logs its run, may act while it runs, and logs its deletion.
class FakeJob : public LoadJob {
 public:
  // Holds the document through a weak reference, so GetDocument can answer null once the document
  // has died before the job. A job may also be made with no document at all.
  FakeJob(HostBrowser* browser, HTMLDocument* document, std::string name,
          std::vector<std::string>* log)
      : browser_(browser),
        document_(document != nullptr ? document->GetWeakRef() : nullptr),
        name_(std::move(name)),
        log_(log) {}
  // Deletion is logged so that tests can prove who freed the job and when. The log is a plain
  // pointer and must still exist at that point.
  ~FakeJob() override {
    log_->push_back("delete " + name_);
    // A stream accepted in StartStream is the job's to give back. The flag tells the pool whether
    // it was a forced one, which its count of available streams leaves out.
    if (stream_ != nullptr) StreamPool::Instance().Release(stream_, forced_stream_);
    ReleaseWeakRef(document_);
  }
  int32_t Run() override {
    log_->push_back("run " + name_);
    // The callback runs in the middle of the queue's pass, which lets a test queue, stop or close
    // from inside a running job.
    if (on_run) on_run();
    return result;
  }
  int32_t StartStream(UrlStream* stream) override {
    // Refuses a null stream and otherwise keeps the pointer until the destructor releases it.
    if (stream == nullptr) return -1;
    stream_ = stream;
    return 0;
  }
  void Abort() override {
    // Logs the abort before the base class does the real work.
    log_->push_back("abort " + name_);
    LoadJob::Abort();
  }
  Browser* GetBrowser() override { return browser_; }
  HTMLDocument* GetDocument() override {
    return document_ != nullptr ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
  }
  // Any non-null answer makes this a script job in the eyes of CancelScriptJobsForDocument.
  HTMLElement* GetScriptElement() override { return script_element; }

  std::function<void()> on_run;
  int32_t result = 0;
  HTMLElement* script_element = nullptr;
  // Set by a test that has its job run at once, to match the forced stream it is given.
  bool forced_stream_ = false;
  UrlStream* stream_ = nullptr;

 private:
  HostBrowser* browser_;
  WeakRef* document_;
  std::string name_;
  std::vector<std::string>* log_;
};

class HostBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override { browser_ = new HostBrowser(&host_.record, u"local://home.html"); }
  // The browser is deleted here, while host_ and log_ are still alive; letting go of queued jobs
  // writes to log_.
  void TearDown() override { delete browser_; }

  // Null means the browser's own document here. A job without any document has to be made with
  // FakeJob directly.
  FakeJob* Job(const std::string& name, HTMLDocument* document = nullptr) {
    return new FakeJob(browser_, document != nullptr ? document : browser_->GetDocument(), name,
                       &log_);
  }

  RecordingHost host_;
  HostBrowser* browser_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(HostBrowserTest, ConstructionReportsAnEmptyStatus) {
  EXPECT_EQ(host_.BrowserEvents(), (std::vector<std::string>{"7 "}));
  EXPECT_EQ(Utf8(browser_->GetStatusText()), "");
  EXPECT_EQ(Utf8(browser_->GetHomeUrl()), "local://home.html");
  EXPECT_NE(browser_->GetDocument(), nullptr);
  EXPECT_EQ(browser_->GetDocument()->GetBrowser(), browser_);
  // A new browser starts with one count, the owner's. The close tests below work by giving that
  // count up.
  EXPECT_EQ(browser_->GetLockCount(), 1);
  EXPECT_EQ(browser_->GetTagHandler(3), nullptr);
  EXPECT_EQ(browser_->GetWindowStatus(), nullptr);
}

TEST_F(HostBrowserTest, AnEmptyQueueSendsNothing) {
  // Drops the empty status that the constructor sent.
  host_.events.clear();
  EXPECT_EQ(browser_->RunLoadQueue(), 0);
  EXPECT_TRUE(host_.events.empty());
}

TEST_F(HostBrowserTest, JobsQueuedByARunningJobRunInTheSamePass) {
  host_.events.clear();
  FakeJob* page = Job("page");
  page->on_run = [&] {
    EXPECT_EQ(browser_->QueueJob(Job("style"), browser_->GetDocument()), 0);
    EXPECT_EQ(browser_->QueueJob(Job("image"), browser_->GetDocument()), 0);
    // The inner call runs nothing and answers 0; the two new jobs are left to the pass already
    // under way.
    EXPECT_EQ(browser_->RunLoadQueue(), 0);  // nested: at once
  };
  ASSERT_EQ(browser_->QueueJob(page, browser_->GetDocument()), 0);
  // Counts the page and the two jobs it queued. The host still sees just one set of events for the
  // whole pass, and each job is deleted before the next one runs.
  EXPECT_EQ(browser_->RunLoadQueue(), 3);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"7 Loading...", "6", "5", "7 "}));
  EXPECT_EQ(log_, (std::vector<std::string>{"run page", "delete page", "run style",
                                            "delete style", "run image", "delete image"}));
  // The count is back at the owner's 1, so the pass has kept no lock for itself.
  EXPECT_EQ(browser_->GetLockCount(), 1);
  EXPECT_EQ(browser_->QueuedJobCount(), 0);
}

TEST_F(HostBrowserTest, ARefusingHostDeletesEveryNavigation) {
  host_.navigation_answer = 0;
  Url url(u"local://home.html");
  // A refused job is deleted inside the call, so its pointer is dead once -1 comes back.
  EXPECT_EQ(browser_->RequestNavigation(Job("refused"), &url, &url, browser_->GetDocument(), 0),
            -1);
  EXPECT_EQ(log_, (std::vector<std::string>{"delete refused"}));
  EXPECT_EQ(browser_->QueuedJobCount(), 0);
  // The pool is full again, so a refusal costs no stream.
  EXPECT_EQ(StreamPool::Instance().Available(), StreamPool::kStreams);
  EXPECT_EQ(host_.events.back(), "9 local://home.html");
}

TEST(HostBrowserPages, ARefusedPageLeavesTheDocumentAsItWas) {
  headless::HeadlessBrowser host;
  ASSERT_EQ(host.LoadAndWait(u"local://home.html"), 0);
  std::string home = DumpDocumentTree(host.document());
  host.SetNavigationAnswer(0);
  // The load answers 0 although the host refused it. Whether anything changed therefore has to be
  // read from the dump of the document's tree.
  ASSERT_EQ(host.LoadAndWait(u"local://browse.html"), 0);
  EXPECT_EQ(DumpDocumentTree(host.document()), home);
  EXPECT_EQ(host.browser()->QueuedJobCount(), 0);
  EXPECT_EQ(StreamPool::Instance().Available(), StreamPool::kStreams);
}

TEST_F(HostBrowserTest, AcceptedNavigationsQueueOrRunAtOnce) {
  Url page(u"local://home.html");
  FakeJob* queued = Job("queued");
  // With a last argument of 0 the job is only queued, yet its stream is taken from the pool
  // already.
  EXPECT_EQ(browser_->RequestNavigation(queued, &page, &page, browser_->GetDocument(), 0), 0);
  EXPECT_NE(queued->stream_, nullptr);  // a stream from the pool
  EXPECT_EQ(StreamPool::Instance().Available(), StreamPool::kStreams - 1);
  Url script(u"javascript:1");
  FakeJob* code = Job("javascript");
  EXPECT_EQ(browser_->RequestNavigation(code, &script, &page, browser_->GetDocument(), 0), 0);
  EXPECT_EQ(code->stream_, nullptr);  // needs none

  FakeJob* now = Job("now");
  // Must agree with the stream the job will get: the flag is passed back to the pool when the job
  // is deleted.
  now->forced_stream_ = true;
  now->result = -3;
  // With a last argument of 1 the job runs inside the call and the result of its Run, here -3, is
  // the answer. The two jobs queued before it are passed over and stay queued.
  EXPECT_EQ(browser_->RequestNavigation(now, &page, &page, browser_->GetDocument(), 1), -3);
  EXPECT_EQ(log_, (std::vector<std::string>{"run now", "delete now"}));
  EXPECT_EQ(StreamPool::Instance().Available(), StreamPool::kStreams - 1);  // forced: not counted
  // Runs the two left over. Deleting the first gives back the one counted stream; the script job
  // had none.
  EXPECT_EQ(browser_->RunLoadQueue(), 2);
  EXPECT_EQ(StreamPool::Instance().Available(), StreamPool::kStreams);
}

TEST_F(HostBrowserTest, QueueRefusesNullJobsStoppingDocumentsAndAfterAClose) {
  EXPECT_EQ(browser_->QueueJob(nullptr, browser_->GetDocument()), -1);
  HTMLDocument* document = browser_->GetDocument();
  // Sets by hand the flag that marks a document as being stopped, so that the refusal can be
  // tested without a real stop.
  document->SetFlags(kDocumentStopping);
  EXPECT_EQ(browser_->QueueJob(Job("stopping"), document), -1);
  document->ClearFlags(kDocumentStopping);
  browser_->Close(0);  // the lock count of 1 keeps it: the close waits
  EXPECT_TRUE(browser_->IsClosePending());
  EXPECT_EQ(browser_->QueueJob(Job("closing"), document), -1);
  // Both refused jobs were deleted unrun by QueueJob itself. The null one left no trace.
  EXPECT_EQ(log_, (std::vector<std::string>{"delete stopping", "delete closing"}));
}

TEST_F(HostBrowserTest, StoppingAbortsTheDocumentsJobsOnceAndLeavesOthers) {
  // A second document of the same browser. It lives on the stack and so goes before TearDown
  // deletes the browser.
  HTMLDocument other(browser_);
  browser_->QueueJob(Job("mine"), browser_->GetDocument());
  browser_->QueueJob(Job("theirs", &other), &other);
  // A second stop while one is under way does nothing.
  browser_->GetDocument()->SetFlags(kDocumentStopping);
  // The flag makes it look as if a stop were already under way, so the call answers 0 and touches
  // no job.
  EXPECT_EQ(browser_->StopDocumentLoads(browser_->GetDocument()), 0);
  EXPECT_TRUE(log_.empty());
  browser_->GetDocument()->ClearFlags(kDocumentStopping);

  // Stop acts on the browser's main document: its job is aborted and deleted, and the other
  // document's job stays queued.
  EXPECT_EQ(browser_->Stop(), 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"abort mine", "delete mine"}));
  EXPECT_EQ(browser_->GetDocument()->GetFlags() & kDocumentStopping, 0);
  EXPECT_EQ(browser_->QueuedJobCount(), 1);
  log_.clear();
  EXPECT_EQ(browser_->RunLoadQueue(), 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"run theirs", "delete theirs"}));
}

TEST_F(HostBrowserTest, StopsAndCancelsDuringARunOnlyAbort) {
  FakeJob* first = Job("first");
  first->on_run = [&] {
    // Both calls reach both jobs, including the one that is running, yet the log shows a single
    // abort for each.
    browser_->StopDocumentLoads(browser_->GetDocument());
    browser_->CancelJobsForDocument(browser_->GetDocument(), 0);
    // The running job still counts as queued, so 2 means that neither record was taken out under
    // the loop that is walking them.
    EXPECT_EQ(browser_->QueuedJobCount(), 2);  // nothing removed while running
  };
  browser_->QueueJob(first, browser_->GetDocument());
  browser_->QueueJob(Job("second"), browser_->GetDocument());
  // Counts the jobs dealt with and not the ones run: the second was only deleted.
  EXPECT_EQ(browser_->RunLoadQueue(), 2);
  // The aborted second job is deleted unrun.
  EXPECT_EQ(log_, (std::vector<std::string>{"run first", "abort first", "abort second",
                                            "delete first", "delete second"}));
}

TEST_F(HostBrowserTest, ScriptJobsAreCancelledAloneAndRecordsAreSkipped) {
  FakeJob* script = Job("script");
  // An address that is not an element at all. It works because nothing follows the pointer.
  script->script_element = reinterpret_cast<HTMLElement*>(&log_);  // only compared with null
  browser_->QueueJob(Job("page"), browser_->GetDocument());
  browser_->QueueJob(script, browser_->GetDocument());
  browser_->CancelScriptJobsForDocument(browser_->GetDocument());
  EXPECT_EQ(log_, (std::vector<std::string>{"abort script", "delete script"}));
  EXPECT_EQ(browser_->QueuedJobCount(), 2);  // the record stays, without its job
  log_.clear();
  // The emptied record is counted as well, hence 2 although just the page ran.
  EXPECT_EQ(browser_->RunLoadQueue(), 2);
  EXPECT_EQ(log_, (std::vector<std::string>{"run page", "delete page"}));
}

TEST_F(HostBrowserTest, TransientStatusBelongsToItsOwner) {
  browser_->SetStatusText(u"Done");
  host_.events.clear();
  browser_->SetTransientStatus(u"http://link/", 7);
  EXPECT_EQ(Utf8(browser_->GetTransientStatus()), "http://link/");
  // An id that does not match changes nothing and sends no event, so the list at the end has two
  // lines and not three.
  browser_->ClearTransientStatus(8);  // another owner's id
  EXPECT_EQ(Utf8(browser_->GetTransientStatus()), "http://link/");
  // The owner's id clears the text, and the host is told the normal status again.
  browser_->ClearTransientStatus(7);
  EXPECT_EQ(browser_->GetTransientStatus(), nullptr);
  EXPECT_EQ(host_.events, (std::vector<std::string>{"7 http://link/", "7 Done"}));
}

TEST(HostBrowserClose, ACloseDuringARunWaitsForTheRunToEnd) {
  RecordingHost host;
  std::vector<std::string> log;
  auto* browser = new HostBrowser(&host.record, nullptr);
  // A weak reference outlives its document, so it can still be asked after the browser has been
  // deleted. It stands for the life of the browser itself, which offers no such check.
  WeakRef* document = browser->GetDocument()->GetWeakRef();
  // Takes the count from 1 to 0. The browser survives this because no close has been asked for
  // yet.
  browser->Unlock();  // the owner's count given up: a close now goes through
  auto* job = new FakeJob(browser, browser->GetDocument(), "closer", &log);
  job->on_run = [&] {
    // The running pass keeps the browser alive, so the close can only be marked as pending. It
    // does abort both jobs at once.
    browser->Close(5);
    EXPECT_TRUE(browser->IsClosePending());
    EXPECT_NE(document->Get(), nullptr);
    // A pending close refuses new jobs. This one is deleted on the spot, so "delete late" comes
    // before the deletion of the job that made it.
    EXPECT_EQ(browser->QueueJob(new FakeJob(browser, nullptr, "late", &log), nullptr), -1);
  };
  browser->QueueJob(job, browser->GetDocument());
  browser->QueueJob(new FakeJob(browser, browser->GetDocument(), "next", &log),
                    browser->GetDocument());
  // The browser deletes itself at the end of this call and must not be used below. The 2 counts
  // the aborted job too.
  EXPECT_EQ(browser->RunLoadQueue(), 2);
  EXPECT_EQ(document->Get(), nullptr);  // the browser and its document are gone
  ReleaseWeakRef(document);
  EXPECT_EQ(log, (std::vector<std::string>{"run closer", "abort closer", "abort next",
                                           "delete late", "delete closer", "delete next"}));
  // The status is still cleared at the end of the pass.
  EXPECT_EQ(host.BrowserEvents().back(), "7 ");
}

TEST(HostBrowserClose, CloseWithoutALockDeletesAtOnce) {
  RecordingHost host;
  std::vector<std::string> log;
  auto* browser = new HostBrowser(&host.record, nullptr);
  WeakRef* document = browser->GetDocument()->GetWeakRef();
  // This job is never run: the log shows it aborted and deleted.
  browser->QueueJob(new FakeJob(browser, browser->GetDocument(), "queued", &log),
                    browser->GetDocument());
  // Raises the count to 2, so the close needs two Unlock calls. The first leaves 1 and the
  // document lives; the second leaves 0 and carries the close out.
  browser->Lock();
  browser->Close(2);
  EXPECT_TRUE(browser->IsClosePending());
  browser->Unlock();
  EXPECT_NE(document->Get(), nullptr);  // still held by the first count
  browser->Unlock();
  EXPECT_EQ(document->Get(), nullptr);
  ReleaseWeakRef(document);
  EXPECT_EQ(log, (std::vector<std::string>{"abort queued", "delete queued"}));
}

// A stand-in for the keep-alive pool whose connections stay parked.
int expired = 0;
// Global because the table below holds plain functions, which cannot carry state. The test resets
// both values before using them.
int32_t parked_for = kKeepAliveNoneParked;
void CountExpiry() { ++expired; }
int32_t ParkedFor() { return parked_for; }
const KeepAliveOperations kParkedPool = {CountExpiry, ParkedFor};

TEST(HostBrowserKeepAlive, ParkedConnectionsKeepOneTimerHoweverManyRuns) {
  // A manual clock lets the test decide when the check falls due.
  port_clock_set_manual(true);
  SetKeepAliveOperations(&kParkedPool);
  expired = 0;
  parked_for = 1000;
  std::vector<std::string> log;
  {
    RecordingHost host;
    HostBrowser browser(&host.record, nullptr);
    // Every pass finds connections parked and could start a timer. The counts below show 500
    // expiry calls but a single timer.
    for (int run = 0; run < 500; ++run) {
      browser.QueueJob(new FakeJob(&browser, browser.GetDocument(), "j", &log),
                       browser.GetDocument());
      browser.RunLoadQueue();
    }
    EXPECT_EQ(expired, 500);
    EXPECT_EQ(browser.GetTimerManager()->Count(), 1);
    // Remembered to tell a re-armed check from one that never fired.
    uint16_t first = browser.GetKeepAliveTimer();
    EXPECT_NE(first, TimerManager::kNoTimer);
    // Window timers still find room.
    EXPECT_NE(browser.GetTimerManager()->Add(nullptr, nullptr, nullptr, 5000, 0),
              TimerManager::kNoTimer);

    // The check fires, expires and re-arms itself while connections stay.
    port_clock_advance(1000);
    browser.GetTimerManager()->Dispatch();
    // The check made one expiry call on top of the 500.
    EXPECT_EQ(expired, 501);
    // One is the 5000 ms timer added above, the other the check armed again for connections still
    // parked.
    EXPECT_EQ(browser.GetTimerManager()->Count(), 2);
    EXPECT_NE(browser.GetKeepAliveTimer(), TimerManager::kNoTimer);
    EXPECT_NE(browser.GetKeepAliveTimer(), first);

    // Once none is parked the chain ends.
    parked_for = kKeepAliveNoneParked;
    port_clock_advance(1000);
    browser.GetTimerManager()->Dispatch();
    EXPECT_EQ(browser.GetKeepAliveTimer(), TimerManager::kNoTimer);
    // What remains is the 5000 ms timer, with 2000 ms gone.
    EXPECT_EQ(browser.GetTimerManager()->Count(), 1);
    parked_for = 1000;
    // The end of the chain is not final: the next pass that finds connections parked arms a new
    // check.
    browser.QueueJob(new FakeJob(&browser, browser.GetDocument(), "j", &log),
                     browser.GetDocument());
    browser.RunLoadQueue();
    EXPECT_NE(browser.GetKeepAliveTimer(), TimerManager::kNoTimer);
  }  // the destructor cancels the pending check
  // The table is taken out after the browser's block has ended, so its destructor still ran with
  // it in place. Both settings are global and would otherwise reach later tests.
  SetKeepAliveOperations(nullptr);
  port_clock_set_manual(false);
}

// A destroy callback that reads the document its timer was made for.
int destroyed_timers = 0;
// Reading the flags needs a living document, so a timer destroyed too late is caught here. The
// counter shows that the callback was called at all, which the flag check alone could not.
void ReadDocumentWhenDestroyed(void* context) {
  auto* document = static_cast<HTMLDocument*>(context);
  EXPECT_EQ(document->GetFlags() & kDocumentStopping, 0);  // freed memory under ASan
  ++destroyed_timers;
}

TEST(HostBrowserLife, TimersAreCancelledBeforeTheDocumentsGo) {
  destroyed_timers = 0;
  RecordingHost host;
  auto* browser = new HostBrowser(&host.record, nullptr);
  for (int i = 0; i < 3; ++i) {
    // There is no callback for the timer firing, and nothing dispatches timers here, so
    // destruction is the one way the context gets used.
    browser->GetTimerManager()->Add(nullptr, ReadDocumentWhenDestroyed, browser->GetDocument(),
                                    60000, TimerManager::kRepeatForever);
  }
  delete browser;
  EXPECT_EQ(destroyed_timers, 3);
}

TEST(HostBrowserPump, AQuitTakenWhileAStreamWaitsStaysQueuedForTheHostsLoop) {
  HeadlessPort port;
  ASSERT_NE(port.port, nullptr);
  RecordingHost host(port.host.services, port.port);
  std::vector<std::string> log;
  {
    HostBrowser browser(&host.record, nullptr);
    auto* job = new FakeJob(&browser, browser.GetDocument(), "reader", &log);
    int waits = 0;
    job->on_run = [&] {
      // A stream read waiting on the network calls the wait callback between
      // its steps until it answers -1.
      while (waits < 100 && LoadJob::WaitCallback(job) == 0) ++waits;
    };
    browser.QueueJob(job, browser.GetDocument());
    // Posted before the pass begins, so the quit is already waiting when the job first calls the
    // wait callback. The limit of 100 in the job keeps a lost quit from hanging the test.
    port.window->PostQuitMessage(7);
    // The job still ends normally and is counted; the quit just cuts its waiting short.
    EXPECT_EQ(browser.RunLoadQueue(), 1);
    EXPECT_EQ(waits, 0);  // the first wait took the quit and ended the read
    // The quit's value is kept as the close argument.
    EXPECT_EQ(browser.GetCloseArgument(), 7);
  }
  PortMessage message;
  // GetMessage answers false for a quit. The browser is already destroyed here, so the message was
  // left in the queue for the host's own loop, with its value 7 intact.
  EXPECT_FALSE(port.window->GetMessage(&message));  // the quit, again
  EXPECT_EQ(message.kind, PortMessageKind::kQuit);
  EXPECT_EQ(message.a, 7);
  // The quit was put back once and not several times.
  EXPECT_FALSE(port.window->PeekMessage(nullptr, false));
}

TEST(HostBrowserViews, TheDocumentIsShownInTheWindowsView) {
  HeadlessPort port;
  ASSERT_NE(port.port, nullptr);
  RecordingHost host(port.host.services, port.port);
  HostBrowser browser(&host.record, nullptr);
  DisplayManager* view = browser.GetViewManager();
  DisplayManager* document_view = browser.GetDocumentManager();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(document_view, nullptr);
  // Two views are nested: the window's view has the document's view as its content, and both draw
  // through the browser's one render context.
  EXPECT_EQ(view->GetContent(), document_view);
  EXPECT_EQ(browser.GetDocument()->GetView(), document_view);
  EXPECT_EQ(document_view->GetScrollBarMode(), kScrollBarsAuto);
  EXPECT_EQ(view->GetRenderContext(), browser.GetRenderContext());
  EXPECT_EQ(document_view->GetRenderContext(), browser.GetRenderContext());
  Rect rect;
  view->GetRect(&rect);
  // Edges are inclusive, so the view ends one less than the window's width and height.
  EXPECT_TRUE(RectEquals(rect, Rect{0, 0, kPortWindowDefaultWidth - 1, kPortWindowDefaultHeight - 1}));
  EXPECT_TRUE(RectEquals(view->GetViewRect(),
                         Rect{0, 0, kPortWindowDefaultWidth - 1, kPortWindowDefaultHeight - 1}));
  EXPECT_GT(view->DirtyRectCount(), 0);  // the whole view waits to be painted
  // The default font comes with the browser.
  ASSERT_NE(browser.GetDefaultFont(), nullptr);
  EXPECT_EQ(static_cast<FontRecord*>(browser.GetDefaultFont()->GetTarget())->line_height, 13);
}

TEST(HostBrowserViews, WithoutAPortThereIsNoViewButTheDocumentLoads) {
  headless::HeadlessBrowser pages;  // installs the loaders
  RecordingHost host;
  HostBrowser browser(&host.record, nullptr);
  EXPECT_EQ(browser.GetViewManager(), nullptr);
  EXPECT_EQ(browser.GetDocumentManager(), nullptr);
  EXPECT_EQ(browser.GetDocument()->GetView(), nullptr);
  EXPECT_EQ(browser.GetDefaultFont(), nullptr);
  Url url(u"local://home.html");
  browser.GetDocument()->Load(&url, 1);
  // The page, then the pictures it asks for (which, without a view to draw
  // them with, decode to nothing).
  EXPECT_GE(browser.RunLoadQueue(), 1);
  // A BODY in the tree shows that the page was parsed although there was no view to lay it out in.
  EXPECT_NE(DumpDocumentTree(browser.GetDocument()).find("BODY"), std::string::npos);
}

TEST(HostBrowserPump, WithoutServicesNothingIsPending) {
  RecordingHost host;
  HostBrowser browser(&host.record, nullptr);
  // Both values of the argument answer 0 when the host gave no services to take messages from.
  EXPECT_EQ(browser.PumpHostMessages(0), 0);
  EXPECT_EQ(browser.PumpHostMessages(1), 0);
}

TEST(HostBrowserHostRecord, FillsEverythingButTheCallback) {
  HeadlessPort port;
  RecordingHost host(port.host.services, port.port);
  HostBrowser browser(&host.record, nullptr);
  BrowserHostRecord record{};
  // A marker that is never called. Finding it unchanged afterwards proves that GetHostRecord
  // leaves this field alone while it fills the others.
  record.event_callback = reinterpret_cast<HostEventCallback>(&record);
  EXPECT_EQ(browser.GetHostRecord(&record), 0);
  EXPECT_EQ(record.port, port.port);
  EXPECT_EQ(record.services, port.host.services);
  EXPECT_EQ(record.user_data, &host);
  EXPECT_EQ(record.event_callback, reinterpret_cast<HostEventCallback>(&record));
}

TEST(HostBrowserPages, RefreshReloadsTheAddressAtOnce) {
  headless::HeadlessBrowser host;
  ASSERT_EQ(host.LoadAndWait(u"local://home.html"), 0);
  // Drops the events of the first load, so that the first one left comes from the refresh.
  host.ClearEvents();
  EXPECT_EQ(host.browser()->Refresh(), 0);
  host.browser()->RunLoadQueue();
  ASSERT_FALSE(host.events().empty());
  // The host is asked about a refresh as about any navigation, and with the same address.
  EXPECT_EQ(host.events()[0].code, kHostEventNavigationRequest);
  EXPECT_EQ(host.events()[0].text, u"local://home.html");
  EXPECT_EQ(host.events().back().code, kHostEventStatusText);
}

}  // namespace
