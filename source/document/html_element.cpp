/*
 * Implements the element nodes of a page tree: creating and freeing them, linking children,
 * reading and printing markup, and passing events and style changes on. A tag token enters through
 * ApplyAttributes, which normalises each value, keeps the known attributes in a compact block and
 * hands them to SetAttribute, which sets classes, id, inline style or handlers. The writers later
 * print the tag back from that block. Less used data sits in a markup record and a rare record
 * behind it, both made on first need. Elements reach their document through a weak reference, so
 * each use must allow for its absence.
 */
#include "document/html_element.h"

#include <algorithm>
#include <new>
#include <vector>

#include "document/script_operations.h"

#include "document/browser.h"
#include "document/element_visitor.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "document/write_stack.h"
#include "layout/display_element.h"
#include "layout/style_engine.h"
#include "url/url.h"
#include "platform/atom_table.h"
#include "platform/block_pool.h"
#include "platform/sys.h"
#include "platform/text_buffer.h"
#include "platform/wide_string.h"

namespace {

// A null string matches nothing, not even another null, so MatchesNameOrId cannot match through a
// name or id the element lacks.
bool EqualNoCase(const char16_t* a, const char16_t* b) {
  return a && b && sys_wcsicmp(a, b) == 0;
}

// Takes n units, so the text need not end there. Answers null when memory runs out; the caller
// frees the copy with sys_free.
char16_t* CopyWide(const char16_t* text, int32_t n) {
  char16_t* copy = static_cast<char16_t*>(sys_malloc((n + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  sys_memcpy(copy, text, n * sizeof(char16_t));
  copy[n] = 0;
  return copy;
}

// The script handler list holds {event code, handler} records.
struct ScriptHandlerRecord {
  int32_t event_code;
  EventHandlerScript* handler;
};

// Attribute blocks come from the block pool, as the nodes do.
void FreeAttributeBlock(uint8_t* block) {
  // The pool wants the size back and the block does not store it, so the size is counted again
  // from the content. A block must therefore be allocated with exactly AttributeBlockBytes and
  // never change its length in place.
  if (block) block_pool::Free(block, HTMLElement::AttributeBlockBytes(block));
}

// Released class iterators kept for reuse.
constexpr int kMaxFreeClassIterators = 10;
// Idle iterators are chained through next_free_. Iterators in use are not on this list, and the
// count below covers the idle ones only.
ClassIterator* g_free_class_iterators = nullptr;
int g_free_class_iterator_count = 0;

}  // namespace

// The block is a row of entries (one id byte, the value's 16-bit units, a 0 unit) closed by one
// end byte. A single attribute with the value "ab" takes 1 + 4 + 2 bytes, and the end byte makes
// it 8. Values start at odd or even addresses, so they are read by bytes or through sys_memcpy.
size_t HTMLElement::AttributeBlockBytes(const uint8_t* block) {
  const uint8_t* p = block;
  while (*p != kAttributeBlockEnd) {
    ++p;  // the attribute id, then the value up to its 0 unit
    while (p[0] != 0 || p[1] != 0) p += 2;
    p += 2;
  }
  return static_cast<size_t>(p - block) + 1;
}

namespace {
// Counts every link and unlink of a child in all trees together, so moving an element counts
// twice. It wraps around: compare two readings for being different, not for being larger.
uint32_t g_tree_changes = 0;
}  // namespace

uint32_t GetTreeChangeCount() { return g_tree_changes; }

// The field owns the reference it holds. A null object leaves the field empty, which the readers
// of these fields test for before they call Get.
void AssignWeakRef(WeakRef** field, Referable* object) {
  ReleaseWeakRef(*field);
  *field = object ? object->GetWeakRef() : nullptr;
}

// ---------------------------------------------------------------------------
// Class iterators
// ---------------------------------------------------------------------------

const char16_t* ClassIterator::Next() { return next_ != end_ ? *next_++ : nullptr; }

// The iterator points straight into the element's class array. SetClassName and ClearClassNames
// free that array, so an iterator must not be used across either of them. Hand it back with
// ReleaseClassIterator.
ClassIterator* HTMLElement::NewClassIterator() {
  ClassIterator* iterator = g_free_class_iterators;
  if (iterator) {
    g_free_class_iterators = iterator->next_free_;
    --g_free_class_iterator_count;
    iterator->next_free_ = nullptr;
  } else {
    iterator = new ClassIterator();
  }
  const char16_t* const* classes = markup_ ? markup_->classes : nullptr;
  iterator->next_ = classes;
  // Without names both ends are null, so Next answers null at once.
  iterator->end_ = classes ? classes + class_count_ : classes;
  return iterator;
}

void ReleaseClassIterator(ClassIterator* iterator) {
  if (!iterator) return;
  if (g_free_class_iterator_count >= kMaxFreeClassIterators) {
    delete iterator;
    return;
  }
  // An idle iterator must not keep pointers into a class array that its element may free in the
  // meantime.
  iterator->next_ = iterator->end_ = nullptr;
  iterator->next_free_ = g_free_class_iterators;
  g_free_class_iterators = iterator;
  ++g_free_class_iterator_count;
}

// Frees the idle iterators only. One still in use stays valid, and releasing it afterwards simply
// starts the list again.
void FreeClassIteratorCache() {
  while (g_free_class_iterators) {
    ClassIterator* next = g_free_class_iterators->next_free_;
    delete g_free_class_iterators;
    g_free_class_iterators = next;
  }
  g_free_class_iterator_count = 0;
}

// ---------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------

void* HTMLElement::operator new(std::size_t size) {
  if (void* block = block_pool::Allocate(size)) return block;
  throw std::bad_alloc();
}

// The form for callers that test for null instead of catching an exception.
void* HTMLElement::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return block_pool::Allocate(size);
}

// The pool needs the size of the block. The destructor is virtual, so the size passed here is that
// of the complete derived object, the same one operator new was given.
void HTMLElement::operator delete(void* block, std::size_t size) { block_pool::Free(block, size); }

HTMLElement::RareFields::RareFields() { script_handlers.Init(sizeof(ScriptHandlerRecord)); }

// Never answers null: running out of memory throws. Callers that only read use RareOrNull, which
// does not make the record, so plain elements stay small.
HTMLElement::RareFields* HTMLElement::Rare() {
  MarkupFields* markup = Markup();
  if (!markup) throw std::bad_alloc();
  if (!markup->rare) markup->rare = new RareFields();
  return markup->rare;
}

// The element keeps the script object it is given and releases it in ReleaseScriptObject.
// Attributes are not read here; ApplyAttributes does that later.
HTMLElement::HTMLElement(const HtmlToken* tag, HTMLDocument* document, ScriptObject* script_object) {
  AssignWeakRef(&document_, document);
  if (script_object) SetScriptObject(script_object);
  if (tag) tag_id_ = static_cast<int16_t>(tag->tagId);
  Browser* browser = document ? document->GetBrowser() : nullptr;
  if (browser) {
    SetNativeHandler(browser->GetTagHandler(tag_id_));
    // The created event fires while only the HTMLElement part exists. Virtual calls the handler
    // makes on the element reach the base versions, and the tag's attributes are not set yet.
    if (NamedHandler* handler = GetNativeHandler()) {
      EngineEvent event;
      event.type = kEventElementCreated;
      handler->Invoke(this, &event, GetHandlerArgument());
    }
  }
}

HTMLElement::~HTMLElement() {
  // The destroyed event goes first, while the handler's argument, the script object and the markup
  // are still there to be used. The derived parts of the element are already gone.
  if (NamedHandler* handler = GetNativeHandler()) {
    EngineEvent event;
    event.type = kEventElementDestroyed;
    handler->Invoke(this, &event, GetHandlerArgument());
  }
  // Only the members are freed here. The rare record itself must outlive the next steps, because
  // the script handlers, the script object and the form reference are still in it. native_handler
  // is not deleted, since the element does not own it.
  if (RareFields* rare = RareOrNull()) {
    sys_free(rare->handler_argument);
    rare->handler_argument = nullptr;
    sys_free(rare->background_url);
    rare->background_url = nullptr;
    delete rare->owned_handler;
    rare->owned_handler = nullptr;
  }
  // Handlers first: they run against the element's script object.
  RemoveAllEventHandlers();
  ReleaseScriptObject();
  // What the document keeps for the element; nothing while no display
  // exists and the element neither waits for a resource nor has an inline
  // style (so a whole tree freed before any layout skips it).
  bool document_knows = (flags_ & (kFlagWaitsForResource | kFlagInlineStyle)) != 0 ||
                        DisplayElement::AnyExists();
  // The document may have gone before the element, and then there is nothing to take back.
  if (HTMLDocument* document = document_knows ? GetDocument() : nullptr) {
    // The BODY's box may hold the focus for the element through a proxy;
    // the BODY deletes its children while it is still whole, so its box can
    // be asked here.
    HTMLBodyElement* body = document->GetBody();
    // When the element is the BODY itself, its derived part has already been destroyed at this
    // point, so its box must not be asked for.
    if (body && body != this) {
      if (BodyFocusHolder* box = body->GetBodyBox()) box->ForgetElement(this);
    }
    if (flags_ & kFlagWaitsForResource) document->CancelResourceWait(this);
    // The inline declarations go, or the next element made at this address
    // would inherit them.
    if ((flags_ & kFlagInlineStyle) && document->GetStyleEngine()) {
      document->GetStyleEngine()->RemoveInlineStyle(this);
    }
  }
  PostedEventQueue* queue = GetPostedEventQueue();
  // Events still queued for this element go as well, or they would later be delivered to freed
  // memory.
  if (queue && !queue->IsEmpty()) queue->Purge(this);
  if (font_entry_.GetHolder()) font_entry_.Clear();
  if (RareFields* rare = RareOrNull()) {
    ReleaseWeakRef(rare->form);
    rare->form = nullptr;
    // The rare record is reached through markup_, so it has to go before FreeMarkup drops that
    // pointer.
    delete rare;
    markup_->rare = nullptr;
  }
  if (markup_) FreeMarkup();
  ReleaseWeakRef(document_);
  document_ = nullptr;
  // ~Referable then clears every weak reference to the element.
}

// Made on first use. Answers null when the pool is empty, so callers must test the result; Rare
// turns the same case into an exception.
HTMLElement::MarkupFields* HTMLElement::Markup() {
  if (!markup_) {
    if (void* block = block_pool::Allocate(sizeof(MarkupFields))) markup_ = new (block) MarkupFields();
  }
  return markup_;
}

void HTMLElement::FreeMarkup() {
  if (!markup_) return;
  FreeAttributeBlock(markup_->attribute_block);
  FreeId();
  // The qualified name picks this class's version at compile time, whatever a derived class may
  // define.
  HTMLElement::ClearClassNames();
  markup_->~MarkupFields();
  block_pool::Free(markup_, sizeof(MarkupFields));
  markup_ = nullptr;
}

HTMLElementContainer::HTMLElementContainer(const HtmlToken* tag, HTMLDocument* document,
                                           ScriptObject* script_object)
    : HTMLElement(tag, document, script_object) {}

// The children must go while the container part is still whole: the ~HTMLElement that runs next
// knows only the empty base version. Deleting a child runs its own destructor, so the whole
// subtree goes with it.
HTMLElementContainer::~HTMLElementContainer() { HTMLElementContainer::DeleteAllChildren(); }

HTMLDocument* HTMLElement::GetDocument() const {
  return document_ ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
}

// Takes ownership of the handler and deletes the previous one. Setting the same handler again
// keeps it, and setting null does not create a rare record just to store nothing.
void HTMLElement::SetOwnedHandler(NamedHandler* handler) {
  if (!handler && !RareOrNull()) return;
  RareFields* rare = Rare();
  if (rare->owned_handler != handler) delete rare->owned_handler;
  rare->owned_handler = handler;
}


// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

void HTMLElement::DeleteAllChildren() {}
// An element that is no container ignores these calls. A child passed to one is neither linked nor
// deleted and stays with the caller.
void HTMLElement::PrependChild(HTMLElement*) {}
void HTMLElement::InsertChildAfter(HTMLElement*, HTMLElement*) {}
void HTMLElement::InsertChildBefore(HTMLElement*, HTMLElement*) {}
void HTMLElement::AppendChild(HTMLElement*) {}
void HTMLElement::RemoveChild(HTMLElement*) {}
void HTMLElement::OnChildAdded(HTMLElement*) {}
void HTMLElement::OnChildRemoved(HTMLElement*, HTMLElement*) {}
HTMLElement* HTMLElement::GetFirstChild() { return nullptr; }
HTMLElement* HTMLElement::GetLastChild() { return nullptr; }

// Goes down to the first child, else to the next sibling of the nearest element on the way up that
// has one. In A(B(C), D), C has no sibling, so the walk climbs to B and answers D. It does not
// stop at the element where a caller began: null comes only at the end of the whole tree.
HTMLElement* HTMLElement::GetNextInPreOrder() {
  if (HTMLElement* child = GetFirstChild()) return child;
  for (HTMLElement* element = this; element; element = element->parent_) {
    if (element->next_sibling_) return element->next_sibling_;
  }
  return nullptr;
}

// Links the child between two neighbours (null at the ends of the list).
void HTMLElementContainer::LinkChild(HTMLElement* child, HTMLElement* previous, HTMLElement* next) {
  ++g_tree_changes;
  // Read before any link changes, because the last child is found through the first child's
  // previous link, which the steps below rewrite.
  HTMLElement* last = LastChild();
  // The child must not be linked elsewhere: its parent and sibling links are overwritten without
  // telling an old parent. Call RemoveChild there first. The two neighbours must be adjacent
  // children of this element.
  child->parent_ = this;
  child->next_sibling_ = next;
  if (previous) {
    previous->next_sibling_ = child;
    child->previous_sibling_ = previous;
  } else {
    // The new first child takes over the link to the last child (itself
    // in an empty list).
    child->previous_sibling_ = next ? last : child;
    first_child_ = child;
  }
  if (next) {
    next->previous_sibling_ = child;
  } else {
    // Appending C to A, B: B's next link and C's previous link were set above, and A's previous
    // link now names C as the last child. In an empty list first_child_ is already the child,
    // which ends up pointing to itself.
    first_child_->previous_sibling_ = child;  // the new last child
  }
  OnChildAdded(child);
}

void HTMLElementContainer::AppendChild(HTMLElement* child) {
  if (child) LinkChild(child, LastChild(), nullptr);
}

void HTMLElementContainer::PrependChild(HTMLElement* child) {
  if (child) LinkChild(child, nullptr, first_child_);
}

// A null reference means the front of the list. A reference under another parent makes the call do
// nothing, so the child stays unlinked.
void HTMLElementContainer::InsertChildAfter(HTMLElement* child, HTMLElement* reference) {
  if (!reference) {
    PrependChild(child);
    return;
  }
  if (child && reference->GetParent() == this) LinkChild(child, reference, reference->GetNextSibling());
}

// The counterpart of InsertChildAfter: here a null reference means the end of the list.
void HTMLElementContainer::InsertChildBefore(HTMLElement* child, HTMLElement* reference) {
  if (!reference) {
    AppendChild(child);
    return;
  }
  if (reference->GetParent() != this) return;
  // For the first child GetPreviousSibling answers null rather than the stored link to the last
  // child, and InsertChildAfter takes null as the front, which is the place wanted.
  InsertChildAfter(child, reference->GetPreviousSibling());
}

// Only unlinks: the child and its subtree stay alive and belong to the caller. An element that is
// not a child of this one is ignored.
void HTMLElementContainer::RemoveChild(HTMLElement* child) {
  if (!child || child->GetParent() != this) return;
  ++g_tree_changes;
  // GetPreviousSibling is used rather than the raw field, which in a first child names the last
  // child and would make the wrong element a neighbour.
  HTMLElement* previous = child->GetPreviousSibling();
  HTMLElement* next = child->next_sibling_;
  if (previous) {
    previous->next_sibling_ = next;
  } else {
    first_child_ = next;
  }
  if (next) {
    // A new first child takes over the link to the last child.
    next->previous_sibling_ = previous ? previous : child->previous_sibling_;
  } else if (first_child_) {
    // Removing B from A, B makes A point to itself again, as a single child does. When the only
    // child goes, first_child_ is null and nothing is left to mend.
    first_child_->previous_sibling_ = previous;  // the new last child
  }
  child->parent_ = nullptr;
  child->next_sibling_ = nullptr;
  child->previous_sibling_ = nullptr;
  // Told after the links are cleared, so the list is already consistent when the notice runs. The
  // former neighbour is passed along because the child no longer knows it.
  OnChildRemoved(child, previous);
}

// The first child goes each time: it has no previous sibling to reach, and
// the next one takes over its link to the last child.
void HTMLElementContainer::DeleteAllChildren() {
  while (HTMLElement* child = first_child_) {
    ++g_tree_changes;
    HTMLElement* next = child->next_sibling_;
    first_child_ = next;
    if (next) next->previous_sibling_ = child->previous_sibling_;
    child->parent_ = nullptr;
    child->next_sibling_ = nullptr;
    child->previous_sibling_ = nullptr;
    // The child is out of the list but still alive here. The list is whole again before each
    // deletion, so code run by the child's destructor sees a valid parent.
    OnChildRemoved(child, nullptr);
    delete child;
  }
}

// While no display exists there is nobody to tell (a tree being built or
// freed before any layout).
void HTMLElementContainer::OnChildAdded(HTMLElement*) {
  if (DisplayElement::AnyExists()) NotifyDisplay(kChangeChildAdded);
}

void HTMLElementContainer::OnChildRemoved(HTMLElement*, HTMLElement*) {
  if (DisplayElement::AnyExists()) NotifyDisplay(kChangeChildRemoved);
}

// ---------------------------------------------------------------------------
// Markup: the writers print the tag back from the attribute block.
// ---------------------------------------------------------------------------

// Refused while the tree builder is still filling the element.  The text is
// parsed with the element as the root; its end tag, written after it, ends
// raw-text modes and closes what the text left open below the element.
void HTMLElement::SetInnerHTML(const char16_t* text) {
  if (flags_ & kFlagOpenInBuilder) return;
  // The old content goes even when the new text is null or empty, which is how an element is
  // emptied.
  DeleteAllChildren();
  if (text == nullptr || *text == 0) return;
  WriteStack* stack = new (std::nothrow) WriteStack(this);
  if (stack == nullptr) return;
  stack->WriteString(text);
  if (const char* name = GetTagName(tag_id_)) {
    char16_t end[40];
    int32_t n = 0;
    end[n++] = u'<';
    end[n++] = u'/';
    // The buffer holds 40 units. With "</" in front, the loop stops at index 38 at the latest,
    // leaving room for ">" at 38 and the 0 at 39; a name can thus use 36 units.
    for (const char* p = name; *p && n < 38; ++p) end[n++] = static_cast<char16_t>(*p);
    end[n++] = u'>';
    end[n] = 0;
    stack->WriteString(end);
  }
  stack->Delete();
}

// Only a text that starts with the element's own start tag changes
// anything: its attributes are applied and the rest becomes the content.
void HTMLElement::SetOuterHTML(const char16_t* text) {
  // Null changes nothing here, unlike in SetInnerHTML, where it empties the element.
  if ((flags_ & kFlagOpenInBuilder) || text == nullptr) return;
  int32_t length = static_cast<int32_t>(sys_wcslen(text));
  // The tokenizer writes terminators into the text: a copy with room.
  char16_t* copy = static_cast<char16_t*>(sys_malloc((static_cast<size_t>(length) + 2) * sizeof(char16_t)));
  if (copy == nullptr) return;
  sys_memcpy(copy, text, static_cast<size_t>(length) * sizeof(char16_t));
  copy[length] = copy[length + 1] = 0;
  HtmlTokenizer tokenizer;
  InitTokenizerState(&tokenizer);
  HtmlToken token;
  // The answer is the number of units the first token took. For "<b id=x>hi</b>" set on a B
  // element that is 8, so "hi</b>" remains as the new content.
  int32_t used = tokenizer.NextToken(&token, copy, length);
  if (used > 0 && token.kind == HtmlToken::kTag && token.tagKind != HtmlToken::kEndTag) {
    if (token.tagId < 0 && token.name) token.tagId = LookupTagId(token.name, token.nameLength);
    if (token.tagId == tag_id_ && tag_id_ >= 0) {
      // The rest of the text, taken before the token's terminators are
      // written into the copy.
      char16_t* rest = CopyWide(text + used, length - used);
      token.Terminate();
      // Runs after Terminate, which gives the values their closing 0, so that clean ones can be
      // used in place. When the rest could not be copied, the content below becomes empty.
      ApplyTagAttributes(&token, GetDocument(), 1);
      SetInnerHTML(rest ? rest : u"");
      sys_free(rest);
    }
  }
  sys_free(copy);
}

void HTMLElement::WriteInnerHTML(TextBuffer* buffer) {
  for (HTMLElement* child = GetFirstChild(); child; child = child->next_sibling_) {
    child->WriteOuterHTML(buffer);
  }
}

// The attributes come from the block as the tag brought them. SetAttribute in this class does not
// write to the block, so values set that way do not appear. A named element gets an end tag even
// when it has no children, and an unnamed one prints its children alone.
void HTMLElement::WriteOuterHTML(TextBuffer* buffer) {
  const char* name = GetTagName(tag_id_);
  if (name) {
    buffer->AppendNarrow("<", 1);
    buffer->AppendNarrow(name, static_cast<int32_t>(sys_strlen(name)));
    for (const uint8_t* p = GetAttributeBlock(); p && *p != kAttributeBlockEnd;) {
      const char* attribute = GetAttributeName(*p++);
      buffer->AppendNarrow(" ", 1);
      buffer->AppendNarrow(attribute, static_cast<int32_t>(sys_strlen(attribute)));
      buffer->AppendNarrow("=\"", 2);
      char16_t unit;
      // The unit is copied out because the value may lie at an odd address, where reading a
      // char16_t directly is not allowed.
      for (sys_memcpy(&unit, p, 2); unit; p += 2, sys_memcpy(&unit, p, 2)) {
        buffer->AppendHtmlEscaped(&unit, 1);
      }
      p += 2;
      buffer->AppendNarrow("\"", 1);
    }
    buffer->AppendNarrow(">", 1);
  }
  WriteInnerHTML(buffer);
  if (name) {
    buffer->AppendNarrow("</", 2);
    buffer->AppendNarrow(name, static_cast<int32_t>(sys_strlen(name)));
    buffer->AppendNarrow(">", 1);
  }
}

// The caller frees the copy with sys_free. An attribute with an empty value gives an empty string,
// while null means it is not in the block or memory ran out. If a tag repeats an attribute, the
// first one found is answered.
char16_t* HTMLElement::CopyBlockAttribute(int32_t attribute_id) const {
  for (const uint8_t* p = GetAttributeBlock(); p && *p != kAttributeBlockEnd;) {
    int32_t id = *p++;
    int32_t n = 0;
    char16_t unit;
    for (sys_memcpy(&unit, p + 2 * n, 2); unit; ++n, sys_memcpy(&unit, p + 2 * n, 2)) {
    }
    if (id == attribute_id) {
      char16_t* copy = static_cast<char16_t*>(sys_malloc((n + 1) * sizeof(char16_t)));
      if (copy) {
        sys_memcpy(copy, p, 2 * n);
        copy[n] = 0;
      }
      return copy;
    }
    p += 2 * (n + 1);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Browser, finding and events
// ---------------------------------------------------------------------------

Browser* HTMLElement::GetBrowser() {
  HTMLDocument* document = GetDocument();
  return document ? document->GetBrowser() : nullptr;
}

// Tests the element itself first, then its subtree in document order, and stops at the first
// match. The recursion goes as deep as the tree.
HTMLElement* HTMLElement::FindInSubtree(ElementVisitor* visitor, void* argument) {
  if (visitor->Match(this, argument)) return this;
  for (HTMLElement* child = GetFirstChild(); child; child = child->next_sibling_) {
    if (HTMLElement* found = child->FindInSubtree(visitor, argument)) return found;
  }
  return nullptr;
}

// The search starts with the element itself, not with its parent. The visitor gets no argument
// here.
HTMLElement* FindAncestorMatching(HTMLElement* element, ElementVisitor* visitor) {
  for (; element; element = element->GetParent()) {
    if (visitor->Match(element, nullptr)) return element;
  }
  return nullptr;
}

// The owned handler comes first, and the native one runs only if the event is still not handled.
// Both receive the same argument string.
int HTMLElement::RunNativeHandlers(EngineEvent* event) {
  int result = kEventNotHandled;
  RareFields* rare = RareOrNull();
  if (!rare) return result;
  if (rare->owned_handler) result = rare->owned_handler->Invoke(this, event, rare->handler_argument);
  if (result == kEventNotHandled && rare->native_handler) {
    result = rare->native_handler->Invoke(this, event, rare->handler_argument);
  }
  return result;
}

// The handler bound to the event's type runs; without one, a function that
// a script stored under the handler's name on the element's object does.
int HTMLElement::RunScriptHandler(EngineEvent* event) {
  RareFields* rare = RareOrNull();
  if (!rare) return kEventNotHandled;
  RecordListIter it;
  for (auto* record = static_cast<ScriptHandlerRecord*>(rare->script_handlers.First(&it)); record;
       record = static_cast<ScriptHandlerRecord*>(rare->script_handlers.Next(&it))) {
    // There is at most one record for each event code, since BindEventHandler replaces the script
    // of an existing one, so the first hit decides.
    if (record->event_code != event->type) continue;
    const ScriptOperations* scripts = GetScriptOperations();
    return scripts->RunHandler ? scripts->RunHandler(record->handler, event) : kEventNotHandled;
  }
  // Without a script object no script can have stored a property on the element, so neither an
  // object nor a context is made just to look for one.
  if (!OwnScriptObject()) return kEventNotHandled;
  const char* name = EventAttributeName(event->type);
  HTMLDocument* document = GetDocument();
  if (!name || !document) return kEventNotHandled;
  // Making the context may give the element a new object: it is read after.
  DocumentScriptContext* context = document->GetScriptContext();
  const ScriptOperations* scripts = GetScriptOperations();
  if (!context || !scripts->RunPropertyHandler) return kEventNotHandled;
  return scripts->RunPropertyHandler(context, OwnScriptObject(), name, event);
}

int HTMLElement::DefaultEventAction(EngineEvent*) { return kEventNotHandled; }

HTMLElement* HTMLElement::GetEventParent() { return parent_; }

void HTMLElement::Reset() {}
void HTMLElement::Select() {}

// ---------------------------------------------------------------------------
// Form properties: neutral answers in the base
// ---------------------------------------------------------------------------

const char16_t* HTMLElement::GetAccessKey() { return nullptr; }
const char16_t* HTMLElement::GetAlt() { return nullptr; }
int HTMLElement::GetChecked() { return 0; }
const char16_t* HTMLElement::GetDefaultValue() { return nullptr; }
int HTMLElement::IsDisabled() { return 0; }
const char16_t* HTMLElement::GetIdProperty() { return nullptr; }
int32_t HTMLElement::GetMaxLength() { return -1; }
const char16_t* HTMLElement::GetName() { return nullptr; }
int HTMLElement::IsReadOnly() { return 1; }
int32_t HTMLElement::GetSize() { return 0; }
const char16_t* HTMLElement::GetSrc() { return nullptr; }
int32_t HTMLElement::GetTabIndex() { return -1; }
const char16_t* HTMLElement::GetValue() { return nullptr; }
const char16_t* HTMLElement::GetAttribute(int32_t) { return nullptr; }
void HTMLElement::SetAccessKey(const char16_t*) {}
void HTMLElement::SetAlt(const char16_t*) {}
void HTMLElement::SetChecked(int) {}
void HTMLElement::SetDefaultValue(const char16_t*) {}
void HTMLElement::SetDisabled(int) {}
void HTMLElement::SetMaxLength(int32_t) {}
void HTMLElement::SetName(const char16_t*) {}
void HTMLElement::SetReadOnly(int) {}
void HTMLElement::SetSize(int32_t) {}
void HTMLElement::SetSrc(const char16_t*) {}
void HTMLElement::SetTabIndex(int32_t) {}
void HTMLElement::SetValue(const char16_t*) {}

// id is either the atom itself or a private copy, and only a copy may be freed. markup_ must
// exist.
void HTMLElement::FreeId() {
  if (markup_->id != markup_->id_atom) sys_free(const_cast<char16_t*>(markup_->id));
  ReleaseAtom(markup_->id_atom);
  markup_->id = markup_->id_atom = nullptr;
}

// Null takes the id away, and an element without markup needs nothing done for that. When memory
// runs out, the element can end up without an id.
void HTMLElement::SetId(const char16_t* text) {
  if (!text && !markup_) return;
  MarkupFields* markup = Markup();
  if (!markup) return;
  // The new id is taken before the old one goes (the text may be the old
  // id itself).
  const char16_t* atom = text ? InternAtom(text) : nullptr;
  const char16_t* id = atom;
  // The atom may be spelled differently from the text. If "Menu" yields an atom spelled "menu", id
  // becomes a private copy of "Menu" while id_atom keeps the shared atom. When there is no atom,
  // the copy alone serves.
  if (text && (!atom || sys_wcscmp(atom, text) != 0)) {
    id = DupWideString(text);
    if (!id) {
      ReleaseAtom(atom);
      atom = nullptr;
    }
  }
  FreeId();
  markup->id = id;
  markup->id_atom = atom;
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

// The handler name of an event code, as scripts store handlers.
const char* EventAttributeName(int32_t event_code) {
  static const struct {
    int32_t event;
    const char* name;
  } kNames[] = {
      {kEventChange, "onchange"},     {kEventClick, "onclick"},         {kEventDoubleClick, "ondblclick"},
      {kEventEdit, "onedit"},         {kEventFocus, "onfocus"},         {kEventKeyDown, "onkeydown"},
      {kEventKeyPress, "onkeypress"}, {kEventKeyUp, "onkeyup"},         {kEventLoad, "onload"},
      {kEventPointerDown, "onmousedown"}, {kEventPointerMove, "onmousemove"},
      {kEventPointerOut, "onmouseout"},   {kEventPointerOver, "onmouseover"},
      {kEventPointerUp, "onmouseup"}, {kEventReset, "onreset"},         {kEventSubmit, "onsubmit"},
      {kEventUnfocus, "onunfocus"},   {kEventUnload, "onunload"},
  };
  for (const auto& entry : kNames) {
    if (entry.event == event_code) return entry.name;
  }
  return nullptr;
}

// Answers 0 for an attribute that is no event handler, and SetAttribute relies on that. The names
// agree with EventAttributeName: the onblur attribute gives "onunfocus", the same name under which
// RunScriptHandler looks for a stored function. handler_name may be null.
int32_t EventCodeOfAttribute(int32_t attribute_id, const char** handler_name) {
  static const struct {
    int32_t attribute;
    int32_t event;
    const char* name;
  } kTable[] = {
      {kAttrOnblur, kEventUnfocus, "onunfocus"},   {kAttrOnchange, kEventChange, "onchange"},
      {kAttrOnclick, kEventClick, "onclick"},      {kAttrOndblclick, kEventDoubleClick, "ondblclick"},
      {kAttrOnfocus, kEventFocus, "onfocus"},      {kAttrOnkeydown, kEventKeyDown, "onkeydown"},
      {kAttrOnkeypress, kEventKeyPress, "onkeypress"}, {kAttrOnkeyup, kEventKeyUp, "onkeyup"},
      {kAttrOnload, kEventLoad, "onload"},         {kAttrOnmousedown, kEventPointerDown, "onmousedown"},
      {kAttrOnmousemove, kEventPointerMove, "onmousemove"},
      {kAttrOnmouseout, kEventPointerOut, "onmouseout"},
      {kAttrOnmouseover, kEventPointerOver, "onmouseover"},
      {kAttrOnmouseup, kEventPointerUp, "onmouseup"}, {kAttrOnreset, kEventReset, "onreset"},
      {kAttrOnsubmit, kEventSubmit, "onsubmit"},   {kAttrOnunload, kEventUnload, "onunload"},
  };
  for (const auto& entry : kTable) {
    if (entry.attribute == attribute_id) {
      if (handler_name) *handler_name = entry.name;
      return entry.event;
    }
  }
  if (handler_name) *handler_name = nullptr;
  return 0;
}

// Answers 1 when the attribute was recognised and passed on, 0 when this class has no use for it
// or lacks what it needs. The last parameter is not used in this version.
int HTMLElement::SetAttribute(int32_t attribute_id, const char16_t* value, HTMLDocument* document,
                              int) {
  if (!document) document = GetDocument();
  switch (attribute_id) {
    case kAttrClass:
      SetClassName(value, document);
      return 1;
    case kAttrEventhandler:
      // Named native handlers carry the chrome's own powers (file writing
      // among them), so only the compiled-in pages may bind them.
      if (!document || document->GetURL()->GetScheme() != kSchemeLocal) return 0;
      ParseEventHandlerAttribute(value);
      return 1;
    case kAttrId:
      SetId(value);
      return 1;
    case kAttrStyle:
      // Inline declarations need the document's style engine.
      if (!document || !document->GetStyleEngine()) return 0;
      // The flag makes the destructor remove the declarations from the style engine again.
      flags_ |= kFlagInlineStyle;
      document->SetInlineStyle(this, value);
      // Comes after the declarations are stored, so that whatever the display works out anew
      // already includes them.
      StyleChanged(kChangeStyle);
      return 1;
    default: {
      const char* name = nullptr;
      int32_t event = EventCodeOfAttribute(attribute_id, &name);
      if (!event) return 0;
      SetEventHandlerScript(event, name, value, value ? static_cast<int32_t>(sys_wcslen(value)) : 0,
                            document);
      return 1;
    }
  }
}

// Handlers are compiled in the document's script context: without a
// document, or a document without a script context, nothing is bound.
void HTMLElement::SetEventHandlerScript(int32_t event_code, const char* name, const char16_t* text,
                                        int32_t length, HTMLDocument* document) {
  BindEventHandler(event_code, name, text, length, nullptr, document);
}

void HTMLElement::AttachEvent(int32_t event_code, const char* name, JSObject* function,
                              HTMLDocument* document) {
  // Null must be stopped here, because BindEventHandler takes a null function as the sign to
  // compile the text instead.
  if (function) BindEventHandler(event_code, name, nullptr, 0, function, document);
}

// Binds one script to an event, from the function when there is one, else from the text. An
// existing record keeps its handler object and gets a new script. Otherwise a handler is made from
// the document's context and the element's script object, and if any of these cannot be had
// nothing is bound.
void HTMLElement::BindEventHandler(int32_t event_code, const char* name, const char16_t* text,
                                   int32_t length, JSObject* function, HTMLDocument* document) {
  if (!event_code) return;
  if (!document) document = GetDocument();
  if (!document) return;
  const ScriptOperations* scripts = GetScriptOperations();
  RecordListIter it;
  RareFields* rare = RareOrNull();
  // The step to the next record uses rare without a test: with no rare record the loop never
  // starts.
  for (auto* record = rare ? static_cast<ScriptHandlerRecord*>(rare->script_handlers.First(&it)) : nullptr;
       record; record = static_cast<ScriptHandlerRecord*>(rare->script_handlers.Next(&it))) {
    if (record->event_code != event_code) continue;
    if (function) {
      if (scripts->ReplaceHandlerFunction) scripts->ReplaceHandlerFunction(record->handler, function);
    } else if (scripts->ReplaceHandlerText) {
      scripts->ReplaceHandlerText(record->handler, text, length);
    }
    // Leaves even when the script layer offers no replace operation, so a second record for the
    // same event is never added.
    return;
  }
  DocumentScriptContext* context = document->GetScriptContext();
  if (!context) return;
  // Asked for after the context, which is what makes a missing object.
  ScriptObject* scope = GetScriptObject();
  if (!scope) return;
  EventHandlerScript* handler = nullptr;
  if (function) {
    if (scripts->MakeHandlerFromFunction) handler = scripts->MakeHandlerFromFunction(context, scope, name, function);
  } else if (scripts->MakeHandler) {
    handler = scripts->MakeHandler(context, scope, name, text, length);
  }
  if (!handler) return;
  ScriptHandlerRecord record = {event_code, handler};
  // The record now owns the handler. If the list cannot grow, the handler is released at once,
  // since nothing else refers to it.
  if (Rare()->script_handlers.PushBack(&record) < 0 && scripts->ReleaseHandler) scripts->ReleaseHandler(handler);
}

void HTMLElement::DetachEvent(int32_t event_code) {
  RareFields* rare = RareOrNull();
  if (!rare) return;
  RecordListIter it;
  for (auto* record = static_cast<ScriptHandlerRecord*>(rare->script_handlers.First(&it)); record;
       record = static_cast<ScriptHandlerRecord*>(rare->script_handlers.Next(&it))) {
    if (record->event_code != event_code) continue;
    // Copied out first, because the record is gone after RemoveCurrent. The handler is released
    // last, when the list no longer refers to it.
    EventHandlerScript* handler = record->handler;
    rare->script_handlers.RemoveCurrent(&it);
    const ScriptOperations* scripts = GetScriptOperations();
    if (scripts->ReleaseHandler) scripts->ReleaseHandler(handler);
    return;
  }
}

void HTMLElement::RemoveAllEventHandlers() {
  RareFields* rare = RareOrNull();
  if (!rare) return;
  RecordListIter it;
  auto* record = static_cast<ScriptHandlerRecord*>(rare->script_handlers.First(&it));
  if (!record) return;
  const ScriptOperations* scripts = GetScriptOperations();
  while (record) {
    EventHandlerScript* handler = record->handler;
    // RemoveCurrent answers the record that follows, so the loop needs no Next. Each handler
    // leaves the list before it is released.
    record = static_cast<ScriptHandlerRecord*>(rare->script_handlers.RemoveCurrent(&it));
    if (scripts->ReleaseHandler) scripts->ReleaseHandler(handler);
  }
}

namespace {

// Whether a tag's attribute value is already what ApplyAttributes stores:
// ended by a 0 unit in place (a terminated token), with no reference, NUL or
// line break in it and no whitespace at either end.  Most values are, and
// are then used where they stand instead of being copied and rewritten.
bool IsCleanAttributeValue(const char16_t* value, int32_t length) {
  // Callers use a clean value as a terminated string, so even an empty one must stand on a 0 unit.
  // value[length] has to be readable in every case.
  if (length == 0) return value[0] == 0;
  if (value[length] != 0 || IsWideSpace(value[0]) || IsWideSpace(value[length - 1])) return false;
  for (int32_t i = 0; i < length; ++i) {
    char16_t c = value[i];
    // One comparison lets ordinary characters pass quickly: NUL, line feed and carriage return all
    // lie at or below "\r". A tab gets into the inner test too but is accepted.
    if (c <= u'\r' || c == u'&') {
      if (c == u'&' || c == 0 || c == u'\r' || c == u'\n') return false;
    }
  }
  return true;
}

}  // namespace

// For a single tag. A caller with many tags can pass one buffer to ApplyAttributes again and
// again.
void HTMLElement::ApplyTagAttributes(const HtmlToken* tag, HTMLDocument* document, int notify) {
  TextBuffer scratch(32);
  ApplyAttributes(tag, document, &scratch, notify);
}

void HTMLElement::ApplyAttributes(const HtmlToken* tag, HTMLDocument* document, TextBuffer* scratch,
                                  int notify) {
  // Without a tag the element just loses its tag id; its attributes and handlers stay as they are.
  if (!tag) {
    tag_id_ = -1;
    return;
  }
  tag_id_ = static_cast<int16_t>(tag->tagId);
  if (!document) document = GetDocument();
  // The block is gathered on the stack because its size is known only after the last attribute.
  uint8_t work[kAttributeBlockLimit];
  int32_t used = 0;
  for (int32_t i = 0; i < tag->attributeCount && i < HtmlToken::kMaxAttributes; ++i) {
    const HtmlTokenAttribute& attribute = tag->attributes[i];
    if (!attribute.name || attribute.nameLength <= 0) continue;
    int32_t id = LookupAttributeId(attribute.name, attribute.nameLength);
    // The value, with references decoded, line breaks removed and
    // surrounding whitespace trimmed.
    const char16_t* value = attribute.value ? attribute.value : u"";
    int32_t length = attribute.value ? attribute.valueLength : 0;
    // A clean value stays in the token; any other is rebuilt in scratch, which the next attribute
    // overwrites. Whoever receives the value must copy what it wants to keep.
    if (!IsCleanAttributeValue(value, length)) {
      scratch->Assign(value, length);
      // Decoding comes first, so that characters it brings in pass the later steps as well. "
      // a&amp;b " becomes "a&b" with length 3.
      scratch->DecodeEntities();
      // The block ends each value with a 0 unit, so a NUL of the page cannot
      // stand in a value; it reads as U+FFFD, as in text.
      scratch->ReplaceChar(0, 0xFFFD);
      scratch->RemoveChars(u"\r\n");
      scratch->TrimLeft();
      scratch->TrimRight();
      value = scratch->GetText();
      length = scratch->GetLength();
    }
    if (id >= 0) {
      // An entry takes 2 * length + 3 bytes, so 3 units need 9. The strict comparison keeps one
      // byte free for the end mark. A value that does not fit is left out of the block only:
      // SetAttribute below still gets it, and a later, shorter one may still fit.
      if (used + 2 * length + 3 < kAttributeBlockLimit) {
        work[used++] = static_cast<uint8_t>(id);
        sys_memcpy(work + used, value, 2 * length);
        used += 2 * length;
        work[used++] = 0;
        work[used++] = 0;
      }
      SetAttribute(id, value, document, notify);
    } else if (NamedHandler* handler = GetNativeHandler()) {
      // The copy gives the name its closing 0. It is freed right after the call, so the handler
      // may use the name and the value only while it runs.
      char16_t* name = CopyWide(attribute.name, attribute.nameLength);
      EngineEvent event;
      event.type = kEventUnknownAttribute;
      event.x = reinterpret_cast<intptr_t>(name);
      event.y = reinterpret_cast<intptr_t>(value);
      if (name) handler->Invoke(this, &event, GetHandlerArgument());
      sys_free(name);
    }
  }
  if (used > 0) {
    MarkupFields* markup = Markup();
    // Exactly the bytes used plus the end mark, because FreeAttributeBlock counts the content to
    // tell the pool the size.
    uint8_t* block = markup ? static_cast<uint8_t*>(block_pool::Allocate(used + 1)) : nullptr;
    if (block) {
      sys_memcpy(block, work, used);
      block[used] = kAttributeBlockEnd;
      // The old block goes only once the new one is complete, so a failed allocation leaves the
      // former attributes in place.
      FreeAttributeBlock(markup->attribute_block);
      markup->attribute_block = block;
    }
  }
}

// Reads a handler name with an optional argument in parentheses. From "go(a(b)c)x" it takes the
// name "go" and the argument "a(b)c"; the text after the closing parenthesis is ignored. The
// result replaces the native handler bound before, even when the name is unknown and the result is
// null.
void HTMLElement::ParseEventHandlerAttribute(const char16_t* text) {
  if (!text) return;
  RareFields* rare = Rare();
  const char16_t* open = sys_wcschr(text, u'(');
  if (!open) {
    rare->native_handler = FindNamedHandler(text);
    sys_free(rare->handler_argument);
    rare->handler_argument = nullptr;
    return;
  }
  // The argument runs to the ")" that closes the "(" (nested parentheses
  // counted), or to the end when it is never closed.
  const char16_t* start = open + 1;
  const char16_t* end = start;
  // In "(a(b)c)" the depth starts at 1 behind the first parenthesis, rises to 2 at "(b", falls to
  // 1 and reaches 0 at the last ")", which ends the argument without being part of it.
  for (int depth = 1; *end; ++end) {
    if (*end == u'(') ++depth;
    if (*end == u')' && --depth == 0) break;
  }
  char16_t* argument = CopyWide(start, static_cast<int32_t>(end - start));
  sys_free(rare->handler_argument);
  rare->handler_argument = argument;
  rare->native_handler = FindNamedHandlerN(text, static_cast<int32_t>(open - text));
  // An argument without a handler has no use, so it does not stay behind.
  if (!rare->native_handler) {
    sys_free(rare->handler_argument);
    rare->handler_argument = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Form membership and element kind
// ---------------------------------------------------------------------------

HTMLElement* HTMLElement::GetForm() {
  RareFields* rare = RareOrNull();
  // The form is held weakly, since the control does not keep it alive. Callers must expect null.
  return rare && rare->form ? static_cast<HTMLElement*>(rare->form->Get()) : nullptr;
}

void HTMLElement::SetForm(HTMLElement* form) {
  // Clearing the form of an element that has no rare record needs no work and must not create one.
  if (form || RareOrNull()) AssignWeakRef(&Rare()->form, form);
}

// Letter case is ignored, and either the name or the id is enough.
int HTMLElement::MatchesNameOrId(const char16_t* text) {
  if (!text) return 0;
  return (EqualNoCase(GetName(), text) || EqualNoCase(GetId(), text)) ? 1 : 0;
}

int HTMLElement::IsFormControl() {
  switch (GetElementType()) {
    case kElementSubmitInput:
    case kElementCheckboxInput:
    case kElementTextInput:
    case kElementTextArea:
    case kElementHiddenInput:
    case kElementButtonInput:
    case kElementPasswordInput:
    case kElementRadioInput:
    case kElementSelect:
      return 1;
    default:
      return 0;
  }
}

int32_t HTMLElement::GetElementType() { return kElementGeneric; }

int HTMLElement::IsKindOf(int32_t code) { return code == kElementGeneric ? 1 : 0; }


void HTMLElement::FinishElement() {
  // Drops what was cached while the element was still incomplete. Unlike StyleChanged, it does not
  // tell the display.
  ResetLayoutCache();
  ResetStyleCache();
}

void HTMLElement::SetClassName(const char16_t* text, HTMLDocument* document) {
  // An empty text adds nothing and removes nothing; ClearClassNames is the way to take names away.
  if (!text || !*text) return;
  // Without a document argument, the element must have both a parent and a document of its own, or
  // the call does nothing.
  if (!document && (!parent_ || !GetDocument())) return;
  // Each name goes in front of those the element has; names beyond the
  // most a count holds are dropped.  Most class attributes hold a few
  // names: they are gathered on the stack.
  constexpr size_t kInPlace = 8;
  const char16_t* in_place[kInPlace];
  std::vector<const char16_t*> more;
  size_t added = 0;
  const char16_t* p = text;
  while (*p) {
    while (*p == u',' || *p == u' ') ++p;
    const char16_t* start = p;
    while (*p && *p != u',' && *p != u' ') ++p;
    if (p == start) continue;
    // Each atom taken here is a reference the class array will own. A name that repeats is stored
    // again with its own reference, and ClearClassNames releases one for each entry.
    const char16_t* atom = InternClassAtom(start, static_cast<size_t>(p - start));
    if (!atom) continue;
    if (class_count_ + added >= kMaxClassNames) {
      ReleaseAtom(atom);
      continue;
    }
    // When the ninth name arrives, the eight gathered so far move to the vector, and this one and
    // all later ones are added there. With exactly eight names the vector stays empty and in_place
    // is still the source.
    if (added == kInPlace) more.assign(in_place, in_place + kInPlace);
    if (added < kInPlace)
      in_place[added] = atom;
    else
      more.push_back(atom);
    ++added;
  }
  if (added == 0) return;
  const char16_t* const* gathered = added <= kInPlace ? in_place : more.data();
  size_t count = class_count_ + added;
  MarkupFields* markup = Markup();
  auto* names = markup ? static_cast<const char16_t**>(block_pool::Allocate(count * sizeof(const char16_t*)))
                       : nullptr;
  if (!names) {
    // The new names are given back and the element keeps the old ones unchanged.
    for (size_t i = 0; i < added; ++i) ReleaseAtom(gathered[i]);
    return;
  }
  // With "x" on the element and the text "a b", the new array reads b, a, x: each name went in
  // front of those before it.
  std::reverse_copy(gathered, gathered + added, names);
  std::copy(markup->classes, markup->classes + class_count_, names + added);
  // The old count gives the size of the old array, so class_count_ may change only after this
  // call.
  block_pool::Free(markup->classes, class_count_ * sizeof(const char16_t*));
  markup->classes = names;
  class_count_ = static_cast<uint16_t>(count);
}

// Afterwards the writers print no attributes and CopyBlockAttribute finds none, but the id,
// classes and handlers taken from them stay in force.
void HTMLElement::DropAttributeBlock() {
  if (!markup_) return;
  FreeAttributeBlock(markup_->attribute_block);
  markup_->attribute_block = nullptr;
}

// Releases one reference for each stored name, then the array. The count goes to 0 together with
// the pointer, since NewClassIterator relies on both.
void HTMLElement::ClearClassNames() {
  if (!markup_) return;
  for (uint16_t i = 0; i < class_count_; ++i) ReleaseAtom(markup_->classes[i]);
  block_pool::Free(markup_->classes, class_count_ * sizeof(const char16_t*));
  markup_->classes = nullptr;
  class_count_ = 0;
}

HTMLDocument* HTMLElement::GetFrameDocument() { return nullptr; }

// ---------------------------------------------------------------------------
// StyleSubject, script object, style notices
// ---------------------------------------------------------------------------

int HTMLElement::MatchesPseudoClass(int32_t code) { return code == 7 ? 1 : 0; }

// A missing object is made by the document's script context; without one
// there is none.
ScriptObject* HTMLElement::GetScriptObject() {
  if (ScriptObject* object = OwnScriptObject()) return object;
  HTMLDocument* document = GetDocument();
  DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
  // Making the context can run code that already gives this element its object. It is tested again
  // here, or a second object would overwrite the first without releasing it.
  if (!context || OwnScriptObject()) return OwnScriptObject();
  const ScriptOperations* scripts = GetScriptOperations();
  if (scripts->MakeElementObject) {
    if (ScriptObject* made = scripts->MakeElementObject(context, this)) Rare()->script_object = made;
  }
  return OwnScriptObject();
}

// Takes the object over and lets go of the old one. The same object again changes nothing;
// releasing it first would leave the element with a dead one.
void HTMLElement::SetScriptObject(ScriptObject* object) {
  if (OwnScriptObject() == object) return;
  ReleaseScriptObject();
  if (object) Rare()->script_object = object;
}

void HTMLElement::ReleaseScriptObject() {
  if (ScriptObject* object = OwnScriptObject()) {
    // Cleared before the release, so code that runs during it no longer finds the object on the
    // element.
    RareOrNull()->script_object = nullptr;
    const ScriptOperations* scripts = GetScriptOperations();
    if (scripts->ReleaseObject) scripts->ReleaseObject(object);
  }
}

// The caches are dropped before the display hears of the change, so it cannot pick up old values
// while it reacts.
void HTMLElement::StyleChanged(int32_t code) {
  ResetLayoutCache();
  ResetStyleCache();
  NotifyDisplay(code);
}

// Drops the style cache only and leaves the layout cache alone, in contrast to StyleChanged. Each
// element is told before its children, all with the same code.
void HTMLElement::StyleChangedSubtree(int32_t code) {
  ResetStyleCache();
  NotifyDisplay(code);
  for (HTMLElement* child = GetFirstChild(); child; child = child->next_sibling_) {
    child->StyleChangedSubtree(code);
  }
}

// The element itself gets the full StyleChanged with its own code, while everything below it gets
// child_code and loses only its style cache.
void HTMLElement::StyleChangedDeep(int32_t code, int32_t child_code) {
  StyleChanged(code);
  for (HTMLElement* child = GetFirstChild(); child; child = child->next_sibling_) {
    child->StyleChangedSubtree(child_code);
  }
}
