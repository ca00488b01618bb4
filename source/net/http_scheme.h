// The "http" scheme: connects HttpConnection to UrlStream.  The stream's
// scheme data holds a pointer to the exchange's state (the connection and
// the socket factory carrying the stream's wait callback), made at open and
// freed at close.
#pragma once

#include <cstdint>

#include "url/protocol_table.h"

class Url;
struct SysDate;
struct UrlStream;

namespace HttpScheme {

// Open: a GET for the address (as Url::GetHost/GetPath/GetPort report it,
// so through the transcoding service when it is set); 0 or -1.
int OpenGet(UrlStream* stream, const Url* url, const SysDate* modified_since,
            const ProtocolRecord* record);
// OpenWithData: a POST of `body_length` bytes that Write then sends.
int OpenPost(UrlStream* stream, const char16_t* content_type, int32_t body_length);
// Body bytes, 0 at the end; -3 not modified; -4 after a redirect was
// followed (the stream's Url is the new address, opened again); -1 for any
// failure (a 401 without usable credentials also raises host event 3).
int Read(UrlStream* stream, void* buffer, int32_t capacity);
int Write(UrlStream* stream, const void* bytes, int32_t count);
int ContentType(UrlStream* stream);
int Close(UrlStream* stream);
int Charset(UrlStream* stream);

}  // namespace HttpScheme

// Installs the http record's operations.
void InstallHttpScheme();
