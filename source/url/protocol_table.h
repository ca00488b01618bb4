// The fixed table of the ten URL schemes the parser knows.  Each record holds
// the scheme's name, its default port and the seven stream operations through
// which a UrlStream reads a resource of that scheme.  An operation may be
// absent (null); the scheme handlers fill their slots in when they are built.
#pragma once

#include <cstdint>

class Url;
struct UrlStream;
struct SysDate;
struct ProtocolRecord;

// Scheme indexes, in table order.
enum SchemeIndex : int32_t {
  kSchemeNone = -1,
  kSchemeHttp = 0,
  kSchemeFtp = 1,
  kSchemeTelnet = 2,
  kSchemeFile = 3,
  kSchemeHttps = 4,
  kSchemeLocal = 5,
  kSchemeLocals = 6,
  kSchemeJavascript = 7,
  kSchemeCache = 8,
  kSchemeOffline = 9,
};
constexpr int kSchemeCount = 10;

// The operations all take the stream first.
struct ProtocolOperations {
  // 0 or more on success, negative on failure (-2: a directory, file scheme).
  int (*Open)(UrlStream* stream, const Url* url, const SysDate* if_modified_since,
              const ProtocolRecord* record);
  // Content type may be null; the body length is in bytes.
  int (*OpenWithData)(UrlStream* stream, const char16_t* content_type, int32_t body_length);
  // Bytes read, 0 at the end, negative on failure.
  int (*Read)(UrlStream* stream, void* buffer, int32_t capacity);
  // Bytes written or -1.
  int (*Write)(UrlStream* stream, const void* bytes, int32_t count);
  int (*ContentType)(UrlStream* stream);  // MIME id or -1
  int (*Close)(UrlStream* stream);        // answers 0
  int (*Charset)(UrlStream* stream);      // charset id or -1
};

struct ProtocolRecord {
  const char* name;
  uint16_t default_port;
  ProtocolOperations operations;
};

// The record of a scheme index, or null outside 0-9.
const ProtocolRecord* GetProtocolRecord(int32_t scheme);
// The scheme's name ("http"...), or null outside 0-9.
const char* GetSchemeName(int32_t scheme);
// The default port, 0 outside 0-9.
uint16_t GetDefaultPort(int32_t scheme);
// The index of the scheme whose name equals the first `length` units of
// `text` ignoring ASCII case (the whole name, not a prefix), or -1.
int32_t FindScheme(const char16_t* text, int32_t length);
// The operations of a scheme that reads only: they answer -1.
int RefuseOpenWithData(UrlStream* stream, const char16_t* content_type, int32_t body_length);
int RefuseWrite(UrlStream* stream, const void* bytes, int32_t count);

// Installs the stream operations of a scheme handler.  -1 outside 0-9.
int SetProtocolOperations(int32_t scheme, const ProtocolOperations& operations);
