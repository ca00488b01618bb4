/*
 * Sends GET and POST requests over a TCP socket, reads the answers, and parks finished connections
 * in a pool shared by the whole process. A caller runs Init, optionally SetOrigin, then Get or
 * Post, passes a POST body through Send, calls Read until it returns 0 or less, and ends with
 * Release. Headers are not read by Get or Post but by the first Read, which may also repeat the
 * request on a fresh connection or with credentials. The bits in flags_ carry what one step
 * learned to the later ones, up to the choice in Release between parking and closing the socket.
 */
#include "net/http_connection.h"

#include "net/cookie_jar.h"
#include "net/credential_cache.h"
#include "platform/charset.h"
#include "platform/mime_types.h"
#include "platform/sys.h"
#include "platform/sys_format.h"

namespace {

const char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 4.01; Windows CE; PPC; 240x320)";
const char kAccept[] = "text/*,image/gif,image/jpeg,image/png,application/x-javascript";
const char kAcceptLanguage[] = "en-us,en;q=0.5";
constexpr int32_t kChunkLineCapacity = 64;
constexpr int32_t kHeaderLineCapacity = 1024;
constexpr int32_t kMaxHeaderLine = 65536;
// Body and chunk lengths are kept in int32_t, so this is the largest one the parser can hand on.
constexpr int32_t kMaxBodyLength = 0x7FFFFFFF;

// Only the pointer is kept, so the observer must outlive every response read while it is set. Null
// means nobody is listening.
const HttpResponseObserver* g_observer = nullptr;

bool IsSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v'; }

const char* SkipSpace(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

// Returns -1 for a character that is no hex digit, the terminating zero included, which is what
// ends the digit loop in ReadBoundedNumber.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A whole number of the base from the text (white space around it allowed;
// with `extension_ok` a ";" may follow): false for anything else or a value
// above 0x7FFFFFFF.
bool ReadBoundedNumber(const char* text, int base, bool extension_ok, int32_t* value) {
  // With base 16 and extension_ok, "1a;x" gives 1 * 16 + 10 = 26 and stops at the ';'. In base 10
  // the same text is refused, because 'a' is neither a digit nor an allowed ending.
  const char* p = SkipSpace(text);
  int64_t number = 0;
  int digits = 0;
  for (;; ++p, ++digits) {
    int digit = base == 16 ? HexValue(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
    if (digit < 0) break;
    number = number * base + digit;
    // Checked after every digit, so number never exceeds the limit by more than one step and the
    // 64-bit sum cannot overflow, however many digits the text has.
    if (number > kMaxBodyLength) return false;
  }
  // Text that is empty or only white space is refused here instead of passing as 0, which for a
  // chunk size would mean the end of the body.
  if (digits == 0) return false;
  while (*p == ' ' || *p == '\t') ++p;
  // A line end is accepted because the chunk reader passes its line untrimmed, while header values
  // arrive already trimmed.
  if (*p != 0 && *p != '\r' && *p != '\n' && !(extension_ok && *p == ';')) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

// Drops a line feed and one carriage return before it; the new length.
int32_t TrimLineEnd(char* line, int32_t n) {
  // The terminator is written at line[n], so the caller must own one byte beyond the n it passes.
  // When nothing is trimmed that byte lies just past the text; the readers below therefore keep
  // one byte of their buffers back.
  if (n < 0) n = 0;
  if (n > 0 && line[n - 1] == '\n') --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  line[n] = 0;
  return n;
}

bool StartsNoCase(const char* text, const char* prefix) {
  return sys_strnicmp(text, prefix, sys_strlen(prefix)) == 0;
}

// Null in gives null out, so a caller that must notice a failed allocation has to compare the
// result with the input, as SetOrigin does.
char* Copy(const char* text) { return text != nullptr ? sys_strdup(text) : nullptr; }

// Returns the offset after the text. BuildRequest also calls it with a null buffer, where only the
// running length matters.
int Append(char* buffer, int offset, const char* text) {
  return sys_strappend(buffer, offset, text, static_cast<int>(sys_strlen(text)));
}

// The keep-alive pool.
struct PoolEntry {
  // While this is nonzero the pool owns the socket and the other fields are valid; a free entry is
  // all zeros.
  int32_t in_use;
  TcpSocket* socket;
  uint8_t address[4];
  uint16_t port;
  // A tick value that may wrap past zero, so compare it only through a signed difference with the
  // current ticks.
  uint32_t expiry_tick;
};
PoolEntry g_pool[KeepAlivePool::kEntries];

// With destroy false the entry is only cleared, for the case where the socket has gone to a new
// owner.
void FreeEntry(PoolEntry* entry, bool destroy) {
  if (destroy && entry->socket != nullptr) entry->socket->Destroy();
  *entry = PoolEntry{};
}

}  // namespace

void SetHttpResponseObserver(const HttpResponseObserver* observer) { g_observer = observer; }

// ---------------------------------------------------------------------------
// Keep-alive pool
// ---------------------------------------------------------------------------

bool KeepAlivePool::Park(TcpSocket* socket, const uint8_t address[4], uint16_t port) {
  // The first free entry is used and nothing is evicted. On false the pool has not taken the
  // socket, and the caller still has to dispose of it.
  for (PoolEntry& entry : g_pool) {
    if (entry.in_use != 0) continue;
    entry.in_use = 1;
    entry.socket = socket;
    sys_memcpy(entry.address, address, 4);
    entry.port = port;
    entry.expiry_tick = sys_get_ticks() + kKeepAliveIdleMs;
    return true;
  }
  return false;
}

TcpSocket* KeepAlivePool::Take(const uint8_t address[4], uint16_t port, SocketFactory* factory) {
  for (PoolEntry& entry : g_pool) {
    if (entry.in_use == 0) continue;
    // Entries whose peer has gone are destroyed on the way, whatever their address, so a search
    // also frees room for later parking.
    if (entry.socket->IsConnected() == 0) {
      FreeEntry(&entry, true);
      continue;
    }
    if (sys_memcmp(entry.address, address, 4) == 0 && entry.port == port) {
      TcpSocket* socket = factory->Adopt(entry.socket);
      // The socket now belongs to the caller, so the entry is emptied without destroying it.
      FreeEntry(&entry, false);
      return socket;
    }
  }
  return nullptr;
}

void KeepAlivePool::ExpireIdle() {
  uint32_t now = sys_get_ticks();
  for (PoolEntry& entry : g_pool) {
    if (entry.in_use == 0) continue;
    // The signed difference keeps working when the tick counter wraps: with expiry 0x10 and now
    // 0xFFFFFFF0 it is -32, so the entry stays for another 32 ms, where a plain comparison would
    // drop it at once.
    if (entry.socket->IsConnected() == 0 || static_cast<int32_t>(now - entry.expiry_tick) >= 0) {
      FreeEntry(&entry, true);
    }
  }
}

int32_t KeepAlivePool::TimeToNextExpiry() {
  // This value is also the answer for an empty pool, meaning that there is nothing to wait for.
  int32_t next = 0x7FFFFFFF;
  uint32_t now = sys_get_ticks();
  for (const PoolEntry& entry : g_pool) {
    if (entry.in_use == 0) continue;
    int32_t left = static_cast<int32_t>(entry.expiry_tick - now);
    // An entry already overdue counts as 0, so the caller never gets a negative wait.
    if (left < 0) left = 0;
    if (left < next) next = left;
  }
  return next;
}

int32_t KeepAlivePool::ParkedCount() {
  int32_t count = 0;
  for (const PoolEntry& entry : g_pool) count += entry.in_use != 0 ? 1 : 0;
  return count;
}

void KeepAlivePool::Clear() {
  for (PoolEntry& entry : g_pool) {
    if (entry.in_use != 0) FreeEntry(&entry, true);
  }
}

void HttpClientShutdown() {
  CookieJar::Clear();
  KeepAlivePool::Clear();
}

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

int32_t EscapeRequestPath(char* buffer, const char* path) {
  // Call it once with a null buffer to learn the length, then again to write; no terminator is
  // added. "a b" becomes "a%20b" and returns 5. Only white space is replaced, since a blank or
  // line break would end the path early in the request line; a '%' passes unchanged, so an already
  // escaped path is not escaped twice.
  static const char kHex[] = "0123456789abcdef";
  int32_t n = 0;
  for (const char* p = path != nullptr ? path : ""; *p != 0; ++p) {
    char c = *p;
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\v') {
      if (buffer != nullptr) {
        buffer[n] = '%';
        buffer[n + 1] = kHex[(c >> 4) & 0xF];
        buffer[n + 2] = kHex[c & 0xF];
      }
      n += 3;
    } else {
      if (buffer != nullptr) buffer[n] = c;
      ++n;
    }
  }
  return n;
}

void HttpConnection::Init(SocketFactory* factory) {
  // Overwrites pointers without freeing them, so it is only for a new object or one whose memory
  // has been released, as at the end of Release. Members added to the class must tolerate being
  // zeroed bytewise.
  sys_memset(static_cast<void*>(this), 0, sizeof *this);
  factory_ = factory;
  // Zero could be a real index here, so "not known" has to be set apart from the memset.
  content_type_ = -1;
  charset_ = -1;
}

void HttpConnection::SetProgressCallback(HttpProgressCallback callback, void* context) {
  progress_callback_ = callback;
  progress_context_ = context;
}

void HttpConnection::ReportProgress(const char* text) {
  if (progress_callback_ == nullptr || text == nullptr) return;
  char16_t wide[256];
  int n = 0;
  // Each byte is widened to one UTF-16 unit, through unsigned char so that bytes above 0x7F do not
  // become negative. Texts longer than 255 characters are cut.
  for (; n < 255 && text[n] != 0; ++n) wide[n] = static_cast<unsigned char>(text[n]);
  wide[n] = 0;
  progress_callback_(progress_context_, wide);
}

int32_t HttpConnection::SetOrigin(const char* host, uint16_t port, const char* path) {
  char* new_host = Copy(host);
  char* new_path = Copy(path);
  // Both copies are made before anything is freed, so a failed allocation leaves the old origin
  // intact and the arguments may even point at the old strings.
  if ((host != nullptr && new_host == nullptr) || (path != nullptr && new_path == nullptr)) {
    sys_free(new_host);
    sys_free(new_path);
    return -1;
  }
  sys_free(origin_host_);
  sys_free(origin_path_);
  origin_host_ = new_host;
  origin_path_ = new_path;
  origin_port_ = port;
  return 0;
}

int32_t HttpConnection::Get(const char* path, const char* host, uint16_t port,
                            const SysDate* modified_since) {
  return Request(false, path, host, port, modified_since, nullptr, 0);
}

int32_t HttpConnection::Post(const char* path, const char* host, uint16_t port,
                             const char* content_type, int32_t body_length) {
  // A negative length would otherwise reach the size computation for the body buffer.
  if (body_length < 0) return -1;
  return Request(true, path, host, port, nullptr, content_type, body_length);
}

// Used when a request fails before there is a connection to release; nulling the pointers keeps a
// later Release from freeing them twice.
void HttpConnection::ForgetTexts() {
  sys_free(host_);
  sys_free(path_);
  host_ = nullptr;
  path_ = nullptr;
}

int32_t HttpConnection::Request(bool post, const char* path, const char* host, uint16_t port,
                                const SysDate* modified_since, const char* content_type,
                                int32_t body_length) {
  const char* method = post ? "HTTP-POST" : "HTTP-GET";
  char text[320];
  // Copied before ForgetTexts runs, because the caller may pass strings that this object itself
  // holds.
  char* new_host = Copy(host != nullptr ? host : "");
  char* new_path = Copy(path != nullptr ? path : "/");
  if (new_host == nullptr || new_path == nullptr) {
    sys_free(new_host);
    sys_free(new_path);
    return -1;
  }
  ForgetTexts();
  host_ = new_host;
  path_ = new_path;
  port_ = port;
  post_ = post;
  // A POST asks for no keep-alive, so its connection is never parked.
  flags_ = static_cast<uint16_t>(post ? (flags_ & ~kHttpKeepAlive) : (flags_ | kHttpKeepAlive));
  body_bytes_read_ = 0;
  has_modified_since_ = modified_since != nullptr;
  if (modified_since != nullptr) modified_since_ = *modified_since;
  if (post) {
    char* type = Copy(content_type != nullptr ? content_type : "application/x-www-form-urlencoded");
    if (type == nullptr) return -1;
    sys_free(post_type_);
    post_type_ = type;
    // A buffer of the right length is kept with its contents. RetryWithCredentials depends on
    // this: it puts the old body back before calling Post and then sends it from there.
    if (post_body_ == nullptr || post_length_ != body_length) {
      sys_free(post_body_);
      // The extra byte keeps the request above zero for an empty body, so null can only mean
      // failure.
      post_body_ = static_cast<unsigned char*>(sys_malloc(static_cast<size_t>(body_length) + 1));
      if (post_body_ == nullptr) return -1;
      post_sent_ = 0;
    }
    post_length_ = body_length;
  }

  sys_snprintf(text, sizeof text, "%s Looking up host name '%.200s'...", method, host_);
  ReportProgress(text);
  uint8_t address[4];
  if (ResolveHost(address, host_) != 0) {
    ForgetTexts();
    return -1;
  }
  sys_snprintf(text, sizeof text, "%s Connecting to host '%u.%u.%u.%u'...",
               post ? "HTTP-POST" : "Http-GET", address[0], address[1], address[2], address[3]);
  ReportProgress(text);
  if (Connect(address, port, !post) != 0) {
    ForgetTexts();
    return -1;
  }

  // First pass with a null buffer, to measure. The second pass below must see the same flags,
  // cookies and credentials, or the text would not fit the block allocated from this length.
  int32_t length = BuildRequest(nullptr, post, modified_since, post_type_, body_length);
  sys_free(request_);
  request_ = static_cast<char*>(sys_malloc(static_cast<size_t>(length) + 1));
  request_length_ = 0;
  if (request_ == nullptr) {
    // From here on a socket exists, so failures go through Release and not just ForgetTexts.
    Release();
    return -1;
  }
  request_length_ = BuildRequest(request_, post, modified_since, post_type_, body_length);
  request_[request_length_] = 0;
  sys_snprintf(text, sizeof text, post ? "HTTP-POST Sending HTTP request for '%.150s'..."
                                       : "HTTP-GET Sending HTTP request for '%.200s'...",
               path_);
  ReportProgress(text);
  if (SendRequestText() != 0) {
    Release();
    return -1;
  }
  if (post) {
    ReportProgress("POST Finished");
  } else {
    sys_snprintf(text, sizeof text, "HTTP-Loading %.200s...", path_);
    ReportProgress(text);
  }
  return 0;
}

int32_t HttpConnection::SendRequestText() {
  if (socket_ == nullptr) return -1;
  // A partial send counts as failure, since the server would be left waiting for the rest of the
  // headers.
  return socket_->Send(request_, request_length_) == request_length_ ? 0 : -1;
}

int32_t HttpConnection::BuildRequest(char* buffer, bool post, const SysDate* modified_since,
                                     const char* content_type, int32_t body_length) {
  char number[16];
  int n = Append(buffer, 0, post ? "POST " : "GET ");
  int32_t escaped = EscapeRequestPath(buffer != nullptr ? buffer + n : nullptr, path_);
  // The escaped path has no terminator, so its length is added by hand and the next Append writes
  // straight after it.
  n += escaped;
  if (post) {
    n = Append(buffer, n, " HTTP/1.0");
    n = Append(buffer, n, "\r\nAccept: ");
    n = Append(buffer, n, kAccept);
    n = Append(buffer, n, "\r\nAccept-Language: ");
    n = Append(buffer, n, kAcceptLanguage);
    n = Append(buffer, n, "\r\nContent-Length: ");
    n = Append(buffer, n, sys_ltoa(body_length, number, 10));
    n = Append(buffer, n, "\r\nContent-Type: ");
    n = Append(buffer, n, content_type != nullptr ? content_type : "");
    n = Append(buffer, n, "\r\nUser-Agent: ");
    n = Append(buffer, n, kUserAgent);
  } else {
    // Persistent connections go with HTTP/1.1 here, which also means that the reply may be
    // chunked; ReadChunked handles that.
    n = Append(buffer, n, (flags_ & kHttpKeepAlive) != 0 ? " HTTP/1.1\r\nConnection: Keep-Alive"
                                                         : " HTTP/1.0");
    n = Append(buffer, n, "\r\nUser-Agent: ");
    n = Append(buffer, n, kUserAgent);
    n = Append(buffer, n, "\r\nAccept: ");
    n = Append(buffer, n, kAccept);
    n = Append(buffer, n, "\r\nAccept-Language: ");
    n = Append(buffer, n, kAcceptLanguage);
  }
  n = Append(buffer, n, "\r\nHost: ");
  n = Append(buffer, n, host_);
  // The port is named only when it is not the HTTP default: port 8080 adds ":8080" after the host,
  // port 80 adds nothing.
  if (port_ != 80) {
    n = Append(buffer, n, ":");
    n = Append(buffer, n, sys_ultoa(port_, number, 10));
  }
  if (!post && modified_since != nullptr) {
    char date[kSysDateTextSize];
    n = Append(buffer, n, "\r\nIf-Modified-Since: ");
    n = Append(buffer, n, sys_date_format(date, modified_since, kSysDateRfc1123));
  }
  // Cookies, like credentials, are looked up under the origin given by SetOrigin when there is
  // one, while host_ and path_ remain what is connected to and asked for.
  const char* cookie_host = origin_host_ != nullptr ? origin_host_ : host_;
  const char* cookie_path = origin_path_ != nullptr ? origin_path_ : path_;
  bool secure = (flags_ & kHttpSecure) != 0;
  // Measured on both passes, so the "Cookie: " line appears only when there is something to put in
  // it and n grows by the same amount each time.
  int32_t cookies = CookieJar::BuildCookieHeader(nullptr, cookie_host, cookie_path, secure);
  if (cookies > 0) {
    n = Append(buffer, n, "\r\nCookie: ");
    if (buffer != nullptr) CookieJar::BuildCookieHeader(buffer + n, cookie_host, cookie_path, secure);
    n += cookies;
  }
  n += WriteAuthorization(buffer != nullptr ? buffer + n : nullptr);
  n = Append(buffer, n, "\r\n\r\n");
  return n;
}

int32_t HttpConnection::WriteAuthorization(char* buffer) {
  // Purging happens only on the measuring pass. A record expiring between the passes would make
  // the written text differ from the measured length.
  if (buffer == nullptr) CredentialCache::PurgeExpired();
  const char* host = origin_host_ != nullptr ? origin_host_ : host_;
  const char* path = origin_path_ != nullptr ? origin_path_ : path_;
  // Host, path and port switch to the origin together; the test is on origin_host_ because a port
  // has no null value.
  int32_t port = origin_host_ != nullptr ? origin_port_ : port_;
  RealmCredentials* record = CredentialCache::FindByPath(host, port, path);
  if (record == nullptr) return 0;
  // Read checks this bit when a 401 arrives: if credentials already went out with the request,
  // sending them again would not help.
  flags_ |= kHttpAuthorizationSent;
  return record->WriteAuthorization(buffer);
}

int32_t HttpConnection::Connect(const uint8_t address[4], uint16_t port, bool may_reuse) {
  if (factory_ == nullptr) return -1;
  bool made = false;
  // Cleared first, so that the bit describes this connection and not an earlier one on the same
  // object.
  flags_ &= static_cast<uint16_t>(~kHttpReused);
  if (socket_ == nullptr && may_reuse && (flags_ & kHttpKeepAlive) != 0) {
    socket_ = KeepAlivePool::Take(address, port, factory_);
    if (socket_ != nullptr) flags_ |= kHttpReused;
  }
  if (socket_ == nullptr) {
    socket_ = factory_->Create();
    if (socket_ == nullptr) return -1;
    made = true;
    if (socket_->Connect(address, port) != 0) {
      socket_->Destroy();
      socket_ = nullptr;
      return -1;
    }
  }
  // Kept for RetryOnFreshConnection, which connects without a new host lookup, and for Release,
  // which parks the socket under this address and port.
  sys_memcpy(address_, address, 4);
  port_ = port;
  if (read_buffer_ == nullptr) {
    read_buffer_ = static_cast<unsigned char*>(sys_malloc(kHttpReadBufferSize));
    if (read_buffer_ == nullptr) {
      if (made) socket_->Destroy();
      socket_ = nullptr;
      return -1;
    }
  }
  buffer_size_ = kHttpReadBufferSize;
  // Bytes buffered from an earlier connection must not be taken for the start of this response.
  read_position_ = 0;
  fill_ = 0;
  return 0;
}

int32_t HttpConnection::Send(const void* bytes, int32_t n) {
  if (socket_ == nullptr || n < 0) return -1;
  // A POST keeps its body for a retry with credentials.
  if (post_ && post_body_ != nullptr && n <= post_length_ - post_sent_) {
    sys_memcpy(post_body_ + post_sent_, bytes, static_cast<size_t>(n));
    // Counts the bytes stored in post_body_, and so tells RetryWithCredentials how much of the
    // body there is to repeat.
    post_sent_ += n;
  }
  return socket_->Send(bytes, n);
}

// ---------------------------------------------------------------------------
// Responses
// ---------------------------------------------------------------------------

int32_t HttpConnection::Refill() {
  if (socket_ == nullptr || read_buffer_ == nullptr) return -1;
  // The old contents are dropped even if receiving fails, so call this only when the buffer has
  // been used up; after an error the buffer is empty and not stale.
  read_position_ = 0;
  fill_ = 0;
  int32_t got = socket_->Recv(read_buffer_, 1, buffer_size_);
  if (got > 0) fill_ = got > buffer_size_ ? buffer_size_ : got;
  return got;
}

int32_t HttpConnection::ReadLine(char* buffer, int32_t capacity) {
  int32_t n = 0;
  while (n < capacity) {
    // The end of input and an error both return what has been read so far. A result of 0 thus
    // means no more lines, and a last line may lack its '\n'. No terminator is added.
    if (read_position_ >= fill_ && Refill() <= 0) return n;
    char c = static_cast<char>(read_buffer_[read_position_++]);
    buffer[n++] = c;
    if (c == '\n') break;
  }
  return n;
}

int32_t HttpConnection::ReadRaw(void* buffer, int32_t n) {
  if (n <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  // Buffered bytes go out first, because the header reader usually takes in the start of the body
  // as well. They are returned without touching the socket, so a result shorter than n does not
  // mean the end.
  int32_t buffered = fill_ - read_position_;
  if (buffered > 0) {
    int32_t take = buffered < n ? buffered : n;
    sys_memcpy(out, read_buffer_ + read_position_, static_cast<size_t>(take));
    read_position_ += take;
    return take;
  }
  if (socket_ == nullptr) return -1;
  // With the buffer empty, the body is received straight into the caller's memory without an extra
  // copy.
  int32_t got = socket_->Recv(out, n, n);
  if (got < 0) return -1;
  return got > n ? n : got;
}

int32_t HttpConnection::ReadResponseHeaders(char* buffer, int32_t capacity) {
  if (capacity < 2) return -1;
  // Set before the first byte is read, so Read makes only one attempt at the headers, whatever the
  // outcome.
  flags_ |= kHttpHeadersRead;
  // One byte is held back for the terminator that TrimLineEnd or the next steps write.
  int32_t n = ReadLine(buffer, capacity - 1);
  if (n == 0 && (flags_ & kHttpReused) != 0 && !post_) {
    // The server closed the parked connection: once more on a fresh one.
    if (RetryOnFreshConnection() != 0) return -1;
    n = ReadLine(buffer, capacity - 1);
  }
  if (n == 0) return -1;  // no status line at all
  n = TrimLineEnd(buffer, n);
  if (sys_strnicmp(buffer, "HTTP/", 5) == 0) {
    // In "HTTP/1.1 200 OK" the code starts at offset 9, after the eight characters of the version
    // and a blank. A shorter line gives status 0.
    status_ = n > 9 ? sys_strtol(buffer + 9, 10) : 0;
    // A 1.0 server is taken to close after its reply, so the socket will not be parked, although
    // the request asked for keep-alive.
    if (n >= 8 && sys_strncmp(buffer + 5, "1.0", 3) == 0) flags_ &= static_cast<uint16_t>(~kHttpKeepAlive);
  } else if (sys_strncmp(buffer, "Status: ", 8) == 0) {
    status_ = sys_strtol(buffer + 8, 10);
  } else {
    const char* digit = buffer;
    while (*digit != 0 && !sys_isdigit(static_cast<unsigned char>(*digit))) ++digit;
    status_ = *digit != 0 ? sys_strtol(digit, 10) : 0;
  }
  if (g_observer != nullptr && g_observer->Status != nullptr) g_observer->Status(g_observer->context, status_);
  // Header lines, each taken whole however many pieces of the buffer it
  // needs (a Location is never cut), up to the empty line or the end.
  char* whole = nullptr;
  // Length gathered so far of a line too long for one piece. With the 1024-byte buffer of Read, a
  // line of 2500 bytes arrives as 1023, 1023 and 454 bytes and is joined in whole.
  int32_t whole_length = 0;
  for (;;) {
    n = ReadLine(buffer, capacity - 1);
    if (n == 0) break;
    bool line_ends = buffer[n - 1] == '\n';
    // Short lines are handled in the caller's buffer without allocating. Once a line has been
    // started in whole, its last piece must go there too, even though that piece has a line end.
    if (whole != nullptr || !line_ends) {
      if (whole_length + n > kMaxHeaderLine) {
        sys_free(whole);
        return -1;  // a header line without end
      }
      char* grown = static_cast<char*>(sys_realloc(whole, static_cast<size_t>(whole_length + n + 1)));
      if (grown == nullptr) {
        sys_free(whole);
        return -1;
      }
      whole = grown;
      sys_memcpy(whole + whole_length, buffer, static_cast<size_t>(n));
      whole_length += n;
      whole[whole_length] = 0;
      if (!line_ends) continue;
    }
    char* line = whole != nullptr ? whole : buffer;
    int32_t length = TrimLineEnd(line, whole != nullptr ? whole_length : n);
    if (length > 0) {
      if (g_observer != nullptr && g_observer->Header != nullptr) g_observer->Header(g_observer->context, line);
      DispatchHeader(line);
    }
    sys_free(whole);
    whole = nullptr;
    whole_length = 0;
    // The empty line that closes the headers; what follows in read_buffer_ is already body.
    if (length == 0) break;
  }
  // Nonnull only when input stopped within a long line; that fragment is dropped without being
  // dispatched.
  sys_free(whole);
  switch (status_) {
    case 301:
    case 302:
      return kHttpRedirect;
    case 304:
      return kHttpNotModified;
    case 401:
      return kHttpAuthenticate;
    case 406:
      return kHttpNotAcceptable;
    // Other statuses, 404 and 500 among them, return 0, so Read delivers their bodies like that of
    // a 200.
    default:
      return 0;
  }
}

// Relies on request_ still holding the text sent before, which Read frees only once the headers
// are in. Passing false to Connect bypasses the pool, where another connection could be just as
// dead.
int32_t HttpConnection::RetryOnFreshConnection() {
  if (socket_ != nullptr) socket_->Destroy();
  socket_ = nullptr;
  if (Connect(address_, port_, false) != 0) return -1;
  return SendRequestText();
}

int32_t HttpConnection::DispatchHeader(const char* line) {
  // The case numbers of the switch below are positions in this table, so an inserted or moved name
  // needs the cases changed with it.
  static const char* const kNames[] = {"Connection", "Content-Length", "Content-Type", "Date",
                                       "Expires", "Last-Modified", "Location", "Set-Cookie",
                                       "Transfer-Encoding", "WWW-Authenticate"};
  int index = -1;
  for (int i = 0; i < 10; ++i) {
    if (StartsNoCase(line, kNames[i])) {
      index = i;
      break;
    }
  }
  const char* colon = sys_strchr(line, ':');
  if (index < 0 || colon == nullptr) return 0;
  const char* value = colon + 1;
  switch (index) {
    case 0:
      if (sys_stristr(value, "close") != nullptr) flags_ &= static_cast<uint16_t>(~kHttpKeepAlive);
      break;
    case 1: {
      int32_t length = 0;
      if (ReadBoundedNumber(value, 10, false, &length)) {
        content_length_ = length;
        flags_ &= static_cast<uint16_t>(~kHttpBadLength);
      } else {
        // The unreadable length is remembered as a flag and not treated as 0: Read fails the body,
        // and IsResponseComplete keeps the connection from being parked.
        content_length_ = 0;
        flags_ |= kHttpBadLength;
      }
      flags_ |= kHttpLengthKnown;
      break;
    }
    case 2: {
      const char* type = SkipSpace(value);
      content_type_ = MimeTypeIndex(type);
      const char* charset = sys_stristr(type, "charset");
      // Reset first, so a Content-Type without a charset does not inherit one from an earlier
      // header line.
      charset_ = -1;
      if (charset != nullptr) {
        // Steps over the seven letters of "charset"; blanks around the '=' are allowed, so
        // "charset = utf-8" is read like "charset=utf-8".
        const char* p = SkipSpace(charset + 7);
        if (*p == '=') charset_ = CharsetIdFromName(SkipSpace(p + 1));
      }
      break;
    }
    case 3:
      sys_date_parse(&date_, value);
      break;
    case 4:
      sys_date_parse(&expires_, value);
      break;
    case 5:
      sys_date_parse(&last_modified_, value);
      break;
    case 6: {
      char* copy = Copy(SkipSpace(value));
      // If the copy fails, the previous location stays; if it succeeds, a later Location line
      // replaces an earlier one.
      if (copy != nullptr) {
        sys_free(location_);
        location_ = copy;
      }
      break;
    }
    case 7:
      CookieJar::SetCookie(value, origin_host_ != nullptr ? origin_host_ : host_,
                           origin_path_ != nullptr ? origin_path_ : path_);
      break;
    case 8:
      if (sys_stristr(value, "chunked") != nullptr) flags_ |= kHttpChunked;
      break;
    case 9:
      OnWwwAuthenticate(value);
      break;
  }
  return 1;
}

void HttpConnection::OnWwwAuthenticate(const char* value) {
  const char* p = SkipSpace(value);
  // Other schemes are ignored and leave realm_ unset, and without a realm Read returns the 401 to
  // its caller without a retry.
  if (!StartsNoCase(p, "Basic")) return;
  auth_scheme_ = kAuthBasic;
  // Room for the whole attribute: a realm is never cut.
  int32_t capacity = static_cast<int32_t>(sys_strlen(p)) + 1;
  char name[10];
  char* realm = static_cast<char*>(sys_malloc(static_cast<size_t>(capacity)));
  if (realm == nullptr) return;
  // Starts after the five letters of "Basic". The realm cannot be longer than the header text it
  // comes from, so capacity is enough for it.
  if (ParseAttributeValue(p + 5, name, realm, sizeof name, capacity) == 0 &&
      sys_stricmp(name, "realm") == 0) {
    const char* host = origin_host_ != nullptr ? origin_host_ : host_;
    const char* path = origin_path_ != nullptr ? origin_path_ : path_;
    int32_t port = origin_host_ != nullptr ? origin_port_ : port_;
    if (RealmCredentials* record = CredentialCache::FindByRealm(host, port, realm)) {
      record->NarrowPath(path);
      record->scheme = kAuthBasic;
    }
    sys_free(realm_);
    // Ownership of the block passes to realm_, hence the return before the free below.
    realm_ = realm;
    return;
  }
  sys_free(realm);
}

// Tells whether the whole body has been taken off the connection. Unread bytes would be mistaken
// for the start of the next response, so Release parks a socket only when this holds.
bool HttpConnection::IsResponseComplete() const {
  if ((flags_ & kHttpFailed) != 0) return false;
  if ((flags_ & kHttpChunked) != 0) {
    // Both counters are 0 after the last chunk, but they are also 0 before the first, which is why
    // the flag is needed too.
    return (flags_ & kHttpLastChunk) != 0 && chunk_bytes_read_ == chunk_size_;
  }
  if ((flags_ & kHttpBadLength) != 0) return false;
  if ((flags_ & kHttpLengthKnown) != 0 && body_bytes_read_ == content_length_) return true;
  // A 304 carries no body, so it is complete without a length. Other replies without a length end
  // only when the connection closes, and so never count as complete.
  return status_ == 304 && ((flags_ & kHttpLengthKnown) == 0 || content_length_ == 0);
}

int32_t HttpConnection::RetryWithCredentials() {
  // The same request once more, now with the Authorization line; a POST
  // sends its type and body again.
  char* host = Copy(host_);
  char* path = Copy(path_);
  uint16_t port = port_;
  bool post = post_;
  char* type = post_type_;
  unsigned char* body = post_body_;
  int32_t body_length = post_length_;
  int32_t body_sent = post_sent_;
  char* origin_host = origin_host_;
  char* origin_path = origin_path_;
  uint16_t origin_port = origin_port_;
  SysDate since = modified_since_;
  bool has_since = has_modified_since_;
  HttpProgressCallback callback = progress_callback_;
  void* context = progress_context_;
  // These four pointers now belong to the locals. Without the nulls, Release would free the body
  // and origin that the new request needs.
  post_type_ = nullptr;
  post_body_ = nullptr;
  origin_host_ = nullptr;
  origin_path_ = nullptr;
  // Also settles the old connection: a 401 whose body is fully read, for example one with
  // Content-Length: 0, may be parked here and taken up again by the Get below.
  Release();
  Init(factory_);
  // Release clears the whole object except the factory, so the callback has to be put back for the
  // repeated request to report progress.
  SetProgressCallback(callback, context);
  origin_host_ = origin_host;
  origin_path_ = origin_path;
  origin_port_ = origin_port;
  int32_t result = -1;
  if (host != nullptr && path != nullptr) {
    if (post) {
      post_body_ = body;
      post_length_ = body_length;
      // The object owns the body again; clearing the local keeps the sys_free at the end from
      // releasing it.
      body = nullptr;
      result = Post(path, host, port, type, body_length);
      if (result == 0 && body_sent > 0) {
        post_sent_ = 0;
        // Send copies into post_body_ itself, so hand it the kept bytes from
        // a separate block.
        unsigned char* again = static_cast<unsigned char*>(sys_malloc(static_cast<size_t>(body_sent)));
        if (again == nullptr) {
          result = -1;
        } else {
          sys_memcpy(again, post_body_, static_cast<size_t>(body_sent));
          result = Send(again, body_sent) == body_sent ? 0 : -1;
          sys_free(again);
        }
      }
    } else {
      result = Get(path, host, port, has_since ? &since : nullptr);
    }
  }
  sys_free(host);
  sys_free(path);
  sys_free(type);
  sys_free(body);
  flags_ |= kHttpAuthorizationSent;
  return result;
}

int32_t HttpConnection::Read(void* buffer, int32_t capacity) {
  if ((flags_ & kHttpFailed) != 0) return -1;
  if ((flags_ & kHttpHeadersRead) == 0) {
    char line[kHeaderLineCapacity];
    int32_t result = ReadResponseHeaders(line, sizeof line);
    // A retry needs a 401, no credentials sent so far, a realm from the reply and a record for
    // that realm. OnWwwAuthenticate has filled realm_ during the header loop.
    if (result == kHttpAuthenticate && (flags_ & kHttpAuthorizationSent) == 0 && realm_ != nullptr &&
        CredentialCache::FindByRealm(origin_host_ != nullptr ? origin_host_ : host_,
                                     origin_host_ != nullptr ? origin_port_ : port_, realm_) != nullptr) {
      if (RetryWithCredentials() != 0) return -1;
      result = ReadResponseHeaders(line, sizeof line);
    }
    if (result < 0) {
      // Only -1 marks the connection as failed. Another negative result is an answer about the
      // status, and since the headers count as read, the next Read goes on to the body.
      if (result == -1) flags_ |= kHttpFailed;
      return result;
    }
    // The request text was kept only for a resend on a fresh connection, which is no longer
    // possible once headers have arrived.
    sys_free(request_);
    request_ = nullptr;
  }
  if (capacity <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int32_t delivered = 0;
  if ((flags_ & kHttpChunked) != 0) {
    delivered = ReadChunked(out, capacity);
  } else {
    if ((flags_ & kHttpBadLength) != 0) {
      flags_ |= kHttpFailed;
      return -1;
    }
    bool length_known = (flags_ & kHttpLengthKnown) != 0;
    // Never reads past the body, which on a persistent connection would wait for bytes that do not
    // come. With length 5000 and 4096 already read, a capacity of 4096 shrinks to 904; at the end
    // it becomes 0 and Read returns 0.
    if (length_known && capacity > content_length_ - body_bytes_read_) {
      capacity = content_length_ - body_bytes_read_;
    }
    // ReadRaw may return less than asked, so this repeats until the buffer is full or the body
    // ends.
    while (delivered < capacity) {
      int32_t got = ReadRaw(out + delivered, capacity - delivered);
      if (got < 0) {
        delivered = -1;
        break;
      }
      if (got == 0) {
        // The connection ended: the end of a body without a length, a body
        // cut short otherwise (what came is delivered, the next read fails).
        if (length_known) {
          flags_ |= kHttpFailed;
          if (delivered == 0) delivered = -1;
        }
        break;
      }
      delivered += got;
    }
  }
  if (delivered < 0) {
    flags_ |= kHttpFailed;
    return -1;
  }
  body_bytes_read_ += delivered;
  return delivered;
}

int32_t HttpConnection::ReadChunked(unsigned char* out, int32_t capacity) {
  char line[kChunkLineCapacity + 1];
  // Equal counters mean that a new size line is due. That holds for the first call, where both are
  // 0, and after each finished chunk. One call delivers data from at most one chunk: a size line
  // "1a" announces 26 bytes, which a capacity of 10 takes in at least three calls.
  if (chunk_bytes_read_ == chunk_size_) {
    if ((flags_ & kHttpLastChunk) != 0) return 0;
    int32_t n = ReadLine(line, kChunkLineCapacity);
    if (n == 0) return -1;  // the body ended before its last chunk
    line[n] = 0;
    int32_t size = 0;
    if (!ReadBoundedNumber(line, 16, true, &size)) return -1;
    // A long extension: the rest of its line is dropped.
    for (bool ends = line[n - 1] == '\n'; !ends;) {
      char rest[kChunkLineCapacity];
      int32_t more = ReadLine(rest, kChunkLineCapacity);
      if (more == 0) return -1;
      ends = rest[more - 1] == '\n';
    }
    // Stored only after the whole size line has been consumed, so the next byte read is chunk
    // data.
    chunk_size_ = size;
    chunk_bytes_read_ = 0;
    if (size == 0) {
      flags_ |= kHttpLastChunk;
      // Trailer lines up to the empty one.
      for (;;) {
        n = ReadLine(line, kChunkLineCapacity);
        // The end of input is accepted here, since the zero-size chunk has already shown that the
        // body is whole.
        if (n == 0) break;
        bool whole_line = line[n - 1] == '\n';
        if (TrimLineEnd(line, n) == 0 && whole_line) break;
      }
      return 0;
    }
  }
  int32_t want = chunk_size_ - chunk_bytes_read_;
  if (want > capacity) want = capacity;
  int32_t got = ReadRaw(out, want);
  // Here 0 is an error too, unlike in a body without a length, because the chunk size promised
  // more bytes.
  if (got <= 0) return -1;  // the connection ended inside the chunk
  chunk_bytes_read_ += got;
  if (chunk_bytes_read_ == chunk_size_) {
    // Limited to two bytes, a carriage return and a line feed, so the next size line stays unread.
    // Doing it now leaves the stream at a line start for the next call.
    ReadLine(line, 2);  // the line end after the chunk's data
  }
  return got;
}

void HttpConnection::Release() {
  if (socket_ != nullptr) {
    // Must be worked out before Init clears the flags and counters. The liveness test comes last,
    // as it matters only for a connection otherwise fit to keep.
    bool keep = IsResponseComplete() && (flags_ & kHttpKeepAlive) != 0 && socket_->IsConnected() != 0;
    if (keep) {
      socket_->Detach();
      // On success the pool owns the socket; when it is full the socket is destroyed here, so it
      // has exactly one owner either way.
      if (!KeepAlivePool::Park(socket_, address_, port_)) socket_->Destroy();
    } else {
      socket_->Destroy();
    }
    socket_ = nullptr;
  }
  sys_free(read_buffer_);
  sys_free(location_);
  sys_free(realm_);
  sys_free(host_);
  sys_free(path_);
  sys_free(origin_host_);
  sys_free(origin_path_);
  sys_free(request_);
  sys_free(post_type_);
  sys_free(post_body_);
  SocketFactory* factory = factory_;
  // Nulls the pointers just freed, so a second Release does no harm and the object can take a new
  // request. The progress callback and the origin are gone and must be set again.
  Init(factory);
}
