/*
 * Turns a PNG into 8-bit RGB rows or palette indexes with libpng and builds a CachedImage from
 * them. The constructor points libpng's reads at PngReadCallback, which draws on the base class's
 * buffer. Decode sets the jump target before it calls ReadImage, and errors raised from there on
 * come back to that target through png_error, with the reason kept in error_.
 */
#include "net/png_decoder.h"

#include <cstring>
#include <new>

#include "platform/image_descriptor.h"

namespace {

// libpng's own handlers print on stderr; a broken file is reported by the
// decoder's code instead.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

void PngReadCallback(png_structp png, png_bytep destination, size_t length) {
  PngImageDecoder* decoder = static_cast<PngImageDecoder*>(png_get_io_ptr(png));
  while (length > 0) {
    decoder->Refill(ImageDecoder::kBufferSize);
    if (decoder->error_) png_error(png, "read error");
    // The comparison is made in 64 bits because libpng's length may not fit an int32_t. With 60
    // bytes buffered and 100 wanted, 60 are copied and the loop goes round for the other 40.
    int32_t take = decoder->available_ < static_cast<int64_t>(length)
                       ? decoder->available_
                       : static_cast<int32_t>(length);
    if (take <= 0) {
      // The data ended before the picture did: libpng must not go on with
      // bytes that never arrived.
      decoder->error_ = kImageInputError;
      png_error(png, "data ended early");
    }
    std::memcpy(destination, decoder->position_, take);
    decoder->Consume(take);
    destination += take;
    length -= static_cast<size_t>(take);
  }
}

PngImageDecoder::PngImageDecoder() {
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (png_) info_ = png_create_info_struct(png_);
  // Destroying the read struct also nulls png_, which is how Decode learns that the setup failed.
  if (png_ && !info_) png_destroy_read_struct(&png_, nullptr, nullptr);
  if (png_) png_set_read_fn(png_, this, PngReadCallback);
}

PngImageDecoder::~PngImageDecoder() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  FreeBuffers();
}

void PngImageDecoder::FreeBuffers() {
  delete[] pixels_;
  pixels_ = nullptr;
  delete[] rows_;
  rows_ = nullptr;
}

// Every resource lives in the decoder, so a jump out of libpng back to
// Decode leaves nothing behind in this frame.
void PngImageDecoder::ReadImage() {
  png_read_info(png_, info_);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  png_get_IHDR(png_, info_, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  channels_ = png_get_channels(png_, info_);
  bit_depth_ = depth;
  colour_type_ = type;
  // Checked before the casts below, with the product taken in 64 bits so that large sides cannot
  // wrap it.
  if (int64_t{w} * h > kMaxImagePixels || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
    error_ = kImageMemoryError;
    png_error(png_, "too large");
  }
  width_ = static_cast<int32_t>(w);
  height_ = static_cast<int32_t>(h);
  png_set_interlace_handling(png_);
  if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png_);
  if (depth == 16) png_set_strip_16(png_);
  if (depth < 8) {
    // Grey levels are spread over 0-255; palette images keep their indexes.
    if (type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png_);
    // Unpacks to one pixel per byte. Without it a 4-bit palette row of 10 pixels would take 5
    // bytes and fail the stride check below.
    png_set_packing(png_);
  }
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png_);
  // Must follow the png_set_ calls: only then does png_get_rowbytes report the converted row size.
  png_read_update_info(png_, info_);

  const bool palette = type == PNG_COLOR_TYPE_PALETTE;
  const size_t stride = palette ? width_ : static_cast<size_t>(width_) * 3;
  // The rows are allocated from stride, so libpng must agree on it before it writes. A width of 10
  // gives 10 bytes for a palette image and 30 for RGB.
  if (png_get_rowbytes(png_, info_) != stride) {
    error_ = kImageFormatError;
    png_error(png_, "unexpected row size");
  }
  rows_ = new (std::nothrow) png_bytep[height_];
  pixels_ = new (std::nothrow) uint8_t[stride * height_];
  if (!rows_ || !pixels_) {
    error_ = kImageMemoryError;
    png_error(png_, "out of memory");
  }
  for (int32_t y = 0; y < height_; ++y) rows_[y] = pixels_ + stride * y;
  png_read_image(png_, rows_);

  descriptor_ = ImageDescriptor{};
  descriptor_.width = width_;
  descriptor_.height = height_;
  descriptor_.bytes_per_row = static_cast<int32_t>(stride);
  descriptor_.pixels = pixels_;
  if (!palette) {
    descriptor_.format = kImageFormatRgb;
    return;
  }
  descriptor_.format = kImageFormatIndexed;
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png_, info_, &entries, &count) != PNG_INFO_PLTE) count = 0;
  if (count > 256) count = 256;
  for (int i = 0; i < count; ++i) {
    palette_[3 * i] = entries[i].red;
    palette_[3 * i + 1] = entries[i].green;
    palette_[3 * i + 2] = entries[i].blue;
  }
  descriptor_.palette_count = count;
  descriptor_.palette = palette_;
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  // Alphas of 255, 100 and 0 make index 1 the transparent one; entry 2 then stays an ordinary
  // colour.
  if (png_get_tRNS(png_, info_, &alphas, &alpha_count, nullptr) == PNG_INFO_tRNS && alphas) {
    for (int i = 0; i < alpha_count && i < count; ++i) {
      if (alphas[i] < 128) {
        descriptor_.transparent = 1;
        descriptor_.transparent_index = static_cast<uint16_t>(i);
        break;
      }
    }
  }
}

CachedImage* PngImageDecoder::Decode(const char16_t* url) {
  if (!HasBuffer() || !png_ || !info_) {
    error_ = kImageMemoryError;
    return nullptr;
  }
  // A reason already in error_ is kept; zero means that libpng itself objected. Destroying the
  // structs nulls both pointers, so the destructor does not free them again and a later Decode is
  // refused at the top.
  if (setjmp(png_jmpbuf(png_))) {
    // A libpng error, a read error or a failure of ours.
    if (error_ == 0) error_ = kImageFormatError;
    png_destroy_read_struct(&png_, &info_, nullptr);
    FreeBuffers();
    return nullptr;
  }
  ReadImage();
  CachedImage* image = MakeBitmapImage(&descriptor_, url);
  // The descriptor points into pixels_, so the buffers must last until MakeBitmapImage has
  // returned.
  FreeBuffers();
  return image;
}
