// The input side shared by the GIF, PNG, JPEG and BMP decoders, and the one
// rule that picks a decoder for a picture's first bytes.
//
// A decoder reads through a reader callback into a 4096-byte buffer, makes
// device bitmaps through the render context and answers a CachedImage from
// Decode (URL), the image's status being the decoder's error code.  A decoder
// lives for one Decode.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "net/cached_image.h"
#include "platform/image_descriptor.h"

class RenderContext;

// The largest picture any decoder makes, in pixels (for an animation, its
// frames together).  Larger pictures end with a memory error.
constexpr int64_t kMaxImagePixels = int64_t{1} << 24;

// Delivers up to `maximum` bytes into `destination`: the bytes delivered, 0
// at the end of the data, negative on error.
using ImageReader = int32_t (*)(uint8_t* destination, int32_t maximum, void* context);

class ImageDecoder {
 public:
  static constexpr int32_t kBufferSize = 4096;

  ImageDecoder();
  virtual ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  // A new image with one reference, or null.
  virtual CachedImage* Decode(const char16_t* url) = 0;
  virtual int32_t GetFrameCount() { return 1; }
  virtual int32_t GetLoopCount() { return 1; }

  void SetReader(ImageReader reader, void* context);
  void SetRenderContext(RenderContext* context) { render_context_ = context; }
  int32_t GetError() const { return error_; }

 protected:
  // Calls the reader until at least `minimum` bytes arrived; stops early at
  // the end of the data; a negative reader result is answered at once.
  int32_t Fill(uint8_t* destination, int32_t maximum, int32_t minimum);
  // With fewer than `need` bytes available, moves them to the buffer's start
  // and fills the rest; a reader error is error 1 (and a jump when armed).
  void Refill(int32_t need);
  // The next byte; at the end of the data error 1 and 0 (never a jump).
  uint8_t ReadByte();
  // Consumes up to n bytes; stops early at the end of the data.
  void Skip(int64_t n);
  // Stores the code and, when armed, jumps back to Decode.
  void Fail(int32_t code);
  // The available bytes at the read position.
  const uint8_t* position() const { return position_; }
  int32_t available() const { return available_; }
  void Consume(int32_t n) {
    position_ += n;
    available_ -= n;
  }
  bool HasBuffer() const { return buffer_ != nullptr; }
  // A still picture from the descriptor: one reference, the error code as
  // its status; null with a memory error when it cannot be made.
  CachedImage* MakeBitmapImage(const ImageDescriptor* descriptor, const char16_t* url);
  int32_t CallReader(uint8_t* destination, int32_t maximum);

  uint8_t* position_;
  uint8_t* buffer_;
  int32_t available_ = 0;
  int32_t reserved_[2] = {0, 0};
  int32_t error_ = 0;
  ImageReader reader_ = nullptr;
  void* reader_context_ = nullptr;
  RenderContext* render_context_ = nullptr;
  std::jmp_buf jump_;
  bool armed_ = false;
};

enum ImageDecoderKind : int32_t {
  kNoImageDecoder = -1,
  kGifDecoder = 0,
  kPngDecoder = 1,
  kJpegDecoder = 2,
  kBmpDecoder = 3,
};

// The decoder for a picture from its first bytes (GIF, JPEG by FF D8 FF, PNG, BMP
// signatures; an MNG signature is refused), else from its MIME id (17 BMP,
// 19 GIF, 21 JPEG, 23 PNG); kNoImageDecoder for anything else.
ImageDecoderKind PickImageDecoder(const uint8_t* bytes, int32_t count, int32_t mime_id);
// A new decoder of that kind, or null.
ImageDecoder* MakeImageDecoder(ImageDecoderKind kind);
const char* ImageDecoderName(ImageDecoderKind kind);
