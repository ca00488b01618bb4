// Load jobs: one requested resource and what must happen to its bytes.
// Documents and elements make jobs and hand them to the browser, which
// reserves a stream for each from the StreamPool, runs them in order and
// deletes them.
#pragma once

#include <cstdint>

class Browser;
class HTMLDocument;
class HTMLElement;
class Url;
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
  // Prepares a granted block for the job and opens `url` on it: the wait
  // callback always, the status callback when asked.  0 or -1.
  int32_t OpenBlock(UrlStream* block, Url* url, bool report_status);
  // A job that was granted no block takes one from the pool now; one whose
  // granted block was not opened yet opens it (StartStream).  0 or -1.
  int32_t EnsureStream(UrlStream* block, bool started);
  // Reads the stream to its end as text, in the stream's charset or else
  // `fallback` (US-ASCII when that is none), reading `block_bytes` at a time,
  // and hands each decoded piece to `take` (which answers false to stop).
  // Answers the units handed over, or -1 for a failed read, an abort or a
  // stop.
  using TextTaker = bool (*)(void* context, const char16_t* text, int32_t length);
  int32_t ReadText(UrlStream* stream, int32_t fallback, int32_t block_bytes, TextTaker take, void* context);

  int32_t aborted_ = 0;
};
