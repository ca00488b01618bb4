// Load jobs: one requested resource and what must happen to its bytes.
// Documents and elements make jobs and hand them to the browser, which
// reserves a stream for each from the StreamPool, runs them in order and
// deletes them.
#pragma once

#include <cstdint>

class Browser;
class HTMLDocument;
class HTMLElement;
struct UrlStream;

class LoadJob {
 public:
  virtual ~LoadJob();
  // Does the job's work: 0 or more on success, negative on failure.
  virtual int32_t Run() = 0;
  // Prepares the granted stream block and opens it on the job's address:
  // 0 or -1.  A null block answers -1.
  virtual int32_t StartStream(UrlStream* stream) = 0;
  // Marks the job aborted; subclasses also undo what they hold.
  virtual void Abort() { aborted_ = 1; }
  virtual Browser* GetBrowser() = 0;
  virtual HTMLDocument* GetDocument() = 0;
  // The SCRIPT element of a script job, else null.
  virtual HTMLElement* GetScriptElement() { return nullptr; }

  bool IsAborted() const { return aborted_ != 0; }

  // The stream's wait callback (context: the job): -1 when the job is
  // aborted or has no browser; otherwise lets the host handle a few pending
  // messages and answers 0.
  static int32_t WaitCallback(void* job);
  // The stream's status callback (context: the job, whose document's
  // browser shows the text).
  static void NotifyStatus(void* job, const char16_t* text);

 protected:
  int32_t aborted_ = 0;
};
