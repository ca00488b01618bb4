// The CSS properties the engine knows, what kind of value each takes, and the
// keyword groups.  A property id is the index of the property's upper-case
// name in the alphabetical table ("A:LINK" is 0, "Z-INDEX" is 78); a keyword
// value is its index within its group.
#pragma once

#include <cstdint>

enum CssPropertyId : int32_t {
  kCssALink = 0,
  kCssAVisited,
  kCssBackground,
  kCssBackgroundAttachment,
  kCssBackgroundColor,
  kCssBackgroundImage,
  kCssBackgroundPosition,
  kCssBackgroundPositionX,
  kCssBackgroundPositionY,
  kCssBackgroundRepeat,
  kCssBorder,  // 10
  kCssBorderBottom,
  kCssBorderBottomColor,
  kCssBorderBottomStyle,
  kCssBorderBottomWidth,
  kCssBorderColor,
  kCssBorderLeft,
  kCssBorderLeftColor,
  kCssBorderLeftStyle,
  kCssBorderLeftWidth,
  kCssBorderRight,  // 20
  kCssBorderRightColor,
  kCssBorderRightStyle,
  kCssBorderRightWidth,
  kCssBorderStyle,
  kCssBorderTop,
  kCssBorderTopColor,
  kCssBorderTopStyle,
  kCssBorderTopWidth,
  kCssBorderWidth,
  kCssBottom,  // 30
  kCssClear,
  kCssColor,
  kCssDisplay,
  kCssFloat,
  kCssFont,
  kCssFontFamily,
  kCssFontSize,
  kCssFontStyle,
  kCssFontVariant,
  kCssFontWeight,  // 40
  kCssHeight,
  kCssLeft,
  kCssLetterSpacing,
  kCssLineHeight,
  kCssLinkColor,
  kCssListStyle,
  kCssListStyleImage,
  kCssListStylePosition,
  kCssListStyleType,
  kCssMargin,  // 50
  kCssMarginBottom,
  kCssMarginLeft,
  kCssMarginRight,
  kCssMarginTop,
  kCssOutline,
  kCssOutlineColor,
  kCssOutlineStyle,
  kCssOutlineWidth,
  kCssPadding,
  kCssPaddingBottom,  // 60
  kCssPaddingLeft,
  kCssPaddingRight,
  kCssPaddingTop,
  kCssPosition,
  kCssPositionX,
  kCssPositionY,
  kCssRight,
  kCssTextAlign,
  kCssTextDecoration,
  kCssTextIndent,  // 70
  kCssTextTransform,
  kCssTop,
  kCssVerticalAlign,
  kCssVisibility,
  kCssWhiteSpace,
  kCssWidth,
  kCssWordSpacing,
  kCssZIndex,  // 78
  kCssPropertyCount
};

// What a property's value is.
enum CssValueKind : int32_t {
  kCssKindNotAccepted = 0,  // LETTER-SPACING, OUTLINE
  kCssKindColor,
  kCssKindKeyword,          // see GetCssKeywordGroup
  kCssKindText,             // FONT-FAMILY
  kCssKindUrl,              // url() or "none"
  kCssKindLength,
  kCssKindBorderWidth,
  kCssKindFontSize,
  kCssKindLineHeight,
  kCssKindListPosition,     // 0 inside, 1 outside
  kCssKindInteger,          // Z-INDEX
  kCssKindShorthand,        // expanded into other properties when parsed
};

enum CssKeywordGroup : int32_t {
  kCssGroupNone = -1,
  kCssGroupFontSize = 0,  // in size order, searched in order
  kCssGroupBorderWidth,   // in size order, searched in order
  kCssGroupTextAlign,
  kCssGroupPosition,
  kCssGroupVisibility,
  kCssGroupDecoration,
  kCssGroupWeight,
  kCssGroupVariant,
  kCssGroupFontStyle,
  kCssGroupWhiteSpace,
  kCssGroupRepeat,
  kCssGroupAttachment,
  kCssGroupTransform,
  kCssGroupBorderStyle,
  kCssGroupFloat,
  kCssGroupClear,
  kCssGroupDisplay,
  kCssGroupListType,
  kCssGroupVerticalAlign,
  kCssGroupCount
};

// Keyword values of the groups that other code names.
enum : uint32_t {
  kCssAttachmentFixed = 0, kCssAttachmentScroll = 1,
  kCssBorderStyleDashed = 0, kCssBorderStyleDotted, kCssBorderStyleDouble, kCssBorderStyleGroove,
  kCssBorderStyleInset, kCssBorderStyleNone, kCssBorderStyleOutset, kCssBorderStyleRidge,
  kCssBorderStyleSolid,
  kCssBorderWidthThin = 0, kCssBorderWidthMedium = 1, kCssBorderWidthThick = 2,
  kCssClearBoth = 0, kCssClearLeft, kCssClearNone, kCssClearRight,
  kCssDecorationBlink = 0, kCssDecorationLineThrough, kCssDecorationNone, kCssDecorationOverline,
  kCssDecorationUnderline,
  kCssDisplayBlock = 0, kCssDisplayInline, kCssDisplayListItem, kCssDisplayNone,
  kCssFloatLeft = 0, kCssFloatNone, kCssFloatRight,
  kCssFontSizeXxSmall = 0, kCssFontSizeXSmall, kCssFontSizeSmall, kCssFontSizeMedium,
  kCssFontSizeLarge, kCssFontSizeXLarge, kCssFontSizeXxLarge,
  kCssFontStyleItalic = 0, kCssFontStyleNormal, kCssFontStyleOblique,
  kCssListTypeCircle = 0, kCssListTypeDecimal, kCssListTypeDisc, kCssListTypeLowerAlpha,
  kCssListTypeLowerRoman, kCssListTypeNone, kCssListTypeSquare, kCssListTypeUpperAlpha,
  kCssListTypeUpperRoman,
  kCssListPositionInside = 0, kCssListPositionOutside = 1,
  kCssPositionAbsolute = 0, kCssPositionFixed, kCssPositionRelative, kCssPositionStatic,
  kCssRepeatNoRepeat = 0, kCssRepeatRepeat, kCssRepeatRepeatX, kCssRepeatRepeatY,
  kCssTextAlignCenter = 0, kCssTextAlignJustify, kCssTextAlignLeft, kCssTextAlignRight,
  kCssTransformCapitalize = 0, kCssTransformLowercase, kCssTransformNone, kCssTransformUppercase,
  kCssVariantNormal = 0, kCssVariantSmallCaps = 1,
  kCssVerticalAlignBaseline = 0, kCssVerticalAlignBottom, kCssVerticalAlignMiddle,
  kCssVerticalAlignSub, kCssVerticalAlignSuper, kCssVerticalAlignTextBottom,
  kCssVerticalAlignTextTop, kCssVerticalAlignTop,
  kCssVisibilityHidden = 0, kCssVisibilityHide, kCssVisibilityShow, kCssVisibilityVisible,
  kCssWhiteSpaceNormal = 0, kCssWhiteSpaceNowrap, kCssWhiteSpacePre,
  // Weight values: 0-9 stand for "000" to "900" ("bold" is 7), then:
  kCssWeightBold = 7, kCssWeightBolder = 10, kCssWeightLighter = 11, kCssWeightNormal = 12,
};

// The upper-case name of a property ("BORDER-TOP-COLOR"), null outside the
// table.
const char* GetCssPropertyName(int32_t property);
// The id of a property name matched ignoring ASCII case; -1 when unknown.
int32_t LookupCssProperty(const char16_t* name, int32_t length);
CssValueKind GetCssPropertyKind(int32_t property);
// The keyword group of a keyword property; kCssGroupNone otherwise.
CssKeywordGroup GetCssKeywordGroup(int32_t property);

// The value stored for a keyword of the group (matched ignoring ASCII case,
// the whole text); -1 when it is not one.  Weights give 0-9, 7 for "bold" and
// the kCssWeight values for the others.
int32_t LookupCssKeyword(CssKeywordGroup group, const char16_t* text, int32_t length);
// The text of a stored keyword value ("bolder" for kCssWeightBolder); null
// when the value is outside the group.
const char* GetCssKeywordName(CssKeywordGroup group, uint32_t value);
