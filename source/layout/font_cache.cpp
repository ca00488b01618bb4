/*
 * Turns font words into device fonts, making each port font when its slot is first asked for and
 * keeping it until the cache is destroyed. A word is clamped and flattened to a slot index, so
 * words of 36 and 40 points with the same family and style share one font. One pair of helpers
 * creates and releases the font, its record and the reference as a unit. Releasing calls the port,
 * so the port must outlive the cache.
 */
#include "layout/font_cache.h"

#include <new>

#include "platform/graphics_port.h"

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

}  // namespace

FontWord SetFontWordSize(FontWord word, int32_t points) {
  uint32_t size = static_cast<uint32_t>(Clamp(points, 0, kFontWordLargestSize));
  uint32_t rest = word & ~(static_cast<uint32_t>(kFontWordLargestSize) << kFontWordSizeShift);
  return static_cast<FontWord>(rest | (size << kFontWordSizeShift));
}

FontCache::FontCache(GraphicsPort* port) : port_(port) {
  if (port_ != nullptr) default_font_ = Wrap(port_->ops->CreateDefaultFont(port_));
}

FontCache::~FontCache() {
  for (ObjectReference*& slot : slots_) {
    Free(slot);
    slot = nullptr;
  }
  Free(default_font_);
  default_font_ = nullptr;
}

// Style bits pick one of four neighbouring slots. Plain 8 points in family 0 gives 0 + (0 + 2) x 4
// = 8; bold italic 36 points in family 6 gives 3 + (186 + 30) x 4 = 867, the last slot.
int32_t FontCache::SlotOf(FontWord word) {
  int32_t family = Clamp(FontWordFamily(word), 0, kFamilies - 1);
  int32_t size = Clamp(FontWordSize(word), kSmallestSize, kLargestSize);
  return (word & (kFontWordBold | kFontWordItalic)) + ((family * kSizes) + (size - kSmallestSize)) * 4;
}

ObjectReference* FontCache::GetFont(FontWord word) {
  ObjectReference*& slot = slots_[SlotOf(word)];
  // A failed creation leaves the slot null, so the next request asks the port again.
  if (slot != nullptr || port_ == nullptr) return slot;
  // These clamps must match SlotOf, since the font made here serves every word that maps to the
  // slot.
  int32_t family = Clamp(FontWordFamily(word), 0, kFamilies - 1);
  const char16_t* const* faces = port_->ops->GetFontFaceNames(port_);
  const char16_t* const* generics = port_->ops->GetGenericFamilyNames(port_);
  int32_t style = 0;
  if (word & kFontWordBold) style |= kFontStyleBold;
  if (word & kFontWordItalic) style |= kFontStyleItalic;
  DeviceFont* font = port_->ops->CreateFont(
      port_, faces != nullptr ? faces[family] : nullptr,
      generics != nullptr ? generics[family] : nullptr,
      Clamp(FontWordSize(word), kSmallestSize, kLargestSize), style, family);
  slot = Wrap(font);
  return slot;
}

// Takes over the font: if an allocation fails it is deleted here, so the caller has nothing to
// release.
ObjectReference* FontCache::Wrap(DeviceFont* font) {
  if (font == nullptr) return nullptr;
  auto* record = new (std::nothrow) FontRecord;
  ObjectReference* reference = record != nullptr ? new (std::nothrow) ObjectReference(record) : nullptr;
  if (reference == nullptr) {
    delete record;
    port_->ops->DeleteFont(port_, font);
    return nullptr;
  }
  record->font = font;
  record->line_height = port_->ops->GetFontHeight(port_, font);
  // The port may measure the ascent; without that operation it is derived
  // from the line height.
  record->ascent = port_->ops->GetFontAscent != nullptr ? port_->ops->GetFontAscent(port_, font)
                                                        : record->line_height * 4 / 5 + 1;
  return reference;
}

void FontCache::Free(ObjectReference* reference) {
  if (reference == nullptr) return;
  auto* record = static_cast<FontRecord*>(reference->GetTarget());
  if (record != nullptr) {
    port_->ops->DeleteFont(port_, record->font);
    delete record;
  }
  delete reference;
}
