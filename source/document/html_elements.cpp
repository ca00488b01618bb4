/*
 * Behaviour of the HTML elements from A to TABLE: how each one takes its attributes, which default
 * styles it reports and how it answers events. SetAttribute turns attribute text into fields,
 * FinishElement starts the work that needs a whole element (running in a script's source,
 * requesting a picture), and DefaultEventAction and GetDefaultStyle read those fields later.
 * Links, pictures in links and image map areas meet in FollowLinkInTarget, after which the element
 * may no longer exist. Controls and their form are tied through MoveFormControl, so that the
 * form's list of plain pointers follows the life of its controls. Scripts run through an installed
 * table of operations and are driven by repeated polls.
 */
#include "document/html_elements.h"

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "layout/cached_image.h"
#include "layout/control_notice.h"
#include "layout/display_element.h"
#include "layout/image_box.h"
#include "layout/style_engine.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "platform/charset.h"
#include "platform/engine_options.h"
#include "platform/service_hook.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "layout/flow_display.h"
#include "layout/image_zoom.h"
#include "url/protocol_table.h"
#include "url/url.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// The table of script calls (Create, AppendText, CompileBuffered, Run, Abort, MakeLoadJob) that
// SCRIPT elements work through. Installed() can give null, so its users test the table and the
// entry they need before they call it.
ServiceHook<ScriptElementOperations> g_script_operations("script element operations");

// Reads a decimal number into 16 bits with a symmetric range: "40000" gives 32767 and "-40000"
// gives -32767, so -32768 never comes out. Null text counts as 0.
int16_t ClampedDecimal(const char16_t* value) {
  int32_t number = value ? sys_wcstol(value, 10) : 0;
  if (number > 32767) number = 32767;
  if (number < -32767) number = -32767;
  return static_cast<int16_t>(number);
}

// The link of an element: the address is resolved against the document's
// base URL and loaded into the document the target names (the base target
// when there is none), which first records a history entry unless the
// address is a javascript: one.  The texts are copied first, since the load
// may replace the document and the element.
int FollowLinkInTarget(HTMLElement* element, const std::u16string& href, const char16_t* target_name,
                       int32_t charset = -1) {
  HTMLDocument* document = element->GetDocument();
  if (!document) return kEventNotHandled;
  HTMLDocument* target = element->ResolveTargetDocument(target_name);
  if (!target) return kEventNotHandled;
  Url base(*document->GetBaseURL());
  Url address(href.c_str(), &base);
  // The scheme is taken from the resolved address, not from the raw text. The history entry has to
  // come before SetPendingURL and the load, while the target still shows the page that the user is
  // leaving.
  if (address.GetScheme() != kSchemeJavascript) target->PushHistory();
  target->SetPendingURL(href.c_str(), &base);
  target->SetCharset(charset, kCharsetFromLoadJob);
  target->LoadPendingURL(1);
  // The answer is the same whether or not the load replaced this element's own document, so a
  // caller must return at once and touch none of its members.
  return kEventElementGone;
}

}  // namespace

// Each line gives a class, the class it derives from and its kElement code. GetList and
// MoveFormControl compare such codes from GetElementType() before they use static_cast, so a code
// must belong to one class layout.
LORVASIL_ELEMENT_TYPE(HTMLAnchorElement, HTMLFlowElement, kElementAnchor)
LORVASIL_ELEMENT_TYPE(HTMLBaseElement, HTMLElement, kElementBase)
LORVASIL_ELEMENT_TYPE(HTMLListElement, HTMLParagraphElement, kElementList)
LORVASIL_ELEMENT_TYPE(HTMLListItemElement, HTMLDivElement, kElementLi)
LORVASIL_ELEMENT_TYPE(HTMLScriptElement, HTMLElementContainer, kElementScript)
LORVASIL_ELEMENT_TYPE(HTMLImageElement, HTMLElement, kElementImg)
LORVASIL_ELEMENT_TYPE(HTMLMapElement, HTMLElementContainer, kElementMap)
LORVASIL_ELEMENT_TYPE(HTMLAreaElement, HTMLElement, kElementArea)
LORVASIL_ELEMENT_TYPE(HTMLFormElement, HTMLSpanElement, kElementForm)
LORVASIL_ELEMENT_TYPE(HTMLTableElement, HTMLElementContainer, kElementTable)
LORVASIL_ELEMENT_TYPE(HTMLTableRowElement, HTMLElementContainer, kElementTableRow)
LORVASIL_ELEMENT_TYPE(HTMLTableCellElement, HTMLFlowElement, kElementTableCell)
LORVASIL_ELEMENT_TYPE(HTMLFrameElement, HTMLElement, kElementFrame)
LORVASIL_ELEMENT_TYPE(HTMLIFrameElement, HTMLFrameElement, kElementIFrame)
LORVASIL_ELEMENT_TYPE(HTMLFrameSetElement, HTMLElementContainer, kElementFrameSet)

// ---------------------------------------------------------------------------
// A and BASE
// ---------------------------------------------------------------------------

// A page holds links by the thousand, so their texts are pooled copies.
namespace {
// The old text is freed before the new one is copied, so the value must not point into the text
// that the field holds now.
void ReplacePooledText(char16_t** field, const char16_t* value) {
  FreePooledWideString(*field);
  *field = DupPooledWideString(value);
}
}  // namespace

HTMLAnchorElement::~HTMLAnchorElement() {
  // These three texts come from DupPooledWideString and must go back through its own free
  // function. The other elements here hold texts that are released with FreeWideString, and the
  // two kinds must not be mixed.
  FreePooledWideString(href_);
  FreePooledWideString(name_);
  FreePooledWideString(target_);
}

// An empty address is passed on as null, the same as a missing one. The styles, the tab order and
// the events of the anchor all test href_ alone to tell a link from a mere named place.
void HTMLAnchorElement::SetHref(const char16_t* text) {
  ReplacePooledText(&href_, text && *text ? text : nullptr);
}
void HTMLAnchorElement::SetName(const char16_t* text) { ReplacePooledText(&name_, text); }
void HTMLAnchorElement::SetTarget(const char16_t* text) { ReplacePooledText(&target_, text); }
void HTMLAnchorElement::SetTabIndex(int32_t index) { tab_index_ = static_cast<int16_t>(index); }

int HTMLAnchorElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                    HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrCharset:
      // The value -1 means that the link names no charset. It is also the default argument of
      // FollowLinkInTarget, and is handed on to the target document as it is.
      charset_ = value ? CharsetIdFromWideName(value) : -1;
      return 1;
    case kAttrHref:
      SetHref(value);
      return 1;
    case kAttrName:
      SetName(value);
      return 1;
    case kAttrTabindex:
      SetTabIndex(ClampedDecimal(value));
      return 1;
    case kAttrTarget:
      SetTarget(value);
      return 1;
    default:
      return HTMLFlowElement::SetAttribute(attribute_id, value, document, notify);
  }
}

// A link is underlined and shows a dotted outline while it has the focus
// and the pointer is not over it.  (Its colour, the BODY's link colour,
// comes with the BODY's colour attributes; the outline width with the
// border-width values of the style engine.)
int HTMLAnchorElement::GetDefaultStyle(int32_t property, CssValue* value) {
  constexpr int32_t kOutlineColor = 56;
  constexpr int32_t kOutlineStyle = 57;
  constexpr uint32_t kBorderDotted = 1;
  constexpr uint32_t kBorderNone = 5;
  constexpr uint32_t kDecorationUnderline = 4;
  constexpr uint8_t kStateFocused = 8;
  if (property == css_id::kDisplay) return Keyword(value, css_id::kDisplayInlineKeyword);
  if (!href_) return -1;
  switch (property) {
    case kOutlineColor:
      return Keyword(value, 0);
    case kOutlineStyle:
      // This compares the whole state and does not test one bit. With the state at 8 the outline
      // is dotted; as soon as any other bit is set as well, such as the one for the pointer, the
      // outline is none.
      return Keyword(value, state_ == kStateFocused ? kBorderDotted : kBorderNone);
    case kCssOutlineWidth:
      // The first word says that the value is a length, and the length itself, one pixel, goes in
      // with index 1.
      value->words[0] = kCssBorderWidthLength;
      SetCssValueLength(value, CssLength{kCssUnitPx, 1, 0}, 1);
      return 0;
    case css_id::kColor: {
      // The link colours of the document's BODY.
      HTMLDocument* document = GetDocument();
      HTMLBodyElement* body = document ? document->GetBody() : nullptr;
      if (body == nullptr) return -1;
      // Any state bit at all, be it focus or pointer, selects the active colour; the plain link
      // colour needs a state of 0.
      return Keyword(value, state_ == 0 ? body->GetLinkColor() : body->GetActiveLinkColor());
    }
    case css_id::kTextDecoration:
      return Keyword(value, kDecorationUnderline);
    default:
      return -1;
  }
}

// An answer of -1 keeps the anchor out of the tab order. That holds for an anchor without an
// address, for one that is not displayed or is hidden, and for one in whose subtree the finder
// meets nothing displayed, since the focus would then have no place to show.
int32_t HTMLAnchorElement::GetTabIndex() {
  if (!href_ || GetDisplayKind() == kDisplayNone || GetVisibility() == kVisibilityHidden) return -1;
  NthDisplayedFinder displayed(0, nullptr);
  if (!FindInSubtree(&displayed, nullptr)) return -1;
  return tab_index_;
}

int HTMLAnchorElement::MatchesPseudoClass(int32_t code) {
  switch (code) {
    // Focus counts as active here: a state of 8 matches through kStateFocused although bit 1 is
    // clear.
    case 0: return (state_ & (1 | kStateFocused)) ? 1 : 0;   // active
    case 1: return (state_ & kStatePointerOver) ? 1 : 0;     // hover
    case 2: return href_ ? 1 : 0;                            // link
    case 6: return (state_ & 2) ? 1 : 0;                     // visited
    case 7: return 1;
    default: return 0;
  }
}

int HTMLAnchorElement::Follow() {
  SetSpeakOnFocusFlag(false);
  if (!href_) return kEventNotHandled;
  // The load may free href_ together with the element, so the address is copied before anything
  // else is done with it. The prefix test knows the all-lower and all-upper spellings; "File:"
  // does not match.
  std::u16string href(href_);
  if (href.compare(0, 5, u"file:") == 0 || href.compare(0, 5, u"FILE:") == 0) {
    SetImageZoomLevel(4);
  }
  return FollowLinkInTarget(this, href, target_, charset_);
}

// A link that holds only pictures has no text of its own to speak: the
// first text read after it took the focus would be some other element's.
bool HTMLAnchorElement::HoldsText() {
  TypeMatcher text(kElementTextNode);
  return FindInSubtree(&text, nullptr) != nullptr;
}

// Marks or unmarks the whole subtree, so that the content of the link carries the flag too, and
// then updates the browser's status text. The status shows the address as the page wrote it, not
// resolved against the base URL.
void HTMLAnchorElement::ShowAsFocused(bool shown) {
  ElementFlagSetter flags(kFocusedLinkFlag, shown);
  FindInSubtree(&flags, nullptr);
  Browser* browser = GetBrowser();
  if (!browser) return;
  if (shown) {
    browser->SetTransientStatus(href_, 0);
  } else {
    browser->ClearTransientStatus(0);
  }
}

// Enter arrives as a key press and follows the link, while key down goes to HandleNavigationKey
// first and to the base class if that declines. The result of Follow() is returned directly
// because the anchor may be gone by then.
int HTMLAnchorElement::DefaultEventAction(EngineEvent* event) {
  constexpr intptr_t kEnter = 13;
  if (!event) return kEventNotHandled;
  switch (event->type) {
    case kEventClick:
      return Follow();
    case kEventKeyPress:
      if (event->x == kEnter) return Follow();
      SetSpeakOnFocusFlag(false);
      return HTMLFlowElement::DefaultEventAction(event);
    case kEventKeyDown: {
      SetSpeakOnFocusFlag(false);
      int result = HandleNavigationKey(event);
      if (result != kEventNotHandled) return result;
      return HTMLFlowElement::DefaultEventAction(event);
    }
    case kEventFocus:
      // The state bit changes before StyleChangedDeep, because GetDefaultStyle and
      // MatchesPseudoClass read state_ when the styles are worked out again. The other way round,
      // a restyle could still see the old state.
      state_ |= kStateFocused;
      SetSpeakOnFocusFlag(HoldsText());
      StyleChangedDeep(19, 14);
      if (href_) ShowAsFocused(true);
      return kEventNotHandled;
    case kEventPointerOver:
      state_ |= kStatePointerOver;
      StyleChangedDeep(19, 14);
      if (href_) {
        SetSpeakOnFocusFlag(HoldsText());
        ShowAsFocused(true);
      }
      return kEventNotHandled;
    case kEventUnfocus:
      SetSpeakOnFocusFlag(false);
      state_ &= static_cast<uint8_t>(~kStateFocused);
      StyleChangedDeep(19, 14);
      if (href_) ShowAsFocused(false);
      return kEventNotHandled;
    case kEventPointerOut:
      state_ &= static_cast<uint8_t>(~kStatePointerOver);
      StyleChangedDeep(19, 14);
      if (href_) {
        if (Browser* browser = GetBrowser()) browser->ClearTransientStatus(0);
      }
      return kEventNotHandled;
    default:
      return HTMLFlowElement::DefaultEventAction(event);
  }
}

HTMLBaseElement::~HTMLBaseElement() {
  FreeWideString(href_);
  FreeWideString(target_);
}

int HTMLBaseElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                  HTMLDocument* document, int notify) {
  if (attribute_id == kAttrHref) {
    ReplaceOwnedText(&href_, value);
    return 1;
  }
  if (attribute_id == kAttrTarget) {
    ReplaceOwnedText(&target_, value);
    return 1;
  }
  // Attributes that are not handled here reach the base class only when notify is set; otherwise
  // the answer is 0, meaning not taken. Several other elements below follow the same rule, while
  // the anchor and the lists pass theirs on in both cases.
  return notify ? HTMLElement::SetAttribute(attribute_id, value, document, notify) : 0;
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

uint32_t ParseListType(const char16_t* text) {
  if (!text || !*text) return kListNone;
  if (text[1] == 0) {
    switch (text[0]) {
      case u'1': return kListDecimal;
      case u'a': return kListLowerAlpha;
      case u'A': return kListUpperAlpha;
      case u'i': return kListLowerRoman;
      case u'I': return kListUpperRoman;
      default: return kListNone;
    }
  }
  if (CompareWideNarrowNoCase(text, "disc") == 0) return kListDisc;
  if (CompareWideNarrowNoCase(text, "circle") == 0) return kListCircle;
  if (CompareWideNarrowNoCase(text, "square") == 0) return kListSquare;
  return kListNone;
}

namespace {
constexpr uint32_t kListPositionInside = 0;
constexpr uint32_t kListPositionOutside = 1;
}  // namespace

// A list is a block without the paragraph's alignment; only a list that is
// not nested has the paragraph's bottom margin.  (The list indent, an engine
// option, comes with the list boxes.)
int HTMLListElement::GetDefaultStyle(int32_t property, CssValue* value) {
  switch (property) {
    case kCssListStylePosition:
      // The marker of a list hangs outside its items by default. An LI takes this position over
      // from its list, and an LI without a list uses the inside position.
      return Keyword(value, kListPositionOutside);
    case kCssListStyleType:
      // Without a type attribute there is no default of its own to report, and -1 leaves the
      // marker to be settled elsewhere.
      return list_type_ == kListNone ? -1 : Keyword(value, list_type_);
    case css_id::kMarginBottom:
      return GetNestingLevel() == 0 ? Length(value, kCssUnitEm, 1) : -1;
    case kCssPaddingLeft:
      return Length(value, kCssUnitPx, static_cast<int16_t>(EngineOptions::Get(kOptionListIndent)));
    default:
      return -1;
  }
}

int32_t HTMLListElement::GetBlockSpacing() {
  return GetNestingLevel() == 0 ? HTMLParagraphElement::GetBlockSpacing() : 0;
}

// Counts the lists around this one up to the nearest table, which starts a new count: a list
// within an item of an outer list has level 1, but one in a table cell inside that outer list has
// level 0. A negative field means not counted yet. The first answer is kept, so the method must
// not be asked before the element stands in its final place in the tree.
int32_t HTMLListElement::GetNestingLevel() {
  if (nesting_level_ < 0) {
    int16_t level = 0;
    for (HTMLElement* element = GetParent(); element; element = element->GetParent()) {
      int32_t type = element->GetElementType();
      if (type == kElementTable) break;
      if (type == kElementList && level < 32767) ++level;
    }
    nesting_level_ = level;
  }
  return nesting_level_;
}

int HTMLListElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                  HTMLDocument* document, int notify) {
  if (attribute_id == kAttrStart) {
    start_ = ClampedDecimal(value);
    return 1;
  }
  if (attribute_id == kAttrType) {
    list_type_ = ParseListType(value);
    return 1;
  }
  // This goes to HTMLFlowElement, past the direct base HTMLParagraphElement, so attributes that
  // the paragraph treats in its own way are not treated so for a list. GetDefaultStyle leaves the
  // paragraph out as well.
  return HTMLFlowElement::SetAttribute(attribute_id, value, document, notify);
}

// The marker position comes from the enclosing list. The marker type is the item's own if its type
// attribute gave one, and otherwise the type in effect for the list; an item outside any list
// reports -1 for it.
int HTMLListItemElement::GetDefaultStyle(int32_t property, CssValue* value) {
  if (property == kCssListStylePosition) {
    HTMLListElement* list = GetList();
    return Keyword(value, list ? static_cast<uint32_t>(list->GetListStylePosition())
                               : kListPositionInside);
  }
  if (property == kCssListStyleType) {
    if (list_type_ != kListNone) return Keyword(value, list_type_);
    HTMLListElement* list = GetList();
    return list ? Keyword(value, static_cast<uint32_t>(list->GetListStyleType())) : -1;
  }
  return HTMLDivElement::GetDefaultStyle(property, value);
}

int HTMLListItemElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                      HTMLDocument* document, int notify) {
  if (attribute_id == kAttrType) {
    list_type_ = ParseListType(value);
    return 1;
  }
  if (attribute_id == kAttrValue) {
    ordinal_ = ClampedDecimal(value);
    return 1;
  }
  return HTMLDivElement::SetAttribute(attribute_id, value, document, notify);
}

// A table ends the search: an LI in a cell does not belong to a list that surrounds the table.
// This is the same border that GetNestingLevel uses, so items and nesting levels agree.
HTMLListElement* HTMLListItemElement::GetList() {
  for (HTMLElement* element = GetParent(); element; element = element->GetParent()) {
    int32_t type = element->GetElementType();
    if (type == kElementTable) return nullptr;
    if (type == kElementList) return static_cast<HTMLListElement*>(element);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// SCRIPT
// ---------------------------------------------------------------------------

void SetScriptElementOperations(const ScriptElementOperations* operations) {
  g_script_operations.Install(operations);
}

const ScriptElementOperations* GetScriptElementOperations() { return g_script_operations.Installed(); }

HTMLScriptElement::~HTMLScriptElement() {
  const ScriptElementOperations* ops = g_script_operations.Installed();
  // A script that has not finished is still owned by the element and must be given up here. The
  // table is tested again, since it need not be installed at this time.
  if (script_ && ops && ops->Abort) ops->Abort(script_);
  script_ = nullptr;
  FreeWideString(name_);
  FreeWideString(src_);
}

void HTMLScriptElement::SetName(const char16_t* text) { ReplaceOwnedText(&name_, text); }
void HTMLScriptElement::SetSrc(const char16_t* text) { ReplaceOwnedText(&src_, text); }

int HTMLScriptElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                    HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrCharset:
      charset_ = value ? CharsetIdFromWideName(value) : -1;
      return 1;
    case kAttrName:
      SetName(value);
      return 1;
    case kAttrSrc:
      SetSrc(value);
      return 1;
    default:
      return notify ? HTMLElementContainer::SetAttribute(attribute_id, value, document, notify)
                    : 0;
  }
}

// Creates the script once the element is complete and feeds it. Without a src the text children
// are the source and are compiled at once; with one, the children are ignored and a load job
// brings the source through AppendSourceText and SourceArrived. An existing script_ makes a second
// call do nothing. PollScript does the running later.
void HTMLScriptElement::FinishElement() {
  HTMLDocument* document = GetDocument();
  if (script_ || !document) return;
  const ScriptElementOperations* ops = &g_script_operations.Get();
  if (!ops->Create) return;
  script_ = ops->Create(document);
  if (!script_) return;
  if (!src_) {
    for (HTMLElement* child = GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetElementType() != kElementTextNode) continue;
      HTMLTextNode* text = static_cast<HTMLTextNode*>(child);
      const char16_t* source = text->GetText();
      int32_t length = static_cast<int32_t>(text->GetLength());
      if (!source || length == 0) continue;
      // AppendText answers how many characters it took. Fewer than the given length means that the
      // source is incomplete, and half a script must not run, so the script is given up and
      // script_ stays null for the test after the loop.
      if (ops->AppendText(script_, source, length) < length) {
        ops->Abort(script_);
        script_ = nullptr;
        break;
      }
    }
    if (script_) ops->CompileBuffered(script_);
    // The script has its own copy of the source in its buffer by now, or has been given up, so the
    // text nodes are dropped from the tree.
    DeleteAllChildren();
    return;
  }
  Browser* browser = document->GetBrowser();
  if (browser) {
    // The charset attribute of the element wins; without one, which is -1, the source is read in
    // the charset of the document.
    int32_t charset = charset_ != -1 ? charset_ : document->GetCharset();
    if (LoadJob* job = ops->MakeLoadJob(this, document, charset)) {
      Url url;
      url.Parse(src_, document->GetBaseURL());
      // Until the job has ended, a poll finds the script waiting.  The job
      // runs at once, so the source usually arrives before the parser goes on.
      source_pending_ = true;
      browser->RequestNavigation(job, &url, document->GetBaseURL(), document, 1);
    }
  }
  FreeWideString(src_);
  src_ = nullptr;
}

// Takes one piece of an external source. An answer of -1 means that there is no script to feed;
// otherwise it is AppendText's count, which is to be compared with the length as FinishElement
// does.
int32_t HTMLScriptElement::AppendSourceText(const char16_t* text, int32_t length) {
  const ScriptElementOperations* ops = g_script_operations.Installed();
  if (!script_ || !ops || !ops->AppendText) return -1;
  return ops->AppendText(script_, text, length);
}

// Ends the wait of PollScript. When compile is false the flag is still cleared, so that a load
// that brought no usable source does not hold the script in the waiting state.
void HTMLScriptElement::SourceArrived(bool compile) {
  const ScriptElementOperations* ops = g_script_operations.Installed();
  if (compile && script_ && ops && ops->CompileBuffered) ops->CompileBuffered(script_);
  source_pending_ = false;
}

// Runs the script one step further. An answer of -1 means that there is nothing to run and 2 that
// the caller must poll again, either because the source is still on its way or because the run is
// not over. With any other answer the script is finished and released; kScriptRunGone is reported
// to the caller as 0.
int32_t HTMLScriptElement::PollScript() {
  const ScriptElementOperations* ops = g_script_operations.Installed();
  if (!script_ || !ops || !ops->Run) return -1;
  if (source_pending_) return 2;
  // The run may destroy the element (a write that replaces the document).
  WeakRef* self = GetWeakRef();
  Script* script = script_;
  int32_t answer = ops->Run(script);
  bool alive = self && self->Get();
  ReleaseWeakRef(self);
  if (!alive) return answer == kScriptRunGone ? 0 : answer;
  if (answer == 2) return 2;
  // The run may have changed script_ through this same element. The script is aborted only if the
  // field still names the one that was run, so that it is not released twice.
  if (script_ == script) {
    script_ = nullptr;
    // A script that ended its own run by an abort is gone already.
    if (answer != kScriptRunGone) ops->Abort(script);
  }
  return answer == kScriptRunGone ? 0 : answer;
}

// ---------------------------------------------------------------------------
// IMG, MAP, AREA
// ---------------------------------------------------------------------------

HTMLImageElement::~HTMLImageElement() {
  // The display box was built with a pointer to this element, so it goes first, while the fields
  // it might read are still there.
  delete image_box_;
  image_box_ = nullptr;
  if (image_) image_->Release();
  image_ = nullptr;
  ReleaseWeakRef(map_);
  map_ = nullptr;
  // The form lists its controls by plain pointers, so the element has to leave that list before it
  // is gone.
  MoveFormControl(this, GetForm(), nullptr);
  FreeWideString(alt_);
  FreeWideString(use_map_);
  FreeWideString(name_);
  FreeWideString(src_);
}

void HTMLImageElement::SetAlt(const char16_t* text) { ReplaceOwnedText(&alt_, text); }
void HTMLImageElement::SetName(const char16_t* text) { ReplaceOwnedText(&name_, text); }

void HTMLImageElement::SetSrc(const char16_t* text) {
  // The comparison has to come before the replacement, which releases the old text. An address
  // that is the same but for letter case does not count as changed, and FinishElement then makes
  // no new request.
  bool same = (src_ == nullptr && text == nullptr) ||
              (src_ != nullptr && text != nullptr && sys_wcsicmp(src_, text) == 0);
  ReplaceOwnedText(&src_, text);
  if (!same) flags_ |= kFlagSourceChanged;
}

void HTMLImageElement::SetUseMap(const char16_t* text) {
  // An empty name becomes null, which matters to LinkAddress: a set use_map_ switches off the
  // server-side map. The remembered MAP belongs to the old name, so it is dropped and GetMap
  // searches again.
  ReplaceOwnedText(&use_map_, text && *text ? text : nullptr);
  ReleaseWeakRef(map_);
  map_ = nullptr;
}

void HTMLImageElement::SetTabIndex(int32_t index) {
  tab_index_ = static_cast<int16_t>(index < -32767 ? -32767 : (index > 32767 ? 32767 : index));
}

namespace {

// hspace and vspace: negative values are 0, larger ones 32767.
int16_t ImageSpace(const char16_t* value) {
  int32_t number = value ? sys_wcstol(value, 10) : 0;
  return static_cast<int16_t>(number < 0 ? 0 : (number > 32767 ? 32767 : number));
}

}  // namespace

int HTMLImageElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                   HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrAlign: {
      int32_t align = value ? LookupImageAlign(value, 0) : -1;
      // The field is unsigned, so a failed lookup, which is negative, is turned into
      // kImageAlignNone before the cast.
      align_ = static_cast<uint8_t>(align < 0 ? kImageAlignNone : align);
      return 1;
    }
    case kAttrAlt:
      SetAlt(value);
      return 1;
    case kAttrHeight:
      // The reset comes first so that a null value leaves 0 and not the length of an earlier
      // attribute.
      height_ = 0;
      if (value) ParseHtmlLength(value, 0, &height_);
      return 1;
    case kAttrWidth:
      width_ = 0;
      if (value) ParseHtmlLength(value, 0, &width_);
      return 1;
    case kAttrHspace:
      hspace_ = ImageSpace(value);
      // The flag tells a given space of 0 from no attribute at all. With it GetDefaultStyle
      // answers 0 pixels, without it -1.
      flags_ |= kFlagHspaceGiven;
      return 1;
    case kAttrVspace:
      vspace_ = ImageSpace(value);
      flags_ |= kFlagVspaceGiven;
      return 1;
    case kAttrIsmap:
      flags_ |= kFlagIsMap;
      return 1;
    case kAttrName:
      SetName(value);
      return 1;
    case kAttrSrc:
      SetSrc(value);
      return 1;
    case kAttrTabindex:
      SetTabIndex(ClampedDecimal(value));
      return 1;
    case kAttrUsemap: {
      // Leading spaces and one "#" are removed, so "  #nav" looks for the map named "nav". A lone
      // "#" leaves empty text, which SetUseMap treats as no map.
      const char16_t* name = value ? SkipWideSpace(value) : nullptr;
      if (name && *name == u'#') ++name;
      SetUseMap(name);
      return 1;
    }
    default:
      return notify ? HTMLElement::SetAttribute(attribute_id, value, document, notify) : 0;
  }
}

void HTMLImageElement::SetForm(HTMLElement* form) {
  // The old form has to be read before the base class overwrites it. Only a picture made by an
  // INPUT tag is listed as a control of its form; it also is the only kind that has a tab index of
  // its own.
  HTMLElement* old_form = GetForm();
  HTMLElement::SetForm(form);
  if (tag_id_ == kTagInput) MoveFormControl(this, old_form, form);
}

int32_t HTMLImageElement::GetTabIndex() {
  if (GetDisplayKind() == kDisplayNone || GetVisibility() == kVisibilityHidden ||
      tag_id_ != kTagInput) {
    return -1;
  }
  return tab_index_;
}

// Requests the picture if the address has changed since the last call; the change flag is cleared
// first, so calling again without a new src does nothing. An empty src makes no request.
void HTMLImageElement::FinishElement() {
  if (flags_ & kFlagSourceChanged) {
    flags_ &= ~kFlagSourceChanged;
    HTMLDocument* document = GetDocument();
    if (src_ && *src_ && document) {
      // The flag goes up before the request, because Notify takes it down and might be called
      // while the request is still being made.
      flags_ |= kFlagRequestInFlight;
      document->RequestResource(src_, this);
    }
  }
  HTMLElement::FinishElement();
}

void HTMLImageElement::Notify(void* source, const ControlNotice* notice) {
  if (IsImageReadyNotice(notice)) {
    flags_ &= ~kFlagRequestInFlight;
    CachedImage* image = static_cast<CachedImage*>(source);
    // The new reference is taken before the old one is released. If both are the same image, the
    // other order could destroy it in between. A null source just drops the old image.
    if (image) image->AddRef();
    if (image_) image_->Release();
    image_ = image;
    if (DisplayElement* box = GetExistingDisplay()) {
      const ControlNotice replaced = {kNoticeElementChanged, kChangeImageReplaced};
      box->Notify(static_cast<Referable*>(this), &replaced);
    }
    return;
  }
  HTMLElement::Notify(source, notice);
}

// Finds the MAP by name on first use and remembers it weakly, because the map may be destroyed
// before the picture. A reference whose map is gone is released and the document searched again; a
// search without a result is not remembered, so a map that is parsed later is still found.
HTMLMapElement* HTMLImageElement::GetMap() {
  if (map_ && map_->Get()) return static_cast<HTMLMapElement*>(static_cast<HTMLElement*>(map_->Get()));
  ReleaseWeakRef(map_);
  map_ = nullptr;
  HTMLDocument* document = GetDocument();
  if (!use_map_ || !document) return nullptr;
  MapByNameFinder finder(use_map_);
  HTMLElement* map = document->Walk(&finder, nullptr);
  if (!map) return nullptr;
  AssignWeakRef(&map_, map);
  return static_cast<HTMLMapElement*>(map);
}

// Besides 0 for a filled value and -1 for no default, this method answers 1 to have the property
// inherited, which it does for the outline unless the picture has the focus. The align attribute
// serves two properties: left and right become a float, and the other values a vertical alignment.
int HTMLImageElement::GetDefaultStyle(int32_t property, CssValue* value) {
  constexpr int kInherit = 1;
  auto keyword = [value](uint32_t word) {
    value->words[0] = word;
    value->words[1] = 0;
    value->words[2] = 0;
    value->text = nullptr;
    return 0;
  };
  auto pixels = [value](int32_t count) {
    CssLength length{kCssUnitPx, static_cast<int16_t>(count), 0};
    sys_memcpy(value->words, &length, sizeof(length));
    value->words[2] = 0;
    value->text = nullptr;
    return 0;
  };
  auto attribute_length = [value](HtmlLength attribute) {
    CssLength length{kCssUnitAuto, 0, 0};
    // A length that cannot be converted falls back to auto, so width and height always report a
    // usable value here.
    if (HtmlLengthToCssLength(attribute, &length) != 0) length = CssLength{kCssUnitAuto, 0, 0};
    sys_memcpy(value->words, &length, sizeof(length));
    value->words[2] = 0;
    value->text = nullptr;
    return 0;
  };
  switch (property) {
    case kCssFloat:
      return keyword(align_ == kImageAlignLeft    ? kCssFloatLeft
                     : align_ == kImageAlignRight ? kCssFloatRight
                                                  : kCssFloatNone);
    case kCssWidth:
      return attribute_length(width_);
    case kCssHeight:
      return attribute_length(height_);
    case kCssMarginLeft:
    case kCssMarginRight:
      return (flags_ & kFlagHspaceGiven) ? pixels(hspace_) : -1;
    case kCssMarginTop:
    case kCssMarginBottom:
      return (flags_ & kFlagVspaceGiven) ? pixels(vspace_) : -1;
    case kCssVerticalAlign:
      switch (align_) {
        case kImageAlignAbsBottom:
        case kImageAlignBottom: return keyword(kCssVerticalAlignBottom);
        case kImageAlignAbsMiddle:
        case kImageAlignCenter:
        case kImageAlignMiddle: return keyword(kCssVerticalAlignMiddle);
        case kImageAlignTextBottom: return keyword(kCssVerticalAlignTextBottom);
        case kImageAlignTextTop: return keyword(kCssVerticalAlignTextTop);
        case kImageAlignTop: return keyword(kCssVerticalAlignTop);
        default: return keyword(kCssVerticalAlignBaseline);
      }
    case kCssOutlineStyle:
      return (flags_ & kFlagImageFocused) ? keyword(kCssBorderStyleDotted) : kInherit;
    case kCssOutlineColor:
    case kCssOutlineWidth:
      return kInherit;
    default:
      return -1;
  }
}

DisplayElement* HTMLImageElement::GetDisplay(int create) { return GetImageBox(create); }

// Falls back to the element itself when no box could be allocated, so the caller gets a unit in
// either case.
LayoutUnit* HTMLImageElement::GetLayoutUnit() {
  ImageBox* box = GetImageBox(1);
  return box ? static_cast<LayoutUnit*>(box) : static_cast<LayoutUnit*>(this);
}

ImageBox* HTMLImageElement::GetImageBox(int create) {
  if (!image_box_ && create) image_box_ = new (std::nothrow) ImageBox(this);
  return image_box_;
}

// Appends the position to the address: "map" with 12 and 7 gives "map?12,7". The buffer of 16 has
// room for the longest 32-bit number, "-2147483648", and its end. The result is a new text that
// the caller must free with FreeWideString.
char16_t* HTMLImageElement::BuildIsMapUrl(const char16_t* url, int32_t x, int32_t y) {
  std::u16string text(url ? url : u"");
  char16_t digits[16];
  text += u'?';
  FormatDecimalWide(digits, x, 1, 16);
  text += digits;
  text += u',';
  FormatDecimalWide(digits, y, 1, 16);
  text += digits;
  return DupWideString(text.c_str());
}

HTMLAnchorElement* HTMLImageElement::GetEnclosingAnchor() {
  NthOfTypeFinder anchor(kElementAnchor, 0);
  return static_cast<HTMLAnchorElement*>(FindAncestorMatching(this, &anchor));
}

// Gives a new text for the caller to free, or null without a link. Coordinates are added only for
// ISMAP without USEMAP, measured from the corner of the box: with the box at 100,50 and the
// pointer at 112,57 the address ends in "?12,7".
char16_t* HTMLImageElement::LinkAddress(HTMLAnchorElement* anchor, intptr_t x, intptr_t y) {
  if (!anchor || !anchor->GetHref()) return nullptr;
  if (!(flags_ & kFlagIsMap) || use_map_) return DupWideString(anchor->GetHref());
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  GetBoxOrigin(&origin_x, &origin_y);
  return BuildIsMapUrl(anchor->GetHref(), static_cast<int32_t>(x - origin_x),
                       static_cast<int32_t>(y - origin_y));
}

// A link around the picture comes first, and the form is asked only if there is none. The submit
// event carries the position relative to the picture, so Enter, which is placed at the corner,
// sends 0,0.
int HTMLImageElement::OnClick(EngineEvent* event) {
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  GetBoxOrigin(&origin_x, &origin_y);
  // Enter has no position: it stands for a click at the picture's corner.
  intptr_t x = event->type == kEventClick ? event->x : origin_x;
  intptr_t y = event->type == kEventClick ? event->y : origin_y;
  HTMLAnchorElement* anchor = GetEnclosingAnchor();
  if (anchor && anchor->GetHref()) {
    char16_t* address = LinkAddress(anchor, x, y);
    // The address is moved into a string of this call and its buffer freed before the link is
    // followed, since nothing of the element may be used afterwards.
    std::u16string url(address ? address : u"");
    FreeWideString(address);
    return FollowLinkInTarget(this, url, anchor->GetTarget());
  }
  HTMLElement* form = GetForm();
  if (!form) return kEventNotHandled;
  EngineEvent submit;
  submit.type = kEventSubmit;
  submit.x = x - origin_x;
  submit.y = y - origin_y;
  submit.source = this;
  return PostEvent(form, submit);
}

// Two separate marks are kept: the element flag on the subtree, and kFlagImageFocused in flags_,
// which GetDefaultStyle reads for the dotted outline. It must therefore be called before
// StyleChangedDeep.
void HTMLImageElement::ShowFocused(bool focused) {
  ElementFlagSetter bits(kFlagFocused, focused);
  FindInSubtree(&bits, nullptr);
  if (focused) {
    flags_ |= kFlagImageFocused;
  } else {
    flags_ &= ~kFlagImageFocused;
  }
}

int HTMLImageElement::DefaultEventAction(EngineEvent* event) {
  constexpr intptr_t kEnter = 13;
  if (!event) return kEventNotHandled;
  switch (event->type) {
    case kEventKeyDown:
      if (event->x != kEnter) return HandleNavigationKey(event);
      return OnClick(event);
    case kEventClick:
      return OnClick(event);
    case kEventFocus:
      ShowFocused(true);
      // Taking the focus goes on to show the link's address just as the pointer does. Pointer
      // moves are handled too because with ISMAP the address changes with each position.
      [[fallthrough]];
    case kEventPointerMove:
    case kEventPointerOver: {
      StyleChangedDeep(19, 14);
      Browser* browser = GetBrowser();
      HTMLAnchorElement* anchor = browser ? GetEnclosingAnchor() : nullptr;
      if (anchor && anchor->GetHref()) {
        char16_t* address = LinkAddress(anchor, event->x, event->y);
        browser->SetTransientStatus(address, 0);
        FreeWideString(address);
      }
      return kEventNotHandled;
    }
    case kEventUnfocus:
      ShowFocused(false);
      [[fallthrough]];
    case kEventPointerOut:
      StyleChangedDeep(19, 14);
      if (Browser* browser = GetBrowser()) browser->ClearTransientStatus(0);
      return kEventNotHandled;
    default:
      return kEventNotHandled;
  }
}

HTMLMapElement::~HTMLMapElement() { FreeWideString(name_); }
void HTMLMapElement::SetName(const char16_t* text) { ReplaceOwnedText(&name_, text); }

int HTMLMapElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                 HTMLDocument* document, int notify) {
  if (attribute_id == kAttrName) {
    SetName(value);
    return 1;
  }
  return notify ? HTMLElementContainer::SetAttribute(attribute_id, value, document, notify) : 0;
}

HTMLAreaElement::HTMLAreaElement(const HtmlToken* tag, HTMLDocument* document)
    : HTMLElement(tag, document) {
  area_boxes_.InitPointerList();
}

HTMLAreaElement::~HTMLAreaElement() {
  RecordListIter iter;
  // Each round asks for the first entry afresh, since removing a box would upset an iteration
  // under way. The box leaves the list and is told that its area is gone before it is deleted, so
  // that it does not turn back to a half-destroyed area.
  while (auto* box = static_cast<MapAreaBox*>(area_boxes_.FirstPointer(&iter))) {
    area_boxes_.RemoveValue(box);
    box->AreaGone();
    delete box;
  }
  sys_free(coordinates_);
  FreeWideString(href_);
  FreeWideString(name_);
  FreeWideString(target_);
}

void HTMLAreaElement::SetHref(const char16_t* text) { ReplaceOwnedText(&href_, text); }
void HTMLAreaElement::SetName(const char16_t* text) { ReplaceOwnedText(&name_, text); }
void HTMLAreaElement::SetTarget(const char16_t* text) { ReplaceOwnedText(&target_, text); }

int HTMLAreaElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                  HTMLDocument* document, int notify) {
  switch (attribute_id) {
    case kAttrCoords: {
      sys_free(coordinates_);
      coordinates_ = nullptr;
      coordinate_count_ = 0;
      int32_t count = value ? CountListItems(value) : 0;
      if (count > 0) {
        coordinates_ = static_cast<HtmlLength*>(sys_calloc(count, sizeof(HtmlLength)));
        if (coordinates_) {
          ParseHtmlLengthList(value, coordinates_, count);
          coordinate_count_ = static_cast<uint32_t>(count);
        }
      }
      // Without a known shape the count decides: 4 numbers make a rectangle, 3 a circle, and
      // another even count, such as 6, a polygon. A shape that is already set is kept, and a shape
      // attribute that comes later overrides the guess.
      if (shape_ < 0) {
        if (coordinate_count_ == 4) {
          shape_ = kAreaShapeRect;
        } else if (coordinate_count_ == 3) {
          shape_ = kAreaShapeCircle;
        } else if (coordinate_count_ > 0 && coordinate_count_ % 2 == 0) {
          shape_ = kAreaShapePoly;
        }
      }
      return 1;
    }
    case kAttrHref:
      SetHref(value);
      return 1;
    case kAttrName:
      SetName(value);
      return 1;
    case kAttrShape:
      shape_ = value ? LookupAreaShape(value, 0) : -1;
      return 1;
    case kAttrTarget:
      SetTarget(value);
      return 1;
    default:
      return notify ? HTMLElement::SetAttribute(attribute_id, value, document, notify) : 0;
  }
}

int HTMLAreaElement::HitTest(int32_t x, int32_t y) {
  if (!coordinates_ || coordinate_count_ == 0) return 0;
  // Coordinates count by their magnitude; a percentage counts as pixels.
  auto at = [this](uint32_t i) { return static_cast<int64_t>(coordinates_[i] & 0x0FFFFFFFu); };
  const int64_t px = x;
  const int64_t py = y;
  switch (shape_) {
    case kAreaShapeCircle: {
      if (coordinate_count_ != 3) return 0;
      // Squares of differences up to 2^32 need unsigned 64 bits.
      uint64_t dx = static_cast<uint64_t>(px > at(0) ? px - at(0) : at(0) - px);
      uint64_t dy = static_cast<uint64_t>(py > at(1) ? py - at(1) : at(1) - py);
      uint64_t r = static_cast<uint64_t>(at(2));
      // The largest difference is just under 2^31 + 2^28, about 2.4e9. Its square is about 5.8e18,
      // and the sum of two reaches about 1.17e19, which is beyond the signed 64-bit range but fits
      // the unsigned one. A point on the rim is inside.
      return dx * dx + dy * dy <= r * r ? 1 : 0;
    }
    case kAreaShapeRect:
      if (coordinate_count_ != 4) return 0;
      return (at(0) <= px && px <= at(2) && at(1) <= py && py <= at(3)) ? 1 : 0;
    case kAreaShapePoly: {
      if (coordinate_count_ % 2 != 0) return 0;
      // A polygon is tested by the rectangle around its points. For 0,0,10,0,0,10 that is 0 to 10
      // both ways, so 9,9 is a hit.
      int64_t left = at(0), right = at(0), top = at(1), bottom = at(1);
      for (uint32_t i = 2; i + 1 < coordinate_count_; i += 2) {
        left = std::min(left, at(i));
        right = std::max(right, at(i));
        top = std::min(top, at(i + 1));
        bottom = std::max(bottom, at(i + 1));
      }
      return (left <= px && px <= right && top <= py && py <= bottom) ? 1 : 0;
    }
    default:
      return 0;
  }
}

// One map can serve several pictures, so an area has a separate box for each image box, found by
// comparing pointers. Null comes back for no image box, for a missing box that is not to be
// created, and when memory runs out.
DisplayElement* HTMLAreaElement::GetAreaBox(ImageBox* image_box, int create) {
  if (!image_box) return nullptr;
  RecordListIter iter;
  for (void* p = area_boxes_.FirstPointer(&iter); p; p = area_boxes_.NextPointer(&iter)) {
    auto* box = static_cast<MapAreaBox*>(p);
    if (box->GetImageBox() == image_box) return box;
  }
  if (!create) return nullptr;
  auto* box = new (std::nothrow) MapAreaBox(this, image_box);
  if (!box) return nullptr;
  // A box that is not in the list would be missed by the destructor, so it is deleted at once if
  // it cannot be entered.
  if (area_boxes_.PushFront(&box) != 0) {
    delete box;
    return nullptr;
  }
  return box;
}

void HTMLAreaElement::ForgetAreaBox(MapAreaBox* box) { area_boxes_.RemoveValue(box); }

int HTMLAreaElement::DefaultEventAction(EngineEvent* event) {
  constexpr intptr_t kEnter = 13;
  if (!event) return kEventNotHandled;
  switch (event->type) {
    case kEventClick:
      // The string parameter makes a temporary copy of href_ that lasts for the whole call, so the
      // address outlives the area. The target is passed as a plain pointer, and is read before the
      // load starts.
      return href_ ? FollowLinkInTarget(this, href_, target_) : kEventNotHandled;
    case kEventKeyPress:
      if (event->x == kEnter && href_) return FollowLinkInTarget(this, href_, target_);
      return kEventNotHandled;
    case kEventKeyDown:
      return HandleNavigationKey(event);
    case kEventFocus:
    case kEventPointerMove: {
      // Only the focus sets the element flag; a mere pointer move just shows the address. Unlike
      // the anchor and the picture, the area reports these events as handled.
      if (event->type == kEventFocus) {
        ElementFlagSetter bits(kFlagFocused, true);
        FindInSubtree(&bits, nullptr);
      }
      if (Browser* browser = GetBrowser()) browser->SetTransientStatus(href_, 0);
      return kEventHandled;
    }
    case kEventUnfocus:
    case kEventPointerOut: {
      if (event->type == kEventUnfocus) {
        ElementFlagSetter bits(kFlagFocused, false);
        FindInSubtree(&bits, nullptr);
      }
      if (Browser* browser = GetBrowser()) browser->ClearTransientStatus(0);
      return kEventHandled;
    }
    default:
      return kEventNotHandled;
  }
}

// ---------------------------------------------------------------------------
// FORM and its controls
// ---------------------------------------------------------------------------

HTMLFormElement::HTMLFormElement(const HtmlToken* tag, HTMLDocument* document)
    : HTMLSpanElement(tag, document) {
  controls_.InitPointerList();
}

HTMLFormElement::~HTMLFormElement() {
  // The controls hold the form weakly; they see null from now on.
  controls_.Clear();
  FreeWideString(name_);
}

void HTMLFormElement::SetName(const char16_t* text) { ReplaceOwnedText(&name_, text); }

int HTMLFormElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                  HTMLDocument* document, int notify) {
  if (attribute_id == kAttrName) {
    SetName(value);
    return 1;
  }
  return HTMLSpanElement::SetAttribute(attribute_id, value, document, notify);
}

// Counts from 0 in the order in which the controls joined the form. An index that is negative or
// past the end gives null.
HTMLElement* HTMLFormElement::GetControl(int32_t index) {
  RecordListIter iter;
  int32_t i = 0;
  for (void* p = controls_.FirstPointer(&iter); p; p = controls_.NextPointer(&iter), ++i) {
    if (i == index) return static_cast<HTMLElement*>(p);
  }
  return nullptr;
}

void HTMLFormElement::AddControl(HTMLElement* control) { controls_.PushBackPointer(control); }
void HTMLFormElement::RemoveControl(HTMLElement* control) { controls_.RemoveValue(control); }

// Keeps the lists of two forms in step when a control changes hands; null for either form means
// none. Equal forms are left alone, so a control is not entered twice. The type is checked before
// the cast because the pointer is declared as a plain element.
void MoveFormControl(HTMLElement* control, HTMLElement* old_form, HTMLElement* form) {
  if (old_form == form) return;
  if (old_form && old_form->GetElementType() == kElementForm) {
    static_cast<HTMLFormElement*>(old_form)->RemoveControl(control);
  }
  if (form && form->GetElementType() == kElementForm) {
    static_cast<HTMLFormElement*>(form)->AddControl(control);
  }
}

FormControlElement::~FormControlElement() {
  // Takes the control off its form's list, which would otherwise keep a pointer to a destroyed
  // object. If the form went first, GetForm() gives null and nothing is done.
  MoveFormControl(this, GetForm(), nullptr);
  FreeWideString(name_);
}

void FormControlElement::SetForm(HTMLElement* form) {
  // Read before the base class stores the new form, as MoveFormControl needs both.
  HTMLElement* old_form = GetForm();
  HTMLElement::SetForm(form);
  MoveFormControl(this, old_form, form);
}

void FormControlElement::SetName(const char16_t* text) { ReplaceOwnedText(&name_, text); }

int FormControlElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                     HTMLDocument* document, int notify) {
  if (attribute_id == kAttrName) {
    SetName(value);
    return 1;
  }
  return notify ? HTMLElementContainer::SetAttribute(attribute_id, value, document, notify) : 0;
}

ValueControlElement::~ValueControlElement() {
  FreeWideString(value_);
  FreeWideString(default_value_);
}

int ValueControlElement::IsKindOf(int32_t code) {
  return code == type_ || FormControlElement::IsKindOf(code);
}

int ValueControlElement::GetDisplayKind() {
  // A hidden input is never displayed, whatever its styles say.
  return type_ == kElementHiddenInput ? kDisplayNone : FormControlElement::GetDisplayKind();
}

void ValueControlElement::SetValue(const char16_t* text) { ReplaceOwnedText(&value_, text); }
void ValueControlElement::SetDefaultValue(const char16_t* text) {
  ReplaceOwnedText(&default_value_, text);
}

int ValueControlElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                      HTMLDocument* document, int notify) {
  // The attribute sets the current and the default value together; a later SetValue changes the
  // first and leaves the second as the page gave it. For TEXTAREA and SELECT the attribute has no
  // such meaning and goes to the base class.
  if (attribute_id == kAttrValue && type_ != kElementTextArea && type_ != kElementSelect) {
    SetValue(value);
    SetDefaultValue(value);
    return 1;
  }
  return FormControlElement::SetAttribute(attribute_id, value, document, notify);
}

HTMLOptionElement::~HTMLOptionElement() { FreeWideString(text_); }

int HTMLOptionElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                    HTMLDocument* document, int notify) {
  if (attribute_id == kAttrSelected) {
    // The presence of the attribute is enough; its value is not looked at.
    selected_ = true;
    return 1;
  }
  return ValueControlElement::SetAttribute(attribute_id, value, document, notify);
}

// Trailing spaces and line ends are cut, but one character is kept, so "Red \r\n" becomes "Red"
// and a label of two spaces becomes one. No-break spaces are replaced after the cut, so one at the
// end survives as a plain space. With a null label or no memory the old text stays.
void HTMLOptionElement::SetText(const char16_t* label) {
  if (!label) return;
  char16_t* copy = DupWideString(label);
  if (!copy) return;
  int32_t length = static_cast<int32_t>(sys_wcslen(copy));
  while (length > 1 &&
         (copy[length - 1] == u' ' || copy[length - 1] == u'\r' || copy[length - 1] == u'\n')) {
    --length;
  }
  copy[length] = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (copy[i] == 0xA0) copy[i] = u' ';
  }
  FreeWideString(text_);
  text_ = copy;
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

TableStandInBox::~TableStandInBox() {
  delete box_;
  box_ = nullptr;
}

// The box is made on first demand and owned by this object. With create at 0 the call only looks,
// and may give null.
DisplayElement* TableStandInBox::GetDisplay(HTMLElement* element, int create) {
  if (box_ == nullptr && create) box_ = new (std::nothrow) FlowDisplay(element);
  return box_;
}

// An element that is not displayed stands for itself and gets no box. The element is also the
// answer when the box could not be allocated, so the result is never null.
LayoutUnit* TableStandInBox::GetLayoutUnit(HTMLElement* element) {
  if (element->GetDisplayKind() == kDisplayNone) return element;
  GetDisplay(element, 1);
  return box_ != nullptr ? static_cast<LayoutUnit*>(box_) : element;
}

HTMLTableElement::~HTMLTableElement() = default;
HTMLTableRowElement::~HTMLTableRowElement() = default;

int HTMLTableElement::GetDisplayKind() {
  // Apart from none, any display kind that the base class reports is turned into block, so a table
  // always lays out as a block of its own. Rows do the same.
  return HTMLElementContainer::GetDisplayKind() == kDisplayNone ? kDisplayNone : kDisplayBlock;
}

int HTMLTableRowElement::GetDisplayKind() {
  return HTMLElementContainer::GetDisplayKind() == kDisplayNone ? kDisplayNone : kDisplayBlock;
}

int HTMLTableElement::GetBreakFlags() { return kBreakBefore | kBreakAfter; }

int HTMLTableElement::GetLineAlign() {
  return align_ == kImageAlignCenter ? kLineAlignCenter : kLineAlignInherit;
}

int HTMLTableElement::SetAttribute(int32_t attribute_id, const char16_t* value,
                                   HTMLDocument* document, int notify) {
  if (attribute_id == kAttrAlign) {
    // A missing or unknown value is stored as 255, the low byte of -1. GetLineAlign tests for
    // kImageAlignCenter alone, so it then answers that the alignment is inherited.
    align_ = static_cast<uint8_t>(value ? LookupImageAlign(value, 0) : -1);
    return 1;
  }
  return notify ? HTMLElementContainer::SetAttribute(attribute_id, value, document, notify) : 0;
}

// The frame classes are in html_frame_elements.cpp.
