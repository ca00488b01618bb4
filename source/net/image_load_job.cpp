/*
 * Loads one picture from a stream and, for a document's job, hands it to that document. Run reads
 * the first bytes to choose a decoder, then lets the decoder pull those same bytes again, followed
 * by the rest, through ReadSniffedThenStream. The result stays in image_ with the job's reference,
 * and the stream goes back to the pool as soon as decoding ends. DocumentImageLoadJob holds its
 * document weakly, because the document can disappear while the load runs.
 */
#include "net/image_load_job.h"

#include <cstring>
#include <memory>

#include "document/browser.h"
#include "document/html_document.h"
#include "layout/control_notice.h"
#include "layout/display_manager.h"
#include "net/cached_image.h"
#include "net/image_decoder.h"
#include "net/stream_pool.h"
#include "net/url_stream.h"
#include "platform/object_lifetimes.h"
#include "platform/wide_string.h"

int32_t ReadSniffedThenStream(uint8_t* destination, int32_t capacity, void* state) {
  auto* sniff = static_cast<ImageSniffState*>(state);
  if (capacity <= 0) return 0;
  int32_t copied = 0;
  if (sniff->remaining > 0) {
    // With 16 sniffed bytes left and a capacity of 4096, 16 are copied here and the stream is
    // asked for the other 4080.
    copied = capacity < sniff->remaining ? capacity : sniff->remaining;
    std::memcpy(destination, sniff->sniffed, static_cast<size_t>(copied));
    sniff->sniffed += copied;
    sniff->remaining -= copied;
    if (copied == capacity) return copied;
  }
  int32_t n = UrlStream::Read(sniff->stream, destination + copied, capacity - copied);
  // Bytes already copied are delivered first and the stream's error is left out of this answer;
  // the next call asks the stream again.
  if (n < 0) return copied > 0 ? copied : n;
  return copied + n;
}

// --- ImageLoadJob ---------------------------------------------------------------

ImageLoadJob::ImageLoadJob(const Url* url, const char16_t* key, Browser* browser, int32_t mode)
    : mode_(mode), browser_(browser), key_(key ? DupWideString(key) : nullptr) {
  if (url) url_.Assign(*url);
}

ImageLoadJob::~ImageLoadJob() {
  ReleaseStream();
  if (image_) image_->Release();
  image_ = nullptr;
  FreeWideString(key_);
  key_ = nullptr;
}

void ImageLoadJob::ReleaseStream() {
  if (!stream_) return;
  UrlStream::Close(stream_);
  UrlStream* stream = stream_;
  // Cleared before the stream returns to the pool, so a repeated call, such as the destructor's
  // after Run, finds nothing to release.
  stream_ = nullptr;
  StreamPool::Instance().Release(stream, false);
}

int32_t ImageLoadJob::StartStream(UrlStream* stream) {
  if (!stream) return -1;
  // Owned before it is opened, so a stream whose open fails is still released by the destructor.
  stream_ = stream;
  if (OpenBlock(stream, &url_, report_status_) != 0) return -1;
  started_ = true;
  return 0;
}

int32_t ImageLoadJob::Run() {
  HTMLDocument* top = browser_ ? browser_->GetTopDocument() : nullptr;
  DisplayManager* view = top ? top->GetView() : nullptr;
  RenderContext* render_context = view ? view->GetRenderContext() : nullptr;
  if (!render_context || EnsureStream(stream_, started_) != 0) return -1;
  uint8_t sniff[kSniffSize];
  int32_t n = UrlStream::Read(stream_, sniff, kSniffSize);
  // Nothing read, a read error or an abort ends with 0 and image_ unchanged, so a result of 0 does
  // not promise a picture.
  if (n <= 0 || aborted_) {
    ReleaseStream();
    return 0;
  }
  // The content type is asked for after the first read, since an http stream learns it from the
  // response headers.
  ImageDecoderKind kind = PickImageDecoder(sniff, n, UrlStream::ContentType(stream_));
  if (kind == kNoImageDecoder) {
    ReleaseStream();
    return -1;
  }
  std::unique_ptr<ImageDecoder> decoder(MakeImageDecoder(kind));
  if (!decoder) {
    ReleaseStream();
    return -1;
  }
  // The state points at the local sniff array and the open stream, so both must last until Decode
  // returns.
  ImageSniffState state = {stream_, sniff, n};
  decoder->SetReader(ReadSniffedThenStream, &state);
  decoder->SetRenderContext(render_context);
  CachedImage* image = decoder->Decode(key_);
  int32_t status = image ? image->GetStatus() : kImageCorrupt;
  ReleaseStream();
  if (!image) return -1;
  // A cut-short picture keeps what arrived; a real decoding error leaves none.
  if (status >= kImageInputError && status <= kImageCorrupt) {
    image->Release();
    return -1;
  }
  // Decode's one reference passes to image_, after the reference to an earlier picture is given
  // up.
  if (image_) image_->Release();
  image_ = image;
  return 0;
}

// --- DocumentImageLoadJob -----------------------------------------------------------

DocumentImageLoadJob::DocumentImageLoadJob(const Url* url, const char16_t* key, HTMLDocument* document,
                                           Browser* browser, int32_t mode)
    : ImageLoadJob(url, key, browser, mode) {
  report_status_ = true;
  if (!document) return;
  if (!key_) {
    // The key could not be copied, so the destructor will have none to use; the waiters are
    // dropped now with the caller's key.
    if (key) document->DropResourceWaiters(key);
    return;
  }
  document_ = document->GetWeakRef();
}

DocumentImageLoadJob::~DocumentImageLoadJob() {
  // Waiters on this key are dropped however the load ended, provided the document still exists.
  if (HTMLDocument* document = GetDocument()) {
    if (key_) document->DropResourceWaiters(key_);
  }
  ReleaseWeakRef(document_);
  document_ = nullptr;
}

HTMLDocument* DocumentImageLoadJob::GetDocument() {
  return document_ ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
}

int32_t DocumentImageLoadJob::Run() {
  int32_t result = ImageLoadJob::Run();
  // Host messages pumped during the read may have destroyed the document.
  HTMLDocument* document = GetDocument();
  // A result of 0 can come without a picture, and image_, the document and the abort flag are
  // tested again because the read may have changed them.
  if (result == 0 && image_ && document && !aborted_) {
    const ControlNotice ready = {kNoticeResource, kResourceImageReady};
    document->OnResourceLoaded(image_, &ready);
  }
  return result;
}

LoadJob* MakeDocumentImageLoadJob(const Url* url, const char16_t* key, HTMLDocument* document,
                                  Browser* browser) {
  return new DocumentImageLoadJob(url, key, document, browser, ImageLoadJob::kDocumentImageMode);
}
