#include "net/style_load_job.h"

#include <vector>

#include "document/html_document.h"
#include "layout/display_manager.h"
#include "layout/style_engine.h"
#include "net/page_load_job.h"
#include "net/stream_pool.h"
#include "net/url_stream.h"
#include "platform/charset.h"

namespace {

constexpr int32_t kReadBlock = 4096;
constexpr int32_t kDecodeUnits = 4095;

}  // namespace

StyleLoadJob::StyleLoadJob(StyleEngine* engine, const Url* url, int32_t charset)
    : engine_(engine), charset_(charset) {
  if (url) url_.Assign(*url);
  if (!engine_) return;
  engine_->Lock();
  HTMLDocument* document = engine_->GetDocument();
  browser_ = document ? document->GetBrowser() : nullptr;
  if (DisplayManager* view = document ? document->GetView() : nullptr) {
    view->LockDraw();
    draw_locked_ = true;
  }
}

StyleLoadJob::~StyleLoadJob() {
  if (stream_) {
    UrlStream::Close(stream_);
    StreamPool::Instance().Release(stream_, false);
    stream_ = nullptr;
  }
  LetGo(true);
}

HTMLDocument* StyleLoadJob::GetDocument() { return engine_ ? engine_->GetDocument() : nullptr; }

void StyleLoadJob::LetGo(bool refresh) {
  StyleEngine* engine = engine_;
  if (!engine) return;
  engine_ = nullptr;
  HTMLDocument* document = engine->GetDocument();
  DisplayManager* view = document ? document->GetView() : nullptr;
  if (draw_locked_ && view) view->UnlockDraw();
  draw_locked_ = false;
  if (refresh && document) {
    document->RefreshView();
    const PageLoadHooks* hooks = GetPageLoadHooks();
    const char16_t* fragment = document->GetURL()->GetFragment();
    if (hooks && hooks->ScrollToAnchor && fragment && fragment[0]) hooks->ScrollToAnchor(document, fragment);
  }
  // The last unlock of an engine whose document went deletes it.
  engine->Unlock();
}

void StyleLoadJob::Abort() {
  LetGo(false);
  aborted_ = 1;
}

int32_t StyleLoadJob::StartStream(UrlStream* stream) {
  if (!stream) return -1;
  stream_ = stream;
  ResetUrlStream(stream);
  stream->wait_callback = LoadJob::WaitCallback;
  stream->wait_context = this;
  stream->status_callback = LoadJob::NotifyStatus;
  stream->status_context = this;
  if (aborted_) return -1;
  if (UrlStream::Open(stream_, &url_, nullptr) < 0) return -1;
  started_ = true;
  return 0;
}

int32_t StyleLoadJob::Run() {
  if (!engine_ || engine_->IsPendingDelete() || aborted_) return -1;
  if (!stream_) {
    UrlStream* block = StreamPool::Instance().Allocate(false);
    if (!block) return -1;
    if (StartStream(block) != 0) {
      if (!stream_) StreamPool::Instance().Release(block, false);
      return -1;
    }
  } else if (!started_ && StartStream(stream_) != 0) {
    return -1;
  }
  std::vector<uint8_t> input;
  std::vector<uint8_t> block(kReadBlock);
  std::vector<char16_t> units(kDecodeUnits + 1);
  int32_t charset = -1;
  int32_t given = 0;
  bool done = false;
  while (!done) {
    int32_t n = UrlStream::Read(stream_, block.data(), kReadBlock - 1);
    if (n < 0 || aborted_ || !engine_) return -1;
    if (charset < 0) {
      charset = UrlStream::Charset(stream_);
      if (charset < 0) charset = charset_ >= 0 ? charset_ : kCharsetUsAscii;
    }
    if (n == 0) done = true;
    input.insert(input.end(), block.begin(), block.begin() + n);
    while (!input.empty()) {
      ConversionRecord record{units.data(), kDecodeUnits, 0, input.data(),
                              static_cast<int32_t>(input.size()), 0, charset};
      DecodeCharset(&record);
      if (record.position == 0) {
        if (done) input.clear();
        break;
      }
      units[record.written] = 0;
      if (record.written > 0) {
        engine_->ParseStyleSheet(units.data(), record.written, kCssOriginLinked, &url_, 0);
        given += record.written;
      }
      input.erase(input.begin(), input.begin() + record.position);
      if (!engine_ || engine_->IsPendingDelete()) return -1;
    }
  }
  if (given > 0) {
    units[0] = 0;
    engine_->ParseStyleSheet(units.data(), 0, kCssOriginLinked, &url_, 1);
  }
  if (engine_ && !engine_->IsPendingDelete()) engine_->BeginStyleSheet();
  return given;
}

LoadJob* MakeStyleLoadJob(StyleEngine* engine, const Url* url, int32_t charset) {
  return engine ? new StyleLoadJob(engine, url, charset) : nullptr;
}
