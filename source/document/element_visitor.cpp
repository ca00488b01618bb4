/*
 * Decides, element by element, whether a walk over the element tree has found what its caller
 * wants. The walk calls Match with each element it reaches, and a nonzero answer ends it there.
 * Simple searches answer directly, while the tab order finders, counters and some composites keep
 * their best candidate or tally in fields and are read once the walk is over. That state is not
 * reset between walks, so a visitor that counts down or remembers something serves one walk. The
 * composites hand elements on to other visitors, whose own state advances only when they are
 * asked.
 */
#include "document/element_visitor.h"

#include <algorithm>
#include <cstdint>

#include "document/html_element.h"
#include "document/html_names.h"
#include "platform/sys.h"
#include "platform/wide_string.h"

namespace {

// A null on either side means no match, so two nulls are not equal and an element without the
// attribute is not found by a null text.
bool SameText(const char16_t* a, const char16_t* b) { return a && b && sys_wcsicmp(a, b) == 0; }

// A non-empty name equal to the text.
bool NamedAs(HTMLElement* element, const char16_t* name) {
  const char16_t* own = element->GetName();
  // The own[0] test keeps an element with an empty name from matching an empty search text.
  return own && own[0] && SameText(own, name);
}

}  // namespace

int32_t TabSortKey(int32_t tab_index) { return tab_index == 0 ? 32768 : tab_index; }

// The unsigned cast turns -1 into 0xFFFFFFFF and -2 into 0xFFFFFFFE, both above the limit, while 0
// and positive indexes stay below it. One comparison thus rejects just those two values; -3
// becomes 0xFFFFFFFD and still passes.
bool IsFocusableTabIndex(int32_t tab_index) { return static_cast<uint32_t>(tab_index) <= 0xFFFFFFFDu; }

// ---------------------------------------------------------------------------
// Tab order
// ---------------------------------------------------------------------------

NextInTabOrderFinder::NextInTabOrderFinder(HTMLElement* current)
    : current_(current), current_index_(current ? current->GetTabIndex() : -1) {}

int NextInTabOrderFinder::Match(HTMLElement* element, void*) {
  int32_t index = element->GetTabIndex();
  if (!IsFocusableTabIndex(index)) return 0;
  // The current element only marks the position in the walk. If its own index is not focusable,
  // the test above returns first and the mark is never set, so only the greater-key search below
  // can give a result.
  if (element == current_) {
    passed_current_ = true;
    return 0;
  }
  // A later element with the same index wins outright: it replaces any candidate held in result_
  // and ends the walk.
  if (passed_current_ && index == current_index_) {
    result_ = element;
    return 1;
  }
  int32_t key = TabSortKey(index);
  // The strict comparison with the best key keeps the earliest element among equals. With a
  // current index of 2 and later indexes 0, 5, 5, the keys are 32768, 5, 5, and the first 5 is the
  // result.
  if (key > TabSortKey(current_index_) && (!best_ || key < TabSortKey(best_index_))) {
    best_ = element;
    best_index_ = index;
    result_ = element;
  }
  return 0;
}

PreviousInTabOrderFinder::PreviousInTabOrderFinder(HTMLElement* current)
    : current_(current), current_index_(current ? current->GetTabIndex() : -1) {}

int PreviousInTabOrderFinder::Match(HTMLElement* element, void*) {
  if (!current_) return 0;
  int32_t index = element->GetTabIndex();
  if (!IsFocusableTabIndex(index)) return 0;
  if (element == current_) {
    passed_current_ = true;
    return 0;
  }
  int32_t key = TabSortKey(index);
  int32_t current_key = TabSortKey(current_index_);
  // Elements sharing the current key count only before the current element, each replacing the
  // last. Once one is held, best_index_ has the current key, so no smaller key can pass the >=
  // test below and displace it.
  if (!passed_current_ && key == current_key) {
    best_ = element;
    best_index_ = index;
  } else if (key < current_key && (!best_ || key >= TabSortKey(best_index_))) {
    best_ = element;
    best_index_ = index;
  }
  return 0;
}

int FirstInTabOrderFinder::Match(HTMLElement* element, void*) {
  int32_t index = element->GetTabIndex();
  if (!IsFocusableTabIndex(index)) return 0;
  if (visible_only_ && !element->IsInView()) return 0;
  if (!best_ || TabSortKey(index) < TabSortKey(best_index_)) {
    best_ = element;
    best_index_ = index;
  }
  // No positive index sorts before 1, and ties go to the earlier element, so nothing later with a
  // positive or zero index could win.
  return index == 1 ? 1 : 0;
}

int LastInTabOrderFinder::Match(HTMLElement* element, void*) {
  int32_t index = element->GetTabIndex();
  if (!IsFocusableTabIndex(index)) return 0;
  if (visible_only_ && !element->IsInView()) return 0;
  int32_t key = TabSortKey(index);
  // best_index_ holds a sort key here, not a raw tab index as in the other finders, so it is
  // compared without another TabSortKey call.
  if (!best_ || key >= best_index_) {
    best_ = element;
    best_index_ = key;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

int IdFinder::Match(HTMLElement* element, void*) { return SameText(element->GetId(), id_) ? 1 : 0; }

// Unlike NamedAs, this lets an empty name match an empty text.
int NameFinder::Match(HTMLElement* element, void*) { return SameText(element->GetName(), name_) ? 1 : 0; }

int NameOrIdFinder::Match(HTMLElement* element, void*) { return element->MatchesNameOrId(text_); }

int TypeAndNameOrIdFinder::Match(HTMLElement* element, void*) {
  return element->GetElementType() == type_ && element->MatchesNameOrId(text_) ? 1 : 0;
}

int NthOfTypeFinder::Match(HTMLElement* element, void*) {
  if (element->GetElementType() != type_) return 0;
  // The count drops only for elements of the type, and the test uses the value before the
  // decrement. With n = 2 the first two are refused at 2 and 1, and the third is accepted at 0.
  return remaining_-- == 0 ? 1 : 0;
}

int NthElementFinder::Match(HTMLElement*, void*) { return remaining_-- == 0 ? 1 : 0; }

int NthByNameFinder::Match(HTMLElement* element, void*) {
  if (!NamedAs(element, name_)) return 0;
  return remaining_-- == 0 ? 1 : 0;
}

int TypeAndNameFinder::Match(HTMLElement* element, void*) {
  return element->GetElementType() == type_ && NamedAs(element, name_) ? 1 : 0;
}

MapByNameFinder::MapByNameFinder(const char16_t* name) : TypeAndNameFinder(name, kElementMap) {}

AnchorByNameFinder::AnchorByNameFinder(const char16_t* name) : TypeAndNameFinder(name, kElementAnchor) {}

int FrameByNameFinder::Match(HTMLElement* element, void*) {
  int32_t type = element->GetElementType();
  return (type == kElementFrame || type == kElementIFrame) && NamedAs(element, name_) ? 1 : 0;
}

int NthDisplayedFinder::Match(HTMLElement* element, void*) {
  if (!started_) {
    // Elements ahead of the start are skipped uncounted. The start element itself falls through to
    // the display test, so it can be number 0; if the walk never meets it, nothing matches.
    if (element != start_) return 0;
    started_ = true;
  }
  if (!element->GetExistingDisplay()) return 0;
  return remaining_-- == 0 ? 1 : 0;
}

ElementFinder::ElementFinder(int32_t n, const char16_t* id, const char16_t* name, int32_t type)
    : remaining_(n), id_(id), name_(name), type_(type) {}

ElementFinder::ElementFinder(int32_t n, const char* id, const char* name, int32_t type)
    : remaining_(n), narrow_id_(id), narrow_name_(name), type_(type) {}

// A criterion left null is not tested. The two constructors fill separate wide and narrow fields,
// so at most one form of id and name applies. The countdown comes last, so only elements that pass
// all the tests use up a number.
int ElementFinder::Match(HTMLElement* element, void*) {
  if (type_ != kAnyType && element->GetElementType() != type_) return 0;
  const char16_t* id = element->GetId();
  if (id_ && !SameText(id, id_)) return 0;
  if (narrow_id_ && (!id || CompareWideNarrowNoCase(id, narrow_id_) != 0)) return 0;
  const char16_t* name = element->GetName();
  if (name_ && !SameText(name, name_)) return 0;
  if (narrow_name_ && (!name || CompareWideNarrowNoCase(name, narrow_name_) != 0)) return 0;
  return remaining_-- == 0 ? 1 : 0;
}

int ListItemByOrdinalFinder::Match(HTMLElement* element, void*) {
  // Without an ordinal function nothing matches. Later matches overwrite earlier ones because the
  // walk is never stopped.
  if (element->GetElementType() == kElementLi && ordinal_of_ && ordinal_of_(element) == ordinal_) {
    result_ = element;
  }
  return 0;
}

int ListOrTableFinder::Match(HTMLElement* element, void*) {
  int32_t type = element->GetElementType();
  if (type == kElementList) {
    list_ = element;
    return 1;
  }
  // Stopping at a table leaves list_ null, which is how a caller tells a table, or no hit at all,
  // from a list.
  return type == kElementTable ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Counters and actors
// ---------------------------------------------------------------------------

int TypeCounter::Match(HTMLElement* element, void*) {
  if (element->GetElementType() == type_) ++count_;
  return 0;
}

int NameCounter::Match(HTMLElement* element, void*) {
  if (NamedAs(element, name_)) ++count_;
  return 0;
}

int ElementCounter::Match(HTMLElement*, void*) {
  ++count_;
  return 0;
}

int SelectedOptionFinder::Match(HTMLElement* element, void*) {
  if (element->GetElementType() != kElementOption) return 0;
  // The index advances for options only, and a later selected option overwrites an earlier one:
  // with the second and third of three selected, the result is 2. A result of 0 can mean the first
  // option or none.
  if (element->GetChecked()) selected_ = index_;
  ++index_;
  return 0;
}

int RestyleVisitor::Match(HTMLElement* element, void*) {
  element->StyleChanged(kChangeStyle);
  return 0;
}

bool SubtreeHoldsAtMost(HTMLElement* root, uint32_t limit) {
  // A missing root counts as an empty subtree, which fits within any limit.
  if (!root) return true;
  // Holding more than `limit` elements is having an element numbered `limit`.
  NthElementFinder finder(static_cast<int32_t>(std::min<uint32_t>(limit, INT32_MAX)));
  // With a limit of 64, the finder accepts the 65th element, so finding nothing means there are 64
  // or fewer.
  return root->FindInSubtree(&finder, nullptr) == nullptr;
}

int ElementFlagSetter::Match(HTMLElement* element, void*) {
  if (set_) {
    element->SetFlags(bits_);
  } else {
    element->ClearFlags(bits_);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Composites
// ---------------------------------------------------------------------------

int TypeMatcher::Match(HTMLElement* element, void*) { return element->GetElementType() == type_ ? 1 : 0; }

int ElementMatcher::Match(HTMLElement* element, void*) { return element == element_ ? 1 : 0; }

int LastMatchVisitor::Match(HTMLElement* element, void* argument) {
  // The inner visitor's acceptance is recorded but not passed on, so the walk continues to the
  // end.
  if (!inner_ || inner_->Match(element, argument)) last_ = element;
  return 0;
}

int EitherVisitor::Match(HTMLElement* element, void* argument) {
  // The second visitor is not asked about an element the first accepts, which matters if it counts
  // or collects.
  return (first_->Match(element, argument) || second_->Match(element, argument)) ? 1 : 0;
}

int UntilVisitor::Match(HTMLElement* element, void* argument) {
  // The stopping visitor is asked first, so the element that ends the walk is neither offered to
  // the first visitor nor recorded in last_.
  if (second_->Match(element, argument)) return 1;
  if (first_->Match(element, argument)) last_ = element;
  return 0;
}

int SequenceVisitor::Match(HTMLElement* element, void* argument) {
  if (!first_done_) {
    if (first_->Match(element, argument)) first_done_ = true;
    // The element that completes the first step is not offered to the second visitor, so the
    // result always comes after it in the walk, even if both would accept the same element.
    return 0;
  }
  if (second_->Match(element, argument)) {
    result_ = element;
    return 1;
  }
  return 0;
}
