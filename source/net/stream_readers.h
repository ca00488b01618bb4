// Small composable byte sources that turn a stream into UTF-16 text, and the
// converters they run bytes through.
#pragma once

#include <cstdint>

struct UrlStream;

// Read (buffer, capacity in bytes): bytes delivered, 0 at the end, or a
// negative failure; a capacity below 1 answers -2.
class StreamReader {
 public:
  virtual ~StreamReader() = default;
  virtual int32_t Read(void* buffer, int32_t capacity) = 0;
};

// Delivers the given bytes first, then what the inner reader has.
class PushbackReader : public StreamReader {
 public:
  PushbackReader(StreamReader* inner, const void* bytes, int32_t count);
  int32_t Read(void* buffer, int32_t capacity) override;

 private:
  StreamReader* inner_;
  const uint8_t* bytes_;
  int32_t count_;
};

// Reads a UrlStream.
class SchemeStreamReader : public StreamReader {
 public:
  explicit SchemeStreamReader(UrlStream* stream) : stream_(stream) {}
  int32_t Read(void* buffer, int32_t capacity) override;

 private:
  UrlStream* stream_;
};

// A reader with a buffer of its own that it fills from an inner reader.
class BufferedReader : public StreamReader {
 public:
  BufferedReader(StreamReader* inner, int32_t size);
  ~BufferedReader() override;
  BufferedReader(const BufferedReader&) = delete;
  BufferedReader& operator=(const BufferedReader&) = delete;

  // Reads the inner reader into the free part of the buffer: 0, or the
  // inner reader's failure; -1 without a buffer.
  int32_t Fill();
  // Drops n bytes from the front: -2 for n below 1, -1 without a buffer.
  int32_t Consume(int32_t n);

  const uint8_t* Data() const { return buffer_; }
  int32_t Filled() const { return fill_; }

 protected:
  StreamReader* inner_;
  uint8_t* buffer_;
  int32_t size_;
  int32_t fill_;
};

struct ConversionResult {
  int32_t consumed;  // source bytes
  int32_t produced;  // destination bytes
};

class StreamConverter {
 public:
  virtual ~StreamConverter() = default;
  virtual void Convert(ConversionResult* result, void* destination, int32_t capacity,
                       const void* source, int32_t length) = 0;
};

// Bytes in a charset to UTF-16.
class CharsetDecoder : public StreamConverter {
 public:
  explicit CharsetDecoder(int32_t charset) : charset_(charset) {}
  void Convert(ConversionResult* result, void* destination, int32_t capacity,
               const void* source, int32_t length) override;

 private:
  int32_t charset_;
};

// UTF-16 text to UTF-16 HTML: line feeds become <br>, carriage returns are
// dropped, and " & < > become entities.
class TextToHtmlConverter : public StreamConverter {
 public:
  void Convert(ConversionResult* result, void* destination, int32_t capacity,
               const void* source, int32_t length) override;
};

// Fills its buffer from the inner reader and delivers the converted bytes.
// Bytes of a character cut at the very end of the input are never delivered.
class ConvertingReader : public BufferedReader {
 public:
  ConvertingReader(StreamConverter* converter, StreamReader* inner, int32_t size);
  int32_t Read(void* buffer, int32_t capacity) override;

 private:
  StreamConverter* converter_;
};
