// JPEG pictures over libjpeg(-turbo): decoded to RGB with the fast integer
// transform and without fancy upsampling, at 1/1, 1/2 or 1/4 of their size
// as the JPEG scale denominator says (a local JPEG file follows the zoom
// level; see layout/image_zoom.h).  Data that ends early ends the picture
// where it stopped, as libjpeg's own sources do.
#pragma once

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "net/image_decoder.h"

class JpegImageDecoder : public ImageDecoder {
 public:
  JpegImageDecoder();
  ~JpegImageDecoder() override;
  CachedImage* Decode(const char16_t* url) override;

  // The library's source manager followed by the decoder.
  struct Source {
    jpeg_source_mgr manager;
    JpegImageDecoder* decoder;
    // Bytes handed to the library from the read position.
    int32_t handed;
  };
  // The library's error manager followed by the decoder, whose jump buffer
  // is the recovery point.
  struct ErrorManager {
    jpeg_error_mgr manager;
    JpegImageDecoder* decoder;
  };

 private:
  friend boolean JpegFillInputBuffer(j_decompress_ptr info);
  friend void JpegSkipInputData(j_decompress_ptr info, long count);
  friend void JpegErrorExit(j_common_ptr info);
  // -1 when the record cannot be allocated.
  int32_t InstallSource(j_decompress_ptr info);
  // The part of Decode that the library may leave by the error exit.
  void ReadImage(j_decompress_ptr info);
  void FreeBuffers();

  uint8_t* pixels_ = nullptr;
  JSAMPROW* rows_ = nullptr;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  Source* source_ = nullptr;
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  bool created_ = false;
  ImageDescriptor descriptor_{};
};

boolean JpegFillInputBuffer(j_decompress_ptr info);
void JpegSkipInputData(j_decompress_ptr info, long count);
void JpegErrorExit(j_common_ptr info);
