/*
 * Moves pixels through libpng's simplified interface, where a png_image carries size and format
 * and the rows lie packed without padding. When libpng fails to write, the file at the path is
 * removed, even an older one. Reading takes two steps, header and then pixels, with the output
 * format chosen in between.
 */
#include "port/png_file.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool PortWritePng(const std::string& path, const GdiSurface& surface) {
  if (surface.width() <= 0 || surface.height() <= 0) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width());
  image.height = static_cast<png_uint_32>(surface.height());
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rows(static_cast<size_t>(surface.width()) * surface.height() * 3);
  png_byte* out = rows.data();
  for (int y = 0; y < surface.height(); ++y) {
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is dropped, so
    // 0xFF102030 becomes 0x10, 0x20, 0x30.
    const uint32_t* in = surface.row(y);
    for (int x = 0; x < surface.width(); ++x) {
      *out++ = static_cast<png_byte>(in[x] >> 16);
      *out++ = static_cast<png_byte>(in[x] >> 8);
      *out++ = static_cast<png_byte>(in[x]);
    }
  }
  if (!png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr)) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

bool PortWriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba) {
  if (width <= 0 || height <= 0 || !rgba) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr)) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

std::unique_ptr<GdiSurface> PortReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
  image.format = PNG_FORMAT_RGB;
  // Checked before the buffer is sized: the largest picture takes 32767 * 32767 * 3 = 3221028867
  // bytes, which still fits libpng's 32-bit arithmetic.
  if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767) {
    png_image_free(&image);
    return nullptr;
  }
  std::vector<png_byte> rows(PNG_IMAGE_SIZE(image));
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, rows.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return GdiSurface::FromRgbRows(static_cast<int>(image.width), static_cast<int>(image.height),
                                 static_cast<int>(image.width) * 3, rows.data());
}
