// StyleEngine: each document's rule store.  It keeps the rules of the
// document's style sheets and the inline declarations of its elements, and
// answers, for one element and one property, whether a value is set,
// inherited or not set, and which value.
//
// Rules are kept by the most specific part of their rightmost compound
// selector (id, else class, else tag) and by property, each list in
// descending order of precedence, so a lookup visits only the few rules that
// can apply and stops at the first that matches.  Precedence, highest first:
// inline declarations; important declarations; rules of STYLE elements and
// scripts over those of linked and imported sheets; specificity; the later
// rule.
//
// The engine also feeds its incremental sheet parser, records imported
// sheets, and can be locked while a style-sheet load job feeds it, so that
// it is deleted only when the job lets go.  UI thread only.
#pragma once

#include <cstdint>

#include "layout/css_parser.h"
#include "layout/css_sheet_parser.h"
#include "layout/css_value.h"
#include "platform/record_list.h"

class AtomTable;
class HTMLDocument;
class ObjectHashSet;
class StyleSubject;
class Url;
struct WeakRef;

// What an engine reports as sheets reach it (the headless tool prints it).
class StyleEngineListener {
 public:
  virtual ~StyleEngineListener() = default;
  // Selectors (rightmost compounds) and the declarations handed to the store.
  virtual void OnRules(CssSelector* const* selectors, int32_t selector_count,
                       const RecordList& declarations, int origin) = 0;
  // An imported sheet was recorded (its resolved address).
  virtual void OnImport(const char16_t* url) = 0;
};

// Where a sheet comes from; STYLE elements and scripts rank above linked and
// imported sheets.
enum : int {
  kCssOriginStyleElement = 0,
  kCssOriginLinked = 1,
};

class StyleEngine {
 public:
  // Bucket counts the store starts with; both sets grow as pages need, up
  // to the maxima (beyond them further rules are dropped).
  static constexpr uint32_t kRuleBuckets = 1987;
  static constexpr uint32_t kSelectorBuckets = 601;
  static constexpr uint32_t kMaxRuleNodes = kRuleBuckets * 64;
  static constexpr uint32_t kMaxSelectorNodes = kSelectorBuckets * 64;

  explicit StyleEngine(HTMLDocument* document);
  StyleEngine(const StyleEngine&) = delete;
  StyleEngine& operator=(const StyleEngine&) = delete;

  // Empties the store, the own atom table, the parser and the imported
  // list; selectors nobody uses any more are dropped.
  void Reset();
  // Deletes the engine, or while it is locked flags it for deletion.
  void Release();
  void Lock() { ++lock_count_; }
  int32_t GetLockCount() const { return lock_count_; }
  // 1 when this unlock deleted the engine; otherwise the pending flag.
  int Unlock();
  bool IsPendingDelete() const { return pending_delete_; }

  // The script object that stands for the engine's style sheets; the
  // script layer roots it while it is set.
  void* GetScriptObject() const { return script_object_; }
  void SetScriptObject(void* object) { script_object_ = object; }

  // Feeds sheet text to the incremental parser (origin kCssOrigin...; the
  // final flag says no more text follows), then tells the document that its
  // styles changed.  0, or -1 when the engine is pending deletion or was
  // deleted while an import was started (it must not be used then).
  int ParseStyleSheet(const char16_t* text, int32_t length, int origin, const Url* base, int final);
  // Clears the incremental parser before a new sheet.
  void BeginStyleSheet();

  // Parses a `style` attribute's declarations (or one property's value) and
  // stores them as the subject's inline style.
  void SetInlineStyle(StyleSubject* subject, const char16_t* text, const Url* base);
  void SetInlineProperty(StyleSubject* subject, int32_t property, const char16_t* value,
                         const Url* base);
  void StoreInlineDeclarations(StyleSubject* subject, RecordList* declarations);
  void RemoveInlineStyle(StyleSubject* subject);

  // Stores each declaration (CssDeclaration records) for each selector
  // (rightmost compounds from InternSelector).
  void AddRules(CssSelector* const* selectors, int32_t selector_count, const RecordList& declarations,
                int origin);

  // 0 set (the value copied out), 1 inherit, -1 not set.
  int LookupValue(StyleSubject* subject, int32_t property, CssValue* value);
  // False when no rule and no inline style ever stored the property, so
  // that LookupValue would answer -1 for every subject.
  bool MaySet(int32_t property) const {
    return property < 0 || property >= kCssPropertyCount || property_stored_[property] != 0;
  }

  // Parses a selector and answers its rightmost compound, shared through the
  // selector set, with one reference for the caller (ReleaseSelector); null
  // when the set is full.
  CssSelector* InternSelector(const char16_t* text, int32_t length);
  void ReleaseSelector(CssSelector* selector);

  // Records an imported sheet and asks for it to be loaded; -1 when the
  // engine was deleted or is pending deletion afterwards.
  int StartImport(const char16_t* url_text, const Url* base);

  // How values intern their texts and resolve their URLs.
  CssParseContext MakeParseContext(const Url* base) const;
  AtomTable* GetAtoms() const { return atoms_; }
  HTMLDocument* GetDocument() const;
  void SetListener(StyleEngineListener* listener) { listener_ = listener; }
  StyleEngineListener* GetListener() const { return listener_; }
  // Entries in the rule store and selectors in the selector set.
  uint32_t GetRuleEntryCount() const { return rule_entries_; }
  uint32_t GetSelectorCount() const { return selector_count_; }

  // The keyed entries of the store (defined with the engine).
  class Entry;

 private:
  using RuleRecord = CssRuleRecord;
  ~StyleEngine();

  Entry* FindOrAddEntry(const Entry& key);
  int32_t InsertGrowing(ObjectHashSet** set, uint32_t maximum, HashableObject* object);
  void InsertRule(Entry* entry, CssSelector* selector, const CssDeclaration& declaration, int64_t key);
  bool SearchEntry(const Entry* entry, StyleSubject* subject, int64_t* best, const RuleRecord** found);
  void DropUnusedSelectors();

  int32_t lock_count_ = 0;
  bool pending_delete_ = false;
  CssSheetParser parser_;
  ObjectHashSet* rules_ = nullptr;
  ObjectHashSet* selectors_ = nullptr;
  AtomTable* atoms_ = nullptr;
  // Highest ordering key stored under an id, a class and a tag; -1 none.
  int64_t id_maximum_ = -1;
  int64_t class_maximum_ = -1;
  int64_t tag_maximum_ = -1;
  uint64_t rule_counter_ = 0;
  WeakRef* document_ = nullptr;
  void* script_object_ = nullptr;
  RecordList imported_;  // interned URLs
  StyleEngineListener* listener_ = nullptr;
  uint32_t rule_entries_ = 0;
  uint32_t selector_count_ = 0;
  // Non-zero for each property that an entry has been stored for since the
  // last Reset; a lookup of any other property answers "not set" at once.
  uint8_t property_stored_[kCssPropertyCount] = {};
};

// Length conversions.  Values are taken in 1/256 and computed in 64 bits;
// results are clamped to the 32-bit range.
// Pixels: em and ex in pixels, percentages of `base`.
int32_t CssLengthToPixels(const CssLength& length, int32_t base, int32_t em, int32_t ex);
int32_t CssLengthToPoints(const CssLength& length, int32_t base, int32_t em, int32_t ex);
// An HtmlLength: auto 0, a percentage as percent, anything else as pixels.
uint32_t CssLengthToHtmlLength(const CssLength& length, int32_t em, int32_t ex);
// 0, or -1 for an HTML length type that has no CSS form.
int HtmlLengthToCssLength(uint32_t html_length, CssLength* out);
// 1 for auto, em, ex and percent.
int IsContextDependentLength(const CssLength& length);

// The tree builder's services that hand STYLE text to a document's engine.
void StyleServiceParseStyleSheet(StyleEngine* engine, const char16_t* text, const Url* base, int final);
void StyleServiceBeginStyleSheet(StyleEngine* engine);
