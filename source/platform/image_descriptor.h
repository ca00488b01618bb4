// What a decoder (or a built-in image) hands the render context to make a
// device bitmap.
#pragma once

#include <cstdint>

enum ImageFormat : int32_t {
  kImageFormatRgb = 0,      // rows of 3-byte red, green, blue pixels
  kImageFormatIndexed = 1,  // rows of 1-byte palette indexes
};

struct ImageDescriptor {
  int32_t width;
  int32_t height;
  int32_t bytes_per_row;
  int32_t format;             // ImageFormat; any other value is refused
  int32_t transparent;        // 1 when a colour key is given
  uint16_t transparent_index; // the key of a palette image
  uint8_t transparent_red;    // the key of an RGB image
  uint8_t transparent_green;
  uint8_t transparent_blue;
  int32_t palette_count;      // entries of the palette
  const uint8_t* palette;     // red, green, blue per entry
  const uint8_t* pixels;      // the rows, top row first
};
