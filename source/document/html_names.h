// The vocabulary of the HTML engine: tag and attribute names with their ids,
// the keyword tables of INPUT types, alignments and AREA shapes, the element
// type codes that every element class reports, and the name lookup.
//
// A tag id or attribute id is the index of the name in its table.  Lookups
// fold ASCII a-z to A-Z and need the whole name.  Every table is kept in
// search order (ascending under that folding, a name before the longer names
// it begins), except the attribute table, whose ids put "accept-charset" (1)
// before "accept" (2).
#pragma once

#include <cstdint>

struct HtmlToken;

constexpr int32_t kTagCount = 92;
constexpr int32_t kAttributeCount = 124;
constexpr int32_t kInputTypeCount = 10;
constexpr int32_t kImageAlignCount = 12;
constexpr int32_t kVerticalAlignCount = 5;
constexpr int32_t kAreaShapeCount = 3;

extern const char* const TagNameTable[kTagCount];
extern const char* const AttributeNameTable[kAttributeCount];
extern const char* const InputTypeTable[kInputTypeCount];
extern const char* const ImageAlignTable[kImageAlignCount];
extern const char* const VerticalAlignTable[kVerticalAlignCount];
extern const char* const AreaShapeTable[kAreaShapeCount];

// The ElementType code of each tag id (picks the script class of an element).
extern const int32_t TagTypeTable[kTagCount];

// Tag ids (index in TagNameTable); -1 is the unknown tag.
enum : int32_t {
  kTagUnknown = -1,
  kTagA = 0,
  kTagAbbr = 1,
  kTagAcronym = 2,
  kTagAddress = 3,
  kTagApplet = 4,
  kTagArea = 5,
  kTagB = 6,
  kTagBase = 7,
  kTagBasefont = 8,
  kTagBdo = 9,
  kTagBig = 10,
  kTagBlockquote = 11,
  kTagBody = 12,
  kTagBr = 13,
  kTagButton = 14,
  kTagCaption = 15,
  kTagCenter = 16,
  kTagCite = 17,
  kTagCode = 18,
  kTagCol = 19,
  kTagColgroup = 20,
  kTagDd = 21,
  kTagDel = 22,
  kTagDfn = 23,
  kTagDir = 24,
  kTagDiv = 25,
  kTagDl = 26,
  kTagDt = 27,
  kTagEm = 28,
  kTagFieldset = 29,
  kTagFont = 30,
  kTagForm = 31,
  kTagFrame = 32,
  kTagFrameset = 33,
  kTagH1 = 34,
  kTagH2 = 35,
  kTagH3 = 36,
  kTagH4 = 37,
  kTagH5 = 38,
  kTagH6 = 39,
  kTagHr = 40,
  kTagHtml = 41,
  kTagI = 42,
  kTagIframe = 43,
  kTagImg = 44,
  kTagInput = 45,
  kTagIns = 46,
  kTagIsindex = 47,
  kTagKbd = 48,
  kTagLabel = 49,
  kTagLegend = 50,
  kTagLi = 51,
  kTagLink = 52,
  kTagMap = 53,
  kTagMenu = 54,
  kTagMeta = 55,
  kTagNobr = 56,
  kTagNoframes = 57,
  kTagNoscript = 58,
  kTagObject = 59,
  kTagOl = 60,
  kTagOptgroup = 61,
  kTagOption = 62,
  kTagP = 63,
  kTagParam = 64,
  kTagPre = 65,
  kTagQ = 66,
  kTagS = 67,
  kTagSamp = 68,
  kTagScript = 69,
  kTagSelect = 70,
  kTagSmall = 71,
  kTagSpacer = 72,
  kTagSpan = 73,
  kTagStrike = 74,
  kTagStrong = 75,
  kTagStyle = 76,
  kTagSub = 77,
  kTagSup = 78,
  kTagTable = 79,
  kTagTbody = 80,
  kTagTd = 81,
  kTagTextarea = 82,
  kTagTfoot = 83,
  kTagTh = 84,
  kTagThead = 85,
  kTagTitle = 86,
  kTagTr = 87,
  kTagTt = 88,
  kTagU = 89,
  kTagUl = 90,
  kTagVar = 91,
};

// Attribute ids (index in AttributeNameTable).
enum : int32_t {
  kAttrAbbr = 0,
  kAttrAcceptCharset = 1,
  kAttrAccept = 2,
  kAttrAccesskey = 3,
  kAttrAction = 4,
  kAttrAlign = 5,
  kAttrAlink = 6,
  kAttrAlt = 7,
  kAttrArchive = 8,
  kAttrAxis = 9,
  kAttrBackground = 10,
  kAttrBgcolor = 11,
  kAttrBorder = 12,
  kAttrCellpadding = 13,
  kAttrCellspacing = 14,
  kAttrChar = 15,
  kAttrCharoff = 16,
  kAttrCharset = 17,
  kAttrChecked = 18,
  kAttrCite = 19,
  kAttrClass = 20,
  kAttrClassid = 21,
  kAttrClear = 22,
  kAttrCode = 23,
  kAttrCodebase = 24,
  kAttrCodetype = 25,
  kAttrColor = 26,
  kAttrCols = 27,
  kAttrColspan = 28,
  kAttrCompact = 29,
  kAttrContent = 30,
  kAttrCoords = 31,
  kAttrData = 32,
  kAttrDatetime = 33,
  kAttrDeclare = 34,
  kAttrDefer = 35,
  kAttrDir = 36,
  kAttrDisabled = 37,
  kAttrEnctype = 38,
  kAttrEventhandler = 39,
  kAttrFace = 40,
  kAttrFor = 41,
  kAttrFrame = 42,
  kAttrFrameborder = 43,
  kAttrHeaders = 44,
  kAttrHeight = 45,
  kAttrHref = 46,
  kAttrHreflang = 47,
  kAttrHspace = 48,
  kAttrHttpEquiv = 49,
  kAttrId = 50,
  kAttrIsmap = 51,
  kAttrLabel = 52,
  kAttrLang = 53,
  kAttrLanguage = 54,
  kAttrLink = 55,
  kAttrLongdesc = 56,
  kAttrMarginheight = 57,
  kAttrMarginwidth = 58,
  kAttrMaxlength = 59,
  kAttrMedia = 60,
  kAttrMethod = 61,
  kAttrMultiple = 62,
  kAttrName = 63,
  kAttrNobackground = 64,
  kAttrNohref = 65,
  kAttrNoresize = 66,
  kAttrNoshade = 67,
  kAttrNotab = 68,
  kAttrNowrap = 69,
  kAttrObject = 70,
  kAttrOnblur = 71,
  kAttrOnchange = 72,
  kAttrOnclick = 73,
  kAttrOndblclick = 74,
  kAttrOnfocus = 75,
  kAttrOnkeydown = 76,
  kAttrOnkeypress = 77,
  kAttrOnkeyup = 78,
  kAttrOnload = 79,
  kAttrOnmousedown = 80,
  kAttrOnmousemove = 81,
  kAttrOnmouseout = 82,
  kAttrOnmouseover = 83,
  kAttrOnmouseup = 84,
  kAttrOnreset = 85,
  kAttrOnselect = 86,
  kAttrOnsubmit = 87,
  kAttrOnunload = 88,
  kAttrProfile = 89,
  kAttrPrompt = 90,
  kAttrQuarantine = 91,
  kAttrReadonly = 92,
  kAttrRel = 93,
  kAttrRev = 94,
  kAttrRows = 95,
  kAttrRowspan = 96,
  kAttrRules = 97,
  kAttrScheme = 98,
  kAttrScope = 99,
  kAttrScrolling = 100,
  kAttrSelected = 101,
  kAttrShape = 102,
  kAttrSize = 103,
  kAttrSpan = 104,
  kAttrSrc = 105,
  kAttrStandby = 106,
  kAttrStart = 107,
  kAttrStyle = 108,
  kAttrSummary = 109,
  kAttrTabindex = 110,
  kAttrTarget = 111,
  kAttrText = 112,
  kAttrTitle = 113,
  kAttrType = 114,
  kAttrUsemap = 115,
  kAttrValign = 116,
  kAttrValue = 117,
  kAttrValuetype = 118,
  kAttrVersion = 119,
  kAttrVlink = 120,
  kAttrVspace = 121,
  kAttrWidth = 122,
  kAttrWrap = 123,
};

// INPUT types, image align keywords, valign keywords and AREA shapes.
enum : int32_t {
  kInputButton = 0, kInputCheckbox = 1, kInputFile = 2, kInputHidden = 3, kInputImage = 4,
  kInputPassword = 5, kInputRadio = 6, kInputReset = 7, kInputSubmit = 8, kInputText = 9,
};
enum : int32_t {
  kImageAlignAbsBottom = 0, kImageAlignAbsMiddle = 1, kImageAlignBaseline = 2,
  kImageAlignBottom = 3, kImageAlignCenter = 4, kImageAlignLeft = 5, kImageAlignMiddle = 6,
  kImageAlignNone = 7, kImageAlignRight = 8, kImageAlignTextBottom = 9,
  kImageAlignTextTop = 10, kImageAlignTop = 11,
};
enum : int32_t {
  kVerticalAlignBottom = 0, kVerticalAlignCenter = 1, kVerticalAlignMiddle = 2,
  kVerticalAlignNone = 3, kVerticalAlignTop = 4,
};
enum : int32_t { kAreaShapeCircle = 0, kAreaShapePoly = 1, kAreaShapeRect = 2 };

// ElementType: the code every element class answers from GetElementType.
using ElementType = int32_t;
enum : int32_t {
  kElementAddress = 0,
  kElementAnchor = 1,
  kElementArea = 2,
  kElementBase = 3,
  kElementBig = 4,
  kElementBlockquote = 5,
  kElementBody = 6,
  kElementBold = 7,
  kElementBr = 8,              // tag code only; the BR element answers kElementGeneric
  kElementSubmitInput = 9,
  kElementCenter = 10,
  kElementCheckboxInput = 11,
  kElementCite = 12,
  kElementCode = 13,           // CODE, SAMP and TT
  kElementDd = 14,
  kElementDl = 15,
  kElementDt = 16,
  kElementDel = 17,
  kElementDiv = 18,
  kElementTextInput = 19,
  kElementTextArea = 20,
  kElementGeneric = 21,        // element base, form-control base, BR, HR, tags without a class
  kElementEm = 22,
  kElementFlow = 23,           // flow element without a more specific code
  kElementFont = 24,
  kElementForm = 25,
  kElementFrame = 26,
  kElementFrameSet = 27,
  kElementHeading = 28,        // H1 to H6
  kElementHiddenInput = 29,
  kElementHr = 30,             // tag code only; the HR element answers kElementGeneric
  kElementIFrame = 31,
  kElementImg = 32,
  kElementButtonInput = 33,    // button input and the INPUT tag
  kElementPasswordInput = 34,
  kElementResetInput = 35,
  kElementIns = 36,
  kElementItalic = 37,         // I and VAR
  kElementKbd = 38,
  kElementLabel = 39,
  kElementList = 40,           // UL, OL, DIR, MENU
  kElementLi = 41,
  kElementMap = 42,
  kElementNobr = 43,
  kElementOption = 44,
  kElementParagraph = 45,
  kElementPre = 46,
  kElementRadioInput = 47,
  kElementScript = 48,
  kElementSelect = 49,
  kElementSmall = 50,
  kElementSpacer = 51,
  kElementSpan = 52,
  kElementStrike = 53,         // S and STRIKE
  kElementTextNode = 54,
  kElementStrong = 55,
  kElementStyle = 56,
  kElementTable = 57,
  kElementTableCell = 58,      // TD and TH
  kElementTableRow = 59,
  kElementUnderline = 60,
};

// Index of the UTF-16 name in a table of `count` 8-bit names kept in search
// order, or -1.  `length` 0 means the name runs to its terminator.  The
// comparison folds ASCII a-z to A-Z on both sides and stops early at a
// terminator; a table entry that goes on past the name does not match.
int32_t LookupHtmlName(const char16_t* name, const char* const* table, int32_t length,
                       int32_t count);

// Halving search over `count` entries kept in order: compare(index) answers
// a negative number when the wanted name sorts before the entry, a positive
// one when it sorts after it, 0 when it is the entry.  The index, or -1.
template <typename Compare>
int32_t SearchSortedNames(int32_t count, Compare compare) {
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    int difference = compare(middle);
    if (difference == 0) return middle;
    if (difference < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

int32_t LookupTagId(const char16_t* name, int32_t length);
int32_t LookupAttributeId(const char16_t* name, int32_t length);
int32_t LookupInputType(const char16_t* name, int32_t length);
int32_t LookupImageAlign(const char16_t* name, int32_t length);
int32_t LookupVerticalAlign(const char16_t* name, int32_t length);
int32_t LookupAreaShape(const char16_t* name, int32_t length);

// The name of a tag id, or null outside 0-91.
const char* GetTagName(int32_t tagId);
// The name of an attribute id, or null outside 0-123.
const char* GetAttributeNameOrNull(int32_t attributeId);
// The name of an attribute id, or "abbr" (entry 0) outside 0-123.
const char* GetAttributeName(int32_t attributeId);

// For a parsed tag, the value of the first attribute whose name equals the
// name of `attributeId` (ASCII case ignored), or null when there is none or
// the id is outside 0-123.  The value points into the tokenized text; it is
// NUL-terminated while the token is terminated (HtmlToken::Terminate).
const char16_t* GetTokenAttribute(const HtmlToken* token, int32_t attributeId);

// Clears the whole token and makes it a start tag of `tagId` without
// attributes, for elements created without HTML text.
void InitTagToken(HtmlToken* token, int32_t tagId);
