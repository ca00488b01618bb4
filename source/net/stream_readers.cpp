/*
 * Builds text by pulling: a Read on the outer reader asks its inner reader for bytes, down to the
 * stream. ConvertingReader collects raw bytes in its buffer, runs them through a converter, drops
 * what was consumed and keeps the unconsumed tail in front for the next fill. Converters carry
 * nothing from call to call and report both counts in bytes, though they work in 16-bit units.
 * Readers hold plain pointers to their inner reader and converter and do not free them, so those
 * must outlive them.
 */
#include "net/stream_readers.h"

#include <cstring>

#include "net/url_stream.h"
#include "platform/charset.h"
#include "platform/sys.h"

PushbackReader::PushbackReader(StreamReader* inner, const void* bytes, int32_t count)
    : inner_(inner), bytes_(static_cast<const uint8_t*>(bytes)), count_(bytes ? count : 0) {
  if (count_ < 0) count_ = 0;
}

int32_t PushbackReader::Read(void* buffer, int32_t capacity) {
  if (capacity < 1) return -2;
  int32_t given = count_ < capacity ? count_ : capacity;
  if (given > 0) {
    std::memcpy(buffer, bytes_, static_cast<size_t>(given));
    bytes_ += given;
    count_ -= given;
  }
  if (given == capacity || inner_ == nullptr) return given;
  int32_t more = inner_->Read(static_cast<uint8_t*>(buffer) + given, capacity - given);
  // Bytes already copied win over an end or failure of the inner reader: with 3 bytes given and an
  // inner -1 the answer is 3, and the next call asks the inner reader again.
  if (more <= 0) return given > 0 ? given : more;
  return given + more;
}

int32_t SchemeStreamReader::Read(void* buffer, int32_t capacity) {
  if (capacity < 1) return -2;
  return UrlStream::Read(stream_, buffer, capacity);
}

BufferedReader::BufferedReader(StreamReader* inner, int32_t size)
    : inner_(inner), buffer_(nullptr), size_(0), fill_(0) {
  if (size > 0) {
    buffer_ = static_cast<uint8_t*>(sys_malloc(static_cast<size_t>(size)));
    if (buffer_ != nullptr) size_ = size;
  }
}

BufferedReader::~BufferedReader() { sys_free(buffer_); }

int32_t BufferedReader::Fill() {
  if (buffer_ == nullptr) return -1;
  // A full buffer, like the end of the input, answers 0, so callers must look at fill_ to see
  // whether there is anything to work on.
  if (fill_ >= size_) return 0;
  if (inner_ == nullptr) return 0;
  int32_t n = inner_->Read(buffer_ + fill_, size_ - fill_);
  if (n < 0) return n;
  fill_ += n;
  return 0;
}

int32_t BufferedReader::Consume(int32_t n) {
  if (n < 1) return -2;
  if (buffer_ == nullptr) return -1;
  // Dropping more than the buffer holds simply empties it.
  if (n >= fill_) {
    fill_ = 0;
  } else {
    std::memmove(buffer_, buffer_ + n, static_cast<size_t>(fill_ - n));
    fill_ -= n;
  }
  return 0;
}

ConvertingReader::ConvertingReader(StreamConverter* converter, StreamReader* inner, int32_t size)
    : BufferedReader(inner, size), converter_(converter) {}

int32_t ConvertingReader::Read(void* buffer, int32_t capacity) {
  if (capacity < 1) return -2;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t written = 0;
  while (written < capacity) {
    int32_t status = Fill();
    if (status < 0) return written > 0 ? written : status;
    if (fill_ == 0) return written;
    ConversionResult result{0, 0};
    converter_->Convert(&result, out + written, capacity - written, buffer_, fill_);
    // Leaves the loop when the converter takes nothing, as a full buffer or an ended input would
    // otherwise repeat the same call forever.
    if (result.consumed <= 0) return written;
    Consume(result.consumed);
    written += result.produced;
  }
  return written;
}

void CharsetDecoder::Convert(ConversionResult* result, void* destination, int32_t capacity,
                             const void* source, int32_t length) {
  ConversionRecord record{};
  record.destination = static_cast<char16_t*>(destination);
  // The record counts UTF-16 units, so a capacity of 9 bytes gives room for 4 units, and the units
  // written are doubled again below.
  record.capacity = capacity / 2;
  record.written = 0;
  record.source = static_cast<const uint8_t*>(source);
  record.sourceLength = length;
  record.position = 0;
  record.charset = charset_;
  DecodeCharset(&record);
  result->consumed = record.position;
  result->produced = record.written * 2;
}

void TextToHtmlConverter::Convert(ConversionResult* result, void* destination, int32_t capacity,
                                  const void* source, int32_t length) {
  auto* out = static_cast<char16_t*>(destination);
  auto* in = static_cast<const char16_t*>(source);
  int32_t room = capacity / 2;
  int32_t units = length / 2;
  int32_t read = 0;
  int32_t made = 0;
  static const char16_t kBreak[] = u"<br>";
  static const char16_t kQuote[] = u"&quot;";
  static const char16_t kAmp[] = u"&amp;";
  static const char16_t kLess[] = u"&lt;";
  static const char16_t kGreater[] = u"&gt;";
  for (; read < units; ++read) {
    char16_t unit = in[read];
    const char16_t* replacement = nullptr;
    switch (unit) {
      case u'\n': replacement = kBreak; break;
      case u'"': replacement = kQuote; break;
      case u'&': replacement = kAmp; break;
      case u'<': replacement = kLess; break;
      case u'>': replacement = kGreater; break;
      default: break;
    }
    // A skipped carriage return still counts as consumed, because continue runs the loop's
    // increment.
    if (unit == u'\r') continue;
    if (replacement == nullptr) {
      if (made + 1 > room) break;
      out[made++] = unit;
      continue;
    }
    int32_t n = 0;
    while (replacement[n] != 0) ++n;
    // A replacement is written whole or not at all: a quote needs 6 units, so with room for 4 the
    // loop ends with read still on the quote, and the next call meets it again.
    if (made + n > room) break;
    std::memcpy(out + made, replacement, static_cast<size_t>(n) * sizeof(char16_t));
    made += n;
  }
  // An odd last byte is left unconsumed: 7 source bytes make 3 units, so at most 6 are reported.
  result->consumed = read * 2;
  result->produced = made * 2;
}
