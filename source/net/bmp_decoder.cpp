/*
 * Turns a bitmap file, arriving in pieces, into a cached image. Decode reads into a work buffer
 * and passes it to Feed, a state machine that goes through file header, info header, palette and
 * rows and reports how many bytes it used; the unused tail is moved to the front and offered again
 * with the next read. Once the rows are reached, Feed stops and asks for a pixel buffer, which
 * Decode allocates and owns. The finished rows and palette then go to MakeBitmapImage, or the last
 * status becomes an error code.
 */
#include "net/bmp_decoder.h"

#include <cstring>
#include <new>

#include "platform/image_descriptor.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened before its shift, since a high byte shifted by 24 would not fit in a
  // signed int.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr uint32_t kInfoHeaderSize = 40;
constexpr int64_t kFileHeaderSize = 14;

}  // namespace

// All zero is the starting state: kBmpFileHeader, no bytes to skip and no pixel buffer.
void BmpParser::Init() { std::memset(this, 0, sizeof *this); }

int32_t BmpParser::GetRowBytes() const {
  // Decoded rows have no padding, and depths below 24 take one byte per pixel for the palette
  // index.
  return bits_per_pixel >= 24 ? width * 3 : width;
}

int64_t BmpParser::GetPixelBufferSize() const {
  if (state < kBmpPalette) return -4;
  return int64_t{height} * GetRowBytes();
}

int64_t BmpParser::StoredRowBytes() const {
  // Bits are rounded up to bytes, then to a multiple of 4: 5 pixels of 24 bits take 15 bytes,
  // stored as 16.
  return ((int64_t{width} * bits_per_pixel + 7) / 8 + 3) & ~int64_t{3};
}

int32_t BmpParser::Feed(const uint8_t* bytes, int32_t count, int32_t* status) {
  int32_t used = 0;
  auto reject = [&](int32_t why) {
    // Later calls then end in the default case and answer kBmpUnsupported, whatever the first
    // reason was.
    state = kBmpRejected;
    *status = why;
    return used;
  };
  for (;;) {
    // Bytes to pass over before the next part.
    if (skip > 0) {
      int32_t take = count - used < skip ? count - used : static_cast<int32_t>(skip);
      used += take;
      offset += take;
      skip -= take;
      if (skip > 0) {
        *status = kBmpNeedData;
        return used;
      }
    }
    const uint8_t* p = bytes + used;
    int32_t left = count - used;
    switch (state) {
      case kBmpFileHeader: {
        // Headers are taken whole or not at all; leaving the switch asks for more data with these
        // bytes still unused.
        if (left < kFileHeaderSize) break;
        magic = U16(p);
        file_size = U32(p + 2);
        reserved1 = U16(p + 6);
        reserved2 = U16(p + 8);
        data_offset = U32(p + 10);
        used += kFileHeaderSize;
        offset += kFileHeaderSize;
        if (magic != 0x4D42) return reject(kBmpUnsupported);
        state = kBmpInfoHeader;
        continue;
      }
      case kBmpInfoHeader: {
        // Older (core) headers are refused as soon as their size is known.
        if (left >= 4 && U32(p) < kInfoHeaderSize) return reject(kBmpUnsupported);
        if (left < static_cast<int32_t>(kInfoHeaderSize)) break;
        header_size = U32(p);
        width = static_cast<int32_t>(U32(p + 4));
        height = static_cast<int32_t>(U32(p + 8));
        planes = U16(p + 12);
        bits_per_pixel = U16(p + 14);
        compression = U32(p + 16);
        image_size = U32(p + 20);
        x_resolution = static_cast<int32_t>(U32(p + 24));
        y_resolution = static_cast<int32_t>(U32(p + 28));
        colours_used = U32(p + 32);
        colours_important = U32(p + 36);
        used += kInfoHeaderSize;
        offset += kInfoHeaderSize;
        // Compressed or bit-field rows, rows stored top first (negative
        // height) and depths other than 1, 4, 8 and 24 are not read.
        if (compression != 0 || width <= 0 || height <= 0)
          return reject(kBmpUnsupported);
        if (bits_per_pixel != 1 && bits_per_pixel != 4 && bits_per_pixel != 8 &&
            bits_per_pixel != 24)
          return reject(kBmpUnsupported);
        if (colours_used > 256) return reject(kBmpUnsupported);
        // No colour count on a palette image means the full palette.
        palette_entries = colours_used;
        if (palette_entries == 0 && bits_per_pixel < 24) palette_entries = 1u << bits_per_pixel;
        // The product is formed in 64 bits, so large sides cannot wrap past the limit.
        if (int64_t{width} * height > kMaxImagePixels) return reject(kBmpTooLarge);
        skip = int64_t{header_size} - kInfoHeaderSize;
        state = kBmpPalette;
        palette_read = 0;
        continue;
      }
      case kBmpPalette: {
        while (palette_read < static_cast<int32_t>(palette_entries) && count - used >= 4) {
          const uint8_t* e = bytes + used;
          palette[palette_read][0] = e[2];
          palette[palette_read][1] = e[1];
          palette[palette_read][2] = e[0];
          palette[palette_read][3] = e[3];
          ++palette_read;
          used += 4;
          offset += 4;
        }
        if (palette_read < static_cast<int32_t>(palette_entries)) break;
        // The rows start at the data offset, which cannot lie inside the
        // headers or the palette.
        if (int64_t{data_offset} < offset) return reject(kBmpUnsupported);
        skip = int64_t{data_offset} - offset;
        state = kBmpRows;
        row = height - 1;
        column = 0;
        continue;
      }
      case kBmpRows: {
        // No row byte has been used yet, so the caller can set the buffer and go on feeding from
        // the same place.
        if (!pixels) {
          *status = kBmpNeedPixels;
          return used;
        }
        const int64_t data_bytes = (int64_t{width} * bits_per_pixel + 7) / 8;
        uint8_t* out = pixels + static_cast<size_t>(row) * GetRowBytes();
        while (column < data_bytes && used < count) {
          const uint8_t* in = bytes + used;
          if (bits_per_pixel == 24) {
            // A pixel split between two pieces is left for the next call, so column stays a
            // multiple of 3.
            if (count - used < 3) break;
            int32_t x = column / 3;
            out[3 * x] = in[2];
            out[3 * x + 1] = in[1];
            out[3 * x + 2] = in[0];
            column += 3;
            used += 3;
            offset += 3;
            continue;
          }
          int32_t per_byte = 8 / bits_per_pixel;
          int32_t x = column * per_byte;
          // The leftmost pixel is in the high bits. With 4 bits and width 9, byte 4 starts at x 8:
          // shift 4 gives pixel 8, and the width test drops the unused low half.
          for (int32_t k = 0; k < per_byte && x + k < width; ++k) {
            int32_t shift = 8 - bits_per_pixel * (k + 1);
            out[x + k] = static_cast<uint8_t>((in[0] >> shift) & ((1 << bits_per_pixel) - 1));
          }
          ++column;
          ++used;
          ++offset;
        }
        if (column < data_bytes) break;
        // The row is complete: its padding follows.
        skip = StoredRowBytes() - data_bytes;
        column = 0;
        if (row == 0) {
          state = kBmpDone;
          // Padding after the last row is not waited for, so a file that ends without it still
          // decodes.
          skip = 0;
          *status = kBmpProgress;
          return used;
        }
        --row;
        continue;
      }
      case kBmpDone:
        *status = kBmpProgress;
        return used;
      default:
        *status = kBmpUnsupported;
        return used;
    }
    *status = kBmpNeedData;
    return used;
  }
}

// ---------------------------------------------------------------------------

BmpImageDecoder::BmpImageDecoder() { parser_.Init(); }

BmpImageDecoder::~BmpImageDecoder() { delete[] pixels_; }

CachedImage* BmpImageDecoder::Decode(const char16_t* url) {
  uint8_t* work = new (std::nothrow) uint8_t[kBufferSize];
  if (!work) {
    error_ = kImageMemoryError;
    return nullptr;
  }
  // Clears what an earlier call left, including the address of a buffer deleted since.
  parser_.Init();
  int32_t left = 0;
  int32_t status = kBmpNeedData;
  for (;;) {
    int32_t n = CallReader(work + left, kBufferSize - left);
    if (n < 0) error_ = kImageInputError;
    // Zero ends the input; whether the picture was complete is judged from the parser state below.
    if (n < 1) break;
    int32_t total = left + n;
    int32_t used = parser_.Feed(work, total, &status);
    if (status == kBmpNeedPixels) {
      int64_t size = parser_.GetPixelBufferSize();
      if (size < 1) break;
      pixels_ = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
      if (!pixels_) {
        error_ = kImageMemoryError;
        break;
      }
      std::memset(pixels_, 0, static_cast<size_t>(size));
      parser_.SetPixelBuffer(pixels_);
      // The second call goes on where the first stopped, so the counts must be added before the
      // tail is moved.
      used += parser_.Feed(work + used, total - used, &status);
    }
    left = total - used;
    if (left > 0) std::memmove(work, work + used, left);
    if (status != kBmpNeedData) break;
  }
  delete[] work;

  CachedImage* image = nullptr;
  if (parser_.state == kBmpDone) {
    uint8_t palette[256 * 3];
    int32_t entries = static_cast<int32_t>(parser_.palette_entries);
    for (int32_t i = 0; i < entries; ++i) {
      palette[3 * i] = parser_.palette[i][0];
      palette[3 * i + 1] = parser_.palette[i][1];
      palette[3 * i + 2] = parser_.palette[i][2];
    }
    ImageDescriptor d{};
    d.width = parser_.width;
    d.height = parser_.height;
    d.bytes_per_row = parser_.GetRowBytes();
    d.format = parser_.bits_per_pixel == 24 ? kImageFormatRgb : kImageFormatIndexed;
    d.palette_count = entries;
    d.palette = palette;
    // The palette is local and pixels_ is deleted below, so neither address is valid after this
    // call returns.
    d.pixels = pixels_;
    image = MakeBitmapImage(&d, url);
  } else if (error_ == 0) {
    // Refused, or the data ended before the last row.
    if (status == kBmpTooLarge) {
      error_ = kImageMemoryError;
    } else if (status == kBmpUnsupported || parser_.state == kBmpRejected) {
      error_ = kImageFormatError;
    } else {
      error_ = kImageInputError;
    }
  }
  delete[] pixels_;
  // The destructor deletes pixels_ too, so it must not keep the old address.
  pixels_ = nullptr;
  return image;
}
