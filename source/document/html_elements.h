// The element classes of links, BASE, lists, SCRIPT, images and maps, forms
// and their controls, tables and frames: one class per tag family, each
// answering its element type and what the tree builder asks of it (list
// numbering, form membership, the collected text of TEXTAREA and OPTION,
// running a SCRIPT).  Their boxes and event behaviour come with the layout
// and event code.
#pragma once

#include <atomic>
#include <cstdint>

#include "document/html_flow_element.h"
#include "document/html_names.h"
#include "document/html_values.h"
#include "platform/record_list.h"

class CachedImage;
class HTMLMapElement;
class ImageBox;
class LoadJob;
class MapAreaBox;
class Script;
class HTMLScriptElement;

// --- Links and BASE -------------------------------------------------------

class HTMLAnchorElement : public HTMLFlowElement {
 public:
  HTMLAnchorElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLFlowElement(tag, document) {}
  ~HTMLAnchorElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;
  void SetTabIndex(int32_t index) override;

  // Null when absent or empty.
  const char16_t* GetHref() const { return href_; }
  void SetHref(const char16_t* text);
  const char16_t* GetTarget() const { return target_; }
  void SetTarget(const char16_t* text);
  int32_t GetCharset() const { return charset_; }
  // -1 (not focusable) when the link is not displayed, hidden, has no href
  // or nothing of it is laid out; else the tab index.
  int32_t GetTabIndex() override;
  // Following the link on a click or Enter, key navigation, and the focus
  // and pointer states with the status line.
  int DefaultEventAction(EngineEvent* event) override;
  int MatchesPseudoClass(int32_t code) override;
  // Bit 4 the pointer is over the link, 8 it has the focus.
  uint8_t GetState() const { return state_; }
  static constexpr uint8_t kStatePointerOver = 4;
  static constexpr uint8_t kStateFocused = 8;
  // The flag every element of a focused link carries.
  static constexpr uint32_t kFocusedLinkFlag = 0x2000;

 private:
  // Records the history entry and starts the load in the target document.
  int Follow();
  void ShowAsFocused(bool shown);
  bool HoldsText();
  char16_t* href_ = nullptr;
  char16_t* name_ = nullptr;
  char16_t* target_ = nullptr;
  int16_t tab_index_ = 0;
  uint8_t state_ = 0;
  int32_t charset_ = -1;
};

// Never displayed; the document reads its href and target.
class HTMLBaseElement : public HTMLElement {
 public:
  HTMLBaseElement(const HtmlToken* tag, HTMLDocument* document) : HTMLElement(tag, document) {}
  ~HTMLBaseElement() override;
  int GetDisplayKind() override { return kDisplayNone; }
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetHref() const { return href_; }
  const char16_t* GetTarget() const { return target_; }

 private:
  char16_t* href_ = nullptr;
  char16_t* target_ = nullptr;
};

// --- Lists ------------------------------------------------------------------

// CSS list-style-type keywords.
enum ListStyleType : uint32_t {
  kListCircle = 0, kListDecimal = 1, kListDisc = 2, kListLowerAlpha = 3, kListLowerRoman = 4,
  kListNone = 5, kListSquare = 6, kListUpperAlpha = 7, kListUpperRoman = 8,
};
// The list type of a type attribute ("1", "a", "A", "i", "I", "disc",
// "circle", "square"); kListNone when not recognised.
uint32_t ParseListType(const char16_t* text);

class HTMLListElement : public HTMLParagraphElement {
 public:
  HTMLListElement(const HtmlToken* tag, HTMLDocument* document, uint32_t list_type)
      : HTMLParagraphElement(tag, document), list_type_(list_type) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  // None between a nested list and what is around it.
  int32_t GetBlockSpacing() override;
  int32_t GetStart() const { return start_; }
  // The list elements among the ancestors, up to the first TABLE.
  int32_t GetNestingLevel();
  uint32_t GetListType() const { return list_type_; }
  void SetListType(uint32_t type) { list_type_ = type; }

 private:
  uint32_t list_type_;
  int16_t start_ = 1;
  int16_t nesting_level_ = -1;
};

class HTMLOListElement : public HTMLListElement {
 public:
  HTMLOListElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLListElement(tag, document, kListDecimal) {}
};

class HTMLUListElement : public HTMLListElement {
 public:
  HTMLUListElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLListElement(tag, document, kListDisc) {}
};

class HTMLListItemElement : public HTMLDivElement {
 public:
  HTMLListItemElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLDivElement(tag, document) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  int32_t GetOrdinal() const { return ordinal_; }
  void SetOrdinal(int32_t ordinal) { ordinal_ = static_cast<int16_t>(ordinal); }
  // The nearest ancestor list, or null when a TABLE comes first.
  HTMLListElement* GetList();

 private:
  uint32_t list_type_ = kListNone;
  int16_t ordinal_ = 1;
};

// --- SCRIPT -----------------------------------------------------------------

// What a SCRIPT element asks of the script layer, which installs these
// operations at start-up (see platform/service_hook.h).  Without them
// (kNoScriptElementOperations) no script is ever made: every SCRIPT keeps its
// source text as children.
struct ScriptElementOperations {
  // A table that has Create has every operation; the empty table has none.
  // A new empty script in the document's script context with its window
  // object as scope; null when the document has no script context or the
  // script cannot be made.
  Script* (*Create)(HTMLDocument* document);
  // Offers source text; answers the units taken.
  int32_t (*AppendText)(Script* script, const char16_t* text, int32_t length);
  void (*CompileBuffered)(Script* script);
  // Runs the script: 0 done, 1 stopped, 2 while it still waits for
  // something, kScriptRunGone when the run ended in an abort and the script
  // has deleted itself.
  int32_t (*Run)(Script* script);
  // Stops and deletes the script.
  void (*Abort)(Script* script);
  // The load job of an external script for the element, document and
  // charset; null when it cannot be made.
  LoadJob* (*MakeLoadJob)(HTMLScriptElement* element, HTMLDocument* document, int32_t charset);
};
// The answer of Run for a script that is gone after its run.
constexpr int32_t kScriptRunGone = 3;
// Null takes the hook back to "never installed".
void SetScriptElementOperations(const ScriptElementOperations* operations);
// The installed operations, or null when none were.
const ScriptElementOperations* GetScriptElementOperations();
constexpr ScriptElementOperations kNoScriptElementOperations = {};

class HTMLScriptElement : public HTMLElementContainer {
 public:
  HTMLScriptElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLElementContainer(tag, document) {}
  // Aborts a script that is still there.
  ~HTMLScriptElement() override;
  int GetDisplayKind() override { return kDisplayNone; }
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;
  const char16_t* GetSrc() override { return src_; }
  void SetSrc(const char16_t* text) override;
  // Makes the script and feeds it the inline text (the children then go) or
  // starts the load of the external source.
  void FinishElement() override;
  // Runs the script: 2 (its external source has not arrived) leaves it for
  // another poll; any other answer drops it and is passed back; -1 when
  // there is no script.
  int32_t PollScript();
  Script* GetScript() const { return script_; }
  // The external source's load job hands the text over piece by piece (the
  // units taken, -1 without a script), then says that the source has
  // arrived, to be compiled, or that none will come.
  int32_t AppendSourceText(const char16_t* text, int32_t length);
  void SourceArrived(bool compile);
  bool IsSourcePending() const { return source_pending_; }
  int32_t GetCharset() const { return charset_; }

 private:
  char16_t* name_ = nullptr;
  char16_t* src_ = nullptr;
  int32_t charset_ = -1;
  Script* script_ = nullptr;
  bool source_pending_ = false;
};

// --- Images and maps --------------------------------------------------------

// IMG, and INPUT of type image: asks its document for the picture, answers
// the box-model questions of its ImageBox from its attributes, follows the
// link of an enclosing anchor (with the server-map position for `ismap`)
// and, as an image button, submits its form with the click position.
class HTMLImageElement : public HTMLElement {
 public:
  // Flag word bits of an image.
  static constexpr uint32_t kFlagSourceChanged = 0x200000;  // not yet requested
  static constexpr uint32_t kFlagRequestInFlight = kFlagWaitsForResource;
  static constexpr uint32_t kFlagImageFocused = 0x400000;
  static constexpr uint32_t kFlagHspaceGiven = 0x2000000;
  static constexpr uint32_t kFlagVspaceGiven = 0x4000000;
  static constexpr uint32_t kFlagIsMap = 0x8000000;

  HTMLImageElement(const HtmlToken* tag, HTMLDocument* document) : HTMLElement(tag, document) {}
  // Deletes its box and lets go of the picture and the map.
  ~HTMLImageElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetAlt() override { return alt_; }
  void SetAlt(const char16_t* text) override;
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;
  const char16_t* GetSrc() override { return src_; }
  // The same address in other letter case only replaces the copy; another
  // one is requested by the next FinishElement.
  void SetSrc(const char16_t* text) override;
  // An image button (made from INPUT) is one of its form's controls.
  void SetForm(HTMLElement* form) override;
  // -1 unless displayed, not hidden and made from an INPUT tag.
  int32_t GetTabIndex() override;
  void SetTabIndex(int32_t index) override;
  // Requests a changed source from the document.
  void FinishElement() override;
  // {3, 7}: the picture has come; it is installed and the box told {1, 0}.
  void Notify(void* source, const ControlNotice* notice) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int DefaultEventAction(EngineEvent* event) override;
  // The image box, made on request.
  DisplayElement* GetDisplay(int create) override;
  LayoutUnit* GetLayoutUnit() override;

  // The usemap name without leading blanks and "#"; null when none.
  const char16_t* GetUseMap() const { return use_map_; }
  void SetUseMap(const char16_t* text);
  // The MAP named by the usemap name, found in the document and then held
  // weakly; null when there is none.
  HTMLMapElement* GetMap();
  // The picture held (null until one has come).
  CachedImage* GetImage() const { return image_; }
  HtmlLength GetWidthLength() const { return width_; }
  HtmlLength GetHeightLength() const { return height_; }
  // Pixels, 0 to 32767.
  int32_t GetHspace() const { return hspace_; }
  int32_t GetVspace() const { return vspace_; }
  int32_t GetAlign() const { return align_; }
  bool IsMap() const { return (flags_ & kFlagIsMap) != 0; }
  // The box, made on request (null when it cannot be made).
  ImageBox* GetImageBox(int create);
  // "URL?X,Y", a new text freed with FreeWideString.
  static char16_t* BuildIsMapUrl(const char16_t* url, int32_t x, int32_t y);

 private:
  // The nearest A among the element and its ancestors, or null.
  HTMLAnchorElement* GetEnclosingAnchor();
  // The address a click at (x, y) follows: the server-map form for an
  // `ismap` image without usemap, else the href (new text, or null).
  char16_t* LinkAddress(HTMLAnchorElement* anchor, intptr_t x, intptr_t y);
  int OnClick(EngineEvent* event);
  void ShowFocused(bool focused);

  HtmlLength width_ = 0;
  HtmlLength height_ = 0;
  int16_t hspace_ = 0;
  int16_t vspace_ = 0;
  char16_t* alt_ = nullptr;
  char16_t* use_map_ = nullptr;
  WeakRef* map_ = nullptr;
  int16_t tab_index_ = 0;
  uint8_t align_ = kImageAlignNone;
  CachedImage* image_ = nullptr;
  char16_t* name_ = nullptr;
  char16_t* src_ = nullptr;
  ImageBox* image_box_ = nullptr;
};

class HTMLMapElement : public HTMLElementContainer {
 public:
  HTMLMapElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLElementContainer(tag, document) {}
  ~HTMLMapElement() override;
  int GetDisplayKind() override { return kDisplayNone; }
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;

 private:
  char16_t* name_ = nullptr;
};

// One shape of a client-side image map.  It owns a MapAreaBox for each image
// box that shows its map; when either side goes, the area box goes and the
// other side forgets it.
class HTMLAreaElement : public HTMLElement {
 public:
  HTMLAreaElement(const HtmlToken* tag, HTMLDocument* document);
  // Deletes its area boxes (each leaves its image box).
  ~HTMLAreaElement() override;
  int GetDisplayKind() override { return kDisplayNone; }
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;
  const char16_t* GetHref() const { return href_; }
  void SetHref(const char16_t* text);
  const char16_t* GetTarget() const { return target_; }
  void SetTarget(const char16_t* text);
  // kAreaShapeCircle, kAreaShapePoly, kAreaShapeRect, or -1.
  int32_t GetShape() const { return shape_; }
  uint32_t GetCoordinateCount() const { return coordinate_count_; }
  // 1 when (x, y), relative to the picture's corner, lies in the shape.
  int HitTest(int32_t x, int32_t y);
  // The area's box for the image box (made first when `create` is set and
  // there is none); its display part, or null.
  DisplayElement* GetAreaBox(ImageBox* image_box, int create);
  // An area box going away leaves the list (its destructor calls this).
  void ForgetAreaBox(MapAreaBox* box);
  int32_t CountAreaBoxes() const { return RecordList::Count(&area_boxes_); }
  int DefaultEventAction(EngineEvent* event) override;

 private:
  uint32_t coordinate_count_ = 0;
  HtmlLength* coordinates_ = nullptr;
  int32_t shape_ = -1;
  RecordList area_boxes_;  // MapAreaBox pointers, owned
  char16_t* href_ = nullptr;
  char16_t* name_ = nullptr;
  char16_t* target_ = nullptr;
};

// --- Forms ------------------------------------------------------------------

class HTMLFormElement : public HTMLSpanElement {
 public:
  HTMLFormElement(const HtmlToken* tag, HTMLDocument* document);
  // The controls still in the list lose their form.
  ~HTMLFormElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;
  // The controls in the order they joined (the form does not own them).
  int32_t GetControlCount() const { return RecordList::Count(&controls_); }
  HTMLElement* GetControl(int32_t index);
  void AddControl(HTMLElement* control);
  void RemoveControl(HTMLElement* control);

 private:
  RecordList controls_;
  char16_t* name_ = nullptr;
};

// The base of form controls: they join their form's control list when they
// get a form and leave it when they lose it or die.
class FormControlElement : public HTMLElementContainer {
 public:
  FormControlElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLElementContainer(tag, document) {}
  ~FormControlElement() override;
  void SetForm(HTMLElement* form) override;
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;

 protected:
  char16_t* name_ = nullptr;
};

// Moves `control` from the control list of its old form to that of `form`.
void MoveFormControl(HTMLElement* control, HTMLElement* old_form, HTMLElement* form);

// A control with a value text (the INPUT types and TEXTAREA, SELECT, OPTION).
class ValueControlElement : public FormControlElement {
 public:
  ValueControlElement(const HtmlToken* tag, HTMLDocument* document, int32_t type)
      : FormControlElement(tag, document), type_(type) {}
  ~ValueControlElement() override;
  int32_t GetElementType() override { return type_; }
  int IsKindOf(int32_t code) override;
  int GetDisplayKind() override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  const char16_t* GetValue() override { return value_; }
  void SetValue(const char16_t* text) override;
  const char16_t* GetDefaultValue() override { return default_value_; }
  void SetDefaultValue(const char16_t* text) override;

 private:
  int32_t type_;
  char16_t* value_ = nullptr;
  char16_t* default_value_ = nullptr;
};

#define LORVASIL_CONTROL_CLASS(Name, type)                                      \
  class Name : public ValueControlElement {                                     \
   public:                                                                      \
    Name(const HtmlToken* tag, HTMLDocument* document)                          \
        : ValueControlElement(tag, document, type) {}                           \
  }

LORVASIL_CONTROL_CLASS(HTMLTextInputElement, kElementTextInput);
LORVASIL_CONTROL_CLASS(HTMLInputButton, kElementButtonInput);
LORVASIL_CONTROL_CLASS(HTMLCheckboxElement, kElementCheckboxInput);
LORVASIL_CONTROL_CLASS(HTMLHiddenElement, kElementHiddenInput);
LORVASIL_CONTROL_CLASS(HTMLPasswordElement, kElementPasswordInput);
LORVASIL_CONTROL_CLASS(HTMLRadioElement, kElementRadioInput);
LORVASIL_CONTROL_CLASS(HTMLResetElement, kElementResetInput);
LORVASIL_CONTROL_CLASS(HTMLSubmitElement, kElementSubmitInput);
LORVASIL_CONTROL_CLASS(HTMLTextAreaElement, kElementTextArea);
LORVASIL_CONTROL_CLASS(HTMLSelectElement, kElementSelect);

class HTMLOptionElement : public ValueControlElement {
 public:
  HTMLOptionElement(const HtmlToken* tag, HTMLDocument* document)
      : ValueControlElement(tag, document, kElementOption) {}
  ~HTMLOptionElement() override;
  // An option is not one of the form's controls; its SELECT is.
  void SetForm(HTMLElement* form) override { HTMLElement::SetForm(form); }
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  // Stores a copy without trailing spaces, CRs and LFs (at least one
  // character stays) and with no-break spaces turned into spaces.
  void SetText(const char16_t* label);
  const char16_t* GetText() const { return text_; }
  bool IsSelected() const { return selected_; }

 private:
  char16_t* text_ = nullptr;
  bool selected_ = false;
};

// --- Tables -------------------------------------------------------------------

// Until tables are laid out as tables, a TABLE and a TR are blocks laid out
// through a plain flow box, so their cells (each placed whole and as wide
// as the row) show one below the other.
class TableStandInBox {
 public:
  ~TableStandInBox();
  DisplayElement* GetDisplay(HTMLElement* element, int create);
  LayoutUnit* GetLayoutUnit(HTMLElement* element);

 private:
  FlowDisplay* box_ = nullptr;
};

class HTMLTableElement : public HTMLElementContainer {
 public:
  HTMLTableElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLElementContainer(tag, document) {}
  ~HTMLTableElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  // A block (see TableStandInBox), or none.
  int GetDisplayKind() override;
  DisplayElement* GetDisplay(int create) override { return box_.GetDisplay(this, create); }
  LayoutUnit* GetLayoutUnit() override { return box_.GetLayoutUnit(this); }
  int GetBreakFlags() override;
  int GetLineAlign() override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;

 private:
  uint8_t align_ = kImageAlignNone;
  TableStandInBox box_;
};

class HTMLTableRowElement : public HTMLElementContainer {
 public:
  HTMLTableRowElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLElementContainer(tag, document) {}
  ~HTMLTableRowElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  // A block (see TableStandInBox), or none.
  int GetDisplayKind() override;
  DisplayElement* GetDisplay(int create) override { return box_.GetDisplay(this, create); }
  LayoutUnit* GetLayoutUnit() override { return box_.GetLayoutUnit(this); }

 private:
  TableStandInBox box_;
};

class HTMLTableCellElement : public HTMLFlowElement {
 public:
  HTMLTableCellElement(const HtmlToken* tag, HTMLDocument* document)
      : HTMLFlowElement(tag, document) {}
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDisplayKind() override { return kDisplayAtomicInline; }
};

// --- Frames -------------------------------------------------------------------

class FrameBox;
class FramesetBox;

// A FRAME owns the document it shows: made with the element, bound to the
// parent document's browser, loaded from src when the element is finished
// (the document layer bounds the depth and number of frame documents).
class HTMLFrameElement : public HTMLElement {
 public:
  // Flag bits of the frame classes.
  static constexpr uint32_t kFlagSourceChanged = 0x10000;
  static constexpr uint32_t kFlagFrameBorderOn = 0x20000;
  static constexpr uint32_t kFlagFrameBorderGiven = 0x40000;
  // (kFlagQuarantine, 0x80000: script name lookups stop at this frame.)

  HTMLFrameElement(const HtmlToken* tag, HTMLDocument* document);
  ~HTMLFrameElement() override;
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  void FinishElement() override;
  HTMLElement* FindInSubtree(ElementVisitor* visitor, void* argument) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  HTMLDocument* GetFrameDocument() override { return content_document_; }
  HTMLDocument* GetContentDocument() const { return content_document_; }
  const char16_t* GetName() override { return name_; }
  void SetName(const char16_t* text) override;
  const char16_t* GetSrc() override { return src_; }
  // The same text ignoring ASCII case only replaces the copy; another text
  // makes the next FinishElement load it.
  void SetSrc(const char16_t* text) override;
  const char16_t* GetScrolling() const { return scrolling_; }
  void SetScrolling(const char16_t* text);
  void SetMarginWidth(const char16_t* text);
  void SetMarginHeight(const char16_t* text);
  int32_t GetMarginWidth() const { return margin_width_; }
  int32_t GetMarginHeight() const { return margin_height_; }
  int32_t GetFrameCharset() const { return charset_; }
  // Records the border as given and turns it on or off.
  void SetFrameBorder(bool on);
  // Turns it on or off without recording it as given.
  void SetFrameBorderFlag(bool on);
  bool GetFrameBorderFlag() const { return (GetFlags() & kFlagFrameBorderOn) != 0; }
  bool IsFrameBorderGiven() const { return (GetFlags() & kFlagFrameBorderGiven) != 0; }
  bool IsQuarantineSet() const { return (GetFlags() & kFlagQuarantine) != 0; }
  // The element's own setting where one was given, else the nearest
  // FRAMESET's flag; off without either.
  bool IsFrameBorderInEffect();
  // The border width the default style gives (1 or 0 for a FRAME).
  virtual int32_t GetFrameBorderWidth();
  // The frame's box, made on request; once made, the frame's document is
  // shown in it.  Null without one (or without memory).
  virtual FrameBox* GetFrameBox(int create);
  DisplayElement* GetDisplay(int create) override;
  LayoutUnit* GetLayoutUnit() override;

 protected:
  // A new box of the frame's kind.
  virtual FrameBox* MakeFrameBox();

 private:
  HTMLDocument* content_document_ = nullptr;
  FrameBox* frame_box_ = nullptr;
  char16_t* name_ = nullptr;
  char16_t* src_ = nullptr;
  char16_t* scrolling_ = nullptr;
  int32_t margin_width_ = 0;
  int32_t margin_height_ = 0;
  int32_t charset_ = -1;
};

class HTMLIFrameElement : public HTMLFrameElement {
 public:
  HTMLIFrameElement(const HtmlToken* tag, HTMLDocument* document);
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  int GetDefaultStyle(int32_t property, CssValue* value) override;
  int32_t GetFrameBorderWidth() override;
  void SetAlign(const char16_t* text);
  int32_t GetAlign() const { return align_; }
  HtmlLength GetWidth() const { return width_; }
  HtmlLength GetHeight() const { return height_; }
  int32_t GetBorder() const { return border_; }

 protected:
  FrameBox* MakeFrameBox() override;

 private:
  HtmlLength width_ = 0;
  HtmlLength height_ = 0;
  uint8_t align_ = kImageAlignNone;
  uint8_t border_ = 2;
};

class HTMLFrameSetElement : public HTMLElementContainer {
 public:
  static constexpr uint32_t kFlagFrameBorderOn = 0x10000;
  // What a length out of the list answers: one relative share ("1*").
  static constexpr HtmlLength kOneShare = 0x30000001;

  HTMLFrameSetElement(const HtmlToken* tag, HTMLDocument* document);
  ~HTMLFrameSetElement() override;
  // How many exist now: while none does, a document's search for its
  // frameset does not walk the tree.
  static int32_t LiveCount() { return live_count_.load(std::memory_order_relaxed); }
  int32_t GetElementType() override;
  int IsKindOf(int32_t code) override;
  int GetDisplayKind() override { return kDisplayFrameset; }
  int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                   int notify) override;
  void SetBorder(int32_t pixels) { border_ = static_cast<uint16_t>(pixels < 0 ? 0 : pixels > 0xFFFF ? 0xFFFF : pixels); }
  int32_t GetBorder() const { return border_; }
  int32_t GetColCount() const { return col_count_; }
  int32_t GetRowCount() const { return row_count_; }
  void SetColCount(int32_t count) { col_count_ = static_cast<uint16_t>(count); }
  void SetRowCount(int32_t count) { row_count_ = static_cast<uint16_t>(count); }
  void SetGridSize(int32_t cols, int32_t rows) {
    SetColCount(cols);
    SetRowCount(rows);
  }
  bool GetFrameBorderFlag() const { return (GetFlags() & kFlagFrameBorderOn) != 0; }
  void SetFrameBorderFlag(bool on);
  // The i-th length, or one relative share out of range or without a list.
  HtmlLength GetColLength(int32_t i) const;
  HtmlLength GetRowLength(int32_t i) const;
  const HtmlLength* GetColLengths() const { return col_lengths_; }
  const HtmlLength* GetRowLengths() const { return row_lengths_; }
  // The FRAMESET's box, made on request.
  DisplayElement* GetDisplay(int create) override;
  LayoutUnit* GetLayoutUnit() override;
  FramesetBox* GetFramesetBox(int create);

 private:
  static void SetLengthList(HtmlLength** list, uint16_t* count, const char16_t* text);
  uint16_t border_ = 6;
  uint16_t col_count_ = 0;
  uint16_t row_count_ = 0;
  HtmlLength* col_lengths_ = nullptr;
  HtmlLength* row_lengths_ = nullptr;
  FramesetBox* frameset_box_ = nullptr;
  static inline std::atomic<int32_t> live_count_{0};
};
