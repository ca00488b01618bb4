/*
 * Gives load jobs their shared stream handling: attaching the callbacks and opening a block,
 * getting a block when none was granted, and reading a whole stream as decoded text. A subclass's
 * StartStream can use OpenBlock, and EnsureStream calls StartStream when the stream is not open
 * yet.
 */
#include "net/load_job.h"

#include <vector>

#include "net/stream_pool.h"
#include "net/stream_readers.h"
#include "net/url_stream.h"
#include "platform/charset.h"

// The pool must not keep a request for a job that no longer exists.
LoadJob::~LoadJob() { StreamPool::Instance().Withdraw(this); }

int32_t LoadJob::OpenBlock(UrlStream* block, Url* url, bool report_status) {
  ResetUrlStream(block);
  block->wait_callback = LoadJob::WaitCallback;
  block->wait_context = this;
  if (report_status) {
    block->status_callback = LoadJob::NotifyStatus;
    block->status_context = this;
  }
  if (aborted_) return -1;
  return UrlStream::Open(block, url, nullptr) < 0 ? -1 : 0;
}

int32_t LoadJob::EnsureStream(UrlStream* block, bool started) {
  // A block that is already started must not be opened twice.
  if (block) return started ? 0 : StartStream(block);
  // The job keeps the block StartStream is given, and frees it when it ends.
  UrlStream* taken = StreamPool::Instance().Allocate(false);
  return taken ? StartStream(taken) : -1;
}

int32_t LoadJob::ReadText(UrlStream* stream, int32_t fallback, int32_t block_bytes, TextTaker take, void* context) {
  std::vector<uint8_t> first(static_cast<size_t>(block_bytes));
  int32_t n = UrlStream::Read(stream, first.data(), block_bytes);
  if (n < 0 || aborted_) return -1;
  // The stream's charset is known once it has answered.
  int32_t charset = UrlStream::Charset(stream);
  if (charset < 0) charset = fallback >= 0 ? fallback : kCharsetUsAscii;
  SchemeStreamReader stream_reader(stream);
  // The first block was read only to make the charset known, so it is put back in front of the
  // stream for decoding.
  PushbackReader pushback(&stream_reader, first.data(), n);
  CharsetDecoder decoder(charset);
  ConvertingReader decoded(&decoder, &pushback, block_bytes);
  std::vector<char16_t> piece(static_cast<size_t>(block_bytes));
  int32_t given = 0;
  for (;;) {
    int32_t bytes = decoded.Read(piece.data(), block_bytes * 2);
    if (aborted_) return -1;
    if (bytes < 0) return -1;
    if (bytes == 0) return given;
    // The reader counts bytes and the taker counts 16-bit units, so 8192 bytes are handed over as
    // 4096 units.
    int32_t units = bytes / 2;
    if (!take(context, piece.data(), units)) return -1;
    given += units;
  }
}
