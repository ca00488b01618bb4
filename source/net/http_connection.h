// The engine's HTTP/1.0 and 1.1 client: one exchange of a request and its
// response over a TcpSocket.  It resolves and connects (reusing a parked
// keep-alive connection to the same address and port), writes a GET or POST,
// reads the status line and the headers through a table of handlers, and
// delivers the body by its length, in chunks or up to the end of the
// connection.  Cookies and credentials come from the process-wide stores;
// they belong to the address's own host, port and path (the origin), which
// differ from the request's when the request goes to the transcoding
// service.
//
// A body that ends before its length, inside a chunk or before the last
// chunk, a malformed length or chunk size, and a response without a status
// line all fail the read (-1), and such connections are never parked.
#pragma once

#include <cstdint>

#include "net/socket_layer.h"
#include "platform/sys_date.h"

// Read results beyond the bytes delivered, 0 at the end and -1 failure.
constexpr int32_t kHttpRedirect = -2;
constexpr int32_t kHttpNotModified = -4;
constexpr int32_t kHttpNotAcceptable = -5;
constexpr int32_t kHttpAuthenticate = -6;

constexpr int32_t kHttpReadBufferSize = 1024;
constexpr uint32_t kKeepAliveIdleMs = 10000;

enum HttpFlag : uint16_t {
  kHttpChunked = 0x2,
  kHttpLastChunk = 0x4,
  kHttpLengthKnown = 0x8,
  kHttpHeadersRead = 0x10,
  kHttpKeepAlive = 0x100,
  kHttpAuthorizationSent = 0x200,
  kHttpSecure = 0x400,  // never set by this client: secure cookies are never sent
  kHttpReused = 0x800,       // the socket came from the keep-alive pool
  kHttpFailed = 0x1000,      // the body could not be read whole
  kHttpBadLength = 0x2000,   // a Content-Length that is no decimal 0..0x7FFFFFFF
};

// Receives progress texts ("HTTP-GET Connecting to host '127.0.0.1'...").
using HttpProgressCallback = void (*)(void* context, const char16_t* text);

// Sees every response as it is read (tools and tests): first its status line
// with the status code, then each header line.
struct HttpResponseObserver {
  void (*Status)(void* context, int32_t status);
  void (*Header)(void* context, const char* line);
  void* context;
};
// Installs the observer (null: none).  Not copied.
void SetHttpResponseObserver(const HttpResponseObserver* observer);

class HttpConnection {
 public:
  // All fields cleared (content type and charset -1); sockets come from the
  // factory, which outlives the connection.
  void Init(SocketFactory* factory);
  void SetProgressCallback(HttpProgressCallback callback, void* context);
  // Widens at most 255 characters and hands them to the progress callback.
  void ReportProgress(const char* text);
  // The host, port and path of the address itself, which cookies and
  // credentials belong to.  Without it they are the request's.  0 or -1.
  int32_t SetOrigin(const char* host, uint16_t port, const char* path);

  // 0 when the request was sent, -1 otherwise.
  int32_t Get(const char* path, const char* host, uint16_t port, const SysDate* modified_since);
  // The request line and headers of a POST; the body follows through Send.
  int32_t Post(const char* path, const char* host, uint16_t port, const char* content_type,
               int32_t body_length);
  // Request body bytes: the bytes sent, or -1.
  int32_t Send(const void* bytes, int32_t n);
  // Body bytes, 0 at the end, -1, or kHttpRedirect, kHttpNotModified,
  // kHttpNotAcceptable, kHttpAuthenticate.
  int32_t Read(void* buffer, int32_t capacity);
  // A line (with its line feed) from the read buffer, at most capacity
  // bytes; the bytes copied (0 when the connection ended first).
  int32_t ReadLine(char* buffer, int32_t capacity);
  // The buffered bytes first, then straight from the socket: up to n
  // bytes, 0 at the end of the connection, -1 on failure.
  int32_t ReadRaw(void* buffer, int32_t n);
  // Reads the status line and the headers: 0, -1, or a status result.
  int32_t ReadResponseHeaders(char* buffer, int32_t capacity);
  // Hands a header line to its handler: 1, or 0 when no handler knows it.
  int32_t DispatchHeader(const char* line);
  bool IsResponseComplete() const;
  // Ends the exchange: parks a connection whose response was read whole and
  // which may be kept, destroys it otherwise, and clears the connection.
  void Release();
  // The Authorization line of the credentials covering the origin's path
  // (measured without a buffer); its length.
  int32_t WriteAuthorization(char* buffer);
  // The WWW-Authenticate handler.
  void OnWwwAuthenticate(const char* value);

  int32_t Status() const { return status_; }
  int32_t ContentType() const { return content_type_; }
  int32_t Charset() const { return charset_; }
  int32_t ContentLength() const { return content_length_; }
  const char* Location() const { return location_; }
  const char* Realm() const { return realm_; }
  int32_t AuthenticationScheme() const { return auth_scheme_; }
  uint16_t Flags() const { return flags_; }
  int32_t BodyBytesRead() const { return body_bytes_read_; }
  const SysDate& Date() const { return date_; }
  const SysDate& Expires() const { return expires_; }
  const SysDate& LastModified() const { return last_modified_; }
  TcpSocket* Socket() const { return socket_; }

 private:
  int32_t Request(bool post, const char* path, const char* host, uint16_t port,
                  const SysDate* modified_since, const char* content_type, int32_t body_length);
  int32_t BuildRequest(char* buffer, bool post, const SysDate* modified_since,
                       const char* content_type, int32_t body_length);
  int32_t Connect(const uint8_t address[4], uint16_t port, bool may_reuse);
  int32_t SendRequestText();
  int32_t RetryWithCredentials();
  int32_t RetryOnFreshConnection();
  int32_t ReadChunked(unsigned char* buffer, int32_t capacity);
  int32_t Refill();
  void ForgetTexts();

  TcpSocket* socket_;
  SocketFactory* factory_;
  uint16_t port_;
  char* location_;
  int32_t status_;
  int32_t content_type_;
  int32_t content_length_;
  SysDate date_, expires_, last_modified_;
  int32_t charset_;
  char* host_;
  char* path_;
  char* realm_;
  int32_t auth_scheme_;
  uint16_t flags_;
  unsigned char* read_buffer_;
  int32_t buffer_size_, read_position_, fill_;
  int32_t chunk_size_, chunk_bytes_read_;
  uint8_t address_[4];
  int32_t body_bytes_read_;
  HttpProgressCallback progress_callback_;
  void* progress_context_;
  // The origin: what cookies and credentials belong to (null: the request's).
  char* origin_host_;
  char* origin_path_;
  uint16_t origin_port_;
  // The request as sent, kept until its status line came, so that a reused
  // connection the server had closed can be retried on a fresh one; and a
  // POST's type and body, which a retry with credentials sends again.
  char* request_;
  int32_t request_length_;
  bool post_;
  char* post_type_;
  unsigned char* post_body_;
  int32_t post_length_, post_sent_;
  SysDate modified_since_;
  bool has_modified_since_;
};

// Copies the path, writing each space, CR, LF, tab, form feed and vertical
// tab as "%" and two lower-case hexadecimal digits; the length (measured
// when buffer is null).
int32_t EscapeRequestPath(char* buffer, const char* path);

// The process-wide pool of up to 20 parked keep-alive connections.
namespace KeepAlivePool {
constexpr int kEntries = 20;
// Parks the detached socket for reuse until now + 10 s: true, or false when
// every entry is in use (the caller destroys it).
bool Park(TcpSocket* socket, const uint8_t address[4], uint16_t port);
// The parked socket for the address and port, taken out of the pool and
// given to the factory; parked sockets whose peer has gone are destroyed on
// the way.  Null when none.
TcpSocket* Take(const uint8_t address[4], uint16_t port, SocketFactory* factory);
// Destroys parked sockets whose peer has gone or whose time has run out.
void ExpireIdle();
// Milliseconds until the next parked socket expires (0 when one is due),
// 0x7FFFFFFF when none is parked.
int32_t TimeToNextExpiry();
int32_t ParkedCount();
// Destroys every parked socket.
void Clear();
}  // namespace KeepAlivePool

// Engine shutdown: clears the cookie jar and destroys every parked socket.
void HttpClientShutdown();
