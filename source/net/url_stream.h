// UrlStream: one open resource of any scheme.  Every operation is dispatched
// through the scheme's record in the ProtocolTable, so the load jobs read
// local resources, files and HTTP answers alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "url/protocol_table.h"
#include "platform/sys_date.h"

class Url;

// Called while the stream waits on the network: 0 to go on, negative to abort.
using StreamWaitCallback = int32_t (*)(void* context);
// Receives progress texts ("Connecting...").
using StreamStatusCallback = void (*)(void* context, const char16_t* text);

constexpr uint32_t kStreamReadable = 1u << 0;
constexpr uint32_t kStreamWritable = 1u << 1;

// Bytes each scheme may keep in a stream.
constexpr size_t kStreamSchemeDataSize = 128;

struct UrlStream {
  uint32_t state;        // kStreamReadable | kStreamWritable; 0 closed
  int32_t content_type;  // MIME id the scheme found, or -1
  Url* url;              // owned by the job; a redirect rewrites it in place
  StreamWaitCallback wait_callback;
  void* wait_context;
  StreamStatusCallback status_callback;
  void* status_context;
  // The scheme's own state (see SchemeData).
  alignas(alignof(std::max_align_t)) unsigned char scheme_data[kStreamSchemeDataSize];
  const SysDate* modified_since;  // null, or &modified_since_copy
  SysDate modified_since_copy;

  // The scheme's state viewed as its own record type.
  template <typename T>
  T* SchemeData() {
    static_assert(sizeof(T) <= kStreamSchemeDataSize, "scheme state too large");
    return reinterpret_cast<T*>(scheme_data);
  }

  // The scheme's Open result; on success the stream becomes readable.
  static int Open(UrlStream* stream, Url* url, const SysDate* modified_since);
  // http and https only: opens for a request body of `body_length` bytes.
  static int OpenWithData(UrlStream* stream, Url* url, const char16_t* content_type,
                          int32_t body_length);
  // Bytes read, 0 at the end, negative on failure.  Redirects that the
  // scheme followed (-4) are retried, at most 10 times.
  static int Read(UrlStream* stream, void* buffer, int32_t capacity);
  static int Write(UrlStream* stream, const void* bytes, int32_t count);
  static int ContentType(UrlStream* stream);
  static int Charset(UrlStream* stream);
  static int Close(UrlStream* stream);
};

// Clears a stream block for a new use.
void ResetUrlStream(UrlStream* stream);
