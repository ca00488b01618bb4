/*
 * Runs an HTTP exchange behind the UrlStream operations. OpenGet and OpenPost pass through Start,
 * which has Begin build the state and hang it on the stream, then sends the request; Read, Write
 * and Charset fetch that state back through StateOf, and End frees it. Read also turns the
 * connection's special results into stream results: it closes on not modified, reopens the stream
 * on a redirect and raises a host event on an authentication demand. The scheme does nothing until
 * InstallHttpScheme has put these functions into the protocol table.
 */
#include "net/http_scheme.h"

#include <new>

#include "document/browser.h"
#include "document/html_document.h"
#include "net/credential_cache.h"
#include "net/http_connection.h"
#include "net/load_job.h"
#include "net/url_stream.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "url/url.h"

namespace {

// One exchange; the stream's scheme data points at it.
struct HttpStreamState {
  // The connection keeps a pointer to this factory, so the two share one allocation and are freed
  // together.
  SocketFactory factory;
  HttpConnection connection;
};

// Answers a reference to the pointer inside the stream, so assigning to the result attaches or
// detaches the state.
HttpStreamState*& StateOf(UrlStream* stream) { return *stream->SchemeData<HttpStreamState*>(); }

// The exchange's state with the factory on the stream's wait callback and
// the connection reporting progress to the stream's status callback; null
// without memory.
HttpStreamState* Begin(UrlStream* stream, const Url* url) {
  if (NetInit() != 0) return nullptr;
  auto* state = new (std::nothrow) HttpStreamState();
  if (state == nullptr) return nullptr;
  state->factory.SetCallback(stream->wait_callback, stream->wait_context);
  state->connection.Init(&state->factory);
  state->connection.SetProgressCallback(stream->status_callback, stream->status_context);
  // Cookies and credentials belong to the address itself, also when the
  // request goes to the transcoding service.
  char* host = WideToNarrowDup(url->GetStoredHost());
  char* path = WideToNarrowDup(url->GetRawPath());
  int result = host != nullptr && path != nullptr
                   ? state->connection.SetOrigin(host, url->GetStoredPort(), path)
                   : -1;
  sys_free(host);
  sys_free(path);
  if (result != 0) {
    // The stream does not know this state yet, so End could not find it; it has to be released and
    // deleted by hand.
    state->connection.Release();
    delete state;
    return nullptr;
  }
  StateOf(stream) = state;
  return state;
}

// Release comes before delete because the connection still uses the factory inside the state.
// Clearing the slot makes a second call do nothing.
void End(UrlStream* stream) {
  HttpStreamState* state = StateOf(stream);
  if (state == nullptr) return;
  state->connection.Release();
  delete state;
  StateOf(stream) = nullptr;
}

// Opens the request; 0 or -1 (the state is gone again on failure).
int Start(UrlStream* stream, const Url* url, bool post, const SysDate* modified_since,
          const char16_t* content_type, int32_t body_length) {
  HttpStreamState* state = Begin(stream, url);
  if (state == nullptr) return -1;
  char* host = WideToNarrowDup(url->GetHost());
  char* path = WideToNarrowDup(url->GetPath());
  char* type = content_type != nullptr ? WideToNarrowDup(content_type) : nullptr;
  int result = -1;
  // A null type is a failure only when a content type was given; a GET passes none and goes on.
  if (host != nullptr && path != nullptr && (content_type == nullptr || type != nullptr)) {
    result = post ? state->connection.Post(path, host, url->GetPort(), type, body_length)
                  : state->connection.Get(path, host, url->GetPort(), modified_since);
  }
  sys_free(host);
  sys_free(path);
  sys_free(type);
  if (result != 0) End(stream);
  return result == 0 ? 0 : -1;
}

// Copies at most `limit` characters of the text into the payload at offset.
void PutText(HostEvent* event, int offset, int limit, const char* text) {
  // The offset counts bytes, and a field takes limit + 1 of them with its terminator: the address
  // fills 0..255, the realm 256..319 and the scheme 320..335. A null text leaves an empty string.
  char* at = reinterpret_cast<char*>(event->payload) + offset;
  int n = 0;
  for (; text != nullptr && n < limit && text[n] != 0; ++n) at[n] = text[n];
  at[n] = 0;
}

// Host event 3 for the stream's address, realm and scheme, sent to the
// browser of the job's document.
void RequestAuthentication(UrlStream* stream, const HttpConnection& connection) {
  // The context is a LoadJob only when the callback is LoadJob's own, so this comparison is what
  // permits the cast below.
  if (stream->status_callback != LoadJob::NotifyStatus || stream->status_context == nullptr) return;
  auto* job = static_cast<LoadJob*>(stream->status_context);
  HTMLDocument* document = job->GetDocument();
  Browser* browser = document != nullptr ? document->GetBrowser() : nullptr;
  if (browser == nullptr) return;
  HostEvent event;
  event.Init(kHostEventAuthenticate, nullptr, document);
  char16_t* text = stream->url->ToNewString();
  char* address = WideToNarrowDup(text);
  Url::FreeString(text);
  PutText(&event, 0, 255, address);
  sys_free(address);
  PutText(&event, 256, 63, connection.Realm() != nullptr ? connection.Realm() : "");
  PutText(&event, 320, 15, AuthSchemeName(connection.Realm() != nullptr ? connection.AuthenticationScheme() : 0));
  browser->SendHostEvent(&event);
}

// Follows the connection's Location: -4 once the stream reads the new
// address, -1 when there is none, it does not parse, or it leaves http.
int FollowRedirect(UrlStream* stream, const HttpConnection& connection) {
  const char* location = connection.Location();
  if (location == nullptr) return -1;
  size_t n = sys_strlen(location);
  char16_t* wide = static_cast<char16_t*>(sys_malloc((n + 1) * sizeof(char16_t)));
  if (wide == nullptr) return -1;
  // Going through unsigned char keeps high bytes from being sign-extended: 0xE9 becomes 0x00E9,
  // not 0xFFE9.
  for (size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(location[i]);
  wide[n] = 0;
  Url target;
  // The stream's current address is the base, so a relative Location resolves against it. This
  // must precede the Assign below, which overwrites that base.
  int parsed = target.Parse(wide, stream->url);
  sys_free(wide);
  // Only http targets: a server must not put file: or local: content into
  // a page.
  if (parsed != 0 || target.GetScheme() != kSchemeHttp) return -1;
  // The date is taken by value before the stream is closed, so the reopened request can carry the
  // same condition.
  SysDate since{0, 0};
  bool has_since = stream->modified_since != nullptr;
  if (has_since) since = *stream->modified_since;
  // Closing frees the state through HttpScheme::Close, so neither connection nor location may be
  // used from here on. The target was parsed into its own Url for that reason.
  UrlStream::Close(stream);
  stream->url->Assign(target);
  return UrlStream::Open(stream, stream->url, has_since ? &since : nullptr) < 0 ? -1 : -4;
}

}  // namespace

namespace HttpScheme {

int OpenGet(UrlStream* stream, const Url* url, const SysDate* modified_since, const ProtocolRecord*) {
  if (stream == nullptr || url == nullptr) return -1;
  // Begin can fail before it stores a state. Clearing the slot first lets a later Close or Read
  // find null instead of leftover scheme data.
  StateOf(stream) = nullptr;
  return Start(stream, url, false, modified_since, nullptr, 0);
}

int OpenPost(UrlStream* stream, const char16_t* content_type, int32_t body_length) {
  if (stream == nullptr || stream->url == nullptr || body_length < 0) return -1;
  StateOf(stream) = nullptr;
  return Start(stream, stream->url, true, nullptr,
               content_type != nullptr ? content_type : u"application/x-www-form-urlencoded",
               body_length);
}

int Read(UrlStream* stream, void* buffer, int32_t capacity) {
  HttpStreamState* state = StateOf(stream);
  if (state == nullptr) return -1;
  int result = state->connection.Read(buffer, capacity);
  if (result >= 0) {
    // The type is known only once the headers have been read, which happens inside the
    // connection's Read, so it is copied after the call.
    stream->content_type = state->connection.ContentType();
    return result;
  }
  switch (result) {
    case kHttpNotModified:
      UrlStream::Close(stream);
      return -3;
    case kHttpRedirect: {
      int followed = FollowRedirect(stream, state->connection);
      // After -4 the stream already carries the new exchange, and closing it would drop that.
      // After -1 it may have been closed before, which End tolerates.
      if (followed != -4) UrlStream::Close(stream);
      return followed;
    }
    // The stream stays open here; its state remains until the caller closes it.
    case kHttpAuthenticate:
      RequestAuthentication(stream, state->connection);
      return -1;
    default:
      return -1;
  }
}

int Write(UrlStream* stream, const void* bytes, int32_t count) {
  HttpStreamState* state = StateOf(stream);
  if (state == nullptr || bytes == nullptr || count < 0) return -1;
  return state->connection.Send(bytes, count);
}

// Answers the copy that Read stored in the stream, whereas Charset asks the connection and gives
// -1 once the state is gone.
int ContentType(UrlStream* stream) { return stream != nullptr ? stream->content_type : -1; }

int Close(UrlStream* stream) {
  if (stream != nullptr) End(stream);
  return 0;
}

int Charset(UrlStream* stream) {
  HttpStreamState* state = stream != nullptr ? StateOf(stream) : nullptr;
  return state != nullptr ? state->connection.Charset() : -1;
}

}  // namespace HttpScheme

void InstallHttpScheme() {
  // The braces zero the record, so an operation not assigned below stays null.
  ProtocolOperations operations{};
  operations.Open = HttpScheme::OpenGet;
  operations.OpenWithData = HttpScheme::OpenPost;
  operations.Read = HttpScheme::Read;
  operations.Write = HttpScheme::Write;
  operations.ContentType = HttpScheme::ContentType;
  operations.Close = HttpScheme::Close;
  operations.Charset = HttpScheme::Charset;
  SetProtocolOperations(kSchemeHttp, operations);
}
