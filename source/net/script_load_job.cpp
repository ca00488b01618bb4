/*
 * Reads an external script's text from a stream into its script element, then lets a waiting
 * parser go on. StartStream opens the stream, Run reads it with TakeText as the receiver, and
 * Finish tells the element whether to compile. Element and document are held through weak
 * references and looked up again when needed, as either may vanish during the load.
 */
#include "net/script_load_job.h"


#include "document/html_document.h"
#include "document/html_elements.h"
#include "net/stream_pool.h"
#include "net/url_stream.h"
#include "platform/object_lifetimes.h"

namespace {

constexpr int32_t kReadBlock = 8192;

}  // namespace

ScriptLoadJob::ScriptLoadJob(HTMLScriptElement* element, HTMLDocument* document, int32_t charset)
    : element_(element ? element->GetWeakRef() : nullptr),
      document_(document ? document->GetWeakRef() : nullptr),
      browser_(document ? document->GetBrowser() : nullptr),
      charset_(charset) {
  if (document) {
    document->BeginLoad();
    if (element && element->GetSrc()) url_.Parse(element->GetSrc(), document->GetBaseURL());
  } else {
    // No load was begun, so EndDocumentLoad must have nothing to end.
    load_ended_ = true;
  }
}

ScriptLoadJob::~ScriptLoadJob() {
  if (stream_) {
    UrlStream::Close(stream_);
    StreamPool::Instance().Release(stream_, true);
    stream_ = nullptr;
  }
  // A job that never ran (refused, cancelled) leaves its script without
  // source: the parser must not wait for it.
  if (!finished_) {
    finished_ = true;
    if (HTMLScriptElement* element = Element()) element->SourceArrived(false);
  }
  // Has to come before the references are released, since it reaches the document through
  // document_.
  EndDocumentLoad();
  ReleaseWeakRef(document_);
  ReleaseWeakRef(element_);
}

HTMLDocument* ScriptLoadJob::GetDocument() {
  return document_ ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
}

HTMLScriptElement* ScriptLoadJob::Element() const {
  return element_ ? static_cast<HTMLScriptElement*>(element_->Get()) : nullptr;
}

HTMLElement* ScriptLoadJob::GetScriptElement() { return Element(); }

void ScriptLoadJob::EndDocumentLoad() {
  if (load_ended_) return;
  load_ended_ = true;
  // Host messages pumped during the read may have destroyed the document.
  if (HTMLDocument* document = GetDocument()) document->EndLoad();
}

// The load is ended while document_ can still be followed. Once it is null, a later Run finds no
// document and finishes without compiling.
void ScriptLoadJob::Abort() {
  EndDocumentLoad();
  ReleaseWeakRef(document_);
  document_ = nullptr;
  aborted_ = 1;
}

int32_t ScriptLoadJob::StartStream(UrlStream* stream) {
  if (!stream) return -1;
  // Stored before the checks, so the destructor closes and releases the stream even if the job was
  // aborted or the open fails.
  stream_ = stream;
  ResetUrlStream(stream);
  if (aborted_) return -1;
  return UrlStream::Open(stream_, &url_, nullptr) < 0 ? -1 : 0;
}

// The source is complete (or will never come): compile what arrived, and
// let a parser that waits for it go on.
void ScriptLoadJob::Finish(bool compile) {
  if (finished_) return;
  // Set before the calls below, so a nested Finish, or the destructor, does not report to the
  // element a second time.
  finished_ = true;
  HTMLScriptElement* element = Element();
  if (element) element->SourceArrived(compile);
  HTMLDocument* document = GetDocument();
  if (document && document->HasWaitingScript()) document->ResumeInput();
}

bool ScriptLoadJob::TakeText(void* context, const char16_t* text, int32_t length) {
  HTMLScriptElement* element = static_cast<ScriptLoadJob*>(context)->Element();
  // False when the element is gone or took less than it was offered, such as 100 of 200 units.
  return element && element->AppendSourceText(text, length) >= length;
}

int32_t ScriptLoadJob::Run() {
  HTMLScriptElement* element = Element();
  HTMLDocument* document = GetDocument();
  if (!element || !document || aborted_) {
    Finish(false);
    return -1;
  }
  document->GetScriptContext();
  if (!element->GetScript() || !stream_) {
    Finish(false);
    return -1;
  }
  int32_t appended = ReadText(stream_, charset_, kReadBlock - 1, TakeText, this);
  // Only a negative count is a failure; an empty script, with 0 units, is still finished as
  // complete.
  if (appended < 0) {
    Finish(false);
    return -1;
  }
  Finish(true);
  return appended;
}
