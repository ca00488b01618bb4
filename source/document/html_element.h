// HTMLElement: the base of every node of the document tree, elements of
// every tag and text nodes alike.  It carries the tree links, the weak
// reference to its document, the tag id, the id and class names (with their
// atoms for selector matching), the attributes as parsed and a flag word;
// the native and script event handlers, the script object, the form and the
// remembered focus sit in a record made the first time one is set.
//
// Its virtual operations come first as a LayoutUnit (what the line builder
// and the boxes ask), then the element's own: the child list, markup,
// events, form properties, form membership, and style, display and
// geometry.  Element classes add their own after these.
// HTMLElementContainer adds the child list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "layout/css_value.h"
#include "layout/layout_unit.h"
#include "platform/object_lifetimes.h"
#include "platform/record_list.h"

class Browser;
struct DeviceFont;
class DisplayElement;
class DocumentScriptContext;
class ElementVisitor;
class EventHandlerScript;
struct FontRecord;
class HTMLDocument;
class JSObject;
class NamedHandler;
class ScriptObject;
class TextBuffer;
class TextStyle;
struct EngineEvent;
struct HtmlToken;
struct Rect;

// Flag word bits used by the base.  Bits from 0x10000 up belong to the
// element classes.
enum ElementFlag : uint32_t {
  kFlagFontEntryCached = 0x1,
  kFlagFontFamilyCached = 0x2,
  kFlagFontSizeCached = 0x4,
  kFlagFontBoldCached = 0x8,
  kFlagFontItalicCached = 0x10,
  kFlagHiddenCached = 0x20,
  kFlagOutOfFlow = 0x100,         // GetPosition answers absolute, offsets 0
  kFlagDisplayKindCached = 0x400,
  kFlagVisibilityCached = 0x800,
  kFlagStyleCacheBits = 0x81F,    // what ResetStyleCache clears
  kFlagWaitsForResource = 0x1000,  // in its document's resource waiting list
  kFlagFocused = 0x2000,
  kFlagOpenInBuilder = 0x4000,
  kFlagInlineStyle = 0x8000,       // has an inline style in the style engine
  // Form controls.
  kFlagDisabled = 0x10000,
  kFlagReadOnly = 0x20000,
  kFlagNotTabStop = 0x40000,
  kFlagPressed = 0x80000,
  // FRAME and IFRAME: the `quarantine` attribute (the page inside sees
  // neither the natives nor the targets of the pages around it).
  kFlagQuarantine = 0x80000,
  kFlagHovered = 0x100000,
};

// Walks the class atoms of a StyleSubject.  Handed out by
// StyleSubject::NewClassIterator and given back with ReleaseClassIterator;
// released iterators are kept (at most 10) for reuse.
class ClassIterator {
 public:
  // The current atom (null at the end), then advances.
  const char16_t* Next();

 private:
  friend class HTMLElement;
  friend void ReleaseClassIterator(ClassIterator* iterator);
  friend void FreeClassIteratorCache();
  const char16_t* const* next_ = nullptr;  // the atoms still to answer
  const char16_t* const* end_ = nullptr;
  ClassIterator* next_free_ = nullptr;
};
void ReleaseClassIterator(ClassIterator* iterator);
// Deletes the kept iterators (engine shutdown).
void FreeClassIteratorCache();

class HTMLElement;

// What the style engine matches selectors against: an element, seen through
// the questions selectors ask.  It holds nothing and has no table of its own
// (an element carries it at no cost); each question is answered by the
// element (see the StyleSubject group of HTMLElement).
class StyleSubject {
 public:
  const char16_t* GetId();
  const char16_t* GetIdAtom();
  ClassIterator* NewClassIterator();
  StyleSubject* GetParentSubject();
  // Pseudo-class codes: an element answers 1 for 7 (none) and 0 for the
  // others unless its class knows them.
  int MatchesPseudoClass(int32_t code);
  int32_t GetTagId();
  // The engine stores inline declarations for the subject (MarkInlineStyle)
  // and asks whether it ever did: 0 when it surely has none.
  void MarkInlineStyle();
  int HasInlineStyle();

 protected:
  StyleSubject() = default;
  ~StyleSubject() = default;

 private:
  HTMLElement* Element();
};

class HTMLElement : public LayoutUnit, public Referable, public StyleSubject {
 public:
  // The attribute block is built in a work area of this size.
  static constexpr int32_t kAttributeBlockLimit = 2048;
  static constexpr uint8_t kAttributeBlockEnd = 0xFF;
  // The most class names an element keeps.
  static constexpr size_t kMaxClassNames = 0xFFFF;

  // tag may be null; script_object may be null.
  HTMLElement(const HtmlToken* tag, HTMLDocument* document, ScriptObject* script_object = nullptr);
  ~HTMLElement() override;

  // Nodes of every class come from the block pool (platform/block_pool.h).
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size);

  // --- LayoutUnit -------------------------------------------------------------
  // (Notify and the destructor are the shared ones.)
  int GetDisplayKind() override;
  int GetBreakFlags() override;
  int GetClear() override;
  int IsParentWrapping() override;
  int IsWrapping() override;
  int GetVisibility() override;
  int GetPosition() override;
  int GetFloat() override;
  int GetLineAlign() override;
  int GetVerticalAlign() override;
  int32_t GetOffsetLeft() override;
  int32_t GetOffsetTop() override;
  int32_t GetMinWidth() override;
  int32_t GetMaxWidth() override;
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  int32_t GetMarginTop() override;
  int32_t GetMarginLeft() override;
  int32_t GetMarginBottom() override;
  int32_t GetMarginRight() override;
  int32_t GetBaseline() override;
  int32_t GetBlockSpacing() override;
  void SetContainingWidth(int32_t containing_width, int32_t available_width) override;
  void SetContainingHeight(int32_t height) override;
  void PlaceAt(int32_t x, int32_t y) override;
  void ReleaseFromLine() override;
  void AttachDisplay(DisplayElement* parent, DisplayElement* before) override;
  void AdoptManager(DisplayElement* display) override;

  // --- children: the base has none; HTMLElementContainer keeps the list -------
  virtual void DeleteAllChildren();
  virtual void PrependChild(HTMLElement* child);
  virtual void InsertChildAfter(HTMLElement* child, HTMLElement* reference);
  virtual void InsertChildBefore(HTMLElement* child, HTMLElement* reference);
  virtual void AppendChild(HTMLElement* child);
  virtual void RemoveChild(HTMLElement* child);
  virtual void OnChildAdded(HTMLElement* child);
  virtual void OnChildRemoved(HTMLElement* child, HTMLElement* previous_sibling);
  virtual HTMLElement* GetFirstChild();
  virtual HTMLElement* GetLastChild();
  // The first child, else the next sibling, else the next sibling of the
  // nearest ancestor that has one, else null.
  virtual HTMLElement* GetNextInPreOrder();

  // --- markup -------------------------------------------------------------------
  virtual void SetInnerHTML(const char16_t* text);
  virtual void SetOuterHTML(const char16_t* text);
  virtual void WriteInnerHTML(TextBuffer* buffer);
  virtual void WriteOuterHTML(TextBuffer* buffer);

  // --- browser, finding and events -------------------------------------------
  virtual Browser* GetBrowser();
  // Pre-order: this element when the visitor accepts it, else each child's
  // FindInSubtree in order; the first non-null answer.
  virtual HTMLElement* FindInSubtree(ElementVisitor* visitor, void* argument);
  virtual int RunNativeHandlers(EngineEvent* event);
  virtual int RunScriptHandler(EngineEvent* event);
  virtual int DefaultEventAction(EngineEvent* event);
  virtual HTMLElement* GetEventParent();
  virtual void Reset();
  virtual void Select();

  // --- form property getters ------------------------------------------------
  virtual const char16_t* GetAccessKey();
  virtual const char16_t* GetAlt();
  virtual int GetChecked();
  virtual const char16_t* GetDefaultValue();
  virtual int IsDisabled();
  virtual const char16_t* GetIdProperty();
  virtual int32_t GetMaxLength();  // -1 in the base
  virtual const char16_t* GetName();
  virtual int IsReadOnly();  // 1 in the base
  virtual int32_t GetSize();
  virtual const char16_t* GetSrc();
  virtual int32_t GetTabIndex();  // -1 (not a tab stop) in the base
  virtual const char16_t* GetValue();
  virtual const char16_t* GetAttribute(int32_t attribute_id);
  // --- the matching setters -------------------------------------------------
  virtual void SetAccessKey(const char16_t* text);
  virtual void SetAlt(const char16_t* text);
  virtual void SetChecked(int checked);
  virtual void SetDefaultValue(const char16_t* text);
  virtual void SetDisabled(int disabled);
  virtual void SetId(const char16_t* text);
  virtual void SetMaxLength(int32_t length);
  virtual void SetName(const char16_t* text);
  virtual void SetReadOnly(int read_only);
  virtual void SetSize(int32_t size);
  virtual void SetSrc(const char16_t* text);
  virtual void SetTabIndex(int32_t index);
  virtual void SetValue(const char16_t* text);
  // 1 when the attribute was taken, 0 otherwise.  document null: the
  // element's own.
  virtual int SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                           int notify);

  // --- form membership and element kind ----------------------------------------
  virtual HTMLElement* GetForm();
  virtual void SetForm(HTMLElement* form);
  // 1 when GetName or the id equals the text, ASCII case ignored.
  virtual int MatchesNameOrId(const char16_t* text);
  virtual int IsFormControl();
  virtual int32_t GetElementType();  // 21 in the base
  virtual int IsKindOf(int32_t code);

  // --- style, display and geometry ------------------------------------------
  virtual int GetTextAlign();
  virtual int32_t GetZIndex();
  // Called once the tree builder has placed the element.
  virtual void FinishElement();
  virtual void SetClassName(const char16_t* text, HTMLDocument* document);
  virtual void ClearClassNames();
  virtual void ResetLayoutCache();
  virtual void ResetStyleCache();
  virtual void NotifyDisplay(int32_t code);
  virtual DeviceFont* GetFontMetrics();
  virtual TextStyle* GetTextStyle(int create);
  virtual FontRecord* GetFont();
  virtual int GetFontFamily();
  virtual int GetFontSize();
  virtual int GetFontWeight();
  virtual int GetFontStyle();
  virtual int GetTextDecoration();
  virtual uint32_t GetColor();
  virtual uint32_t GetBackgroundColor();
  virtual void GetCssWidth(CssLength* length);
  virtual void GetCssHeight(CssLength* length);
  virtual void GetCssLength(int32_t property, CssLength* length);
  virtual uint32_t GetBorderColor(int side);
  virtual int GetBorderStyle(int side);
  virtual void GetBorderWidth(int side, CssValue* value);
  virtual void GetMargin(int side, CssLength* length);
  virtual void GetPadding(int side, CssLength* length);
  virtual uint32_t GetOutlineColor();
  virtual int GetOutlineStyle();
  virtual void GetOutlineWidth(CssValue* value);
  virtual int GetListStyleType();
  virtual int GetListStylePosition();
  virtual int GetFontFamilyWord();
  virtual int GetFontSizeWord();
  virtual int GetFontWeightWord();
  virtual int GetFontStyleWord();
  virtual int32_t GetFontPixelSize();
  // 0 the value is set, 1 inherit, -1 not set.
  virtual int LookupStyleRule(int32_t property, CssValue* value);
  virtual int LookupInherited(int32_t property, CssValue* value);
  virtual int GetDefaultStyle(int32_t property, CssValue* value);  // -1 in the base
  virtual DisplayElement* GetDisplay(int create);                  // null in the base
  virtual DisplayElement* GetExistingDisplay();
  virtual DisplayElement* GetAncestorDisplay();
  virtual LayoutUnit* GetLayoutUnit();  // the element itself in the base
  virtual int32_t GetBoxHeight();
  virtual int32_t GetBoxWidth();
  virtual int32_t GetBoxLeft();
  virtual int32_t GetBoxTop();
  virtual int GetBoxOrigin(int32_t* x, int32_t* y);
  virtual int GetBoundingRect(Rect* rectangle, int32_t index);
  virtual int IsInView();
  virtual void Repaint(int paint_now);
  // The document a FRAME or IFRAME shows; null for every other element.
  virtual HTMLDocument* GetFrameDocument();

  // --- StyleSubject ------------------------------------------------------------
  const char16_t* GetId() const { return markup_ ? markup_->id : nullptr; }
  const char16_t* GetIdAtom() const { return markup_ ? markup_->id_atom : nullptr; }
  ClassIterator* NewClassIterator();
  StyleSubject* GetParentSubject() { return parent_; }
  virtual int MatchesPseudoClass(int32_t code);
  int32_t GetTagId() const { return tag_id_; }
  void MarkInlineStyle() { flags_ |= kFlagInlineStyle; }
  int HasInlineStyle() const { return (flags_ & kFlagInlineStyle) != 0; }

  // --- non-virtual ---------------------------------------------------------------
  HTMLDocument* GetDocument() const;
  void ApplyTagAttributes(const HtmlToken* tag, HTMLDocument* document, int notify);
  void ApplyAttributes(const HtmlToken* tag, HTMLDocument* document, TextBuffer* scratch,
                       int notify);
  void ParseEventHandlerAttribute(const char16_t* text);
  ScriptObject* GetScriptObject();
  void SetScriptObject(ScriptObject* object);
  void StyleChanged(int32_t code);
  void StyleChangedSubtree(int32_t code);
  void StyleChangedDeep(int32_t code, int32_t child_code);
  // The three dispatch passes: 0 handled, 1 not handled, 2 element destroyed.
  int DispatchEvent(EngineEvent* event);
  void SetEventHandlerScript(int32_t event_code, const char* name, const char16_t* text,
                             int32_t length, HTMLDocument* document);
  // A script's function object as the handler of the event code.
  void AttachEvent(int32_t event_code, const char* name, JSObject* function, HTMLDocument* document);
  void DetachEvent(int32_t event_code);
  void RemoveAllEventHandlers();

  // Focus and the default key navigation.  SetFocus remembers the sub-target
  // and index (where the next directional move starts) and gives the element
  // the focus, or has the document focus it once the page is laid out.
  void SetFocus(HTMLElement* sub_target, int32_t index);
  void Blur();
  // For a key-down event: 0 when it moved the focus, 1 when the key is not
  // one of its keys, 2 when the element was destroyed meanwhile.
  int HandleNavigationKey(EngineEvent* event);
  HTMLElement* FindNextFocusable(int cross_frames, int wrap);
  HTMLElement* FindPreviousFocusable(int cross_frames, int wrap);
  // The document in which a link, area, image map or form of the element
  // opens for the target name (null: the base target); never null while the
  // element has a document.
  HTMLDocument* ResolveTargetDocument(const char16_t* target);

  // Tree links and fields.
  HTMLElement* GetParent() const { return parent_; }
  HTMLElement* GetNextSibling() const { return next_sibling_; }
  // Null for the first child.  (The first child's backward link holds the
  // last child, whose forward link is null.)
  HTMLElement* GetPreviousSibling() const {
    HTMLElement* previous = previous_sibling_;
    return previous && previous->next_sibling_ ? previous : nullptr;
  }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t bits) { flags_ |= bits; }
  void ClearFlags(uint32_t bits) { flags_ &= ~bits; }
  void SetTagId(int32_t tag_id) { tag_id_ = static_cast<int16_t>(tag_id); }
  // The attribute block: entries {id byte, UTF-16 value, 0 unit}, ended by
  // 0xFF; null when the tag had no known attribute.
  const uint8_t* GetAttributeBlock() const { return markup_ ? markup_->attribute_block : nullptr; }
  // The bytes of an attribute block, its end mark included.
  static size_t AttributeBlockBytes(const uint8_t* block);
  // Forgets the stored attributes (a reused BODY before the next page).
  void DropAttributeBlock();
  // The value of an attribute id in the block (a new heap copy, freed with
  // FreeWideString), or null.
  char16_t* CopyBlockAttribute(int32_t attribute_id) const;
  NamedHandler* GetNativeHandler() const {
    const RareFields* rare = RareOrNull();
    return rare ? rare->native_handler : nullptr;
  }
  const char16_t* GetHandlerArgument() const {
    const RareFields* rare = RareOrNull();
    return rare ? rare->handler_argument : nullptr;
  }
  void SetNativeHandler(NamedHandler* handler) {
    if (handler || RareOrNull()) Rare()->native_handler = handler;
  }
  // An element-owned handler (deleted with the element); runs before the
  // native handler.
  void SetOwnedHandler(NamedHandler* handler);
  // A word the host keeps with the element; it goes with the element, so no
  // later element can see it.  The element never frees what it points to.
  void* GetHostData() const {
    const RareFields* rare = RareOrNull();
    return rare ? rare->host_data : nullptr;
  }
  void SetHostData(void* data) {
    if (data || RareOrNull()) Rare()->host_data = data;
  }
  int32_t GetClassCount() const { return class_count_; }
  ObjectReference* GetFontHolder() const { return font_entry_.GetHolder(); }
  int32_t GetFocusIndex() const {
    const RareFields* rare = RareOrNull();
    return rare ? rare->focus_index : 0;
  }
  HTMLElement* GetFocusSubTarget() const {
    const RareFields* rare = RareOrNull();
    return rare ? rare->focus_sub_target : nullptr;
  }

 protected:
  friend class HTMLElementContainer;
  // For a stand-in that answers for a part of its parent without being one
  // of its children.
  void SetParentLinks(HTMLElement* parent, HTMLElement* previous, HTMLElement* next) {
    parent_ = parent;
    previous_sibling_ = previous;
    next_sibling_ = next;
  }
  void BindEventHandler(int32_t event_code, const char* name, const char16_t* text, int32_t length,
                        JSObject* function, HTMLDocument* document);
  void ReleaseScriptObject();

  // What few elements use: the remembered focus sub-target, the native,
  // owned and script handlers, the script object, the form and a
  // background picture's address.  Made on first use (null until then),
  // reached through the markup record and freed with the element, so the
  // many plain nodes of a page do not carry these fields nor a pointer to
  // them.
  struct RareFields {
    RareFields();
    HTMLElement* focus_sub_target = nullptr;
    int32_t focus_index = 0;
    NamedHandler* native_handler = nullptr;
    char16_t* handler_argument = nullptr;
    NamedHandler* owned_handler = nullptr;
    RecordList script_handlers;  // {event code, EventHandlerScript*}
    ScriptObject* script_object = nullptr;
    WeakRef* form = nullptr;
    void* host_data = nullptr;
    char16_t* background_url = nullptr;  // a flow element's background picture
  };
  // The record, made when the element has none yet.
  RareFields* Rare();
  // The record, or null while none was made.
  RareFields* RareOrNull() const { return markup_ ? markup_->rare : nullptr; }

  // What the start tag gave and a text node never has: the id as written
  // and its lower-case atom, the interned class names (the one added last
  // first: a pooled block of class_count_ pointers) and the attribute block;
  // and the record of seldom used fields.  A pooled record made when the
  // first of them is set (null until then), freed with the element.
  struct MarkupFields {
    // The id's own copy, or the atom itself when the id has no capital
    // letter (then it is not freed apart).
    const char16_t* id = nullptr;
    const char16_t* id_atom = nullptr;
    const char16_t** classes = nullptr;
    uint8_t* attribute_block = nullptr;
    RareFields* rare = nullptr;
  };
  // The record, made when the element has none yet; null without memory.
  MarkupFields* Markup();
  // Frees what the record holds and the record (the seldom used fields are
  // gone by then).
  void FreeMarkup();
  void FreeId();
  ScriptObject* OwnScriptObject() const {
    const RareFields* rare = RareOrNull();
    return rare ? rare->script_object : nullptr;
  }

  // Fields of the element record; pointers first and the narrow fields
  // last, so that no padding sits between them.
  MarkupFields* markup_ = nullptr;
  WeakRef* document_ = nullptr;
  ObjectRefSlot font_entry_;
  // The siblings are a list with a null forward link at its end; the
  // backward links run round: the first child's holds the last child, so
  // that a parent needs no field of its own for it.
  HTMLElement* parent_ = nullptr;
  HTMLElement* next_sibling_ = nullptr;
  HTMLElement* previous_sibling_ = nullptr;
  uint32_t flags_ = 0;
  int16_t tag_id_ = -1;  // tag ids are below kTagCount
  uint16_t font_word_ = 0;
  uint16_t class_count_ = 0;
  int8_t display_kind_ = 0;
  // The bytes after these are free for the element classes' own narrow
  // fields (a derived class places them in the base's tail padding).
};

class HTMLElementContainer : public HTMLElement {
 public:
  HTMLElementContainer(const HtmlToken* tag, HTMLDocument* document,
                       ScriptObject* script_object = nullptr);
  // Deletes the children first.
  ~HTMLElementContainer() override;

  void DeleteAllChildren() override;
  void PrependChild(HTMLElement* child) override;
  void InsertChildAfter(HTMLElement* child, HTMLElement* reference) override;
  void InsertChildBefore(HTMLElement* child, HTMLElement* reference) override;
  void AppendChild(HTMLElement* child) override;
  void RemoveChild(HTMLElement* child) override;
  void OnChildAdded(HTMLElement* child) override;
  void OnChildRemoved(HTMLElement* child, HTMLElement* previous_sibling) override;
  HTMLElement* GetFirstChild() override { return first_child_; }
  HTMLElement* GetLastChild() override { return LastChild(); }

 private:
  HTMLElement* LastChild() const { return first_child_ ? first_child_->previous_sibling_ : nullptr; }
  void LinkChild(HTMLElement* child, HTMLElement* previous, HTMLElement* next);

  // The last child is the first child's backward link.
  HTMLElement* first_child_ = nullptr;
};

inline HTMLElement* StyleSubject::Element() { return static_cast<HTMLElement*>(this); }
inline const char16_t* StyleSubject::GetId() { return Element()->GetId(); }
inline const char16_t* StyleSubject::GetIdAtom() { return Element()->GetIdAtom(); }
inline ClassIterator* StyleSubject::NewClassIterator() { return Element()->NewClassIterator(); }
inline StyleSubject* StyleSubject::GetParentSubject() { return Element()->GetParentSubject(); }
inline int StyleSubject::MatchesPseudoClass(int32_t code) { return Element()->MatchesPseudoClass(code); }
inline int32_t StyleSubject::GetTagId() { return Element()->GetTagId(); }
inline void StyleSubject::MarkInlineStyle() { Element()->MarkInlineStyle(); }
inline int StyleSubject::HasInlineStyle() { return Element()->HasInlineStyle(); }

// The element itself or its nearest ancestor that the visitor accepts.
HTMLElement* FindAncestorMatching(HTMLElement* element, ElementVisitor* visitor);

// The event code and handler name of an event attribute ("onblur" binds
// kEventUnfocus under the name "onunfocus"); 0 for any other attribute.
int32_t EventCodeOfAttribute(int32_t attribute_id, const char** handler_name);
// The handler name scripts use for an event code; null for codes without one.
const char* EventAttributeName(int32_t event_code);

// Takes a weak reference to the object (or null) into the field, releasing
// what it held.
void AssignWeakRef(WeakRef** field, Referable* object);

// Grows by one whenever an element is linked into or unlinked from any
// parent: what was found by walking a tree holds while it stays the same.
uint32_t GetTreeChangeCount();

// The position of the element's display inside its parent display; (0, 0)
// without a display or a parent display.
void GetElementOffset(HTMLElement* element, int32_t* x, int32_t* y);
// The position of the element's display in the outermost view: inside its
// view, plus each enclosing view's own position, less what each view has
// scrolled by; (0, 0) without a display.
void GetElementViewPosition(HTMLElement* element, int32_t* x, int32_t* y);
