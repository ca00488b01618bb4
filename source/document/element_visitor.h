// ElementVisitor: the one search interface over the element tree.  A walk
// (HTMLDocument::Walk, HTMLElement::FindInSubtree) offers each element to
// the visitor before its children, in document order, and stops at the
// first element the visitor accepts.  A visitor either answers at once (the
// walk returns the element) or collects a result while refusing every
// element and is read after the walk.  Visitors live on the caller's stack.
//
// Names and ids compare ignoring ASCII case.  Tab order: an element whose
// tab index is -1 or -2 (above 0xFFFFFFFD unsigned) is not focusable; for
// ordering an index of 0 counts as 32768 (the sort key), so elements without
// an explicit index come after those with one; ties go by document order.
#pragma once

#include <cstdint>

class HTMLElement;

class ElementVisitor {
 public:
  virtual ~ElementVisitor() = default;
  // Nonzero stops the walk at the element.
  virtual int Match(HTMLElement* element, void* argument) = 0;
  // Whether the walk goes on into the documents that frames show (after
  // offering the frame element itself).
  virtual bool EntersFrameDocuments() const { return false; }
};

// The sort key of a tab index (0 counts as 32768).
int32_t TabSortKey(int32_t tab_index);
bool IsFocusableTabIndex(int32_t tab_index);

// --- Tab order --------------------------------------------------------------

// The next element after `current` with the same tab index, else the first
// element of the smallest greater key; null when there is none.
class NextInTabOrderFinder : public ElementVisitor {
 public:
  explicit NextInTabOrderFinder(HTMLElement* current);
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetResult() const { return result_; }

 private:
  HTMLElement* best_ = nullptr;
  int32_t best_index_ = -1;
  HTMLElement* current_;
  int32_t current_index_;
  HTMLElement* result_ = nullptr;
  bool passed_current_ = false;
};

// The last element before `current` with the same tab index, else the last
// element of the largest smaller key; null without a current element.
class PreviousInTabOrderFinder : public ElementVisitor {
 public:
  explicit PreviousInTabOrderFinder(HTMLElement* current);
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetResult() const { return best_; }

 private:
  HTMLElement* current_;
  HTMLElement* best_ = nullptr;
  int32_t best_index_ = -1;
  int32_t current_index_;
  bool passed_current_ = false;
};

// The first element with the smallest key; stops at once on tab index 1.
// The visible form counts only elements in view.
class FirstInTabOrderFinder : public ElementVisitor {
 public:
  explicit FirstInTabOrderFinder(bool visible_only = false) : visible_only_(visible_only) {}
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetResult() const { return best_; }

 private:
  HTMLElement* best_ = nullptr;
  int32_t best_index_ = -1;
  bool visible_only_;
};

// The last element with the largest key.
class LastInTabOrderFinder : public ElementVisitor {
 public:
  explicit LastInTabOrderFinder(bool visible_only = false) : visible_only_(visible_only) {}
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetResult() const { return best_; }

 private:
  HTMLElement* best_ = nullptr;
  int32_t best_index_ = -1;  // the sort key (32768 does not fit 16 bits)
  bool visible_only_;
};

class FirstVisibleInTabOrderFinder : public FirstInTabOrderFinder {
 public:
  FirstVisibleInTabOrderFinder() : FirstInTabOrderFinder(true) {}
};

class LastVisibleInTabOrderFinder : public LastInTabOrderFinder {
 public:
  LastVisibleInTabOrderFinder() : LastInTabOrderFinder(true) {}
};

// --- Searches ---------------------------------------------------------------

// The element whose id equals the text (getElementById).
class IdFinder : public ElementVisitor {
 public:
  explicit IdFinder(const char16_t* id) : id_(id) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* id_;
};

// The element whose name equals the text (no match when either is null).
class NameFinder : public ElementVisitor {
 public:
  explicit NameFinder(const char16_t* name) : name_(name) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* name_;
};

// The element for which MatchesNameOrId holds.
class NameOrIdFinder : public ElementVisitor {
 public:
  explicit NameOrIdFinder(const char16_t* text) : text_(text) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* text_;
};

// An element of the type for which MatchesNameOrId holds.
class TypeAndNameOrIdFinder : public ElementVisitor {
 public:
  TypeAndNameOrIdFinder(const char16_t* text, int32_t type) : text_(text), type_(type) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* text_;
  int32_t type_;
};

// The n-th (from 0) element of the type.
class NthOfTypeFinder : public ElementVisitor {
 public:
  NthOfTypeFinder(int32_t type, int32_t n) : type_(type), remaining_(n) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  int32_t type_;
  int32_t remaining_;
};

// The n-th (from 0) element of any kind.
class NthElementFinder : public ElementVisitor {
 public:
  explicit NthElementFinder(int32_t n) : remaining_(n) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  int32_t remaining_;
};

// The n-th element with a non-empty name equal to the text.
class NthByNameFinder : public ElementVisitor {
 public:
  NthByNameFinder(const char16_t* name, int32_t n) : name_(name), remaining_(n) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* name_;
  int32_t remaining_;
};

// An element of the type with a non-empty name equal to the text.
class TypeAndNameFinder : public ElementVisitor {
 public:
  TypeAndNameFinder(const char16_t* name, int32_t type) : name_(name), type_(type) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* name_;
  int32_t type_;
};

// MAP (42) by name.
class MapByNameFinder : public TypeAndNameFinder {
 public:
  explicit MapByNameFinder(const char16_t* name);
};

// A (1) by name, for scrolling to a fragment.
class AnchorByNameFinder : public TypeAndNameFinder {
 public:
  explicit AnchorByNameFinder(const char16_t* name);
};

// FRAME (26) or IFRAME (31) by name.
class FrameByNameFinder : public ElementVisitor {
 public:
  explicit FrameByNameFinder(const char16_t* name) : name_(name) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* name_;
};

// Counting from the start element (inclusive; from the first element when
// null), the n-th element (from 0) that has a display.
class NthDisplayedFinder : public ElementVisitor {
 public:
  NthDisplayedFinder(int32_t n, HTMLElement* start) : remaining_(n), start_(start), started_(!start) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  int32_t remaining_;
  HTMLElement* start_;
  bool started_;
};

// The n-th element (from 0) that has the id (when given), a name equal to
// the name (when given) and the type (unless -2).  The 8-bit form serves the
// engine's C interface.
class ElementFinder : public ElementVisitor {
 public:
  static constexpr int32_t kAnyType = -2;
  ElementFinder(int32_t n, const char16_t* id, const char16_t* name, int32_t type);
  ElementFinder(int32_t n, const char* id, const char* name, int32_t type);
  int Match(HTMLElement* element, void* argument) override;

 private:
  int32_t remaining_;
  const char16_t* id_ = nullptr;
  const char16_t* name_ = nullptr;
  const char* narrow_id_ = nullptr;
  const char* narrow_name_ = nullptr;
  int32_t type_;
};

// Never stops; remembers the last LI (41) whose ordinal equals the given one.
// The ordinal of a list item is read through the supplied function.
class ListItemByOrdinalFinder : public ElementVisitor {
 public:
  using OrdinalOf = int32_t (*)(HTMLElement* item);
  ListItemByOrdinalFinder(int32_t ordinal, OrdinalOf ordinal_of) : ordinal_(ordinal), ordinal_of_(ordinal_of) {}
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetResult() const { return result_; }

 private:
  int32_t ordinal_;
  OrdinalOf ordinal_of_;
  HTMLElement* result_ = nullptr;
};

// Stops at the first list (40), which it remembers, or at the first TABLE
// (57), which it does not.
class ListOrTableFinder : public ElementVisitor {
 public:
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetList() const { return list_; }

 private:
  HTMLElement* list_ = nullptr;
};

// --- Counters and actors (never stop the walk) --------------------------------

class TypeCounter : public ElementVisitor {
 public:
  explicit TypeCounter(int32_t type) : type_(type) {}
  int Match(HTMLElement* element, void* argument) override;
  int32_t GetCount() const { return count_; }

 private:
  int32_t type_;
  int32_t count_ = 0;
};

class NameCounter : public ElementVisitor {
 public:
  explicit NameCounter(const char16_t* name) : name_(name) {}
  int Match(HTMLElement* element, void* argument) override;
  int32_t GetCount() const { return count_; }

 private:
  const char16_t* name_;
  int32_t count_ = 0;
};

class ElementCounter : public ElementVisitor {
 public:
  int Match(HTMLElement* element, void* argument) override;
  int32_t GetCount() const { return count_; }

 private:
  int32_t count_ = 0;
};

// Walks OPTION elements (44) with a running index; the index of the last
// selected one (0 when none is).
class SelectedOptionFinder : public ElementVisitor {
 public:
  int Match(HTMLElement* element, void* argument) override;
  int32_t GetSelectedIndex() const { return selected_; }

 private:
  int32_t index_ = 0;
  int32_t selected_ = 0;
};

// StyleChanged (19) on every element.
class RestyleVisitor : public ElementVisitor {
 public:
  int Match(HTMLElement* element, void* argument) override;
};

// While a page is written, style changes that would walk the whole page wait
// for the end of the writing, where one walk does for all of them; a subtree
// of no more than this many elements is restyled at once instead.
constexpr uint32_t kRestyleAtOnceLimit = 64;

// Whether the subtree below and with `root` holds no more than `limit`
// elements; the walk stops once it has seen more.
bool SubtreeHoldsAtMost(HTMLElement* root, uint32_t limit);

// Sets or clears bits of every element's flag word.
class ElementFlagSetter : public ElementVisitor {
 public:
  ElementFlagSetter(uint32_t bits, bool set) : bits_(bits), set_(set) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  uint32_t bits_;
  bool set_;
};

// --- Composites ---------------------------------------------------------------

class TypeMatcher : public ElementVisitor {
 public:
  explicit TypeMatcher(int32_t type) : type_(type) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  int32_t type_;
};

class ElementMatcher : public ElementVisitor {
 public:
  explicit ElementMatcher(HTMLElement* element) : element_(element) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  HTMLElement* element_;
};

// Never stops; remembers the last element the inner visitor accepts (every
// element when there is none).
class LastMatchVisitor : public ElementVisitor {
 public:
  explicit LastMatchVisitor(ElementVisitor* inner) : inner_(inner) {}
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetResult() const { return last_; }

 private:
  ElementVisitor* inner_;
  HTMLElement* last_ = nullptr;
};

// Stops at an element either visitor accepts.
class EitherVisitor : public ElementVisitor {
 public:
  EitherVisitor(ElementVisitor* first, ElementVisitor* second) : first_(first), second_(second) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  ElementVisitor* first_;
  ElementVisitor* second_;
};

// Stops at the first element the second visitor accepts; before that,
// remembers the last element the first visitor accepts.
class UntilVisitor : public ElementVisitor {
 public:
  UntilVisitor(ElementVisitor* first, ElementVisitor* second) : first_(first), second_(second) {}
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetLastFirstMatch() const { return last_; }

 private:
  ElementVisitor* first_;
  ElementVisitor* second_;
  HTMLElement* last_ = nullptr;
};

// Offers elements to the first visitor until it accepts one; after that,
// stops at the next element the second accepts and remembers it.
class SequenceVisitor : public ElementVisitor {
 public:
  SequenceVisitor(ElementVisitor* first, ElementVisitor* second) : first_(first), second_(second) {}
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetResult() const { return result_; }

 private:
  ElementVisitor* first_;
  ElementVisitor* second_;
  bool first_done_ = false;
  HTMLElement* result_ = nullptr;
};
