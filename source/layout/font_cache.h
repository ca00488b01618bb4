// The font word that text styles reduce a font choice to, and the cache of
// port fonts indexed by it that a browser keeps, so that all the text of its
// pages shares a handful of device fonts.
#pragma once

#include <cstdint>

#include "layout/render_context.h"
#include "platform/object_lifetimes.h"

struct GraphicsPort;

// FontWord, 16 bits: bit 0 bold, bit 1 italic, bits 2 to 10 the size in
// points, bits 11 to 15 the family index (the row of the graphics port's
// family tables).
using FontWord = uint16_t;
constexpr FontWord kFontWordBold = 1;
constexpr FontWord kFontWordItalic = 2;
constexpr int32_t kFontWordSizeShift = 2;
constexpr int32_t kFontWordLargestSize = 0x1FF;
constexpr int32_t kFontWordFamilyShift = 11;
// Arial, 8 points, plain: the port's default font.
constexpr FontWord kDefaultFontWord = 8 << kFontWordSizeShift;

inline int32_t FontWordSize(FontWord word) {
  return (word >> kFontWordSizeShift) & kFontWordLargestSize;
}
inline int32_t FontWordFamily(FontWord word) { return word >> kFontWordFamilyShift; }
// The word with its size replaced; sizes outside the field's 0 to 511 are
// clamped to it rather than wrapped (520 points must not become 8).
FontWord SetFontWordSize(FontWord word, int32_t points);

class FontCache {
 public:
  static constexpr int32_t kFamilies = 7;
  static constexpr int32_t kSmallestSize = 6;
  static constexpr int32_t kLargestSize = 36;
  static constexpr int32_t kSizes = kLargestSize - kSmallestSize + 1;
  static constexpr int32_t kSlots = kFamilies * kSizes * 4;  // 868

  // Makes the default font on the port (none without a port).
  explicit FontCache(GraphicsPort* port);
  // Deletes every port font, record and reference, whoever still counts them.
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The reference (its target a FontRecord of the render context's header:
  // the line height in pixels, the ascent, which is the port's measure when
  // it has one and else line height x 4 / 5 + 1, and the port font) for the
  // word, made on first use
  // with the size clamped to 6 to 36 points and the family to the last row;
  // null when the port cannot make the font.
  ObjectReference* GetFont(FontWord word);
  // The port's default font (Arial 8 points), or null.
  ObjectReference* GetDefaultFont() const { return default_font_; }

  // The slot of a word: style bits + ((family x 31) + (size - 6)) x 4.
  static int32_t SlotOf(FontWord word);

 private:
  ObjectReference* Wrap(DeviceFont* font);
  void Free(ObjectReference* reference);

  GraphicsPort* port_;
  ObjectReference* default_font_ = nullptr;
  ObjectReference* slots_[kSlots] = {};
};
