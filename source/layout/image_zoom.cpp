/*
 * Keeps two process-wide values: the zoom level, which callers set or cycle, and the denominator
 * for JPEG decoding. A new level does not touch the denominator until ApplyImageZoom copies it,
 * which ApplyZoomToLocalJpeg does once both the start and the end of the address match.
 */
#include "layout/image_zoom.h"

namespace {

int32_t g_zoom_level = kInitialImageZoomLevel;
int32_t g_jpeg_denominator = 1;

// The text, cut to 8 bits, equals `lower` or `upper` at `at`, unit by unit;
// the two spellings are not mixed.
bool MatchesOneCase(const char16_t* text, int32_t at, const char* lower, const char* upper) {
  bool low = true, up = true;
  for (int32_t i = 0; lower[i]; ++i) {
    char c = static_cast<char>(static_cast<uint8_t>(text[at + i]));
    low = low && c == lower[i];
    up = up && c == upper[i];
  }
  return low || up;
}

}  // namespace

int32_t GetImageZoomLevel() { return g_zoom_level; }
void SetImageZoomLevel(int32_t level) { g_zoom_level = level; }

int32_t CycleImageZoomLevel() {
  switch (g_zoom_level) {
    case 1:
      g_zoom_level = 4;
      break;
    case 4:
      g_zoom_level = 2;
      break;
    default:
      g_zoom_level = 1;
      break;
  }
  return g_zoom_level;
}

int32_t GetJpegScaleDenominator() { return g_jpeg_denominator; }
void SetJpegScaleDenominator(int32_t denominator) { g_jpeg_denominator = denominator; }
void ApplyImageZoom() { g_jpeg_denominator = g_zoom_level; }

int32_t ApplyZoomToLocalJpeg(const char16_t* url) {
  if (!url) return 0;
  int32_t length = 0;
  while (url[length]) ++length;
  // The length is tested first because MatchesOneCase has no bound on the text it reads. Mixed
  // case such as "File:" fails both spellings and answers 0, leaving the denominator as it was.
  if (length < 5 || !MatchesOneCase(url, 0, "file:", "FILE:")) return 0;
  bool jpg = length >= 4 && MatchesOneCase(url, length - 4, ".jpg", ".JPG");
  bool jpeg = length >= 5 && MatchesOneCase(url, length - 5, ".jpeg", ".JPEG");
  if (!jpg && !jpeg) return 0;
  ApplyImageZoom();
  return 1;
}
