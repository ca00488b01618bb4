/*
 * Dispatches each stream operation to the functions registered for the scheme of the stream's
 * address. Open and OpenWithData store the address and set the state bits, which Read and Write
 * check before they call anything. The functions are looked up afresh on every call, never cached
 * in the stream. A successful Close clears the state, after which another Close does nothing and
 * answers 0.
 */
#include "net/url_stream.h"

#include <cstring>
#include <new>

#include "url/url.h"

namespace {

const ProtocolOperations* OperationsOf(const UrlStream* stream) {
  // A missing stream, address or scheme record all come back as null, so callers have one pointer
  // to test before they look at the function they need.
  if (stream == nullptr || stream->url == nullptr) return nullptr;
  const ProtocolRecord* record = GetProtocolRecord(stream->url->GetScheme());
  return record != nullptr ? &record->operations : nullptr;
}

constexpr int kRedirectFollowed = -4;
constexpr int kMaxReadAttempts = 10;

}  // namespace

void ResetUrlStream(UrlStream* stream) {
  if (stream == nullptr) return;
  std::memset(static_cast<void*>(stream), 0, sizeof(UrlStream));
  // All zero bits would leave a MIME id of 0 here, while "none found" is -1.
  stream->content_type = -1;
}

int UrlStream::Open(UrlStream* stream, Url* url, const SysDate* modified_since) {
  if (stream == nullptr || url == nullptr) return -1;
  stream->state = 0;
  stream->url = url;
  if (modified_since != nullptr) {
    // The date is copied, so the caller's need not outlive the call. The pointer then refers into
    // this same block, so a bytewise copy of the stream would still point at the old one.
    stream->modified_since_copy = *modified_since;
    stream->modified_since = &stream->modified_since_copy;
  } else {
    stream->modified_since = nullptr;
  }
  const ProtocolRecord* record = GetProtocolRecord(url->GetScheme());
  if (record == nullptr || record->operations.Open == nullptr) return -1;
  int result = record->operations.Open(stream, url, stream->modified_since, record);
  if (result < 0) return result;
  stream->state = kStreamReadable;
  return result;
}

int UrlStream::OpenWithData(UrlStream* stream, Url* url, const char16_t* content_type,
                            int32_t body_length) {
  // Only a stream with no state bits is accepted, so one that is open must be closed first.
  if (stream == nullptr || url == nullptr || stream->state != 0) return -1;
  int32_t scheme = url->GetScheme();
  if (scheme != kSchemeHttp && scheme != kSchemeHttps) return -1;
  const ProtocolRecord* record = GetProtocolRecord(scheme);
  if (record == nullptr || record->operations.OpenWithData == nullptr) return -1;
  // The scheme's function gets no address argument, so the stream must carry it before the call.
  stream->url = url;
  int result = record->operations.OpenWithData(stream, content_type, body_length);
  if (result < 0) return result;
  stream->state = kStreamReadable | kStreamWritable;
  return result;
}

int UrlStream::Read(UrlStream* stream, void* buffer, int32_t capacity) {
  for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
    if (stream == nullptr || (stream->state & kStreamReadable) == 0) return -1;
    // Looked up inside the loop because a followed redirect rewrites the address in place: after a
    // move from http to https the next attempt uses the https functions. Ten redirect answers in a
    // row end in -1.
    const ProtocolOperations* operations = OperationsOf(stream);
    if (operations == nullptr || operations->Read == nullptr) return -1;
    int result = operations->Read(stream, buffer, capacity);
    if (result != kRedirectFollowed) return result;
  }
  return -1;
}

int UrlStream::Write(UrlStream* stream, const void* bytes, int32_t count) {
  if (stream == nullptr || (stream->state & kStreamWritable) == 0) return -1;
  const ProtocolOperations* operations = OperationsOf(stream);
  if (operations == nullptr || operations->Write == nullptr) return -1;
  return operations->Write(stream, bytes, count);
}

int UrlStream::ContentType(UrlStream* stream) {
  const ProtocolOperations* operations = OperationsOf(stream);
  if (operations == nullptr || operations->ContentType == nullptr) return -1;
  return operations->ContentType(stream);
}

int UrlStream::Charset(UrlStream* stream) {
  const ProtocolOperations* operations = OperationsOf(stream);
  if (operations == nullptr || operations->Charset == nullptr) return -1;
  return operations->Charset(stream);
}

int UrlStream::Close(UrlStream* stream) {
  if (stream == nullptr || stream->state == 0) return 0;
  const ProtocolOperations* operations = OperationsOf(stream);
  if (operations == nullptr || operations->Close == nullptr) return -1;
  int result = operations->Close(stream);
  // After a failure the state stays set, so a later Close calls the scheme again.
  if (result >= 0) stream->state = 0;
  return result;
}
