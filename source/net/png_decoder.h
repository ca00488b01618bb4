// PNG pictures over libpng: every colour type and depth, interlaced or not,
// turned into 8-bit RGB rows, or palette indexes for palette images (whose
// first mostly transparent tRNS entry becomes the colour key).  Alpha is
// dropped.
#pragma once

#include <cstdint>

#include <png.h>

#include "net/image_decoder.h"

class PngImageDecoder : public ImageDecoder {
 public:
  PngImageDecoder();
  ~PngImageDecoder() override;
  CachedImage* Decode(const char16_t* url) override;

 private:
  friend void PngReadCallback(png_structp png, png_bytep destination, size_t length);
  // The part of Decode that libpng may leave by its jump.
  void ReadImage();
  void FreeBuffers();

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t channels_ = 0;
  int32_t bit_depth_ = 0;
  int32_t colour_type_ = 0;
  uint8_t* pixels_ = nullptr;
  png_bytep* rows_ = nullptr;
  // What ReadImage leaves for Decode.
  ImageDescriptor descriptor_{};
  uint8_t palette_[256 * 3] = {};
};

void PngReadCallback(png_structp png, png_bytep destination, size_t length);
