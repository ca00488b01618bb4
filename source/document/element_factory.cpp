// Element factories, implied ends, table repair, form membership and list
// numbering of the tree builder.
#include "document/element_factory.h"

#include <new>

#include "document/html_document.h"
#include "document/html_elements.h"
#include "document/html_names.h"
#include "document/tree_builder.h"

namespace {

// The element types that never stay open for children: the empty tags, the
// form inputs and TEXTAREA (which take their text themselves), frames,
// pictures, text nodes and the classless elements.
constexpr int32_t kLeafTypes[] = {
    kElementArea,         kElementBase,          kElementBr,          kElementSubmitInput,
    kElementCheckboxInput, kElementTextInput,    kElementTextArea,    kElementGeneric,
    kElementFrame,        kElementHiddenInput,   kElementHr,          kElementIFrame,
    kElementImg,          kElementButtonInput,   kElementPasswordInput, kElementResetInput,
    kElementRadioInput,   kElementSpacer,        kElementTextNode,
};

// Built at compile time and indexed by element type: 1 lets the element stay open for children, 0
// keeps it off the stack. A type missing from kLeafTypes counts as open, so a new childless type
// has to be listed there.
struct PushTable {
  uint8_t open[kElementTypeCount] = {};
  constexpr PushTable() {
    for (uint8_t& entry : open) entry = 1;
    for (int32_t type : kLeafTypes) open[type] = 0;
  }
};
constexpr PushTable kPushTable;

}  // namespace

// Types outside 0 to kElementTypeCount - 1, such as -1, answer 0, so the table is never read out
// of bounds.
int IsContainerType(int32_t type) {
  return type >= 0 && type < kElementTypeCount ? kPushTable.open[type] : 0;
}

// The default predicate of CloseElementOfType: 1 lets the search for the element to close pass
// over this open one and close it too. CENTER is refused before its display kind is asked, so with
// a CENTER open inside a B, the end tag of the B closes nothing.
int IsImplicitlyClosable(HTMLElement* element) {
  switch (element->GetElementType()) {
    case kElementDd:
    case kElementDt:
    case kElementForm:
    case kElementLi:
    case kElementOption:
    case kElementParagraph:
    case kElementSelect:
      return 1;
    case kElementCenter:
      return 0;
    default:
      return element->GetDisplayKind() == kDisplayInlineFlow ? 1 : 0;
  }
}

// Predicate for the DIV and DL end tags: the search crosses everything except the parts of a table
// and SELECT. An end tag inside a cell therefore cannot close a DIV that was opened outside the
// table.
int IsNotTablePart(HTMLElement* element) {
  switch (element->GetElementType()) {
    case kElementSelect:
    case kElementTable:
    case kElementTableCell:
    case kElementTableRow:
      return 0;
    default:
      return 1;
  }
}

// Keeps the search for an open DT or DD inside the nearest DL, so the items of a nested list do
// not end those of the outer one.
int IsNotDefinitionList(HTMLElement* element) {
  return element->GetElementType() == kElementDl ? 0 : 1;
}

// Bounds the search for a row or cell at the nearest table, so a nested table cannot close the row
// or cell that holds it.
int IsNotTable(HTMLElement* element) { return element->GetElementType() == kElementTable ? 0 : 1; }

// Stands in for the other predicates while kModeClosing is set: only an innermost element of the
// wanted type can then be closed.
int NeverMatches(HTMLElement*) { return 0; }

namespace {

// The elements whose closing starts a line whatever their boxes are.
bool ClosingStartsLine(int32_t tag_id) {
  switch (tag_id) {
    case kTagOl: case kTagP: case kTagUl: case kTagMenu: case kTagBlockquote: case kTagDd:
    case kTagDir: case kTagDl: case kTagDt: case kTagH1: case kTagH2: case kTagH3: case kTagH4:
    case kTagH5: case kTagH6:
      return true;
    default:
      return false;
  }
}

// Answers null when memory runs out. MakeElementForTag also answers null for a tag without a
// class, so its callers cannot tell the two apart.
template <class T>
HTMLElement* Make(const HtmlToken* tag, HTMLDocument* document) {
  return new (std::nothrow) T(tag, document);
}

// A TR start tag without attributes, for the rows the builder implies.
const HtmlToken* ImpliedRowTag() {
  // One token serves all implied rows. It is filled on first use and handed out as const, because
  // every later row reads the same one.
  static HtmlToken token;
  static bool made = false;
  if (!made) {
    InitTagToken(&token, kTagTr);
    made = true;
  }
  return &token;
}

// The last LI of a list, not counting the items of lists nested inside it.
HTMLListItemElement* LastItemIn(HTMLElement* container) {
  // Walks backwards and descends into other children, so the first LI met is the last in document
  // order. With an LI and then a DIV holding another LI, the one in the DIV is found.
  for (HTMLElement* child = container->GetLastChild(); child; child = child->GetPreviousSibling()) {
    int32_t type = child->GetElementType();
    if (type == kElementLi) return static_cast<HTMLListItemElement*>(child);
    if (type == kElementList) continue;
    if (HTMLListItemElement* found = LastItemIn(child)) return found;
  }
  return nullptr;
}

// The element type an end tag closes with the default predicate, or -1.
int32_t DefaultCloseType(int32_t tag_id) {
  switch (tag_id) {
    case kTagA: case kTagAddress: case kTagB: case kTagBig: case kTagBlockquote:
    case kTagCenter: case kTagCite: case kTagCode: case kTagSamp: case kTagTt: case kTagDel:
    case kTagEm: case kTagFont: case kTagFrameset: case kTagH1: case kTagH2: case kTagH3:
    case kTagH4: case kTagH5: case kTagH6: case kTagI: case kTagVar: case kTagIns: case kTagKbd:
    case kTagLabel: case kTagLi: case kTagMap: case kTagNobr: case kTagOl: case kTagUl:
    case kTagP: case kTagPre: case kTagS: case kTagStrike: case kTagSmall: case kTagSpan:
    case kTagStrong: case kTagU:
      return TagTypeTable[tag_id];
    // DIR and MENU are built as HTMLUListElement, so their end tags look for an open list.
    case kTagDir:
    case kTagMenu:
      return kElementList;
    default:
      return -1;
  }
}

}  // namespace

// The new element has no parent yet and belongs to the caller, which must insert it or delete it.
HTMLElement* MakeElementForTag(const HtmlToken* tag, HTMLDocument* document) {
  switch (tag->tagId) {
    case kTagA: return Make<HTMLAnchorElement>(tag, document);
    case kTagAddress: return Make<HTMLAddressElement>(tag, document);
    case kTagArea: return Make<HTMLAreaElement>(tag, document);
    case kTagB: return Make<HTMLBoldElement>(tag, document);
    case kTagBig: return Make<HTMLBigElement>(tag, document);
    case kTagCenter: return Make<HTMLCenterElement>(tag, document);
    case kTagCite: return Make<HTMLCiteElement>(tag, document);
    case kTagCode: case kTagSamp: case kTagTt: return Make<HTMLCodeElement>(tag, document);
    case kTagDel: return Make<HTMLDelElement>(tag, document);
    case kTagEm: return Make<HTMLEmphasisElement>(tag, document);
    case kTagFont: return Make<HTMLFontElement>(tag, document);
    case kTagI: case kTagVar: return Make<HTMLItalicElement>(tag, document);
    case kTagIns: return Make<HTMLInsElement>(tag, document);
    case kTagKbd: return Make<HTMLKbdElement>(tag, document);
    case kTagLabel: return Make<HTMLLabelElement>(tag, document);
    case kTagNobr: return Make<HTMLNoBreakElement>(tag, document);
    case kTagS: case kTagStrike: return Make<HTMLStrikeElement>(tag, document);
    case kTagSmall: return Make<HTMLSmallElement>(tag, document);
    case kTagSpan: return Make<HTMLSpanElement>(tag, document);
    case kTagStrong: return Make<HTMLStrongElement>(tag, document);
    case kTagU: return Make<HTMLUnderlineElement>(tag, document);
    case kTagBlockquote: return Make<HTMLBlockquoteElement>(tag, document);
    case kTagDiv: return Make<HTMLDivElement>(tag, document);
    case kTagDl: return Make<HTMLDListElement>(tag, document);
    case kTagH1: case kTagH2: case kTagH3: case kTagH4: case kTagH5: case kTagH6:
      return Make<HTMLHeadingElement>(tag, document);
    case kTagOl: return Make<HTMLOListElement>(tag, document);
    case kTagUl: case kTagDir: case kTagMenu: return Make<HTMLUListElement>(tag, document);
    case kTagBr: return Make<HTMLBRElement>(tag, document);
    case kTagDt: return Make<HTMLDTElement>(tag, document);
    case kTagDd: return Make<HTMLDDElement>(tag, document);
    case kTagForm: return Make<HTMLFormElement>(tag, document);
    case kTagFrame: return Make<HTMLFrameElement>(tag, document);
    case kTagFrameset: return Make<HTMLFrameSetElement>(tag, document);
    case kTagHr: return Make<HTMLHRElement>(tag, document);
    case kTagIframe: return Make<HTMLIFrameElement>(tag, document);
    case kTagImg: return Make<HTMLImageElement>(tag, document);
    case kTagLi: return Make<HTMLListItemElement>(tag, document);
    case kTagMap: return Make<HTMLMapElement>(tag, document);
    case kTagOption: return Make<HTMLOptionElement>(tag, document);
    case kTagP: return Make<HTMLParagraphElement>(tag, document);
    case kTagPre: return Make<HTMLPreElement>(tag, document);
    case kTagScript: return Make<HTMLScriptElement>(tag, document);
    case kTagSelect: return Make<HTMLSelectElement>(tag, document);
    case kTagSpacer: return Make<HTMLSpacerElement>(tag, document);
    case kTagTable: return Make<HTMLTableElement>(tag, document);
    case kTagTd: case kTagTh: return Make<HTMLTableCellElement>(tag, document);
    case kTagTextarea: return Make<HTMLTextAreaElement>(tag, document);
    case kTagTr: return Make<HTMLTableRowElement>(tag, document);
    case kTagInput: {
      const char16_t* type = GetTokenAttribute(tag, kAttrType);
      // An INPUT without a type attribute is a text field. One whose type has no class gives null,
      // which makes StartElementTag answer false.
      int32_t input = type ? LookupInputType(type, 0) : kInputText;
      switch (input) {
        case kInputText: return Make<HTMLTextInputElement>(tag, document);
        case kInputButton: return Make<HTMLInputButton>(tag, document);
        case kInputCheckbox: return Make<HTMLCheckboxElement>(tag, document);
        case kInputHidden: return Make<HTMLHiddenElement>(tag, document);
        case kInputImage: return Make<HTMLImageElement>(tag, document);
        case kInputPassword: return Make<HTMLPasswordElement>(tag, document);
        case kInputRadio: return Make<HTMLRadioElement>(tag, document);
        case kInputReset: return Make<HTMLResetElement>(tag, document);
        case kInputSubmit: return Make<HTMLSubmitElement>(tag, document);
        default: return nullptr;  // "file" and unknown types
      }
    }
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Start tags
// ---------------------------------------------------------------------------

HTMLElement* TreeBuilder::Place(HTMLElement* element, const HtmlToken* tag, bool finish) {
  if (!element) return nullptr;
  // Attributes come before insertion, because AppendAndPushOfType may ask for the element's break
  // flags and display kind while inserting it.
  element->ApplyAttributes(tag, GetDocument(), &scratch_, 1);
  InsertElement(element);
  if (!element->GetParent()) {
    // Nowhere to go (the open element vanished).
    delete element;
    return nullptr;
  }
  if (finish) element->FinishElement();
  return element;
}

// Closes directly nested paragraphs one level at a time but never the root at depth 0. False means
// the root itself is a paragraph, which cannot be closed; the callers then drop the tag.
bool TreeBuilder::CloseOpenParagraphs() {
  while (depth_ > 0 && InnermostType() == kElementParagraph) PopTo(depth_ - 1);
  return !(depth_ == 0 && InnermostType() == kElementParagraph);
}

// True means the tag is dealt with, even if its element was dropped; false means no element could
// be made for it. Cases that break only close what the tag implies and set the line start, then
// share the creation at the end. Cases that return have handled their element themselves.
bool TreeBuilder::StartElementTag(HtmlToken* token) {
  HTMLDocument* document = GetDocument();
  switch (token->tagId) {
    case kTagA:
      // Anchors do not nest: a new one ends the open one, as far as the default predicate lets the
      // search reach.
      CloseElementOfType(kElementAnchor, nullptr);
      break;
    case kTagAddress: case kTagBlockquote: case kTagDiv: case kTagDl: case kTagH1: case kTagH2:
    case kTagH3: case kTagH4: case kTagH5: case kTagH6: case kTagOl: case kTagUl: case kTagDir:
    case kTagMenu: case kTagBr:
      line_start_ = 1;
      break;
    case kTagDt:
    case kTagDd:
      // Either kind may be open, so both are tried. For a DD after an open DT in a DL, the first
      // search passes the DT and stops at the DL, and the second closes the DT.
      CloseElementOfType(kElementDd, IsNotDefinitionList);
      CloseElementOfType(kElementDt, IsNotDefinitionList);
      line_start_ = 1;
      break;
    case kTagForm: {
      HTMLElement* form = MakeElementForTag(token, document);
      if (form) {
        form->ApplyAttributes(token, document, &scratch_, 1);
        InsertElement(form);
        if (!form->GetParent()) {
          delete form;
          form = nullptr;
        }
      }
      // Later elements join the form through this reference and not through the stack, so they
      // still belong to it after the FORM element has been popped. If the form could not be made
      // or placed, null is assigned, so that they do not join an earlier form.
      AssignWeakRef(&current_form_, form);
      return true;
    }
    case kTagFrameset: case kTagMap: case kTagSpacer: case kTagScript:
      Place(MakeElementForTag(token, document), token, false);
      // Set even when no element was placed, so the builder enters script mode for the source
      // either way.
      if (token->tagId == kTagScript) mode_ |= kModeScript;
      return true;
    case kTagHr: {
      if (InnermostType() == kElementParagraph && !CloseOpenParagraphs()) return true;
      HTMLElement* rule = MakeElementForTag(token, document);
      if (!rule) return true;
      rule->ApplyAttributes(token, document, &scratch_, 1);
      // Set before the insertion, so AppendAndPushOfType need not ask about the rule's box.
      line_start_ = 1;
      InsertElement(rule);
      if (!rule->GetParent()) {
        delete rule;
        return true;
      }
      rule->FinishElement();
      return true;
    }
    case kTagLi:
      StartListItem(token);
      return true;
    case kTagOption:
      if (mode_ & kModeOption) {
        CloseElementOfType(kElementOption, nullptr);
        // Closing an OPTION element finishes its text through OnElementClosed. If the mode is
        // still set, no such element was closed, and the text is finished here.
        if (mode_ & kModeOption) FinishOptionText();
      }
      break;
    case kTagP:
      line_start_ = 1;
      if (InnermostType() == kElementParagraph && !CloseOpenParagraphs()) return true;
      break;
    case kTagPre:
      if (Place(MakeElementForTag(token, document), token, true)) mode_ |= kModePre;
      return true;
    case kTagTable:
      line_start_ = 1;
      // A TABLE directly inside a table replaces it. Inside a cell the innermost type is not a
      // table, so the new one nests.
      if (InnermostType() == kElementTable) CloseTable();
      break;
    case kTagTd:
    case kTagTh: {
      line_start_ = 1;
      int32_t type = InnermostType();
      // With a table or row innermost there is no cell to end, and InsertElementOfType supplies a
      // missing row. Otherwise the open cell is closed together with whatever is open inside it;
      // outside a table the search finds none and changes nothing.
      if (type != kElementTable && type != kElementTableRow) CloseTableCell();
      break;
    }
    case kTagTr:
      StartTableRow(token);
      return true;
    default:
      break;
  }
  HTMLElement* element = MakeElementForTag(token, document);
  if (!element) return false;
  Place(element, token, true);
  return true;
}

void TreeBuilder::StartListItem(HtmlToken* token) {
  CloseElementOfType(kElementLi, nullptr);
  line_start_ = 1;
  HTMLDocument* document = GetDocument();
  auto* item = new (std::nothrow) HTMLListItemElement(token, document);
  if (!item) return;
  HTMLElement* list = nullptr;
  // Goes down to depth 0, unlike the closing searches, because the root can be the list that
  // numbers the item. A table ends the search: a list around it does not number items inside its
  // cells.
  for (int32_t i = depth_; i >= 0; --i) {
    HTMLElement* element = ElementAt(i);
    if (!element) continue;
    int32_t type = stack_types_[i];
    if (type == kElementTable) break;
    if (type == kElementList) {
      list = element;
      break;
    }
  }
  if (list) {
    HTMLListItemElement* last = LastItemIn(list);
    // Numbering continues from the last item's own ordinal, not from a count. In a list starting
    // at 5 the first item gets 5 and the next 6.
    item->SetOrdinal(last ? static_cast<int16_t>(last->GetOrdinal() + 1)
                          : static_cast<HTMLListElement*>(list)->GetStart());
  }
  InsertElement(item);
  if (!item->GetParent()) {
    delete item;
    return;
  }
  // Applied after the ordinal is set, unlike in Place, so whatever the attributes write comes
  // last.
  item->ApplyAttributes(token, document, &scratch_, 1);
  item->FinishElement();
}

// A null token asks for an implied row, as for a cell placed directly in a table. The row open in
// the nearest table is closed first, with its cell and the contents of that cell.
void TreeBuilder::StartTableRow(const HtmlToken* token) {
  line_start_ = 1;
  int32_t type = InnermostType();
  if (type != kElementTable) {
    if (type == kElementTableCell) CloseTableCell();
    CloseTableRow();
  }
  Place(new (std::nothrow) HTMLTableRowElement(token ? token : ImpliedRowTag(), GetDocument()),
        token ? token : ImpliedRowTag(), true);
}

// ---------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------

void TreeBuilder::InsertElement(HTMLElement* element) {
  InsertElementOfType(element, element->GetElementType());
}

// Chooses the parent by the innermost open type. It can return without placing the element when
// nothing is open, so callers that own the element check GetParent() afterwards. The given type,
// not the element's own, decides the placement and is what the stack records.
void TreeBuilder::InsertElementOfType(HTMLElement* element, int32_t type) {
  HTMLElement* form = current_form_ ? static_cast<HTMLElement*>(current_form_->Get()) : nullptr;
  if (type != kElementForm && form) element->SetForm(form);
  // These go in at the current element, even directly inside a table or row, where other content
  // is moved out.
  if (type == kElementForm || type == kElementHiddenInput || type == kElementMap ||
      type == kElementScript) {
    AppendAndPushOfType(element, type);
    return;
  }
  for (;;) {
    HTMLElement* current = GetCurrentElement();
    if (!current) return;
    int32_t current_type = stack_types_[depth_];
    if (current_type == kElementTable) {
      if (type == kElementTable) {
        // After a successful close the loop looks again at what is now innermost; each turn pops
        // at least one level, so it ends. CloseTable fails here only for a table at depth 0, which
        // then takes the new one as a child.
        if (CloseTable() == 0) continue;
        AppendAndPushOfType(element, type);
      } else if (type == kElementTableCell) {
        // The implied row becomes innermost, so the cell is appended to it.
        StartTableRow(nullptr);
        AppendAndPushOfType(element, type);
      } else if (type == kElementTableRow) {
        AppendAndPushOfType(element, type);
      } else {
        PlaceBeforeTable(element, current);
      }
      return;
    }
    if (current_type == kElementTableRow) {
      if (type == kElementTable) {
        CloseTableRow();
        CloseTable();
        AppendAndPushOfType(element, type);
      } else if (type == kElementTableCell) {
        AppendAndPushOfType(element, type);
      } else {
        PlaceAfterTable(element, current);
      }
      return;
    }
    AppendAndPushOfType(element, type);
    return;
  }
}

namespace {
HTMLElement* Held(WeakRef* ref) { return ref ? static_cast<HTMLElement*>(ref->Get()) : nullptr; }
}  // namespace

// Finds the nearest sibling before the table that is not generic; found is false when there is
// none. The remembered place saves rescanning a long run of generic elements for each new piece of
// content, and it counts only while the neighbours recorded with it are unchanged.
HTMLElement* TreeBuilder::FindBeforeTableSibling(HTMLElement* table, HTMLElement* parent,
                                                 bool* found) {
  BeforeTablePlace& place = before_table_;
  if (Held(place.table) == table && table->GetPreviousSibling() == Held(place.before_table)) {
    HTMLElement* sibling = Held(place.sibling);
    if (place.has_sibling && sibling && sibling->GetParent() == parent &&
        sibling->GetNextSibling() == Held(place.after_sibling)) {
      *found = true;
      return sibling;
    }
    // The remembered answer was that no such sibling exists; it holds while the parent's first
    // child is the same.
    if (!place.has_sibling && parent->GetFirstChild() == Held(place.after_sibling)) {
      *found = false;
      return nullptr;
    }
  }
  // For the children P, generic, generic, TABLE this steps over both generic elements and answers
  // the P.
  HTMLElement* sibling = table->GetPreviousSibling();
  while (sibling && sibling->GetElementType() == kElementGeneric) {
    sibling = sibling->GetPreviousSibling();
  }
  *found = sibling != nullptr;
  return sibling;
}

// Must run after the element is placed, because it records the neighbours as they stand then.
// FindBeforeTableSibling compares them on the next call to notice changes made in between.
void TreeBuilder::RememberBeforeTable(HTMLElement* table, HTMLElement* parent,
                                      HTMLElement* sibling, HTMLElement* placed) {
  BeforeTablePlace& place = before_table_;
  // A placed element that is not generic is the nearest sibling from now
  // on when it went into the table's parent.
  if (placed->GetParent() == parent && placed->GetElementType() != kElementGeneric) {
    sibling = placed;
  }
  AssignWeakRef(&place.table, table);
  AssignWeakRef(&place.sibling, sibling);
  place.has_sibling = sibling != nullptr;
  AssignWeakRef(&place.after_sibling,
                sibling ? sibling->GetNextSibling() : parent->GetFirstChild());
  AssignWeakRef(&place.before_table, table->GetPreviousSibling());
}

void TreeBuilder::ForgetBeforeTable() {
  ReleaseWeakRef(before_table_.table);
  ReleaseWeakRef(before_table_.sibling);
  ReleaseWeakRef(before_table_.after_sibling);
  ReleaseWeakRef(before_table_.before_table);
  // Clears the released references, so they cannot be used or released again.
  before_table_ = BeforeTablePlace();
}

// Content that may not stand directly in a table goes before it. The element is not pushed, so the
// table stays innermost and the next tag is still judged against it.
void TreeBuilder::PlaceBeforeTable(HTMLElement* element, HTMLElement* table) {
  HTMLElement* parent = table->GetParent();
  if (!parent) {
    // A table with nothing around it (the root of a fragment) keeps it.
    table->AppendChild(element);
    return;
  }
  bool found = false;
  HTMLElement* sibling = FindBeforeTableSibling(table, parent, &found);
  if (!found) {
    parent->PrependChild(element);
  } else {
    // The descent stops after as many levels as elements may be open, so
    // text piling up before a table cannot nest ever deeper.
    HTMLElement* node = sibling;
    bool placed = false;
    // Follows last children down from the sibling. With a P holding a text node before the table,
    // the walk ends at that leaf and new text goes after it, inside the P. An empty container
    // takes the element itself.
    for (int32_t level = 0; IsContainerType(node->GetElementType()) && level < kStackSize;
         ++level) {
      HTMLElement* last = node->GetLastChild();
      if (!last) {
        node->AppendChild(element);
        placed = true;
        break;
      }
      node = last;
    }
    if (!placed) node->GetParent()->InsertChildAfter(element, node);
  }
  RememberBeforeTable(table, parent, sibling, element);
}

// Climbs from the row to its table and appends to the end of the table's parent. With no table
// above, or a table without a parent, the topmost node reached takes the element. Nothing is
// pushed, so the row stays open.
void TreeBuilder::PlaceAfterTable(HTMLElement* element, HTMLElement* row) {
  HTMLElement* node = row;
  while (node->GetElementType() != kElementTable && node->GetParent()) node = node->GetParent();
  if (node->GetElementType() == kElementTable && node->GetParent()) {
    node->GetParent()->AppendChild(element);
  } else {
    node->AppendChild(element);
  }
}

void TreeBuilder::AppendAndPush(HTMLElement* element) {
  AppendAndPushOfType(element, element->GetElementType());
}

void TreeBuilder::AppendAndPushOfType(HTMLElement* element, int32_t type) {
  HTMLElement* current = GetCurrentElement();
  // The element is left without a parent, which is how callers learn that it was not placed.
  if (!current) return;
  current->AppendChild(element);
  // A line already starting needs no answer about the element's box (a
  // text node never breaks the line).
  if (!line_start_ && type != kElementTextNode && (element->GetBreakFlags() & kBreakBefore) &&
      element->GetDisplayKind() != kDisplayInlineFlow) {
    line_start_ = 1;
  }
  if (!IsContainerType(type)) return;
  // The last usable index is kStackSize - 1. From there on the element stays in the tree but is
  // not opened.
  if (depth_ >= kStackSize - 1) {
    // Its would-be children go to the innermost open element instead; only
    // a SCRIPT still takes its source, which must not become page text.
    if (type == kElementScript) AssignWeakRef(&unopened_script_, element);
    return;
  }
  WeakRef* ref = element->GetWeakRef();
  if (!ref) return;
  ++depth_;
  // The stack keeps this reference until PopTo releases it. The type is stored beside it, so
  // searches can compare types without asking the element.
  stack_[depth_] = ref;
  stack_types_[depth_] = static_cast<int16_t>(type);
  element->SetFlags(kFlagOpenInBuilder);
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

int32_t TreeBuilder::InnermostType() const {
  // Answers -1 when the innermost element no longer exists, since its stored type would be stale.
  return GetCurrentElement() ? stack_types_[depth_] : -1;
}

// Searches outwards from the innermost element and never reaches the root at depth 0. The type is
// compared before the predicate is asked, so a predicate can refuse the very type being sought.
// With B and then P open above the root, closing B passes the P, finds B at 1 and pops both. On -1
// nothing has changed.
int32_t TreeBuilder::CloseElementOfType(int32_t type, ClosePredicate predicate) {
  ClosePredicate passes =
      (mode_ & kModeClosing) ? NeverMatches : (predicate ? predicate : IsImplicitlyClosable);
  int32_t found = -1;
  for (int32_t i = depth_; i >= 1; --i) {
    HTMLElement* element = ElementAt(i);
    if (!element) return -1;
    if (stack_types_[i] == type) {
      found = i;
      break;
    }
    if (!passes(element)) return -1;
  }
  if (found < 0) return -1;
  HTMLElement* element = ElementAt(found);
  // A line starts after the closed elements when one of them is a block, or
  // the alignment changes; the boxes are not asked about when the line
  // starts anyway: it already does, or closing the element starts it.
  if (!line_start_ && ((mode_ & kModeClosing) || !ClosingStartsLine(element->GetTagId()))) {
    bool passed_block = false;
    for (int32_t i = depth_; i >= found && !passed_block; --i) {
      // Not null here: the search above stopped at any missing element between the innermost and
      // the found one.
      HTMLElement* open = ElementAt(i);
      passed_block =
          (open->GetBreakFlags() & kBreakAfter) && open->GetDisplayKind() != kDisplayInlineFlow;
    }
    HTMLElement* innermost = GetCurrentElement();
    if (passed_block ||
        (innermost != element && innermost->GetLineAlign() != element->GetLineAlign())) {
      line_start_ = 1;
    }
  }
  // Comes last, because the checks above need the elements still open.
  PopTo(found - 1);
  return 0;
}

// Closes from the innermost outwards until depth is the top index; -1 empties the stack, root
// included. An element that has vanished gets no closing work, but its slot is still released.
void TreeBuilder::PopTo(int32_t depth) {
  while (depth_ > depth && depth_ >= 0) {
    if (HTMLElement* element = ElementAt(depth_)) {
      OnElementClosed(element);
      element->ClearFlags(kFlagOpenInBuilder);
    }
    WeakRef* held = stack_[depth_];
    stack_[depth_] = nullptr;
    if (held) {
      // Most elements are held only while they are open: their blocks go
      // back to the pool for the next ones.
      Referable* element = held->Get();
      // The element is fetched before this release, because the reference may not outlive it.
      held->Release();
      if (element) element->DropUnsharedWeakRef();
    }
    --depth_;
  }
}

// The mode bit keeps this from running inside itself, and it limits closes requested meanwhile to
// an innermost element of the wanted type.
void TreeBuilder::OnElementClosed(HTMLElement* element) {
  if (mode_ & kModeClosing) return;
  mode_ |= kModeClosing;
  if (ClosingStartsLine(element->GetTagId())) line_start_ = 1;
  switch (element->GetTagId()) {
    case kTagOption:
      if (mode_ & kModeOption) FinishOptionText();
      break;
    case kTagPre:
      mode_ &= ~kModePre;
      break;
    default:
      break;
  }
  mode_ &= ~kModeClosing;
}

// Asks no predicate, so the innermost table closes whatever is open inside it, and vanished
// elements are skipped instead of ending the search. A table at depth 0 is not closed and gives
// -1.
int32_t TreeBuilder::CloseTable() {
  for (int32_t i = depth_; i >= 1; --i) {
    HTMLElement* element = ElementAt(i);
    if (element && stack_types_[i] == kElementTable) {
      PopTo(i - 1);
      line_start_ = 1;
      return 0;
    }
  }
  return -1;
}

// A closed row always leaves a line start, whatever CloseElementOfType found out about the boxes;
// a failed search leaves the flag alone.
int32_t TreeBuilder::CloseTableRow() {
  int32_t answer = CloseElementOfType(kElementTableRow, IsNotTable);
  if (answer == 0) line_start_ = 1;
  return answer;
}

int32_t TreeBuilder::CloseTableCell() {
  int32_t answer = CloseElementOfType(kElementTableCell, IsNotTable);
  if (answer == 0) line_start_ = 1;
  return answer;
}

// The option goes first, so its text is finished while the SELECT is still open.
void TreeBuilder::CloseSelect() {
  if (mode_ & kModeOption) {
    CloseElementOfType(kElementOption, nullptr);
    if (mode_ & kModeOption) FinishOptionText();
  }
  CloseElementOfType(kElementSelect, nullptr);
}

// ---------------------------------------------------------------------------
// End tags
// ---------------------------------------------------------------------------

bool TreeBuilder::EndElementTag(HtmlToken* token) {
  // A known end tag counts as handled even when no matching element is open, so a stray one has no
  // effect.
  switch (token->tagId) {
    case kTagDiv:
      CloseElementOfType(kElementDiv, IsNotTablePart);
      return true;
    case kTagDl:
      CloseElementOfType(kElementDl, IsNotTablePart);
      return true;
    case kTagDd:
      CloseElementOfType(kElementDd, IsNotDefinitionList);
      return true;
    case kTagDt:
      CloseElementOfType(kElementDt, IsNotDefinitionList);
      return true;
    case kTagTable:
      CloseTable();
      return true;
    case kTagTr:
      CloseTableRow();
      return true;
    case kTagTd:
    case kTagTh:
      CloseTableCell();
      return true;
    default: {
      int32_t type = DefaultCloseType(token->tagId);
      // Tags without a closing rule here are left to the caller.
      if (type < 0) return false;
      CloseElementOfType(type, nullptr);
      return true;
    }
  }
}
