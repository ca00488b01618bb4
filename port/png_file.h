// Surfaces to and from PNG files (8-bit RGB), for tests, tools and the
// headless screen.
#pragma once

#include <memory>
#include <string>

#include "port/gdi.h"

// Writes the surface as an 8-bit RGB PNG; false (and no file left behind) on
// failure.
bool PortWritePng(const std::string& path, const GdiSurface& surface);

// Writes 8-bit RGBA rows (4 bytes per pixel, top row first) as a PNG;
// false (and no file left behind) on failure.
bool PortWriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba);

// Reads any PNG libpng understands, flattened to opaque RGB (transparent
// pixels over black); null when the file is missing or not a valid PNG.
std::unique_ptr<GdiSurface> PortReadPng(const std::string& path);
