// The CSS parser: the engine's compact subset of CSS level 1 with some level
// 2 properties.  It turns style-sheet text, STYLE element text, `style`
// attributes and single property assignments into compound selectors and
// declarations for a document's StyleEngine, and turns a stored value back
// into text.
//
// Rules have compound selectors joined by the descendant combinator and
// separated by commas; the at-rules are import and media; comments and the
// HTML comment markers are dropped; shorthands are expanded when parsed.
// Text past a size limit is skipped, never read as the next item.
#pragma once

#include <cstdint>

#include "layout/css_properties.h"
#include "layout/css_value.h"
#include "platform/object_hash_set.h"

class AtomTable;
class RecordList;
class Url;
struct CssRuleRecord;

// Size limits in characters; longer text is cut there and the rest skipped.
constexpr int32_t kCssMaxSelector = 63;
constexpr int32_t kCssMaxPropertyName = 31;
constexpr int32_t kCssMaxValue = 127;
constexpr int32_t kCssMaxImportUrl = 255;

// Declaration flags.
enum : uint32_t {
  kCssImportant = 1,
  kCssInherit = 2,  // no value
  kCssEmpty = 4,    // the value text was empty
};

struct CssDeclaration {
  int32_t property;
  CssValue value;
  uint32_t flags;
};

// Pseudo-class codes of a compound selector.
enum CssPseudoClass : int32_t {
  kCssPseudoUnknown = -1,  // never matches
  kCssPseudoActive = 0,
  kCssPseudoHover = 1,
  kCssPseudoLink = 2,
  kCssPseudoFirstLetter = 3,
  kCssPseudoFirstLine = 4,
  kCssPseudoFocus = 5,
  kCssPseudoVisited = 6,
  kCssPseudoNone = 7,  // an empty slot
};

// Tag ids of a compound besides the tag table's indexes.
constexpr int32_t kCssNoTag = -2;
constexpr int32_t kCssUnknownTag = -1;

// One compound selector of a chain.  The rightmost compound stands for the
// whole selector: it owns the chain to its left (its ancestor conditions)
// and is shared through the style engine's selector set.  Id and class names
// are interned lower-cased in the engine-wide atom table, so they match
// ignoring ASCII case.
class CssSelector : public HashableObject {
 public:
  CssSelector() = default;
  ~CssSelector() override;
  CssSelector(const CssSelector&) = delete;
  CssSelector& operator=(const CssSelector&) = delete;

  // The whole chain from this compound leftwards.
  int32_t Equals(const HashableObject* other) const override;
  uint32_t Hash() const override;

  // tags (at most 31) | classes and pseudo-classes (at most 15) << 5 | ids
  // (at most 7) << 9, over the whole chain.
  uint32_t Specificity() const;
  // True when this compound alone can match some element: it has an id, a
  // class, a known tag or a pseudo-class, every name it names was interned
  // and no pseudo-class is unknown.
  bool CanMatch() const;

  // References held by rule records and callers of InternSelector.
  void AddRef() { ++references_; }
  void Release() { --references_; }
  int32_t GetReferences() const { return references_; }

  const char16_t* id = nullptr;          // interned, null for none
  const char16_t* class_name = nullptr;  // interned, null for none
  int32_t pseudo[3] = {kCssPseudoNone, kCssPseudoNone, kCssPseudoNone};
  int32_t tag = kCssNoTag;
  CssSelector* right = nullptr;  // the next compound in the text
  CssSelector* left = nullptr;   // owned: the ancestor condition
  AtomTable* atoms = nullptr;    // the table the names came from
  bool lost_name = false;        // an id or class could not be interned
  // The style engine's rule records of this selector, at most one per
  // entry of its store (so at most one per property), kept by the engine.
  CssRuleRecord* records = nullptr;

 private:
  int32_t references_ = 0;
};

// Parses one selector's text (already cut to its limit) into a new chain;
// answers its rightmost compound, or null when out of memory.  Names are
// interned in the engine-wide atom table.
CssSelector* ParseCssSelector(const char16_t* text, int32_t length);

// Texts that values intern (font families, URLs) go to this table; null
// means nothing can be interned and such values add nothing.
struct CssParseContext {
  AtomTable* atoms = nullptr;
  const Url* base = nullptr;  // URLs are resolved against it
};

// Appends the declaration or declarations of one property (shorthands are
// expanded) to the list of CssDeclaration records.  An empty value adds one
// declaration flagged kCssEmpty and "inherit" one flagged kCssInherit (a
// shorthand adds one for each of its properties).  Answers the number added;
// 0 when the value does not parse.
int32_t ParseCssPropertyValue(int32_t property, const char16_t* value, int32_t length,
                              RecordList* list, const CssParseContext& context, int important);
// A declaration from its name and value text: "!" in the value makes it
// important; an unknown name adds nothing.
int32_t ParseCssDeclaration(const char16_t* name, int32_t name_length, const char16_t* value,
                            int32_t value_length, RecordList* list,
                            const CssParseContext& context);
// The declarations of a block ("color: red; margin: 0"), as in a `style`
// attribute, up to the end of the text or a "}" outside quotes.  Answers the
// characters read.
int32_t ParseCssDeclarationBlock(const char16_t* text, int32_t length, RecordList* list,
                                 const CssParseContext& context);

// "auto", or a number with an optional unit; 0, or -1 when the text is not
// a length.  The integer part saturates at the 16-bit range.
int ParseCssLength(const char16_t* text, int32_t length, CssLength* out);

// The text of a stored value, terminated; answers its length, or -1 for a
// property it cannot format (shorthands, LETTER-SPACING, the OUTLINE
// properties and Z-INDEX) or a buffer that is too small.  Colours are
// "#rrggbb" in lower case ("transparent" for no colour), keywords their
// group text, texts and URLs as stored ("none" for none).
int32_t FormatCssValue(char16_t* buffer, int32_t property, const CssValue& value, int32_t size);
// "12", "1.5em", "-3.04998pt", "50%", "auto"; the fraction in 1/100000 with
// its leading zeros kept and its trailing zeros removed.
int32_t FormatCssLength(char16_t* buffer, const CssLength& length, int32_t size);
// The value words as the value's kind prints: like FormatCssValue, and also
// OUTLINE-COLOR, OUTLINE-STYLE and OUTLINE-WIDTH by their kinds and Z-INDEX
// as a decimal number.
int32_t FormatCssValueByKind(char16_t* buffer, int32_t property, const CssValue& value,
                             int32_t size);

// The address inside "url(...)" (optional white space and quote; a
// backslash before a parenthesis, a comma or a quote keeps that character),
// or with `plain` also a bare or quoted address; at most capacity - 1 units
// are kept.  False when there is none.
bool ExtractCssUrl(const char16_t* text, int32_t length, bool plain, char16_t* out,
                   int32_t capacity, int32_t* out_length);

// A CssLength in the value words and back.
CssLength CssValueLength(const CssValue& value, int first_word = 0);
void SetCssValueLength(CssValue* value, const CssLength& length, int first_word = 0);
