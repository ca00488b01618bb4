/*
 * Feeds the text of one style sheet to a style engine piece by piece. The constructor locks the
 * engine and the view's drawing, StartStream opens the stream it is handed, and Run reads the
 * text, which reaches the parser through TakeText. LetGo undoes both locks and clears engine_, so
 * a null engine_ marks a job that has already let go.
 */
#include "net/style_load_job.h"

#include "document/html_document.h"
#include "layout/display_manager.h"
#include "layout/style_engine.h"
#include "net/page_load_job.h"
#include "net/stream_pool.h"
#include "net/url_stream.h"
#include "platform/charset.h"

namespace {

constexpr int32_t kReadBlock = 4096;

}  // namespace

StyleLoadJob::StyleLoadJob(StyleEngine* engine, const Url* url, int32_t charset)
    : engine_(engine), charset_(charset) {
  if (url) url_.Assign(*url);
  if (!engine_) return;
  engine_->Lock();
  HTMLDocument* document = engine_->GetDocument();
  // Kept in the job so that GetBrowser still answers after LetGo has cleared the engine.
  browser_ = document ? document->GetBrowser() : nullptr;
  if (DisplayManager* view = document ? document->GetView() : nullptr) {
    view->LockDraw();
    draw_locked_ = true;
  }
}

StyleLoadJob::~StyleLoadJob() {
  if (stream_) {
    // Closing must come first, since Release may reset the block and give it to a waiting job at
    // once.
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
  // Cleared before anything else, so that the destructor's call after an Abort returns early and
  // the engine is unlocked only once.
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
  if (OpenBlock(stream, &url_, true) != 0) return -1;
  started_ = true;
  return 0;
}

bool StyleLoadJob::TakeText(void* context, const char16_t* text, int32_t length) {
  auto* job = static_cast<StyleLoadJob*>(context);
  if (!job->engine_ || job->engine_->IsPendingDelete()) return false;
  job->engine_->ParseStyleSheet(text, length, kCssOriginLinked, &job->url_, 0);
  // Tested again because the engine may have been let go or marked for deletion during the parse.
  return job->engine_ && !job->engine_->IsPendingDelete();
}

int32_t StyleLoadJob::Run() {
  if (!engine_ || engine_->IsPendingDelete() || aborted_) return -1;
  if (EnsureStream(stream_, started_) != 0) return -1;
  int32_t given = ReadText(stream_, charset_, kReadBlock - 1, TakeText, this);
  if (given < 0 || !engine_) return -1;
  // The pieces were passed with a last argument of 0; this empty one closes the sheet with 1, and
  // is left out when no text came.
  if (given > 0) engine_->ParseStyleSheet(u"", 0, kCssOriginLinked, &url_, 1);
  if (engine_ && !engine_->IsPendingDelete()) engine_->BeginStyleSheet();
  return given;
}

LoadJob* MakeStyleLoadJob(StyleEngine* engine, const Url* url, int32_t charset) {
  return engine ? new StyleLoadJob(engine, url, charset) : nullptr;
}
