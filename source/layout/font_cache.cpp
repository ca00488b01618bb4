#include "layout/font_cache.h"

#include <new>

#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "layout/style_engine.h"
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

int32_t FontKeywordPoints(int32_t keyword) {
  static const int32_t kPoints[7] = {6, 6, 7, 8, 9, 12, 14};
  if (keyword < 0) keyword = 0;
  if (keyword > 6) keyword = 6;
  return kPoints[keyword];
}

int32_t FontPointsKeyword(int32_t points) {
  points = Clamp(points, FontCache::kSmallestSize, FontCache::kLargestSize);
  if (points <= 6) return 0;
  if (points == 7) return 2;
  if (points == 8) return 3;
  if (points <= 11) return 4;
  if (points <= 13) return 5;
  return 6;
}

FontWord ComposeFontWord(int32_t family, const CssValue* size, const CssValue* style,
                         const CssValue* weight, FontWord base) {
  uint32_t word = base;
  if (family >= 0)
    word = (word & 0x7FFu) | (static_cast<uint32_t>(family & 0x1F) << kFontWordFamilyShift);
  if (size != nullptr) {
    int32_t current = FontWordSize(static_cast<FontWord>(word));
    switch (size->words[0]) {
      case kCssFontSizeKeyword:
        word = SetFontWordSize(static_cast<FontWord>(word),
                               FontKeywordPoints(static_cast<int32_t>(size->words[1] > 6 ? 6 : size->words[1])));
        break;
      case kCssFontSizeRelative:
        if (size->words[1] == kCssFontSizeSmaller || size->words[1] == kCssFontSizeLarger) {
          int32_t keyword = FontPointsKeyword(current);
          keyword += size->words[1] == kCssFontSizeLarger ? 1 : -1;
          word = SetFontWordSize(static_cast<FontWord>(word), FontKeywordPoints(keyword));
        }
        break;
      case kCssFontSizeLength: {
        CssLength length = CssValueLength(*size, 1);
        word = SetFontWordSize(static_cast<FontWord>(word),
                               CssLengthToPoints(length, current, current, current / 2));
        break;
      }
      default:
        break;
    }
  }
  if (style != nullptr) {
    if (style->words[0] == kCssFontStyleItalic)
      word |= kFontWordItalic;
    else
      word &= ~static_cast<uint32_t>(kFontWordItalic);
  }
  if (weight != nullptr) {
    uint32_t w = weight->words[0];
    if (w == 7 || w == 8 || w == 9 || w == kCssWeightBolder)
      word |= kFontWordBold;
    else
      word &= ~static_cast<uint32_t>(kFontWordBold);
  }
  return static_cast<FontWord>(word);
}

int32_t FontCache::FamilyIndex(const char16_t* list, const char16_t* second_list) const {
  if (port_ == nullptr || port_->ops->GetFontFaceNames == nullptr) return -1;
  const char16_t* const* faces = port_->ops->GetFontFaceNames(port_);
  const char16_t* const* generics =
      port_->ops->GetGenericFamilyNames ? port_->ops->GetGenericFamilyNames(port_) : nullptr;
  int32_t count = port_->ops->GetFontFamilyCount ? port_->ops->GetFontFamilyCount(port_) : 0;
  if (faces == nullptr || generics == nullptr || count <= 0) return -1;
  return MatchFontFamily(list, second_list, faces, generics, count);
}

const char16_t* FontCache::FaceName(int32_t family) const {
  if (port_ == nullptr || port_->ops->GetFontFaceNames == nullptr || family < 0) return nullptr;
  const char16_t* const* faces = port_->ops->GetFontFaceNames(port_);
  if (faces == nullptr) return nullptr;
  int32_t count = port_->ops->GetFontFamilyCount ? port_->ops->GetFontFamilyCount(port_) : 0;
  if (family > 6) family = 6;
  if (family >= count) return nullptr;
  return faces[family];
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

int32_t FontCache::SlotOf(FontWord word) {
  int32_t family = Clamp(FontWordFamily(word), 0, kFamilies - 1);
  int32_t size = Clamp(FontWordSize(word), kSmallestSize, kLargestSize);
  return (word & (kFontWordBold | kFontWordItalic)) + ((family * kSizes) + (size - kSmallestSize)) * 4;
}

ObjectReference* FontCache::GetFont(FontWord word) {
  ObjectReference*& slot = slots_[SlotOf(word)];
  if (slot != nullptr || port_ == nullptr) return slot;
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
