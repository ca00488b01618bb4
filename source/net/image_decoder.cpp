/*
 * Buffers a decoder's input and picks the decoder that suits a picture. Bytes come from the reader
 * callback through CallReader and Fill into the buffer, where Refill keeps the unread ones
 * contiguous for ReadByte, Skip and the derived decoders. Errors collect in error_, which
 * MakeBitmapImage passes on as the image's status; while armed_ is set, Fail and a reader error in
 * Refill jump to jump_ instead of returning.
 */
#include "net/image_decoder.h"

#include <cstring>
#include <new>

#include "net/bmp_decoder.h"
#include "net/gif_decoder.h"
#include "net/jpeg_decoder.h"
#include "net/png_decoder.h"
#include "platform/mime_types.h"

// The allocation may fail, leaving both pointers null; Refill then does nothing and reads behave
// as at the end of the data.
ImageDecoder::ImageDecoder() : buffer_(new (std::nothrow) uint8_t[kBufferSize]) {
  position_ = buffer_;
}

ImageDecoder::~ImageDecoder() { delete[] buffer_; }

void ImageDecoder::SetReader(ImageReader reader, void* context) {
  reader_ = reader;
  reader_context_ = context;
}

int32_t ImageDecoder::CallReader(uint8_t* destination, int32_t maximum) {
  if (!reader_ || maximum <= 0) return 0;
  int32_t n = reader_(destination, maximum, reader_context_);
  // A reader answering more than it was asked for is broken: an error.
  return n > maximum ? -1 : n;
}

int32_t ImageDecoder::Fill(uint8_t* destination, int32_t maximum, int32_t minimum) {
  int32_t total = 0;
  // Short reads are added up: with a minimum of 100, answers of 60 and 50 end the loop at 110. A
  // later error discards that count and is returned alone.
  while (total < minimum && total < maximum) {
    int32_t n = CallReader(destination + total, maximum - total);
    if (n < 0) return n;
    if (n == 0) break;
    total += n;
  }
  return total;
}

void ImageDecoder::Refill(int32_t need) {
  if (!buffer_ || need < 0 || available_ >= need) return;
  // The ranges may overlap, hence memmove. With 300 unread bytes at offset 3796, they move to 0
  // and 3796 bytes of space follow them.
  if (available_ > 0 && position_ != buffer_) std::memmove(buffer_, position_, available_);
  position_ = buffer_;
  int32_t space = kBufferSize - available_;
  int32_t n = Fill(buffer_ + available_, space, space);
  if (n < 0) {
    error_ = kImageInputError;
    if (armed_) {
      // Disarmed before the jump, so a further error during cleanup returns normally instead of
      // jumping again.
      armed_ = false;
      std::longjmp(jump_, 1);
    }
    return;
  }
  available_ += n;
}

uint8_t ImageDecoder::ReadByte() {
  // Refill tops up the whole buffer whatever the need, so 256 merely triggers it. A reader error
  // in there can still jump when armed.
  if (available_ <= 0) Refill(256);
  if (available_ <= 0) {
    error_ = kImageInputError;
    return 0;
  }
  uint8_t byte = *position_;
  Consume(1);
  return byte;
}

void ImageDecoder::Skip(int64_t n) {
  while (n > 0) {
    if (available_ <= 0) Refill(kBufferSize);
    if (available_ <= 0) return;
    // The comparison is made in 64 bits, so a huge n is never truncated. Skipping 10000 bytes from
    // full buffers takes 4096, 4096 and 1808.
    int32_t take = n < available_ ? static_cast<int32_t>(n) : available_;
    Consume(take);
    n -= take;
  }
}

void ImageDecoder::Fail(int32_t code) {
  error_ = code;
  if (armed_) {
    armed_ = false;
    std::longjmp(jump_, 1);
  }
}

CachedImage* ImageDecoder::MakeBitmapImage(const ImageDescriptor* descriptor, const char16_t* url) {
  PortBitmap* bitmap = render_context_ ? render_context_->CreateBitmap(descriptor) : nullptr;
  CachedImage* image = nullptr;
  if (bitmap) {
    image = new (std::nothrow) BitmapImage(render_context_, bitmap, url, 1);
    // The image takes over the bitmap only if it was created; otherwise the bitmap is still ours
    // to free.
    if (!image) render_context_->FreeBitmap(bitmap);
  }
  if (!image) {
    error_ = kImageMemoryError;
    return nullptr;
  }
  image->SetStatus(error_);
  return image;
}

// ---------------------------------------------------------------------------
// Picking a decoder
// ---------------------------------------------------------------------------

ImageDecoderKind PickImageDecoder(const uint8_t* b, int32_t n, int32_t mime_id) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kMng[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!b) n = 0;
  if (n >= 3 && std::memcmp(b, "GIF", 3) == 0) return kGifDecoder;
  // Start of image and the next marker: JFIF files and camera (Exif)
  // pictures alike.
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return kJpegDecoder;
  if (n >= 8 && std::memcmp(b, kPng, 8) == 0) return kPngDecoder;
  // Refused before the MIME id is looked at, or an MNG served as PNG would reach the PNG decoder.
  if (n >= 8 && std::memcmp(b, kMng, 8) == 0) return kNoImageDecoder;
  if (n >= 2 && b[0] == 'B' && b[1] == 'M') return kBmpDecoder;
  switch (mime_id) {
    case kMimeImageBmp:
      return kBmpDecoder;
    case kMimeImageGif:
      return kGifDecoder;
    case kMimeImageJpeg:
      return kJpegDecoder;
    case kMimeImagePng:
      return kPngDecoder;
    default:
      return kNoImageDecoder;
  }
}

ImageDecoder* MakeImageDecoder(ImageDecoderKind kind) {
  switch (kind) {
    case kGifDecoder:
      return new (std::nothrow) GifImageDecoder();
    case kPngDecoder:
      return new (std::nothrow) PngImageDecoder();
    case kJpegDecoder:
      return new (std::nothrow) JpegImageDecoder();
    case kBmpDecoder:
      return new (std::nothrow) BmpImageDecoder();
    default:
      return nullptr;
  }
}

const char* ImageDecoderName(ImageDecoderKind kind) {
  switch (kind) {
    case kGifDecoder:
      return "gif";
    case kPngDecoder:
      return "png";
    case kJpegDecoder:
      return "jpeg";
    case kBmpDecoder:
      return "bmp";
    default:
      return "none";
  }
}
