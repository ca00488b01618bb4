// HTMLElement: what every element answers when layout and drawing ask about
// its style (a style rule first, then the class's built-in value, then, for
// inherited properties, the parent), its font word and font, the change
// notices to its displays, and where its boxes are.
#include "document/browser.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/display_element.h"
#include "layout/display_manager.h"
#include "layout/font_cache.h"
#include "layout/render_context.h"
#include "layout/style_engine.h"
#include "platform/rect.h"

namespace {
// Answer of the foreground, background and outline colour getters when no rule, built-in value or
// parent supplies one. GetBorderColor answers 0 in that case instead.
constexpr uint32_t kNoColour = 0xFF000000u;
// Sizes of an element without a font.
constexpr int32_t kDefaultEm = 19;
constexpr int32_t kDefaultEx = 9;
// The default size: medium in the browser's point-size table.
constexpr int32_t kDefaultPoints = 8;

// Writes all three fields, so nothing is left over from what the caller's length held before. A
// null length is ignored.
void SetLength(CssLength* length, uint32_t unit, int16_t integer = 0) {
  if (!length) return;
  length->unit = unit;
  length->integer = integer;
  length->fraction = 0;
}

// Clears the third word and the text as well, because the value may have just been handed to a
// lookup that gave no answer.
void SetKeywordValue(CssValue* value, uint32_t kind, uint32_t keyword) {
  if (!value) return;
  value->words[0] = kind;
  value->words[1] = keyword;
  value->words[2] = 0;
  value->text = nullptr;
}

// This table and the three below share one side order: 0 top, 1 right, 2 bottom, 3 left.
// MarginPixels' callers pass those numbers directly, so reordering a table would silently swap
// sides.
constexpr int32_t kBorderColorProperty[4] = {kCssBorderTopColor, kCssBorderRightColor,
                                             kCssBorderBottomColor, kCssBorderLeftColor};
constexpr int32_t kBorderStyleProperty[4] = {kCssBorderTopStyle, kCssBorderRightStyle,
                                             kCssBorderBottomStyle, kCssBorderLeftStyle};
constexpr int32_t kBorderWidthProperty[4] = {kCssBorderTopWidth, kCssBorderRightWidth,
                                             kCssBorderBottomWidth, kCssBorderLeftWidth};
constexpr int32_t kMarginProperty[4] = {kCssMarginTop, kCssMarginRight, kCssMarginBottom,
                                        kCssMarginLeft};
constexpr int32_t kPaddingProperty[4] = {kCssPaddingTop, kCssPaddingRight, kCssPaddingBottom,
                                         kCssPaddingLeft};
// Tested ahead of the table index in the same && expression, so a bad side never reads outside the
// four entries and gets the getter's fallback answer.
int ValidSide(int side) { return side >= 0 && side < 4; }
}  // namespace

// A style rule, else the built-in value: 0 when either gave one.
static int RuleOrBuiltIn(HTMLElement* element, int32_t property, CssValue* value) {
  // Any nonzero lookup answer moves on to the built-in value. That includes 1, which the outline
  // getters handle themselves by asking the parent, and which is why they don't use this helper
  // for colour and width.
  if (element->LookupStyleRule(property, value) == 0) return 0;
  if (element->GetDefaultStyle(property, value) == 0) return 0;
  return -1;
}

// ---------------------------------------------------------------------------
// LayoutUnit answers of an element without a display
// ---------------------------------------------------------------------------

int HTMLElement::GetDisplayKind() {
  // Without a display the choice is between none and atomic inline; every other display keyword
  // counts as the latter. The answer is kept in display_kind_ until ResetLayoutCache drops the
  // flag.
  if (!(flags_ & kFlagDisplayKindCached)) {
    CssValue value{};
    bool none = RuleOrBuiltIn(this, kCssDisplay, &value) == 0 && value.words[0] == kCssDisplayNone;
    display_kind_ = static_cast<int8_t>(none ? kDisplayNone : kDisplayAtomicInline);
    flags_ |= kFlagDisplayKindCached;
  }
  return display_kind_;
}

int HTMLElement::GetBreakFlags() { return 0; }

int HTMLElement::GetClear() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssClear, &value) != 0) return kClearNone;
  switch (value.words[0]) {
    case kCssClearBoth: return kClearBoth;
    case kCssClearLeft: return kClearLeft;
    case kCssClearRight: return kClearRight;
    default: return kClearNone;
  }
}

// The root has no parent to forbid wrapping, so it answers 1.
int HTMLElement::IsParentWrapping() { return parent_ ? parent_->IsWrapping() : 1; }

int HTMLElement::IsWrapping() {
  CssValue value{};
  // A value found here ends the search: normal wraps, and any other keyword answers 0 without
  // asking the parent.
  if (RuleOrBuiltIn(this, kCssWhiteSpace, &value) == 0)
    return value.words[0] == kCssWhiteSpaceNormal ? 1 : 0;
  return parent_ ? parent_->IsWrapping() : 1;
}

// Two flag bits hold the cached answer: one says it is known, the other whether it is hidden. The
// hidden bit means nothing until the first is set. Asking the parent fills the caches of the
// ancestors passed on the way.
int HTMLElement::GetVisibility() {
  if (flags_ & kFlagVisibilityCached)
    return (flags_ & kFlagHiddenCached) ? kVisibilityHidden : kVisibilityVisible;
  CssValue value{};
  int answer;
  if (RuleOrBuiltIn(this, kCssVisibility, &value) == 0)
    answer = (value.words[0] == kCssVisibilityHidden || value.words[0] == kCssVisibilityHide)
                 ? kVisibilityHidden
                 : kVisibilityVisible;
  else
    answer = parent_ ? parent_->GetVisibility() : kVisibilityUnspecified;
  // An unspecified answer isn't cached, as the two bits can't express it; the next call searches
  // again, and may then find a value higher up.
  if (answer != kVisibilityUnspecified) {
    flags_ |= kFlagVisibilityCached;
    if (answer == kVisibilityHidden)
      flags_ |= kFlagHiddenCached;
    else
      flags_ &= ~static_cast<uint32_t>(kFlagHiddenCached);
  }
  return answer;
}

int HTMLElement::GetPosition() {
  // The flag is tested ahead of the rules, so an element out of flow is absolute even where a rule
  // says fixed or relative.
  if (flags_ & kFlagOutOfFlow) return kPositionAbsolute;
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssPosition, &value) != 0) return kPositionStatic;
  switch (value.words[0]) {
    case kCssPositionAbsolute: return kPositionAbsolute;
    case kCssPositionFixed: return kPositionFixed;
    case kCssPositionRelative: return kPositionRelative;
    default: return kPositionStatic;
  }
}

int HTMLElement::GetFloat() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssFloat, &value) != 0) return kFloatNone;
  if (value.words[0] == kCssFloatLeft) return kFloatLeft;
  if (value.words[0] == kCssFloatRight) return kFloatRight;
  return kFloatNone;
}

int HTMLElement::GetLineAlign() { return kLineAlignInherit; }

int HTMLElement::GetVerticalAlign() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssVerticalAlign, &value) != 0) return kVAlignBaseline;
  // Keywords up to top are passed through unchanged, so their numbers must agree with the kVAlign
  // values. Anything larger answers baseline.
  return value.words[0] <= kCssVerticalAlignTop ? static_cast<int>(value.words[0]) : kVAlignBaseline;
}

// Gives 0 for an element out of flow, for auto and when nothing is set. Em and ex offsets are
// measured with the fixed fallback sizes, not with the element's own font.
static int32_t OffsetOf(HTMLElement* element, int32_t property) {
  if (element->GetFlags() & kFlagOutOfFlow) return 0;
  CssValue value{};
  if (RuleOrBuiltIn(element, property, &value) != 0) return 0;
  CssLength length = CssValueLength(value);
  if (length.unit == kCssUnitAuto) return 0;
  return CssLengthToPixels(length, 0, kDefaultEm, kDefaultEx);
}

int32_t HTMLElement::GetOffsetLeft() { return OffsetOf(this, kCssLeft); }
int32_t HTMLElement::GetOffsetTop() { return OffsetOf(this, kCssTop); }
// Minimum and maximum both repeat GetWidth, so the three agree: content of this kind has no
// narrower or wider layout to offer.
int32_t HTMLElement::GetMinWidth() { return GetWidth(); }
int32_t HTMLElement::GetMaxWidth() { return GetWidth(); }
int32_t HTMLElement::GetWidth() { return 0; }
int32_t HTMLElement::GetHeight() { return 0; }

// GetMargin turns a missing value into 0 px, and auto is answered as 0 here, so callers receive a
// plain number and cannot tell auto from no margin.
static int32_t MarginPixels(HTMLElement* element, int side) {
  CssLength length{kCssUnitPx, 0, 0};
  element->GetMargin(side, &length);
  if (length.unit == kCssUnitAuto) return 0;
  return CssLengthToPixels(length, 0, 0, 0);
}

int32_t HTMLElement::GetMarginTop() { return MarginPixels(this, 0); }
int32_t HTMLElement::GetMarginLeft() { return MarginPixels(this, 3); }
int32_t HTMLElement::GetMarginBottom() { return MarginPixels(this, 2); }
int32_t HTMLElement::GetMarginRight() { return MarginPixels(this, 1); }
// The baseline lies at the full height, which puts the bottom edge of the box on the line's
// baseline.
int32_t HTMLElement::GetBaseline() { return GetHeight(); }
int32_t HTMLElement::GetBlockSpacing() { return 0; }
// The base has no display to place.
void HTMLElement::SetContainingWidth(int32_t, int32_t) {}
// These do nothing, so layout can treat an element without a display like any other unit and needs
// no test before calling them.
void HTMLElement::SetContainingHeight(int32_t) {}
void HTMLElement::PlaceAt(int32_t, int32_t) {}
void HTMLElement::ReleaseFromLine() {}
void HTMLElement::AttachDisplay(DisplayElement*, DisplayElement*) {}
void HTMLElement::AdoptManager(DisplayElement*) {}

// ---------------------------------------------------------------------------
// Style getters
// ---------------------------------------------------------------------------

int HTMLElement::GetTextAlign() {
  // Answers 1 for any keyword but center (2) and right (3), and also at a root with nothing set. A
  // keyword found here stops the walk to the parent.
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssTextAlign, &value) == 0) {
    switch (value.words[0]) {
      case kCssTextAlignCenter: return 2;
      case kCssTextAlignRight: return 3;
      default: return 1;
    }
  }
  return parent_ ? parent_->GetTextAlign() : 1;
}

int32_t HTMLElement::GetZIndex() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssZIndex, &value) != 0) return 0;
  int32_t z = static_cast<int32_t>(value.words[0]);
  // The word is read as signed, then limited to the range -32767 to 32767: 40000 becomes 32767,
  // and -32768 becomes -32767.
  return z < -32767 ? -32767 : (z > 32767 ? 32767 : z);
}

int HTMLElement::GetTextDecoration() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssTextDecoration, &value) == 0) return static_cast<int>(value.words[0]);
  // LookupInherited starts at the parent, so the element's own value has to be asked for first, as
  // the line above does.
  if (LookupInherited(kCssTextDecoration, &value) == 0) return static_cast<int>(value.words[0]);
  return kCssDecorationNone;
}

uint32_t HTMLElement::GetColor() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssColor, &value) == 0) return value.words[0];
  return parent_ ? parent_->GetColor() : kNoColour;
}

// The parent isn't asked: an element with no background of its own answers kNoColour, whatever its
// ancestors have.
uint32_t HTMLElement::GetBackgroundColor() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssBackgroundColor, &value) == 0) return value.words[0];
  return kNoColour;
}

void HTMLElement::GetCssWidth(CssLength* length) { GetCssLength(kCssWidth, length); }
void HTMLElement::GetCssHeight(CssLength* length) { GetCssLength(kCssHeight, length); }

// A missing value becomes auto here, whereas GetMargin and GetPadding turn it into 0 px. A null
// length returns before any lookup.
void HTMLElement::GetCssLength(int32_t property, CssLength* length) {
  CssValue value{};
  if (length == nullptr) return;
  if (RuleOrBuiltIn(this, property, &value) == 0)
    *length = CssValueLength(value);
  else
    SetLength(length, kCssUnitAuto);
}

uint32_t HTMLElement::GetBorderColor(int side) {
  CssValue value{};
  if (ValidSide(side) && RuleOrBuiltIn(this, kBorderColorProperty[side], &value) == 0)
    return value.words[0];
  return 0;
}

int HTMLElement::GetBorderStyle(int side) {
  CssValue value{};
  if (ValidSide(side) && RuleOrBuiltIn(this, kBorderStyleProperty[side], &value) == 0)
    return static_cast<int>(value.words[0]);
  return kCssBorderStyleNone;
}

// The lookup writes straight into the caller's value. When it fails, or the side is out of range,
// all of it is overwritten with the medium keyword, so no partial answer remains.
void HTMLElement::GetBorderWidth(int side, CssValue* value) {
  if (value == nullptr) return;
  if (ValidSide(side) && RuleOrBuiltIn(this, kBorderWidthProperty[side], value) == 0) return;
  SetKeywordValue(value, kCssBorderWidthKeyword, kCssBorderWidthMedium);
}

void HTMLElement::GetMargin(int side, CssLength* length) {
  CssValue value{};
  if (length == nullptr) return;
  if (ValidSide(side) && RuleOrBuiltIn(this, kMarginProperty[side], &value) == 0)
    *length = CssValueLength(value);
  else
    SetLength(length, kCssUnitPx);
}

void HTMLElement::GetPadding(int side, CssLength* length) {
  CssValue value{};
  if (length == nullptr) return;
  if (ValidSide(side) && RuleOrBuiltIn(this, kPaddingProperty[side], &value) == 0)
    *length = CssValueLength(value);
  else
    SetLength(length, kCssUnitPx);
}

// A lookup answer of 1 sends the question to the parent and bypasses the built-in value. With 0 or
// a built-in value, the colour is in the first word.
uint32_t HTMLElement::GetOutlineColor() {
  CssValue value{};
  int found = LookupStyleRule(kCssOutlineColor, &value);
  if (found == 1) return parent_ ? parent_->GetOutlineColor() : kNoColour;
  if (found == 0 || GetDefaultStyle(kCssOutlineColor, &value) == 0) return value.words[0];
  return kNoColour;
}

int HTMLElement::GetOutlineStyle() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssOutlineStyle, &value) == 0) return static_cast<int>(value.words[0]);
  return kCssBorderStyleNone;
}

void HTMLElement::GetOutlineWidth(CssValue* value) {
  if (value == nullptr) return;
  int found = LookupStyleRule(kCssOutlineWidth, value);
  // With an answer of 1 but no parent, control drops past the built-in value to the thin keyword
  // at the end. The parent fills the same value object, so nothing needs copying back.
  if (found == 1) {
    if (parent_) {
      parent_->GetOutlineWidth(value);
      return;
    }
  } else if (found == 0 || GetDefaultStyle(kCssOutlineWidth, value) == 0) {
    return;
  }
  SetKeywordValue(value, kCssBorderWidthKeyword, kCssBorderWidthThin);
}

int HTMLElement::GetListStyleType() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssListStyleType, &value) == 0) return static_cast<int>(value.words[0]);
  return kCssListTypeDisc;
}

int HTMLElement::GetListStylePosition() {
  CssValue value{};
  if (RuleOrBuiltIn(this, kCssListStylePosition, &value) == 0)
    return static_cast<int>(value.words[0]);
  return kCssListPositionInside;
}

// ---------------------------------------------------------------------------
// The font word, computed part by part and cached in the element
// ---------------------------------------------------------------------------

int HTMLElement::GetFontFamilyWord() {
  // font_word_ packs four parts: family in 0xF800, size in 0x07FC, italic in 0x2 and bold in 0x1.
  // Each getter replaces its own bits and has its own flag, so the parts can be computed in any
  // order. Asking the parent first caches the part in each ancestor still lacking it, so a change
  // above must also clear the flags below.
  if (!(flags_ & kFlagFontFamilyCached)) {
    uint32_t family = parent_ ? (parent_->GetFontFamilyWord() & 0xF800u) : 0;
    CssValue value{};
    Browser* browser = GetBrowser();
    // A family value without text leaves the parent's family in place. So does a missing browser,
    // and that answer is cached as well.
    if (browser && RuleOrBuiltIn(this, kCssFontFamily, &value) == 0 && value.text != nullptr)
      family = browser->ComposeFontWord(&value, nullptr, nullptr, nullptr, 0) & 0xF800u;
    font_word_ = static_cast<uint16_t>((font_word_ & 0x07FFu) | (family & 0xF800u));
    flags_ |= kFlagFontFamilyCached;
  }
  return font_word_ & 0xF800;
}

int HTMLElement::GetFontSizeWord() {
  if (!(flags_ & kFlagFontSizeCached)) {
    // Every size starts from the parent's (the default size at the root),
    // which is also what ems and percentages refer to.
    FontWord base = parent_ ? static_cast<FontWord>(parent_->GetFontSizeWord() & 0x07FC)
                            : static_cast<FontWord>(kDefaultPoints << kFontWordSizeShift);
    CssValue value{};
    Browser* browser = GetBrowser();
    // The composed word may carry other parts too; the mask below lets just the size bits through.
    // For example, a size of 8 is stored as 0x20, since 0x20 >> 2 is 8.
    if (browser && RuleOrBuiltIn(this, kCssFontSize, &value) == 0)
      base = browser->ComposeFontWord(nullptr, &value, nullptr, nullptr, base);
    font_word_ = static_cast<uint16_t>((font_word_ & ~0x07FCu) | (base & 0x07FCu));
    flags_ |= kFlagFontSizeCached;
  }
  return font_word_ & 0x07FC;
}

int HTMLElement::GetFontWeightWord() {
  if (!(flags_ & kFlagFontBoldCached)) {
    // The parent's bit is the starting word, so it stays in effect when no weight is set or there
    // is no browser to compose one. GetFontStyleWord works the same way with the italic bit.
    FontWord word = parent_ ? static_cast<FontWord>(parent_->GetFontWeightWord() & 0x1) : 0;
    CssValue value{};
    Browser* browser = GetBrowser();
    if (browser && RuleOrBuiltIn(this, kCssFontWeight, &value) == 0)
      word = browser->ComposeFontWord(nullptr, nullptr, nullptr, &value, word);
    font_word_ = static_cast<uint16_t>((font_word_ & ~0x1u) | (word & 0x1u));
    flags_ |= kFlagFontBoldCached;
  }
  return font_word_ & 0x1;
}

int HTMLElement::GetFontStyleWord() {
  if (!(flags_ & kFlagFontItalicCached)) {
    FontWord word = parent_ ? static_cast<FontWord>(parent_->GetFontStyleWord() & 0x2) : 0;
    CssValue value{};
    Browser* browser = GetBrowser();
    if (browser && RuleOrBuiltIn(this, kCssFontStyle, &value) == 0)
      word = browser->ComposeFontWord(nullptr, nullptr, &value, nullptr, word);
    font_word_ = static_cast<uint16_t>((font_word_ & ~0x2u) | (word & 0x2u));
    flags_ |= kFlagFontItalicCached;
  }
  return font_word_ & 0x2;
}

int32_t HTMLElement::GetFontPixelSize() {
  // The alternating shifts approximate a multiplication by 4/3, points to pixels at 96 per inch,
  // without division. Each shift truncates: 8 gives 8 + 4 - 2 + 1 = 11, 12 gives 12 + 6 - 3 + 1 =
  // 16, and 100 gives 133.
  int32_t s = (GetFontSizeWord() >> 2) & 0x1FF;
  return s + (s >> 1) - (s >> 2) + (s >> 3) - (s >> 4) + (s >> 5) - (s >> 6) + (s >> 7);
}

// The CSS value answers for scripts.
int HTMLElement::GetFontFamily() { return FontWordFamily(static_cast<FontWord>(GetFontFamilyWord())); }
// The size as the font word stores it, from 0 to 511, before the conversion GetFontPixelSize
// makes.
int HTMLElement::GetFontSize() { return (GetFontSizeWord() >> 2) & 0x1FF; }
int HTMLElement::GetFontWeight() { return GetFontWeightWord() ? static_cast<int>(kCssWeightBold) : 4; }
int HTMLElement::GetFontStyle() { return GetFontStyleWord() ? kCssFontStyleItalic : kCssFontStyleNormal; }

FontRecord* HTMLElement::GetFont() {
  if (!(flags_ & kFlagFontEntryCached)) {
    // These calls are made for their effect on font_word_, so their results are dropped. All four
    // must run before the word is used below, or the font would be fetched with stale bits.
    GetFontFamilyWord();
    GetFontSizeWord();
    GetFontStyleWord();
    GetFontWeightWord();
    Browser* browser = GetBrowser();
    // A null font is cached like any other, so later calls keep answering null until the flag is
    // cleared.
    font_entry_.Assign(browser ? browser->GetFont(font_word_) : nullptr);
    flags_ |= kFlagFontEntryCached;
  }
  return font_entry_.GetAs<FontRecord>();
}

DeviceFont* HTMLElement::GetFontMetrics() {
  FontRecord* font = GetFont();
  return font ? font->font : nullptr;
}

TextStyle* HTMLElement::GetTextStyle(int) { return nullptr; }

// ---------------------------------------------------------------------------
// Caches and change notices
// ---------------------------------------------------------------------------

void HTMLElement::ResetLayoutCache() { flags_ &= ~static_cast<uint32_t>(kFlagDisplayKindCached); }

// Clears flags and leaves the stored values, which are overwritten when a getter next runs.
// Children aren't touched, although their cached values may derive from this element.
void HTMLElement::ResetStyleCache() { flags_ &= ~static_cast<uint32_t>(kFlagStyleCacheBits); }

void HTMLElement::NotifyDisplay(int32_t code) {
  // A page being built with no view has no display to tell (and asking an
  // element for its display walks its ancestors).
  if (!DisplayElement::AnyExists()) return;
  // The element's own display gets notice 1. Without one, the nearest ancestor's display gets 12,
  // with this element as the sender in both cases. If neither exists, the notice is dropped.
  if (DisplayElement* display = GetExistingDisplay()) {
    ControlNotice notice{1, code};
    display->Notify(static_cast<Referable*>(this), &notice);
    return;
  }
  if (DisplayElement* ancestor = GetAncestorDisplay()) {
    ControlNotice notice{12, code};
    ancestor->Notify(static_cast<Referable*>(this), &notice);
  }
}

// ---------------------------------------------------------------------------
// Displays and geometry: the base has no display of its own.
// ---------------------------------------------------------------------------

DisplayElement* HTMLElement::GetDisplay(int) { return nullptr; }
DisplayElement* HTMLElement::GetExistingDisplay() { return GetDisplay(0); }

// The search begins at the parent, so the element's own display is never returned.
DisplayElement* HTMLElement::GetAncestorDisplay() {
  for (HTMLElement* element = parent_; element; element = element->parent_) {
    if (DisplayElement* display = element->GetExistingDisplay()) return display;
  }
  return nullptr;
}

// With no display, the element itself is the layout unit, answering with the functions at the top.
LayoutUnit* HTMLElement::GetLayoutUnit() { return this; }

int32_t HTMLElement::GetBoxHeight() {
  DisplayElement* display = GetExistingDisplay();
  // Both edges belong to the box, hence the 1: top 10 and bottom 29 make a height of 20. No
  // display gives 0.
  return display ? display->rect().bottom - display->rect().top + 1 : 0;
}
int32_t HTMLElement::GetBoxWidth() {
  DisplayElement* display = GetExistingDisplay();
  return display ? display->rect().right - display->rect().left + 1 : 0;
}
int32_t HTMLElement::GetBoxLeft() {
  DisplayElement* display = GetExistingDisplay();
  return display ? display->rect().left : 0;
}
int32_t HTMLElement::GetBoxTop() {
  DisplayElement* display = GetExistingDisplay();
  return display ? display->rect().top : 0;
}

// The element's own display, else the first one depth-first below it.
static DisplayElement* FirstDisplay(HTMLElement* element) {
  if (DisplayElement* display = element->GetExistingDisplay()) return display;
  for (HTMLElement* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (DisplayElement* display = FirstDisplay(child)) return display;
  }
  return nullptr;
}

// Both pointers are written unconditionally and so must not be null. A missing display, or one
// without a parent, leaves the position at 0, 0.
static void PositionInParent(DisplayElement* display, int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  if (display == nullptr) return;
  if (DisplayElement* parent = display->GetParent()) parent->GetChildOrigin(display, x, y);
}

// An element without a display of its own reports the first display below it. Either pointer may
// be null, and on -1 neither is written.
int HTMLElement::GetBoxOrigin(int32_t* x, int32_t* y) {
  DisplayElement* display = FirstDisplay(this);
  if (display == nullptr) return -1;
  int32_t px = 0;
  int32_t py = 0;
  PositionInParent(display, &px, &py);
  if (x) *x = px;
  if (y) *y = py;
  return 0;
}

int HTMLElement::GetBoundingRect(Rect* rectangle, int32_t index) {
  // One rectangle is offered per element, so a positive index has no answer. Zero and negative
  // indexes are treated alike.
  if (index > 0) return -1;
  if (DisplayElement* display = GetExistingDisplay()) {
    int32_t x = 0;
    int32_t y = 0;
    PositionInParent(display, &x, &y);
    Rect rect = display->rect();
    if (rectangle) {
      // The plain difference, without adding 1, keeps the right and bottom edges inclusive: a rect
      // from 10 to 29 placed at x = 5 becomes 5 to 24.
      int32_t width = rect.right - rect.left;
      int32_t height = rect.bottom - rect.top;
      *rectangle = Rect{x, y, x + width, y + height};
    }
    return 0;
  }
  // The first child that can answer decides the result; rectangles of several children aren't
  // joined. With a null rectangle the call still tells whether there is a box.
  for (HTMLElement* child = GetFirstChild(); child; child = child->next_sibling_) {
    if (child->GetBoundingRect(rectangle, 0) == 0) return 0;
  }
  return -1;
}

// Tests the first display found at or below the element, so one scrolled out of sight answers 0
// even if a later child is visible.
int HTMLElement::IsInView() {
  HTMLDocument* document = GetDocument();
  DisplayManager* view = document ? document->GetView() : nullptr;
  DisplayElement* display = FirstDisplay(this);
  return (view && display && view->IsElementVisible(display)) ? 1 : 0;
}

void HTMLElement::Repaint(int paint_now) {
  if (DisplayElement* display = GetExistingDisplay()) {
    display->Invalidate();
  } else {
    // Children are passed 0 so that they just mark their areas; painting then happens once, below,
    // after the whole subtree has been marked.
    for (HTMLElement* child = GetFirstChild(); child; child = child->next_sibling_) child->Repaint(0);
  }
  if (paint_now) {
    HTMLDocument* document = GetDocument();
    if (DisplayManager* view = document ? document->GetView() : nullptr) view->PaintDirtyRects();
  }
}

// Unlike GetBoxOrigin, this doesn't look below the element: no display of its own means 0, 0. Both
// pointers are required.
void GetElementOffset(HTMLElement* element, int32_t* x, int32_t* y) {
  PositionInParent(element ? element->GetExistingDisplay() : nullptr, x, y);
}

// Asked several times for each element a page builds, mostly for
// properties nothing on the page sets: those answer without a search.
int HTMLElement::LookupStyleRule(int32_t property, CssValue* value) {
  HTMLDocument* document = document_ ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
  StyleEngine* engine = document ? document->GetStyleEngine() : nullptr;
  // Having no document, no engine or no rule for the property answers -1, the same as an
  // unsuccessful search, so callers continue with built-in values.
  if (!engine || !engine->MaySet(property)) return -1;
  return engine->LookupValue(this, property, value);
}

// Goes up one ancestor per call, trying its rule and then its built-in value, so the nearest
// ancestor with either wins. At the root it answers -1.
int HTMLElement::LookupInherited(int32_t property, CssValue* value) {
  if (!parent_) return -1;
  if (parent_->LookupStyleRule(property, value) == 0) return 0;
  if (parent_->GetDefaultStyle(property, value) == 0) return 0;
  return parent_->LookupInherited(property, value);
}

// The base has no built-in values; -1 makes the getters go on to the parent or to their own
// fallback.
int HTMLElement::GetDefaultStyle(int32_t, CssValue*) { return -1; }

void GetElementViewPosition(HTMLElement* element, int32_t* x, int32_t* y) {
  // Sums are kept in 64 bits so that adding up nested positions and scroll offsets cannot
  // overflow; they are brought back to 32 bits at the end.
  int64_t px = 0;
  int64_t py = 0;
  DisplayElement* display = element ? element->GetExistingDisplay() : nullptr;
  if (display != nullptr) {
    // The position inside its view (the child-position query adds up the
    // enclosing displays), then for each enclosing view: less what it has
    // scrolled by, plus its own position in the view around it.
    int32_t cx = 0;
    int32_t cy = 0;
    PositionInParent(display, &cx, &cy);
    px = cx;
    py = cy;
    int depth = 0;
    // The limit of 64 levels ends the loop should the owners form a ring. Example: a display at
    // 100 in a view scrolled by 30, itself at 50 in an unscrolled outer view, gives 100 - 30 + 50
    // = 120.
    for (DisplayManager* view = display->GetManager(); view && depth < 64; ++depth) {
      const Rect& scrolled = view->GetViewRect();
      px -= scrolled.left;
      py -= scrolled.top;
      DisplayManager* outer = view->GetOwner();
      // The outermost view ends the walk after its scrolling has been subtracted, so the result is
      // relative to that view's visible area.
      if (outer == nullptr || outer == view) break;
      PositionInParent(view, &cx, &cy);
      px += cx;
      py += cy;
      view = outer;
    }
  }
  // Values beyond the 32-bit range stop at its nearest end instead of wrapping to the opposite
  // sign.
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  };
  if (x) *x = clamp(px);
  if (y) *y = clamp(py);
}
