#include "layout/layout_iterators.h"

#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "layout/display_manager.h"
#include "document/text_node.h"
#include "layout/layout_unit.h"
#include "layout/text_run.h"

LayoutIterator::~LayoutIterator() = default;

InlineUnitIterator::InlineUnitIterator(HTMLElement* element)
    : current_(element && element->GetFirstChild() ? element : nullptr), kind_(kDisplayInlineFlow) {}

// The shared step, as a loop over its stages (so that deep nesting and long
// rows of empty inline flows cost no stack): check the current element,
// ascend to the next sibling (leaving inline flows that do not wrap), descend
// into an inline flow (entering one that does not wrap), and the kind test,
// which answers anything but an inline flow.
HTMLElement* InlineUnitIterator::Step() {
  enum Stage { kCheck, kAscend, kDescend, kKindTest };
  boundary_enter_ = boundary_leave_ = false;
  Stage stage = kCheck;
  if (enter_pending_) {
    enter_pending_ = false;
    stage = kDescend;
  } else if (leave_pending_) {
    leave_pending_ = false;
    stage = kAscend;
  }
  for (;;) {
    switch (stage) {
      case kCheck:
        if (!current_) return nullptr;
        if (kind_ != kDisplayInlineFlow || !current_->GetFirstChild()) {
          stage = kAscend;
        } else if (current_->IsWrapping() == 0) {
          enter_pending_ = boundary_enter_ = true;
          return nullptr;
        } else {
          stage = kDescend;
        }
        break;
      case kAscend:
        while (!current_->GetNextSibling() && depth_ > 0) {
          current_ = current_->GetParent();
          --depth_;
          if (current_->IsWrapping() == 0) {
            leave_pending_ = boundary_leave_ = true;
            return nullptr;
          }
        }
        current_ = current_->GetNextSibling();
        stage = kKindTest;
        break;
      case kDescend:
        current_ = current_->GetFirstChild();
        ++depth_;
        stage = kKindTest;
        break;
      case kKindTest:
        kind_ = current_ ? current_->GetDisplayKind() : kDisplayNone;
        if (kind_ != kDisplayInlineFlow) return current_;
        stage = kCheck;
        break;
    }
  }
}

LayoutUnit* InlineUnitIterator::Boundary() const {
  if (boundary_enter_) return GetLineBreakUnit();
  if (boundary_leave_) return GetBlockBreakUnit();
  return nullptr;
}

LayoutUnit* InlineUnitIterator::Next() {
  HTMLElement* element = Step();
  if (!element) return Boundary();
  return element->GetLayoutUnit();
}

CuttingUnitIterator::CuttingUnitIterator(HTMLElement* element, Mode mode, RenderContext* context,
                                         const FontRecord* font)
    : InlineUnitIterator(element), mode_(mode), context_(context), font_(font) {}

CuttingUnitIterator::~CuttingUnitIterator() = default;

LayoutUnit* CuttingUnitIterator::Next() {
  if (has_piece_) {
    int32_t length = piece_->length();
    offset_ += length;
    if (length != 0 && offset_ < source_->length() && source_->text()[offset_] != u'\0') {
      piece_->BindAt(offset_);
      return piece_.get();
    }
    has_piece_ = false;
  }
  HTMLElement* element = Step();
  if (!element) return Boundary();
  if (element->GetElementType() != kElementTextNode) return element->GetLayoutUnit();
  // A text node: its text, measured once, cut from the start.  The piece is
  // made before the old source goes, so it never points at a freed one.
  node_ = static_cast<HTMLTextNode*>(element);
  const char16_t* text = node_->GetText();
  // Without a context or font from the caller, pieces are measured as the
  // node's runs are: with the view's context, in the parent's font.
  HTMLElement* parent = node_->GetParent();
  RenderContext* context = context_;
  if (!context) {
    HTMLDocument* document = node_->GetDocument();
    DisplayManager* view = document ? document->GetView() : nullptr;
    context = view ? view->GetRenderContext() : nullptr;
  }
  const FontRecord* font = font_ ? font_ : (parent ? parent->GetFont() : nullptr);
  auto source = std::make_unique<TextRunSource>(text ? text : u"", text ? static_cast<int32_t>(node_->GetLength()) : 0,
                                                context, font);
  bool wraps = !parent || parent->IsWrapping() != 0;
  auto piece = std::make_unique<TextPieceCutter>(source.get(), mode_ == kWords, wraps);
  piece_ = std::move(piece);
  source_ = std::move(source);
  offset_ = 0;
  piece_->BindAt(0);
  has_piece_ = true;
  return piece_.get();
}

PositionedBoxIterator::PositionedBoxIterator(HTMLElement* element, DisplayElement* reference, int32_t start)
    : current_(element ? element->GetFirstChild() : nullptr), reference_(reference), flow_bottom_(start) {}

LayoutUnit* PositionedBoxIterator::UnitOf(HTMLElement* element) {
  if (!element || element->GetElementType() == kElementTextNode) return nullptr;
  return element->GetLayoutUnit();
}

void PositionedBoxIterator::AddFlowBlock(HTMLElement* element) {
  // Text is never a block (and asking a text node for its unit would reset
  // its runs).
  if (element->GetElementType() == kElementTextNode) return;
  LayoutUnit* unit = element->GetLayoutUnit();
  if (!unit) return;
  int kind = unit->GetDisplayKind();
  if (kind == kDisplayNone || kind == kDisplayInlineFlow) return;
  if (unit->GetPosition() != kPositionStatic || unit->GetFloat() != kFloatNone) return;
  DisplayElement* node = element->GetExistingDisplay();
  if (!node || node == reference_) return;
  int32_t bottom = node->GetHeight() + node->rect().top;
  for (DisplayElement* up = node->GetParent(); up != reference_; up = up->GetParent()) {
    if (!up) return;  // not inside the reference display
    bottom += up->rect().top;
  }
  flow_bottom_ = bottom;
}

// Moves past the current element without searching its subtree, recording
// every element left behind.
void PositionedBoxIterator::Leave() {
  while (!current_->GetNextSibling() && depth_ >= 1) {
    --depth_;
    AddFlowBlock(current_);
    current_ = current_->GetParent();
  }
  AddFlowBlock(current_);
  current_ = current_->GetNextSibling();
}

LayoutUnit* PositionedBoxIterator::Next() {
  if (!current_) return nullptr;
  LayoutUnit* unit = UnitOf(current_);
  while (current_) {
    if (current_->GetElementType() != kElementTextNode) {
      if (!unit) return nullptr;  // an element without a unit ends the search
      if (unit->GetDisplayKind() != kDisplayNone && unit->GetPosition() != kPositionStatic) break;
    }
    if (current_->GetFirstChild()) {
      current_ = current_->GetFirstChild();
      ++depth_;
    } else {
      Leave();
    }
    unit = UnitOf(current_);
  }
  if (!current_) return nullptr;
  Leave();
  return unit;
}
