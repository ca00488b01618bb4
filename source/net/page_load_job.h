// The page load job (a page written into a document) and the form submission
// job (a POST whose answer becomes the page).
#pragma once

#include <cstdint>

#include "net/load_job.h"
#include "url/url.h"

struct WeakRef;

// What the host may hand back with kHostEventUnsupportedContent (content the
// browser does not display): the bytes of the resource are streamed to it.
class HostContentSink {
 public:
  virtual ~HostContentSink() = default;
  virtual void Write(const void* bytes, int32_t count) = 0;
  // The result of the last read: 0 at the end, negative on failure.
  virtual void Finish(int32_t last_result) = 0;
};

// The payload of kHostEventUnsupportedContent.
struct UnsupportedContentPayload {
  const char16_t* url;  // the address's text form, valid during the event
  int32_t mime;
  int32_t charset;
};

// Connections to the parts that run around a page load: scripts and the
// document's scrolling, installed at start-up (see platform/service_hook.h).
// Null entries are not connected; the job then does without them.  (The
// document's view itself is the job's to lock while the page is written.)
struct PageLoadHooks {
  // Runs the text of a javascript: address in the document; 0 or -1.
  int32_t (*RunJavascriptUrl)(HTMLDocument* document, const char16_t* code);
  // Scrolls the view to the named anchor, or to a position.
  void (*ScrollToAnchor)(HTMLDocument* document, const char16_t* name);
  void (*ScrollTo)(HTMLDocument* document, int32_t x, int32_t y);
};
// Null takes the hook back to "never installed".
void SetPageLoadHooks(const PageLoadHooks* hooks);
// The installed hooks, or null when none were.
const PageLoadHooks* GetPageLoadHooks();
constexpr PageLoadHooks kNoPageLoadHooks = {};

// The calculator page's submit latch: while it is set, a load of exactly
// "newcalc.html?" leaves the page as it is (and clears the latch).
void SetCalculatorSubmitLatch(bool set);
bool GetCalculatorSubmitLatch();

class PageLoadJob : public LoadJob {
 public:
  // Begins a load on the document (and on the document holding its frame).
  PageLoadJob(HTMLDocument* document, const Url* url, int32_t charset, int32_t scroll_x,
              int32_t scroll_y, int32_t restore_scroll);
  ~PageLoadJob() override;

  int32_t Run() override;
  int32_t StartStream(UrlStream* stream) override;
  void Abort() override;
  Browser* GetBrowser() override { return browser_; }
  HTMLDocument* GetDocument() override;

  const Url* GetUrl() const { return &url_; }

  // The page shown when an address cannot be opened.
  static const char16_t kErrorPage[];

 protected:
  // For the submission job: the same fields, no load begun.
  PageLoadJob(HTMLDocument* document, const Url* url, int32_t charset);
  // Opens the prepared block on the job's address.
  virtual int32_t OpenStream();

  WeakRef* document_;
  Url url_;
  UrlStream* stream_;
  int32_t started_;
  int32_t draw_locked_;
  Browser* browser_;
  int32_t scroll_x_;
  int32_t scroll_y_;
  int32_t charset_;
  int32_t load_ended_;
  int32_t restore_scroll_;

 private:
  void EndDocumentLoad();
  bool PrepareDocument(HTMLDocument* document);
  void ShowErrorPage(HTMLDocument* document);
  int32_t WriteImagePage(HTMLDocument* document);
  int32_t WriteHtml(const uint8_t* first, int32_t first_length, int32_t charset);
  int32_t WritePlainText(const uint8_t* first, int32_t first_length, int32_t charset);
  int32_t PassToHost(HTMLDocument* document, const uint8_t* first, int32_t first_length,
                     int32_t mime, int32_t charset);
  void Finish(HTMLDocument* document, bool set_url);
  void ReleaseStream();
};

class SubmitLoadJob : public PageLoadJob {
 public:
  SubmitLoadJob(HTMLDocument* document, const Url* url, const char16_t* content_type,
                const void* body, int32_t body_length, int32_t charset);
  ~SubmitLoadJob() override;

 protected:
  int32_t OpenStream() override;

 private:
  char16_t* content_type_;
  uint8_t* body_;
  int32_t body_length_;
};

// Makes the page load job a document asks for (see DocumentJobFactories).
LoadJob* MakePageLoadJob(HTMLDocument* document, const Url* url, int32_t charset,
                         int32_t scroll_x, int32_t scroll_y, int history);

// Connects the page load jobs and the scheme handlers to the documents.
void InstallPageLoading();
