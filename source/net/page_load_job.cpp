/*
 * Loads an address into a document: it opens the stream, reads a first block, and picks by MIME
 * type whether to write HTML, escaped plain text, a small page around a picture, or to offer the
 * bytes to the host. The job holds its document through a weak reference, because reads pump host
 * messages and writes can run page code, either of which may end the document; GetDocument is
 * therefore asked again after such steps. Finish restores drawing and scrolling, closes the
 * document's input and releases the stream. SubmitLoadJob changes only how the stream is opened,
 * by sending a body.
 */
#include "net/page_load_job.h"

#include "document/tree_builder.h"

#include <cstring>
#include <string>
#include <vector>

#include "document/browser.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/write_stack.h"
#include "layout/display_manager.h"
#include "net/file_scheme.h"
#include "net/image_load_job.h"
#include "net/scheme_handlers.h"
#include "net/stream_pool.h"
#include "net/stream_readers.h"
#include "net/url_stream.h"
#include "platform/charset.h"
#include "platform/mime_types.h"
#include "platform/object_lifetimes.h"
#include "platform/service_hook.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "port/clock.h"

namespace {

constexpr int32_t kReadBlock = 8192;
constexpr int32_t kPlainTextPiece = 2048;
constexpr int32_t kReaderBuffer = 512;
// A tag the builder cannot finish may make it take nothing; the undecoded
// input then grows up to this size before the page is given up as written.
constexpr int32_t kLargestPendingInput = 1 << 20;

ServiceHook<PageLoadHooks> g_hooks("page load hooks");
// Set from outside through SetCalculatorSubmitLatch; Run clears it when it swallows the matching
// submission, so one setting stops one load.
bool g_calculator_latch = false;

const char16_t kCalculatorSubmitPath[] = u"newcalc.html?";

// The document's view draws nothing while a page is written into it.
void SuspendDrawing(HTMLDocument* document) {
  if (DisplayManager* view = document->GetView()) view->LockDraw();
}
void ResumeDrawing(HTMLDocument* document) {
  if (DisplayManager* view = document->GetView()) view->UnlockDraw();
}
// Whether the view still shows its top-left corner (the user has not
// scrolled while the page came); a document without a view is at its top.
bool IsAtTopLeft(HTMLDocument* document) {
  DisplayManager* view = document->GetView();
  return view == nullptr || (view->GetViewRect().left == 0 && view->GetViewRect().top == 0);
}

bool IsImage(int32_t mime) {
  return mime == kMimeImageGif || mime == kMimeImageJpeg || mime == kMimeImagePng;
}

}  // namespace

const char16_t PageLoadJob::kErrorPage[] =
    u"<html><title>Error</title><h1><b>Server not Found!</b></h1><p>Please enter a new "
    u"URL<p></html>";

void SetPageLoadHooks(const PageLoadHooks* hooks) { g_hooks.Install(hooks); }
const PageLoadHooks* GetPageLoadHooks() { return g_hooks.Installed(); }
void SetCalculatorSubmitLatch(bool set) { g_calculator_latch = set; }
bool GetCalculatorSubmitLatch() { return g_calculator_latch; }

// ---------------------------------------------------------------------------
// LoadJob callbacks
// ---------------------------------------------------------------------------

int32_t LoadJob::WaitCallback(void* context) {
  auto* job = static_cast<LoadJob*>(context);
  if (job == nullptr || job->IsAborted()) return -1;
  Browser* browser = job->GetBrowser();
  if (browser == nullptr) return -1;
  // Pumping is limited to five rounds or about 10 ms so that a busy host cannot stall the read
  // that is waiting.
  uint32_t start = port_tick_ms();
  for (int i = 0; i < 5; ++i) {
    int32_t pumped = browser->PumpHostMessages(0);
    // A message handled just now may have aborted this very job, so the flag is read after each
    // round.
    if (pumped < 0 || job->IsAborted()) return -1;
    if (pumped == 0) break;  // nothing was pending
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFB to 5 it is
    // 10.
    if (static_cast<uint32_t>(port_tick_ms() - start) >= 10) break;
  }
  return 0;
}

void LoadJob::NotifyStatus(void* context, const char16_t* text) {
  // The context is the job, which reaches its document only while it lives:
  // host messages pumped during a read may have destroyed it.
  auto* job = static_cast<LoadJob*>(context);
  HTMLDocument* document = job != nullptr ? job->GetDocument() : nullptr;
  if (document != nullptr && document->GetBrowser() != nullptr) {
    document->GetBrowser()->SetStatusText(text);
  }
}

// ---------------------------------------------------------------------------
// PageLoadJob
// ---------------------------------------------------------------------------

PageLoadJob::PageLoadJob(HTMLDocument* document, const Url* url, int32_t charset)
    : document_(document != nullptr ? document->GetWeakRef() : nullptr),
      stream_(nullptr),
      started_(0),
      draw_locked_(0),
      browser_(document != nullptr ? document->GetBrowser() : nullptr),
      scroll_x_(0),
      scroll_y_(0),
      charset_(charset),
      // A submission begins no load, so it must never end one.
      load_ended_(1),
      restore_scroll_(0) {
  if (url != nullptr) url_.Assign(*url);
}

PageLoadJob::PageLoadJob(HTMLDocument* document, const Url* url, int32_t charset,
                         int32_t scroll_x, int32_t scroll_y, int32_t restore_scroll)
    : PageLoadJob(document, url, charset) {
  scroll_x_ = scroll_x;
  scroll_y_ = scroll_y;
  restore_scroll_ = restore_scroll;
  // From here the job owes the document one EndLoad, which EndDocumentLoad pays once.
  load_ended_ = 0;
  if (document != nullptr) {
    document->BeginLoad();
    // The parent document counts its child's load as well, so it is not finished before the child
    // is.
    if (HTMLDocument* holder = document->GetParentDocument()) holder->BeginLoad();
  }
}

PageLoadJob::~PageLoadJob() {
  // The weak reference goes last because ending the load still needs it to reach the document.
  ReleaseStream();
  EndDocumentLoad();
  ReleaseWeakRef(document_);
}

HTMLDocument* PageLoadJob::GetDocument() {
  return document_ != nullptr ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
}

void PageLoadJob::EndDocumentLoad() {
  if (load_ended_) return;
  // Set before any handler can run, so a nested call, for instance from Abort, does not end the
  // load twice.
  load_ended_ = 1;
  HTMLDocument* document = GetDocument();
  if (document == nullptr) return;
  HTMLDocument* holder = document->GetParentDocument();
  // The parent's reference is taken before EndLoad, since afterwards the child may be gone and
  // could no longer name its parent.
  WeakRef* holder_ref = holder != nullptr ? holder->GetWeakRef() : nullptr;
  document->EndLoad();
  // Ending the load posts the load event, whose handlers may destroy documents.
  if (holder_ref != nullptr) {
    if (auto* alive = static_cast<HTMLDocument*>(holder_ref->Get())) alive->EndLoad();
    ReleaseWeakRef(holder_ref);
  }
}

void PageLoadJob::ReleaseStream() {
  // Safe to repeat: Finish, the error paths and the destructor may each call it, and stream_ is
  // cleared with the first release.
  if (stream_ == nullptr) return;
  UrlStream::Close(stream_);
  UrlStream* stream = stream_;
  stream_ = nullptr;
  StreamPool::Instance().Release(stream, false);
}

void PageLoadJob::Abort() {
  // The load has to end while document_ is still held; once the reference is dropped, nobody could
  // find the document to balance BeginLoad.
  EndDocumentLoad();
  HTMLDocument* document = GetDocument();
  // Drawing was locked by Run and has to be unlocked here, because a later Finish would no longer
  // get a document.
  if (document != nullptr && draw_locked_) {
    ResumeDrawing(document);
    draw_locked_ = 0;
  }
  ReleaseWeakRef(document_);
  document_ = nullptr;
  aborted_ = 1;
}

int32_t PageLoadJob::OpenStream() { return UrlStream::Open(stream_, &url_, nullptr); }

int32_t PageLoadJob::StartStream(UrlStream* stream) {
  if (stream == nullptr) return -1;
  // The block belongs to the job from here on, even when the open below fails, so ReleaseStream
  // will give it back.
  stream_ = stream;
  ResetUrlStream(stream);
  stream->wait_callback = LoadJob::WaitCallback;
  stream->wait_context = this;
  stream->status_callback = LoadJob::NotifyStatus;
  stream->status_context = this;
  if (aborted_) return -1;
  // OpenStream is virtual, so a submission sends its body at this point.
  int32_t result = OpenStream();
  if (result < 0) return -1;
  started_ = 1;
  return 0;
}

bool PageLoadJob::PrepareDocument(HTMLDocument* document) {
  // The view returns to the top before the old content goes; IsAtTopLeft later relies on this to
  // tell whether the user scrolled meanwhile.
  if (auto scroll_to = g_hooks.Get().ScrollTo) scroll_to(document, 0, 0);
  document->Clear();
  if (document->OpenWriteStream() != 0) return false;
  // The address is set before the content is written, so the page is already under its own address
  // while it is being built.
  document->SetURL(&url_);
  return true;
}

void PageLoadJob::ShowErrorPage(HTMLDocument* document) {
  document->Clear();
  if (document->OpenWriteStream() != 0) return;
  // A failed open of a directory leaves this flag behind, and the page then lists the directory
  // instead of showing the error text.
  if (TakeDirectoryFlag()) {
    std::vector<char> path;
    for (const char16_t* p = url_.GetPath(); p != nullptr && *p != 0; ++p) {
      // Keeps the low byte of each unit, giving the narrow path the listing function takes.
      path.push_back(static_cast<char>(*p & 0xFF));
    }
    path.push_back(0);
    WriteDirectoryListing(path.data(), document);
  } else {
    document->Write(kErrorPage);
  }
}

int32_t PageLoadJob::WriteImagePage(HTMLDocument* document) {
  char16_t* text = url_.ToNewString();
  if (text == nullptr) return -1;
  // The address stands inside a quoted attribute of a page we make.
  std::u16string page = u"<html><body><img src=\"";
  // An address holding a=1&b=2 is written as a=1&amp;b=2, and a quote cannot end the src attribute
  // early.
  for (const char16_t* p = text; *p != 0; ++p) {
    switch (*p) {
      case u'"': page += u"&quot;"; break;
      case u'&': page += u"&amp;"; break;
      case u'<': page += u"&lt;"; break;
      case u'>': page += u"&gt;"; break;
      default: page += *p; break;
    }
  }
  Url::FreeString(text);
  page += u"\"></body></html>";
  // The bytes read so far are not used; the page only names the address in its img element.
  ReleaseStream();
  // Tested before PrepareDocument, so an address that is too long leaves the old page uncleared.
  if (page.size() >= static_cast<size_t>(kReadBlock)) return -1;
  if (!PrepareDocument(document)) return -1;
  document->Write(page.c_str());
  return 0;
}

int32_t PageLoadJob::WriteHtml(const uint8_t* first, int32_t first_length, int32_t charset) {
  // Undecoded input from the first character the document has not taken; it
  // is decoded again after every write, so a charset named by the page (a
  // META element) applies from exactly where the writer stopped.
  std::vector<uint8_t> input(first, first + first_length);
  std::vector<char16_t> units(static_cast<size_t>(kReadBlock) + 2);
  int32_t limit = kReadBlock;
  bool stream_done = false;
  bool charset_changed = false;
  for (;;) {
    HTMLDocument* document = GetDocument();
    if (aborted_ || document == nullptr) return -1;
    // Gathers up to limit bytes, in as many reads as that takes, so the writer gets large pieces
    // even from a slow stream.
    while (!stream_done && static_cast<int32_t>(input.size()) < limit) {
      size_t have = input.size();
      input.resize(static_cast<size_t>(limit));
      int32_t n = UrlStream::Read(stream_, input.data() + have, limit - static_cast<int32_t>(have));
      // Cuts the buffer back to the bytes that really arrived; a failed read adds none and ends
      // the input like a normal end.
      input.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
      if (n <= 0) stream_done = true;
      if (aborted_) return -1;
    }
    if (input.empty()) return 0;
    if (units.size() < input.size() + 2) units.resize(input.size() + 2);
    ConversionRecord record{units.data(), static_cast<int32_t>(input.size()), 0, input.data(),
                            static_cast<int32_t>(input.size()), 0, charset};
    DecodeCharset(&record);
    if (record.written == 0) {
      // Only an incomplete character is left.
      if (stream_done) return 0;
      // More bytes may complete the character, so the next pass reads further before decoding
      // again.
      limit *= 2;
      continue;
    }
    int32_t taken = document->WriteText(units.data(), record.written);
    // Writing can run page code that aborts the job or destroys the document, so the old pointer
    // is not used again.
    document = GetDocument();
    if (aborted_ || document == nullptr) return -1;
    if (taken < 0) return 0;
    if (taken > 0) {
      // The bytes behind the units the writer took.
      ConversionRecord used{units.data(), taken, 0, input.data(),
                            static_cast<int32_t>(input.size()), 0, charset};
      // Decoding again with room for only the taken units tells how many bytes they came from. For
      // the UTF-8 bytes of "aéb" with two units taken, it stops at byte 3, and only the b is kept
      // for the next pass.
      DecodeCharset(&used);
      input.erase(input.begin(), input.begin() + used.position);
      // Progress was made, so the larger window that an unfinished tag may have needed is no
      // longer necessary.
      limit = kReadBlock;
    }
    int32_t now = document->GetCharset();
    // Negative values mean the document names no charset. The flag allows a single switch, so a
    // page cannot make the decoding change back and forth.
    if (now != charset && now >= 0 && !charset_changed) {
      // The page named its charset: the rest is decoded with it (once).
      charset_changed = true;
      charset = now;
      continue;
    }
    // With the window at its starting size of 8192 bytes, seven doublings reach the limit of
    // 1048576, where the page is left as written so far.
    if (taken == 0) {
      // The writer waits for more text behind what it has.
      if (stream_done || limit >= kLargestPendingInput) return 0;
      limit *= 2;
    }
  }
}

int32_t PageLoadJob::WritePlainText(const uint8_t* first, int32_t first_length, int32_t charset) {
  HTMLDocument* document = GetDocument();
  if (document == nullptr || !PrepareDocument(document)) return -1;
  // The length is counted in units without the terminator: 6 for html, 6 for body and 5 for pre.
  document->WriteText(u"<html><body><pre>", 17);
  // Each reader pulls from the one before it: the first block followed by the stream, then
  // decoding to 16-bit units, then escaping of markup characters, so text that looks like a tag is
  // shown and not parsed.
  SchemeStreamReader stream_reader(stream_);
  PushbackReader pushback(&stream_reader, first, first_length);
  CharsetDecoder decoder(charset);
  ConvertingReader decoded(&decoder, &pushback, kReaderBuffer);
  TextToHtmlConverter escape;
  ConvertingReader html(&escape, &decoded, kReaderBuffer);
  char16_t piece[kPlainTextPiece / 2];
  for (;;) {
    // The size is in bytes, which is why piece holds half as many units and n is halved below.
    int32_t n = html.Read(piece, kPlainTextPiece);
    if (n <= 0) break;
    document = GetDocument();
    if (aborted_ || document == nullptr) return -1;
    document->WriteText(piece, n / 2);
  }
  document = GetDocument();
  if (aborted_ || document == nullptr) return -1;
  document->WriteText(u"</pre></body></html>", 20);
  return 0;
}

int32_t PageLoadJob::PassToHost(HTMLDocument* document, const uint8_t* first,
                                int32_t first_length, int32_t mime, int32_t charset) {
  if (browser_ == nullptr) return 0;
  char16_t* text = url_.ToNewString();
  HostEvent event;
  event.Init(kHostEventUnsupportedContent, nullptr, document);
  UnsupportedContentPayload payload{text, mime, charset};
  std::memcpy(event.payload, &payload, sizeof payload);
  int32_t answer = browser_->SendHostEvent(&event);
  // The address text lives only for the duration of the event, so a receiver that wants it later
  // has to copy it.
  Url::FreeString(text);
  auto* sink = static_cast<HostContentSink*>(event.object);
  // The host takes the content by leaving a sink in event.object; without one, or with the answer
  // 2, the rest of the stream is not read.
  if (answer == 2 || sink == nullptr) return 0;
  // The first block has already left the stream, so it must reach the sink before anything read
  // below.
  sink->Write(first, first_length);
  std::vector<uint8_t> block(kReadBlock);
  int32_t n;
  for (;;) {
    n = UrlStream::Read(stream_, block.data(), kReadBlock);
    if (n <= 0 || aborted_) break;
    sink->Write(block.data(), n);
  }
  // The last read result tells the sink how it ended: 0 for a complete stream, negative for a
  // failed read, and above 0 when an abort broke the loop after a block.
  sink->Finish(n);
  return 0;
}

void PageLoadJob::Finish(HTMLDocument* document, bool set_url) {
  if (document != nullptr) {
    // Drawing resumes before the refresh and the scrolling, so that both act on a view that can
    // show the new page.
    if (draw_locked_) {
      ResumeDrawing(document);
      draw_locked_ = 0;
    }
    document->RefreshView();
    const PageLoadHooks& hooks = g_hooks.Get();
    const char16_t* fragment = url_.GetFragment();
    // A fragment in the address wins over a remembered scroll position.
    if (fragment != nullptr && fragment[0] != 0) {
      if (hooks.ScrollToAnchor != nullptr) hooks.ScrollToAnchor(document, fragment);
    } else if (restore_scroll_ && hooks.ScrollTo != nullptr && IsAtTopLeft(document)) {
      hooks.ScrollTo(document, scroll_x_, scroll_y_);
    }
    // A script still waiting for its source holds the rest of the page: the
    // input closes once it has run.
    document->CloseWriteStreamWhenScriptsRan();
    // Set again at the end for the paths that did not go through PrepareDocument, such as the
    // error page.
    if (set_url) document->SetURL(&url_);
  }
  // Done even without a document, so the block goes back to the pool now and not only when the job
  // is deleted.
  ReleaseStream();
}

int32_t PageLoadJob::Run() {
  HTMLDocument* document = GetDocument();
  if (document == nullptr) return -1;

  // While the latch is set, a submission to this path is dropped: the page stays, only its address
  // changes, and -1 is answered without reading anything.
  if (g_calculator_latch) {
    const char16_t* path = url_.GetPath();
    if (path != nullptr && sys_wcscmp(path, kCalculatorSubmitPath) == 0) {
      g_calculator_latch = false;
      Finish(document, true);
      return -1;
    }
  }

  // Handled before drawing is locked and before a stream is needed, so there is nothing for Finish
  // to undo.
  if (url_.GetScheme() == kSchemeJavascript) {
    auto run_javascript_url = g_hooks.Get().RunJavascriptUrl;
    if (run_javascript_url == nullptr) return -1;
    run_javascript_url(document, url_.GetPath());
    return 0;
  }

  // From here each way out that still has a document must pass through Finish, or Abort must have
  // run, so that drawing is unlocked again.
  SuspendDrawing(document);
  draw_locked_ = 1;
  document->CloseWriteStream();

  std::vector<uint8_t> buffer(static_cast<size_t>(kReadBlock) + 1);
  int32_t result = 0;
  bool set_url = true;
  // Three states are possible: no block was granted and one is taken now, a block was granted but
  // not opened, or the stream is already open and can be read directly.
  if (stream_ == nullptr) {
    UrlStream* block = StreamPool::Instance().Allocate(false);
    if (block == nullptr || StartStream(block) != 0) {
      // StartStream stores the block in stream_, and Finish then releases it; only a block that
      // was not stored is given back here.
      if (block != nullptr && stream_ == nullptr) StreamPool::Instance().Release(block, false);
      ShowErrorPage(document);
      Finish(document, true);
      return -1;
    }
  } else if (!started_) {
    if (StartStream(stream_) != 0) {
      ShowErrorPage(document);
      Finish(document, true);
      return -1;
    }
  }

  int32_t n = UrlStream::Read(stream_, buffer.data(), kReadBlock);
  // The read can pump host messages, which may have destroyed the document.
  document = GetDocument();
  if (document == nullptr) {
    ReleaseStream();
    return -1;
  }
  if (n < 0) {
    // The address opened but could not be read: show that, never the old
    // page under the new address.
    ShowErrorPage(document);
    Finish(document, true);
    return n;
  }
  if (n == 0) {
    // Nothing came: the page stays as it was, and so does its address.
    Finish(document, false);
    return 0;
  }

  // Asked only after the first read, when the stream has had its answer.
  int32_t mime = UrlStream::ContentType(stream_);
  // Only a charset the server named is locked; the requester's (the
  // document's own until now) is where decoding starts, and a META element
  // of the page may still change it.
  int32_t charset = UrlStream::Charset(stream_);
  bool named = charset >= 0;
  // The order is the server's charset, the requester's, the document's own, and last US-ASCII.
  // With no server charset, charset_ at -1 and the document at -1, decoding starts as US-ASCII.
  if (!named) charset = charset_ >= 0 ? charset_ : document->GetCharset();
  if (charset < 0) charset = kCharsetUsAscii;

  if (IsImage(mime)) {
    result = WriteImagePage(document);
  } else if (mime == kMimeTextHtml) {
    if (!PrepareDocument(document)) {
      result = -1;
    } else {
      if (named) {
        document->SetCharset(charset, kCharsetFromLoadJob);
      } else {
        // A lock left from the previous page would otherwise keep this page's META element from
        // changing the charset.
        document->ClearFlags(kDocumentCharsetLocked);
        document->SetCharset(charset, kCharsetFromMeta);
      }
      result = WriteHtml(buffer.data(), n, charset);
    }
  } else if (mime == kMimeTextPlain) {
    result = WritePlainText(buffer.data(), n, charset);
  } else {
    result = PassToHost(document, buffer.data(), n, mime, charset);
    // The content went to the host or was dropped, so the document keeps its old page and its old
    // address.
    set_url = false;
  }
  // The writers above may have run page code, so the document is looked up once more before Finish
  // uses it.
  document = GetDocument();
  if (document == nullptr) {
    ReleaseStream();
    return -1;
  }
  Finish(document, set_url);
  return result;
}

// ---------------------------------------------------------------------------
// SubmitLoadJob
// ---------------------------------------------------------------------------

SubmitLoadJob::SubmitLoadJob(HTMLDocument* document, const Url* url, const char16_t* content_type,
                             const void* body, int32_t body_length, int32_t charset)
    : PageLoadJob(document, url, charset),
      content_type_(content_type != nullptr ? DupWideString(content_type) : nullptr),
      body_(nullptr),
      body_length_(0) {
  // The body is copied because the job may run long after the caller's buffer is gone. The length
  // is set only once the copy exists, so it does not count bytes that body_ lacks.
  if (body != nullptr && body_length > 0) {
    body_ = static_cast<uint8_t*>(sys_malloc(static_cast<size_t>(body_length)));
    if (body_ != nullptr) {
      std::memcpy(body_, body, static_cast<size_t>(body_length));
      body_length_ = body_length;
    }
  }
}

SubmitLoadJob::~SubmitLoadJob() {
  sys_free(content_type_);
  sys_free(body_);
}

int32_t SubmitLoadJob::OpenStream() {
  // The content type and length are given with the open, before the body itself is written.
  int32_t result = UrlStream::OpenWithData(stream_, &url_, content_type_, body_length_);
  if (result < 0) return result;
  // A short write counts as failure; with a body of 500 bytes, 499 written answers -1, and Run
  // then shows the error page.
  if (body_length_ > 0 && UrlStream::Write(stream_, body_, body_length_) < body_length_) return -1;
  return 0;
}

// ---------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------

LoadJob* MakePageLoadJob(HTMLDocument* document, const Url* url, int32_t charset,
                         int32_t scroll_x, int32_t scroll_y, int history) {
  // The history argument becomes restore_scroll, so a load from history returns to the given
  // scroll position. The caller owns the new job.
  return new PageLoadJob(document, url, charset, scroll_x, scroll_y, history);
}

namespace {

// Kept as a constant with static lifetime, because the document code is given its address and not
// this function's local data.
const DocumentJobFactories kFactories = {MakePageLoadJob, MakeDocumentImageLoadJob};

}  // namespace

void InstallPageLoading() {
  // Connects the parts a page load relies on: the scheme handlers that open streams, the write
  // stack, and the factories through which documents create their page and image jobs.
  InstallSchemeHandlers();
  InstallWriteStack();
  SetDocumentJobFactories(&kFactories);
}
