// BMP pictures: uncompressed Windows bitmaps of 1, 4, 8 or 24 bits per
// pixel with a BITMAPINFOHEADER or a larger (V4, V5) header, rows stored
// bottom first.  BmpParser takes the file in pieces of any size.
#pragma once

#include <cstdint>

#include "net/image_decoder.h"

// Feed statuses.
enum BmpFeedStatus : int32_t {
  kBmpProgress = 0,       // done when the state is kBmpDone
  kBmpNeedData = -1,
  kBmpNeedPixels = -2,    // SetPixelBuffer before the rows
  kBmpUnsupported = -3,
  kBmpTooLarge = -4,
};

enum BmpState : int32_t {
  kBmpFileHeader = 0,
  kBmpInfoHeader = 1,
  kBmpPalette = 2,
  kBmpRows = 3,
  kBmpDone = 9,
  kBmpRejected = -1,
};

struct BmpParser {
  int32_t state;
  // File header.
  uint16_t magic;
  uint32_t file_size;
  uint16_t reserved1, reserved2;
  uint32_t data_offset;
  // Info header.
  uint32_t header_size;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bits_per_pixel;
  uint32_t compression;
  uint32_t image_size;
  int32_t x_resolution, y_resolution;
  uint32_t colours_used;
  uint32_t colours_important;
  uint8_t palette[256][4];  // red, green, blue, reserved
  uint8_t* pixels;          // not owned
  int32_t column;           // bytes of the current row's data taken
  int32_t row;              // counting down from height - 1
  int32_t palette_read;
  // Where the parser is in the file, and what it skips before the next part
  // (the rest of a larger header, the gap up to the pixel data, row padding).
  uint32_t palette_entries;
  int64_t offset;
  int64_t skip;

  void Init();
  // Consumes what it can; answers the bytes consumed and a BmpFeedStatus.
  int32_t Feed(const uint8_t* bytes, int32_t count, int32_t* status);
  // Bytes per decoded row: width x 3 for 24 bits, else width.
  int32_t GetRowBytes() const;
  // -4 before the info header was read, else height x row bytes.
  int64_t GetPixelBufferSize() const;
  void SetPixelBuffer(uint8_t* buffer) { pixels = buffer; }
  // Bytes of one stored row, padding included.
  int64_t StoredRowBytes() const;
};

class BmpImageDecoder : public ImageDecoder {
 public:
  BmpImageDecoder();
  ~BmpImageDecoder() override;
  CachedImage* Decode(const char16_t* url) override;

 private:
  uint8_t* pixels_ = nullptr;
  BmpParser parser_;
};
