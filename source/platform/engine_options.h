// The engine's table of 54 signed 32-bit settings: default page colours, the
// look of push buttons and scroll bars, and a few sizes.  Colours are
// 0x00RRGGBB.  The table is zero until SetDefaults; the host may overwrite
// single words afterwards; engine code reads a word on every use, so a change
// takes effect at the next draw or layout.  Engine thread only.
#pragma once

#include <cstdint>

// The words that are read.  The host sets words by their index, so the
// indexes are fixed; the words between them are stored but read by nobody.
enum EngineOption : int {
  kOptionActiveLinkColor = 2,
  kOptionBodyBackgroundColor = 3,
  kOptionButtonFaceColor = 9,
  kOptionButtonBevelWidth = 14,
  kOptionButtonBevelLightColor = 15,
  kOptionButtonKeptWord = 16,  // kept by each push button; no effect
  kOptionButtonBevelDarkColor = 17,
  kOptionFillScrollCorner = 18,
  kOptionLinkColor = 20,
  kOptionListIndent = 21,
  kOptionScrollArrowLength = 22,
  kOptionScrollArrowOverlap = 23,
  kOptionScrollFrameBorderWidth = 24,
  kOptionScrollFrameBorderLightColor = 25,
  kOptionScrollFrameBorderDarkColor = 27,
  kOptionScrollCornerColor = 28,
  kOptionScrollTrackColor = 34,
  kOptionScrollTrackBevelWidth = 35,
  kOptionScrollThumbFaceColor = 36,
  kOptionScrollTrackBevelLightColor = 37,
  kOptionScrollTrackBevelDarkColor = 38,
  kOptionScrollThumbBevelWidth = 39,
  kOptionScrollThumbBevelLightColor = 40,
  kOptionScrollThumbMargin = 41,
  kOptionScrollThumbBevelDarkColor = 42,
  kOptionScrollBarThickness = 43,
  kOptionTextColor = 48,
  kOptionVisitedLinkColor = 53,
};

class EngineOptions {
 public:
  static constexpr int kCount = 54;

  // Writes the defaults (the words without a default keep 0).
  static void SetDefaults();
  // The shell's own look, written at start-up after the defaults: a
  // 0xD0D0D0 button face with black bevels, a pale yellow scroll track, a
  // violet thumb, 16-pixel arrows overlapping the track by one pixel.
  static void ApplyShellOptions();
  // The word, or 0 for an index outside 0..53.
  static int32_t Get(int index);
  // Stores the word when the index is in 0..53; other indexes are ignored.
  static void Set(int index, int32_t value);
  // All words back to 0 (for tests and engine shutdown).
  static void Reset();
};
