// The process's image zoom: one zoom-level word that links set and the
// chrome's zoom button cycles (1, 4, 2, 1, ...), and the JPEG scale
// denominator that the JPEG decoder reads.  A local JPEG file (a file:
// address ending in .jpg or .jpeg) is decoded at 1/zoom level; everything
// else at full size.  UI thread only.
#pragma once

#include <cstdint>

constexpr int32_t kInitialImageZoomLevel = 4;

int32_t GetImageZoomLevel();
void SetImageZoomLevel(int32_t level);
// 1 -> 4 -> 2 -> 1; any other level goes to 1.  Answers the new level.
int32_t CycleImageZoomLevel();

// 1 unless a local JPEG is being decoded.
int32_t GetJpegScaleDenominator();
void SetJpegScaleDenominator(int32_t denominator);
// Copies the zoom level into the scale denominator.
void ApplyImageZoom();
// ApplyImageZoom when the address, cut to 8 bits, starts with "file:" or
// "FILE:" and ends with ".jpg", ".jpeg", ".JPG" or ".JPEG".  Answers 1 when
// it applied.
int32_t ApplyZoomToLocalJpeg(const char16_t* url);
