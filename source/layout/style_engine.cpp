/*
 * Stores style declarations under hashed keys and finds the one that wins for an element and a
 * property. Sheet text goes through the parser to AddRules, which gives each declaration a 64-bit
 * ordering key and files it in an entry for the selector's id, class or tag; inline declarations
 * get entries of their own, chained in a ring per element. LookupValue asks the inline entry
 * first, then the id, class and tag entries, carrying the best key found so far from one to the
 * next. The per-kind maxima and the per-property flags let it skip work, so the code that stores
 * must keep them up to date. Code that may cause the engine to be released while it is running
 * holds a lock, and the last Unlock does the deletion. The length conversions near the end are
 * independent of the store.
 */
#include "layout/style_engine.h"

#include "document/browser.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_values.h"
#include "document/tree_builder.h"
#include "platform/atom_table.h"
#include "platform/object_hash_set.h"
#include "platform/sys.h"
#include "url/url.h"

// ---------------------------------------------------------------------------
// Ordering keys
// ---------------------------------------------------------------------------
//
// A 64-bit key orders the rules of one list, highest first: bit 53 an
// important declaration, bit 52 a rule of a STYLE element or a script (origin
// 0), bits 40-51 the selector's specificity, bits 0-39 the rule counter, so
// that among equals the later rule wins however many rules came before.

namespace {

constexpr int kSpecificityShift = 40;
constexpr int kOriginShift = 52;
constexpr int kImportantShift = 53;
constexpr uint64_t kCounterMask = (uint64_t{1} << kSpecificityShift) - 1;

// A linked, unimportant rule with counter 5 and specificity 0x010 gets (0x10 << 40) + 5. The
// highest bit used is 53, so a key is never negative and -1 can stand for "no rule yet" in the
// maxima and in LookupValue.
int64_t OrderingKey(uint64_t counter, uint32_t specificity, int origin, bool important) {
  // A counter past 40 bits stays at the top value; carrying into bit 40 would raise the rule's
  // specificity.
  if (counter > kCounterMask) counter = kCounterMask;
  uint64_t key = counter | (static_cast<uint64_t>(specificity & 0xFFF) << kSpecificityShift);
  if (origin == kCssOriginStyleElement) key |= uint64_t{1} << kOriginShift;
  if (important) key |= uint64_t{1} << kImportantShift;
  return static_cast<int64_t>(key);
}

// n must be 1 to 31, since a shift by 32 is undefined for a 32-bit value.
uint32_t Rotr(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

// The 32 address bits the subject hashes use (both halves folded).
uint32_t AddressBits(const void* p) {
  uint64_t v = reinterpret_cast<uintptr_t>(p);
  return static_cast<uint32_t>(v ^ (v >> 32));
}

// Hashes the characters although Entry::Equals compares name pointers. That is consistent, as the
// same pointer has the same text; equal text at two addresses would merely collide. A null name
// leaves h unchanged.
uint32_t NameHash(uint32_t h, const char16_t* name) {
  for (const char16_t* c = name; c && *c; ++c) h = h ^ ((h << 5) + (h >> 2) + *c);
  return h;
}

}  // namespace

// A record of a rule list: an entry's records are doubly linked in
// descending key order, and each selector's records are linked through the
// selector, so that finding a selector's record in an entry takes at most
// one step per property, however many rules the entry holds.
struct CssRuleRecord {
  // Comes from OrderingKey; the entry's list is sorted by it, so it may change only while the
  // record is unlinked, as InsertRule does.
  int64_t key;
  bool inherit;  // no value
  CssSelector* selector;
  CssValue value;
  CssRuleRecord* next;
  CssRuleRecord* previous;
  // Lets InsertRule recognise, while walking a selector's records, the one that belongs to a given
  // entry.
  StyleEngine::Entry* entry;
  CssRuleRecord* selector_next;
};

// The keyed entries of the rule store.
class StyleEngine::Entry : public HashableObject {
 public:
  enum Kind { kElement, kInline, kId, kClass, kTag };

  // The element entry has no property (-1) and no value; it only heads the ring of the subject's
  // inline entries, so that RemoveInlineStyle can find them all with one lookup.
  static Entry ForElement(StyleSubject* subject) {
    Entry e(kElement);
    e.subject_ = subject;
    e.hash_ = ~Rotr(AddressBits(subject), 13);
    return e;
  }
  static Entry ForInline(StyleSubject* subject, int32_t property) {
    Entry e(kInline);
    e.subject_ = subject;
    e.property_ = property;
    e.hash_ = (static_cast<uint32_t>(property & 0xFF) * 0x01010101u) ^ Rotr(AddressBits(subject), 13);
    return e;
  }
  static Entry ForId(const char16_t* name, int32_t property) {
    Entry e(kId);
    e.name_ = name;
    e.property_ = property;
    e.hash_ = NameHash((static_cast<uint32_t>(property) + 299699u) ^ 0x244Du, name);
    return e;
  }
  static Entry ForClass(const char16_t* name, int32_t property) {
    Entry e(kClass);
    e.name_ = name;
    e.property_ = property;
    e.hash_ = NameHash(398214537u ^ (static_cast<uint32_t>(property) - 42483070u), name);
    return e;
  }
  static Entry ForTag(int32_t tag, int32_t property) {
    Entry e(kTag);
    e.tag_ = tag;
    e.property_ = property;
    uint32_t t = static_cast<uint32_t>(tag);
    uint32_t p = static_cast<uint32_t>(property);
    uint32_t shifted = static_cast<uint32_t>(tag >> 1);  // arithmetic: tag -2 gives -1
    e.hash_ = (((p | (t | p << 8) << 8) << 9) | shifted) ^ (p | (t | (p | t << 8) << 8) << 8);
    return e;
  }

  // Copies the rules_ pointer as it is, and the destructor deletes what it points to, so copy only
  // keys that hold no records. FindOrAddEntry does this when it turns a key on the stack into a
  // stored entry.
  Entry(const Entry& other) = default;
  // Each record sits in two lists, so it is cut out of its selector's chain before it is deleted;
  // otherwise the next InsertRule for that selector would walk into freed memory. Releasing gives
  // back the reference InsertRule took. The selectors must therefore outlive the entries.
  ~Entry() override {
    while (rules_) {
      RuleRecord* record = rules_;
      rules_ = record->next;
      for (RuleRecord** link = &record->selector->records; *link; link = &(*link)->selector_next) {
        if (*link == record) {
          *link = record->selector_next;
          break;
        }
      }
      record->selector->Release();
      delete record;
    }
  }

  int32_t Equals(const HashableObject* other) const override {
    // The rule store holds nothing but entries.
    const Entry* e = static_cast<const Entry*>(other);
    // Comparing the kind first keeps an id entry and a class entry apart even when both carry the
    // same name atom and property.
    if (!e || e->kind_ != kind_ || e->property_ != property_) return 0;
    switch (kind_) {
      case kElement: return e->subject_ == subject_;
      case kInline: return e->subject_ == subject_;
      case kId: case kClass: return e->name_ == name_;
      case kTag: return e->tag_ == tag_;
    }
    return 0;
  }
  // Computed once by the factory functions, so hashing a stored entry does not read its name
  // again.
  uint32_t Hash() const override { return hash_; }

  Kind kind_;
  uint32_t hash_ = 0;
  StyleSubject* subject_ = nullptr;
  int32_t property_ = -1;
  const char16_t* name_ = nullptr;
  int32_t tag_ = kCssNoTag;
  // Head of the list in descending key order; the entry owns these records.
  RuleRecord* rules_ = nullptr;
  // Inline entries: the element entry's ring of its property entries.
  Entry* ring_next_ = nullptr;
  int32_t state_ = 0;  // 0 none, 1 value, 2 inherit
  // Meaningful only while state_ is 1; the other states leave an older value in place.
  CssValue value_;

 private:
  explicit Entry(Kind kind) : kind_(kind) {}
};

namespace {

enum InlineState { kInlineNone = 0, kInlineValue = 1, kInlineInherit = 2 };

// Whether the subject carries the class atom.
bool HasClass(StyleSubject* subject, const char16_t* atom) {
  // A subject may answer with no iterator, which counts as having no classes.
  ClassIterator* iterator = subject->NewClassIterator();
  if (!iterator) return false;
  bool found = false;
  while (const char16_t* name = iterator->Next()) {
    // Names are atoms, so comparing pointers is enough.
    if (name == atom) {
      found = true;
      break;
    }
  }
  ReleaseClassIterator(iterator);
  return found;
}

// One compound against one element, without its ancestors.
bool MatchesCompound(const CssSelector* compound, StyleSubject* subject) {
  // Cheap comparisons come first and the class test last, because it has to obtain and walk an
  // iterator.
  if (!compound->CanMatch()) return false;
  if (compound->id && compound->id != subject->GetIdAtom()) return false;
  if (compound->tag != kCssNoTag && compound->tag != subject->GetTagId()) return false;
  // The pseudo-classes fill the array from the front, at most three; the first kCssPseudoNone ends
  // them.
  for (int32_t k = 0; k < 3 && compound->pseudo[k] != kCssPseudoNone; ++k) {
    if (!subject->MatchesPseudoClass(compound->pseudo[k])) return false;
  }
  if (compound->class_name && !HasClass(subject, compound->class_name)) return false;
  return true;
}

// The whole selector: the rightmost compound against the subject, then each
// compound to its left against the nearest ancestor above the previous
// match.  Taking the nearest matching ancestor gives the same answer as
// trying every one, in time linear in the depth.
bool MatchesSelector(const CssSelector* selector, StyleSubject* subject) {
  if (!MatchesCompound(selector, subject)) return false;
  StyleSubject* ancestor = subject->GetParentSubject();
  for (const CssSelector* compound = selector->left; compound; compound = compound->left) {
    // Without this test a compound that can match nothing would cost a walk up to the root before
    // failing.
    if (!compound->CanMatch()) return false;
    while (ancestor && !MatchesCompound(compound, ancestor)) ancestor = ancestor->GetParentSubject();
    if (!ancestor) return false;
    // Moves above the matched element so that it can't serve two compounds: "div div p" needs two
    // nested div ancestors, not one counted twice. The nearest match leaves the most ancestors for
    // the compounds still to come.
    ancestor = ancestor->GetParentSubject();
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------

StyleEngine::StyleEngine(HTMLDocument* document) : parser_(this) {
  // The parser has already been constructed with this engine's pointer, before the sets and the
  // atom table exist, so its constructor must not use them.
  rules_ = new ObjectHashSet(kRuleBuckets);
  selectors_ = new ObjectHashSet(kSelectorBuckets);
  atoms_ = new AtomTable(AtomTable::kStyleBuckets);
  document_ = document ? document->GetWeakRef() : nullptr;
  imported_.InitPointerList();
}

// Order matters: entries unlink themselves from their selectors when destroyed, so the rules have
// to go before the selectors.
StyleEngine::~StyleEngine() {
  Reset();
  script_object_ = nullptr;
  ReleaseWeakRef(document_);
  document_ = nullptr;
  delete rules_;
  // Selectors may still be held by callers of InternSelector; the set owns
  // them and they go with it.
  delete selectors_;
  delete atoms_;
}

// Selectors are dropped last, because only clearing the entries gives back the references their
// records held. The atom table is replaced, so a pointer from GetAtoms or a context from
// MakeParseContext taken before a Reset must not be used after it.
void StyleEngine::Reset() {
  rules_->Clear();
  rule_entries_ = 0;
  for (uint8_t& stored : property_stored_) stored = 0;
  // With -1 here LookupValue skips a kind altogether until its first rule is stored.
  id_maximum_ = class_maximum_ = tag_maximum_ = -1;
  rule_counter_ = 0;
  imported_.Clear();
  imported_.InitPointerList();
  // The own table holds only texts of the store and the imported list, which
  // are gone now.
  delete atoms_;
  atoms_ = new AtomTable(AtomTable::kStyleBuckets);
  parser_.Clear();
  DropUnusedSelectors();
}

void StyleEngine::DropUnusedSelectors() {
  for (uint32_t node = 0; node < selectors_->NodeCount(); ++node) {
    // Removing may move another selector into this node: read it again.
    while (HashableObject* object = selectors_->ObjectAt(node)) {
      CssSelector* selector = static_cast<CssSelector*>(object);
      // A selector still in use ends the work on this node; its holder, such as a caller of
      // InternSelector, keeps a valid pointer.
      if (selector->GetReferences() > 0) break;
      selectors_->Remove(selector);
      delete selector;
      --selector_count_;
    }
  }
}

// While locked, the engine stays usable in memory and the Unlock that brings the count to zero
// deletes it.
void StyleEngine::Release() {
  if (lock_count_ > 0) {
    pending_delete_ = true;
    return;
  }
  delete this;
}

// With two locks and a Release in between, the first Unlock returns 1 although the engine still
// exists, and the second returns 1 having deleted it. A caller that gets 1 must treat the engine
// as gone.
int StyleEngine::Unlock() {
  if (lock_count_ > 0) --lock_count_;
  if (lock_count_ == 0 && pending_delete_) {
    delete this;
    return 1;
  }
  return pending_delete_ ? 1 : 0;
}

// Can be null, so callers check the result each time and do not keep it.
HTMLDocument* StyleEngine::GetDocument() const {
  return document_ ? document_->GetAs<HTMLDocument>() : nullptr;
}

CssParseContext StyleEngine::MakeParseContext(const Url* base) const {
  CssParseContext context;
  context.atoms = atoms_;
  context.base = base;
  // Without a base of its own a text resolves its URLs against the document's address; with no
  // document either, the base stays null.
  if (!context.base) {
    if (HTMLDocument* document = GetDocument()) context.base = document->GetURL();
  }
  return context;
}

// ---------------------------------------------------------------------------
// Sets that grow
// ---------------------------------------------------------------------------

// Inserts into the set, doubling its nodes while it is full and below the
// maximum.  0 inserted, -1 an equal object is stored, -2 full.
int32_t StyleEngine::InsertGrowing(ObjectHashSet** set, uint32_t maximum, HashableObject* object) {
  for (;;) {
    int32_t result = (*set)->Insert(object);
    if (result != -2) return result;
    uint32_t count = (*set)->NodeCount();
    if (count >= maximum) return -2;
    // From 1987 nodes the set grows to 3975, then 7951 and so on; the last step is cut to the
    // maximum, and a set already that large reports -2.
    uint32_t grown = count * 2 + 1 > maximum ? maximum : count * 2 + 1;
    ObjectHashSet* bigger = new ObjectHashSet(grown);
    // A new set without the requested node count is thrown away before anything has been moved, so
    // the old one stays intact.
    if (bigger->NodeCount() != grown) {
      delete bigger;
      return -2;
    }
    // Only pointers change sets; the objects keep their addresses, so records, rings and selectors
    // that point to them stay valid. As a removal can refill the node, it is read until it is
    // empty.
    for (uint32_t node = 0; node < count; ++node) {
      while (HashableObject* moved = (*set)->ObjectAt(node)) {
        (*set)->Remove(moved);
        bigger->Insert(moved);
      }
    }
    // The old set is empty by now, so deleting it takes no object with it. The caller's pointer
    // then has to be switched, which is why the set is passed by address.
    delete *set;
    *set = bigger;
  }
}

// ---------------------------------------------------------------------------
// Selectors
// ---------------------------------------------------------------------------

CssSelector* StyleEngine::InternSelector(const char16_t* text, int32_t length) {
  CssSelector* selector = ParseCssSelector(text, length);
  if (!selector) return nullptr;
  // An equal selector already stored replaces the fresh one, so equal selectors share one object
  // and one chain of records. InsertRule relies on this to recognise a repeated selector.
  if (HashableObject* found = selectors_->Find(selector)) {
    delete selector;
    selector = static_cast<CssSelector*>(found);
  } else if (InsertGrowing(&selectors_, kMaxSelectorNodes, selector) != 0) {
    delete selector;
    return nullptr;
  } else {
    ++selector_count_;
  }
  // Taken for new and shared selectors alike; each successful call needs its own ReleaseSelector.
  selector->AddRef();
  return selector;
}

void StyleEngine::ReleaseSelector(CssSelector* selector) {
  if (selector) selector->Release();
}

// ---------------------------------------------------------------------------
// Rules
// ---------------------------------------------------------------------------

StyleEngine::Entry* StyleEngine::FindOrAddEntry(const Entry& key) {
  if (HashableObject* found = rules_->Find(&key)) return static_cast<Entry*>(found);
  Entry* entry = new Entry(key);
  if (InsertGrowing(&rules_, kMaxRuleNodes, entry) != 0) {
    delete entry;
    return nullptr;
  }
  ++rule_entries_;
  // The flag is set here for rules and inline entries but cleared only by Reset. It may outlast
  // the entries, which costs a useless lookup, but it must not be missing while one exists, or
  // LookupValue would answer "not set". Element entries have no property and set none.
  if (key.kind_ != Entry::kElement && key.property_ >= 0 && key.property_ < kCssPropertyCount) {
    property_stored_[key.property_] = 1;
  }
  return entry;
}

void StyleEngine::InsertRule(Entry* entry, CssSelector* selector, const CssDeclaration& declaration,
                             int64_t key) {
  bool inherit = (declaration.flags & kCssInherit) != 0;
  // The selector's record, if any, is taken out and goes back at its new
  // place; a lower key than its own changes nothing.
  RuleRecord* record = nullptr;
  // Walks the selector's records, at most one per entry, instead of the entry's list, which may
  // hold a record for each of many selectors.
  for (RuleRecord* r = selector->records; r; r = r->selector_next) {
    if (r->entry == entry) {
      record = r;
      break;
    }
  }
  if (record) {
    // Happens when an important declaration is followed by a plain one for the same selector and
    // property: the later counter is higher, but bit 53 outweighs it, so the important value
    // stays.
    if (key < record->key) return;
    (record->previous ? record->previous->next : entry->rules_) = record->next;
    if (record->next) record->next->previous = record->previous;
  } else {
    record = new RuleRecord();
    record->selector = selector;
    record->entry = entry;
    record->selector_next = selector->records;
    selector->records = record;
    // The record's own reference keeps the selector alive after the caller of InternSelector has
    // released it.
    selector->AddRef();
  }
  record->key = key;
  record->inherit = inherit;
  record->value = declaration.value;
  // In front of the first record whose key is not greater: among equal keys
  // the newest wins.
  RuleRecord* previous = nullptr;
  RuleRecord* next = entry->rules_;
  while (next && next->key > key) {
    previous = next;
    next = next->next;
  }
  record->previous = previous;
  record->next = next;
  (previous ? previous->next : entry->rules_) = record;
  if (next) next->previous = record;
}

void StyleEngine::AddRules(CssSelector* const* selectors, int32_t selector_count,
                           const RecordList& declarations, int origin) {
  // The listener is told before any filtering, so it also sees selectors and declarations that the
  // loop below skips.
  if (listener_) listener_->OnRules(selectors, selector_count, declarations, origin);
  RecordList& list = const_cast<RecordList&>(declarations);
  for (int32_t s = 0; s < selector_count; ++s) {
    CssSelector* selector = selectors[s];
    // A compound that matches nothing (unknown tag or pseudo-class, a name
    // that could not be interned, nothing at all) stores nothing.
    if (!selector || !selector->CanMatch()) continue;
    uint32_t specificity = selector->Specificity();
    RecordListIter iter;
    for (auto* d = static_cast<CssDeclaration*>(list.First(&iter)); d;
         d = static_cast<CssDeclaration*>(list.Next(&iter))) {
      // The counter advances for each pair of selector and declaration, empty ones included: two
      // usable selectors with three declarations take six numbers.
      int64_t key = OrderingKey(rule_counter_++, specificity, origin, (d->flags & kCssImportant) != 0);
      // An empty declaration would remove the record holding exactly this
      // key, which is new: it changes nothing.
      if (d->flags & kCssEmpty) continue;
      Entry* entry = nullptr;
      int64_t* maximum = nullptr;
      // One entry per rule is enough: a subject can match only if it has this id, class or tag, so
      // LookupValue meets the rule through that part, and SearchEntry then tests the whole
      // selector.
      if (selector->id) {
        entry = FindOrAddEntry(Entry::ForId(selector->id, d->property));
        maximum = &id_maximum_;
      } else if (selector->class_name) {
        entry = FindOrAddEntry(Entry::ForClass(selector->class_name, d->property));
        maximum = &class_maximum_;
      } else {
        entry = FindOrAddEntry(Entry::ForTag(selector->tag, d->property));
        maximum = &tag_maximum_;
      }
      if (!entry) continue;  // the store is full
      // LookupValue skips a kind once its best key reaches this maximum, so a key stored above it
      // would be overlooked.
      if (key > *maximum) *maximum = key;
      InsertRule(entry, selector, *d, key);
    }
  }
}

// ---------------------------------------------------------------------------
// Inline style
// ---------------------------------------------------------------------------

void StyleEngine::StoreInlineDeclarations(StyleSubject* subject, RecordList* declarations) {
  if (!subject || !declarations) return;
  // The element entry comes first: without it the property entries would be in no ring and
  // RemoveInlineStyle could not find them.
  Entry* element = FindOrAddEntry(Entry::ForElement(subject));
  if (!element) return;
  // An element so marked removes its declarations when it goes.
  subject->MarkInlineStyle();
  RecordListIter iter;
  for (auto* d = static_cast<CssDeclaration*>(declarations->First(&iter)); d;
       d = static_cast<CssDeclaration*>(declarations->Next(&iter))) {
    Entry key = Entry::ForInline(subject, d->property);
    Entry* entry = static_cast<Entry*>(rules_->Find(&key));
    if (!entry) {
      if (d->flags & kCssEmpty) continue;
      entry = FindOrAddEntry(key);
      if (!entry) continue;
      // New entries go in directly behind the head, so the ring's order says nothing about the
      // order of declarations. Only a newly made entry is linked; linking an existing one again
      // would corrupt the ring.
      entry->ring_next_ = element->ring_next_;
      element->ring_next_ = entry;
    }
    if (d->flags & kCssEmpty) {
      // The entry stays in the ring with no value, and a lookup passes on to the rules as if the
      // property had not been declared inline.
      entry->state_ = kInlineNone;
    } else if (d->flags & kCssInherit) {
      entry->state_ = kInlineInherit;
    } else {
      entry->state_ = kInlineValue;
      entry->value_ = d->value;
    }
  }
}

// Entries are keyed by the subject's address. If they outlived it, a new element at the same
// address could pick up the old one's style.
void StyleEngine::RemoveInlineStyle(StyleSubject* subject) {
  Entry key = Entry::ForElement(subject);
  Entry* element = static_cast<Entry*>(rules_->Remove(&key));
  if (!element) return;
  for (Entry* entry = element->ring_next_; entry;) {
    // Read before the entry is deleted, since the link lives inside it.
    Entry* next = entry->ring_next_;
    if (rules_->Remove(entry)) --rule_entries_;
    delete entry;
    entry = next;
  }
  delete element;
  --rule_entries_;
}

// Adds to what is stored: properties the text does not name keep their earlier inline value unless
// RemoveInlineStyle is called first.
void StyleEngine::SetInlineStyle(StyleSubject* subject, const char16_t* text, const Url* base) {
  if (!subject || !text) return;
  RecordList declarations;
  declarations.Init(sizeof(CssDeclaration));
  ParseCssDeclarationBlock(text, static_cast<int32_t>(sys_wcslen(text)), &declarations,
                           MakeParseContext(base));
  StoreInlineDeclarations(subject, &declarations);
}

void StyleEngine::SetInlineProperty(StyleSubject* subject, int32_t property, const char16_t* value,
                                    const Url* base) {
  if (!subject) return;
  RecordList declarations;
  declarations.Init(sizeof(CssDeclaration));
  int32_t length = value ? static_cast<int32_t>(sys_wcslen(value)) : 0;
  // The value may carry "!" and quotes as in a declaration.
  const char* name = GetCssPropertyName(property);
  if (!name) return;
  // The parser takes a wide name with its length, so the table's narrow name is widened here; the
  // loop stops at kCssMaxPropertyName and no terminator is written.
  char16_t wide_name[kCssMaxPropertyName + 1];
  int32_t n = 0;
  for (; name[n] && n < kCssMaxPropertyName; ++n) wide_name[n] = static_cast<unsigned char>(name[n]);
  ParseCssDeclaration(wide_name, n, value ? value : u"", length, &declarations, MakeParseContext(base));
  StoreInlineDeclarations(subject, &declarations);
}

// ---------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------

bool StyleEngine::SearchEntry(const Entry* entry, StyleSubject* subject, int64_t* best,
                              const RuleRecord** found) {
  // Keys descend, so the first match is the best of this entry, and the walk ends as soon as a key
  // can't beat the best found elsewhere. With best at 50 and keys 90, 60 and 40, only the first
  // two selectors are tested.
  for (const RuleRecord* record = entry->rules_; record && record->key > *best; record = record->next) {
    if (MatchesSelector(record->selector, subject)) {
      *best = record->key;
      *found = record;
      return true;
    }
  }
  return false;
}

int StyleEngine::LookupValue(StyleSubject* subject, int32_t property, CssValue* value) {
  if (!subject) return -1;
  // Most properties of most pages are set by no rule and no inline style.
  if (property >= 0 && property < kCssPropertyCount && !property_stored_[property]) return -1;
  // Inline style is settled before any key is compared, so it wins even over important rules. An
  // entry without a value falls through to them.
  if (subject->HasInlineStyle()) {
    Entry inline_key = Entry::ForInline(subject, property);
    if (const Entry* entry = static_cast<const Entry*>(rules_->Find(&inline_key))) {
      if (entry->state_ == kInlineValue) {
        if (value) *value = entry->value_;
        return 0;
      }
      if (entry->state_ == kInlineInherit) return 1;
    }
  }
  // The three searches share this key. An id match does not end the lookup, because an important
  // class rule has a higher key; but if the id rule's key is at or above class_maximum_ and
  // tag_maximum_, both other searches are skipped.
  int64_t best = -1;
  const RuleRecord* found = nullptr;
  if (const char16_t* id = subject->GetIdAtom()) {
    if (id_maximum_ > best) {
      Entry key = Entry::ForId(id, property);
      if (const Entry* entry = static_cast<const Entry*>(rules_->Find(&key))) {
        SearchEntry(entry, subject, &best, &found);
      }
    }
  }
  if (class_maximum_ > best) {
    if (ClassIterator* iterator = subject->NewClassIterator()) {
      // Tested before each name, so the remaining classes are not looked up once no class rule can
      // win.
      while (class_maximum_ > best) {
        const char16_t* name = iterator->Next();
        if (!name) break;
        Entry key = Entry::ForClass(name, property);
        if (const Entry* entry = static_cast<const Entry*>(rules_->Find(&key))) {
          SearchEntry(entry, subject, &best, &found);
        }
      }
      ReleaseClassIterator(iterator);
    }
  }
  if (tag_maximum_ > best) {
    Entry key = Entry::ForTag(subject->GetTagId(), property);
    if (const Entry* entry = static_cast<const Entry*>(rules_->Find(&key))) {
      SearchEntry(entry, subject, &best, &found);
    }
  }
  if (!found) return -1;
  // For inherit, as for "not set", *value is left untouched, so the caller must look at the result
  // first.
  if (found->inherit) return 1;
  if (value) *value = found->value;
  return 0;
}

// ---------------------------------------------------------------------------
// Sheets and imports
// ---------------------------------------------------------------------------

int StyleEngine::ParseStyleSheet(const char16_t* text, int32_t length, int origin, const Url* base,
                                 int final) {
  if (pending_delete_) return -1;
  HTMLDocument* owner = GetDocument();
  // Taken before the feed, since an import inside the sheet can lead to the engine's deletion and
  // document_ would go with it.
  WeakRef* document = owner ? owner->GetWeakRef() : nullptr;  // told after the parse
  int result = parser_.Feed(text, length, origin, base, final);
  // After a failed feed the engine may be gone: only the held reference is
  // used.
  if (result == 0 && document && document->Get()) {
    // Runs after each successful piece of text, not only the final one, so rules already parsed
    // take effect while the rest is still loading.
    if (HTMLDocument* d = document->GetAs<HTMLDocument>()) d->RestyleAll();
  }
  ReleaseWeakRef(document);
  return result;
}

void StyleEngine::BeginStyleSheet() { parser_.Clear(); }

int StyleEngine::StartImport(const char16_t* url_text, const Url* base) {
  // The listener and the navigation request below run other code that may call Release; the lock
  // puts the deletion off until Unlock at the end.
  Lock();
  HTMLDocument* document = GetDocument();
  if (!base && document) base = document->GetURL();
  Url url;
  // An address that does not parse is ignored and does not count as a failure of the engine.
  if (url.Parse(url_text, base) == 0) {
    char16_t* resolved = url.ToNewString();
    // Imports are known by their resolved address: the same address from
    // two sheets is loaded once, different ones that read alike are not
    // confused.
    const char16_t* interned = resolved ? atoms_->Intern(resolved) : nullptr;
    Url::FreeString(resolved);
    bool known = false;
    // A count above 1 shows only that the text was already in the table, perhaps as a URL inside a
    // value. Finding the same pointer in the list is what proves an earlier import.
    if (interned && atoms_->GetRefCount(interned) > 1) {
      atoms_->Release(interned);
      RecordListIter iter;
      for (void* p = imported_.FirstPointer(&iter); p; p = imported_.NextPointer(&iter)) {
        if (p == interned) known = true;
      }
    }
    if (interned && !known) {
      // Recorded before the load is requested, so sheets that import each other in a circle are
      // each requested once and the loop ends. The address is recorded even if there is no browser
      // or service to load it.
      imported_.PushBackPointer(interned);
      if (listener_) listener_->OnImport(interned);
      const TreeBuilderServices* services = GetTreeBuilderServices();
      Browser* browser = document ? document->GetBrowser() : nullptr;
      if (browser && services && services->MakeStyleLoadJob) {
        browser->Lock();
        if (LoadJob* job = services->MakeStyleLoadJob(this, &url, -1)) {
          browser->RequestNavigation(job, &url, base, document, 0);
        }
        browser->Unlock();
      }
    }
  }
  return Unlock() ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Lengths
// ---------------------------------------------------------------------------

namespace {

// Out-of-range results stick at the nearest limit; a plain cast could turn a huge length into a
// negative one.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The value in 1/256; the fraction takes the sign of the integer part.
int64_t In256ths(const CssLength& length) {
  // With integer 1 and fraction 32768 the result is 256 + 128 = 384, that is 1.5; with integer -1
  // it is -384. Adding the fraction in both cases would turn -1.5 into -0.5.
  int64_t v = static_cast<int64_t>(length.integer) * 256;
  int64_t f = length.fraction >> 8;
  return length.integer >= 0 ? v + f : v - f;
}

// (v x factor) >> 16 with an arithmetic shift.
int64_t Scaled(int64_t v, int64_t factor) { return (v * factor) >> 16; }

}  // namespace

int32_t CssLengthToPixels(const CssLength& length, int32_t base, int32_t em, int32_t ex) {
  int64_t v = In256ths(length);
  switch (length.unit) {
    // Adding 128, half of 256, rounds to the nearest pixel: 1.5em at 16 pixels is (384 x 16 + 128)
    // >> 8 = 24.
    case kCssUnitEm: return Clamp32((v * em + 128) >> 8);
    case kCssUnitEx: return Clamp32((v * ex + 128) >> 8);
    // Rounds down and not to the nearest: 1.5px gives 1.
    case kCssUnitPx: return Clamp32(v >> 8);
    case kCssUnitPt: {
      // Rounds to whole points, then approximates a factor of 4/3 with shifts alone: 12 points
      // give 12 + 6 + 1 - 3 = 16 pixels.
      int64_t q = (v + 128) >> 8;
      return Clamp32(q + (q >> 1) + (q >> 3) + (q >> 5) + (q >> 7) - (q >> 2) - (q >> 4) - (q >> 6));
    }
    // 25600 is 256 x 100 and 12800 is half of it, for rounding: 50% of 301 is (12800 x 301 +
    // 12800) / 25600 = 151.
    case kCssUnitPercent: return Clamp32((v * base + 12800) / 25600);
    case kCssUnitIn: return Clamp32(Scaled(v, 23040));
    case kCssUnitCm: return Clamp32(Scaled(v, 9062));
    case kCssUnitMm: return Clamp32(Scaled(v, 906));
    case kCssUnitPc: return Clamp32(Scaled(v, 3840));
    default: return 0;
  }
}

int32_t CssLengthToPoints(const CssLength& length, int32_t base, int32_t em, int32_t ex) {
  int64_t v = In256ths(length);
  switch (length.unit) {
    // These are multiples of what the caller passes in, so with base, em and ex given in points
    // the pixel routine yields points.
    case kCssUnitEm: case kCssUnitEx: case kCssUnitPercent:
      return CssLengthToPixels(length, base, em, ex);
    // Three quarters of a pixel value, rounded: 16px is (4096 x 3 + 512) >> 10 = 12.
    case kCssUnitPx: return Clamp32((v * 3 + 512) >> 10);
    case kCssUnitPt: return Clamp32(v >> 8);
    case kCssUnitIn: return Clamp32(Scaled(v, 18432));
    case kCssUnitCm: return Clamp32(Scaled(v, 7250));
    case kCssUnitMm: return Clamp32(Scaled(v, 725));
    case kCssUnitPc: return Clamp32(Scaled(v, 3072));
    default: return 0;
  }
}

uint32_t CssLengthToHtmlLength(const CssLength& length, int32_t em, int32_t ex) {
  if (length.unit == kCssUnitAuto) return 0;
  if (length.unit == kCssUnitPercent) {
    // Only the integer part is kept, so 33.5% becomes 33.
    return MakeHtmlLength(kHtmlLengthPercent, length.integer);
  }
  // The base can be 0 because percentages have already returned above.
  return MakeHtmlLength(kHtmlLengthPixels, CssLengthToPixels(length, 0, em, ex));
}

int HtmlLengthToCssLength(uint32_t html_length, CssLength* out) {
  // The integer part of a CssLength is stored in 16 bits; 40000 becomes 32767 where a bare cast
  // would wrap to a negative number.
  auto capped = [](int32_t v) {
    return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : (v < INT16_MIN ? INT16_MIN : v));
  };
  switch (HtmlLengthUnit(html_length)) {
    case kHtmlLengthPixels:
      *out = CssLength{kCssUnitPx, capped(HtmlLengthMagnitude(html_length)), 0};
      return 0;
    case kHtmlLengthPercent:
      *out = CssLength{kCssUnitPercent, capped(HtmlLengthMagnitude(html_length)), 0};
      return 0;
    // Unit 0 is what CssLengthToHtmlLength returns for auto, so auto survives a round trip. A
    // relative length has no CSS counterpart and becomes auto as well.
    case 0:
    case kHtmlLengthRelative:
      *out = CssLength{kCssUnitAuto, 0, 0};
      return 0;
    // *out is not written here, so the caller must check the result before using it.
    default:
      return -1;
  }
}

int IsContextDependentLength(const CssLength& length) {
  switch (length.unit) {
    // Em, ex and percent can't be converted without the caller's em, ex or base. Auto has no size
    // of its own, and the conversions above answer 0 for it.
    case kCssUnitAuto: case kCssUnitEm: case kCssUnitEx: case kCssUnitPercent:
      return 1;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Tree builder services
// ---------------------------------------------------------------------------

void StyleServiceParseStyleSheet(StyleEngine* engine, const char16_t* text, const Url* base, int final) {
  if (!engine) return;
  // Null text is fed with length 0, so a caller can signal the end of a sheet through the final
  // flag alone.
  int32_t length = text ? static_cast<int32_t>(sys_wcslen(text)) : 0;
  engine->ParseStyleSheet(text, length, kCssOriginStyleElement, base, final);
}

void StyleServiceBeginStyleSheet(StyleEngine* engine) {
  if (engine) engine->BeginStyleSheet();
}
