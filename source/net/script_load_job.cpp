#include "net/script_load_job.h"

#include <vector>

#include "document/html_document.h"
#include "document/html_elements.h"
#include "net/stream_pool.h"
#include "net/url_stream.h"
#include "platform/charset.h"
#include "platform/object_lifetimes.h"

namespace {

constexpr int32_t kReadBlock = 8192;
constexpr int32_t kDecodeUnits = 8191;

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

void ScriptLoadJob::Abort() {
  EndDocumentLoad();
  ReleaseWeakRef(document_);
  document_ = nullptr;
  aborted_ = 1;
}

int32_t ScriptLoadJob::StartStream(UrlStream* stream) {
  if (!stream) return -1;
  stream_ = stream;
  ResetUrlStream(stream);
  if (aborted_) return -1;
  return UrlStream::Open(stream_, &url_, nullptr) < 0 ? -1 : 0;
}

// The source is complete (or will never come): compile what arrived, and
// let a parser that waits for it go on.
void ScriptLoadJob::Finish(bool compile) {
  if (finished_) return;
  finished_ = true;
  HTMLScriptElement* element = Element();
  if (element) element->SourceArrived(compile);
  HTMLDocument* document = GetDocument();
  if (document && document->HasWaitingScript()) document->ResumeInput();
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
  std::vector<uint8_t> input;
  input.reserve(kReadBlock * 2);
  std::vector<char16_t> units(kDecodeUnits + 1);
  std::vector<uint8_t> block(kReadBlock);
  int32_t charset = -1;
  int32_t appended = 0;
  bool done = false;
  while (!done) {
    int32_t n = UrlStream::Read(stream_, block.data(), kReadBlock - 1);
    if (aborted_ || !(element = Element())) {
      Finish(false);
      return -1;
    }
    if (n < 0) {
      Finish(false);
      return -1;
    }
    if (charset < 0) {
      charset = UrlStream::Charset(stream_);
      if (charset < 0) charset = charset_ >= 0 ? charset_ : kCharsetUsAscii;
    }
    if (n == 0) done = true;
    input.insert(input.end(), block.begin(), block.begin() + n);
    // Decode what is complete; a character cut by the block end waits for
    // the next block, and at the end is decoded as it stands.
    while (!input.empty()) {
      ConversionRecord record{units.data(), kDecodeUnits, 0, input.data(),
                              static_cast<int32_t>(input.size()), 0, charset};
      DecodeCharset(&record);
      if (record.written == 0 && record.position == 0) {
        if (!done) break;
        input.clear();
        break;
      }
      if (record.written > 0) {
        int32_t taken = element->AppendSourceText(units.data(), record.written);
        if (taken < record.written) {
          Finish(false);
          return -1;
        }
        appended += taken;
      }
      input.erase(input.begin(), input.begin() + record.position);
      if (record.position == 0) break;
    }
  }
  Finish(true);
  return appended;
}
