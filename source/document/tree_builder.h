// TreeBuilder: turns the tokens of the HTML tokenizer into elements below a
// root element (the BODY of a page, or the element whose inner HTML is being
// set).
//
// It is lenient and incremental: Write takes whatever text the caller has,
// builds as far as the text allows and says through its status why it
// stopped: all text used, more text needed, a script to wait for, stopped on
// request, or the page named another character set.  At most 30 elements
// are open at a time (index 0 is the root).  Ordinary text waits in a buffer
// until the next tag, so how the text is cut into writes changes nothing;
// outside PRE white space is collapsed.  The text of TITLE, STYLE, TEXTAREA
// and OPTION is collected separately.  Which element a tag makes and where
// it goes (implied ends, table repair, form membership) is in
// element_factory.cpp.
#pragma once

#include <cstdint>

#include "document/html_element.h"
#include "document/html_tokenizer.h"
#include "platform/object_lifetimes.h"
#include "platform/text_buffer.h"

class HTMLDocument;
class HTMLElement;
class LoadJob;
class StyleEngine;
class Url;

// What the builder hands to the style engine, the cookie store, the
// document's timed navigation and the style-sheet loader, installed at
// start-up (see platform/service_hook.h).  A null operation is skipped.
struct TreeBuilderServices {
  // Parses a complete sheet (STYLE element content) with the base URL.
  void (*ParseStyleSheet)(StyleEngine* engine, const char16_t* text, const Url* base, int final);
  // Resets the engine's incremental sheet parser.
  void (*BeginStyleSheet)(StyleEngine* engine);
  // A Set-Cookie value for the host and path of the document's own address
  // (not the transcoding service's).
  void (*SetCookie)(const char16_t* host, const char16_t* path, const char16_t* cookie);
  // Navigates to the URL text (null: reloads) after the delay.
  void (*NavigateLater)(HTMLDocument* document, const char16_t* url_text, int32_t delay_ms);
  // The load job of a style sheet for the engine; null when it cannot be made.
  LoadJob* (*MakeStyleLoadJob)(StyleEngine* engine, const Url* url, int32_t charset);
};
// Installs the services; kNoTreeBuilderServices says none exist, null takes
// the hook back to "never installed".
void SetTreeBuilderServices(const TreeBuilderServices* services);
// The installed services, or null.
const TreeBuilderServices* GetTreeBuilderServices();
constexpr TreeBuilderServices kNoTreeBuilderServices = {};
// Installs the engine's one table of these services (see
// tree_builder_services.cpp).
void InstallTreeBuilderServices();
// The cookie store's and the style-sheet loads' entries of that table (the
// loaders, above this layer, install them at start-up).
void SetTreeBuilderCookieStore(void (*set_cookie)(const char16_t* host, const char16_t* path,
                                                  const char16_t* cookie));
void SetTreeBuilderStyleLoadJobMaker(LoadJob* (*make)(StyleEngine* engine, const Url* url,
                                                      int32_t charset));

class TreeBuilder {
 public:
  static constexpr int32_t kStackSize = 30;

  // Mode flags.
  enum Mode : uint32_t {
    kModePre = 0x1,
    kModeScript = 0x2,
    kModeStyle = 0x4,
    kModeSpecialText = 0x8,
    kModeOption = 0x10,
    kModeNoFrames = 0x20,
    kModeNoScript = 0x40,
    kModeIFrame = 0x80,
    kModeClosing = 0x100,
    kModeStopRequested = 0x200,
  };

  // Status after Write.
  enum Status : int32_t {
    kStatusDone = 0,
    kStatusWaitingForScript = 1,
    kStatusNeedMoreText = 2,
    kStatusStopped = 3,
    kStatusCharsetChanged = -1,
    kStatusAborted = -4,
  };

  // A close predicate: whether a close search may pass an open element
  // that is not the one searched for.
  using ClosePredicate = int (*)(HTMLElement* element);

  explicit TreeBuilder(HTMLElement* root);
  // Closes every open element, the root included.
  virtual ~TreeBuilder();
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  // Builds from text[0..length) (writable, with one unit of room after it
  // for the tokens' terminators) and answers the characters used.
  int32_t Write(char16_t* text, int32_t length, HtmlTokenizer* state);
  // The innermost open element, or null when it no longer exists.
  HTMLElement* GetCurrentElement() const { return ElementAt(depth_); }
  void SetFlags(uint32_t bits) { mode_ |= bits; }
  uint32_t GetMode() const { return mode_; }
  int32_t GetStatus() const { return status_; }
  int32_t GetDepth() const { return depth_; }
  // Runs the waiting SCRIPT: -1 while it still waits, else 0.  While it
  // runs it is not the waiting script, so writes it makes do not run it
  // again.
  int32_t PollWaitingScript();
  bool HasWaitingScript() const;
  // Turns the buffered ordinary text into text nodes.
  void FlushText();

  // Placement and the open-element stack.
  void InsertElement(HTMLElement* element);
  void AppendAndPush(HTMLElement* element);
  int32_t CloseElementOfType(int32_t type, ClosePredicate predicate);
  void PopTo(int32_t depth);

 protected:
  HTMLDocument* GetDocument() const;

 private:
  // Token handling.
  void HandleTag(HtmlToken* token);
  void HandleStartTag(HtmlToken* token);
  void HandleEndTag(HtmlToken* token);
  void AppendText(char16_t* text, int32_t length);
  // Copies the text waiting in the writer's text into the buffer.
  void KeepPendingText();
  // In a PRE, makes nodes of the lines the buffer holds whole, keeping the
  // unfinished last line.
  void FlushWholePreLines();
  // Appends text to a buffer, a NUL shown as U+FFFD.
  void CopyText(TextBuffer* buffer, const char16_t* text, int32_t length);
  // Makes text nodes of the text, one for each line when it may hold line
  // breaks.
  void AddTextNodes(const char16_t* text, int32_t length, bool may_break);

  // Tags handled by the builder itself.
  void HandleBase(HtmlToken* token);
  void HandleBody(HtmlToken* token);
  // The deep restyle that changed BODY attributes left for later.
  void RestyleBodyIfPending(bool parse_ended);
  void HandleMeta(HtmlToken* token);
  void HandleLink(HtmlToken* token);
  void BeginSpecialText(uint32_t extra_modes);
  void EndTitle();
  void EndStyle();
  void EndTextArea();
  void EndScript();
  void FinishOptionText();

  // Element factories and the table and list rules (element_factory.cpp).
  // Each answers whether it handled the tag.
  bool StartElementTag(HtmlToken* token);
  bool EndElementTag(HtmlToken* token);
  // Applies the attributes, places the element and finishes it.
  HTMLElement* Place(HTMLElement* element, const HtmlToken* tag, bool finish);
  void StartListItem(HtmlToken* token);
  void StartTableRow(const HtmlToken* token);
  // Closes the P elements at the top of the stack; false when they reach
  // down to a P root (then no new P or HR is made).
  bool CloseOpenParagraphs();
  void PlaceBeforeTable(HTMLElement* element, HTMLElement* table);
  void PlaceAfterTable(HTMLElement* element, HTMLElement* row);
  int32_t CloseTable();
  int32_t CloseTableRow();
  int32_t CloseTableCell();
  void CloseSelect();
  void OnElementClosed(HTMLElement* element);
  // InsertElement and AppendAndPush of an element whose type the caller
  // already has.
  void InsertElementOfType(HTMLElement* element, int32_t type);
  void AppendAndPushOfType(HTMLElement* element, int32_t type);
  // The open element at the index, or null when it no longer exists.
  HTMLElement* ElementAt(int32_t index) const {
    if (index < 0 || index > depth_ || !stack_[index]) return nullptr;
    return static_cast<HTMLElement*>(stack_[index]->Get());
  }
  int32_t InnermostType() const;

  int32_t depth_ = 0;
  WeakRef* stack_[kStackSize] = {};
  // The element type of each open element (an element's type never
  // changes), read instead of asking the element.
  int16_t stack_types_[kStackSize] = {};
  WeakRef* document_ = nullptr;
  WeakRef* current_form_ = nullptr;
  WeakRef* waiting_script_ = nullptr;
  // A SCRIPT that came with the stack full: not opened, it still takes its
  // source text and is finished at its end tag.
  WeakRef* unopened_script_ = nullptr;
  uint8_t line_start_ = 1;
  bool body_restyle_pending_ = false;
  TextBuffer special_text_;
  TextBuffer text_;
  // How many units at the front of text_ are known to hold no line feed
  // (FlushWholePreLines searches only past them).
  int32_t text_without_line_feed_ = 0;
  // Ordinary text read in this write and not yet in text_: it stays in the
  // writer's text until a tag turns it into nodes or the write ends.
  char16_t* pending_text_ = nullptr;
  int32_t pending_length_ = 0;
  TextBuffer scratch_{32};
  uint32_t mode_ = 0;
  int32_t status_ = 0;
  HtmlToken token_;

  // Where the last element placed before a table went: the nearest sibling
  // before the table that is not a generic element (or none), with the
  // neighbours that show the sibling chain is unchanged.  It spares a scan
  // over every BR or HR piled up before the table for each new one.
  struct BeforeTablePlace {
    WeakRef* table = nullptr;
    WeakRef* sibling = nullptr;
    WeakRef* after_sibling = nullptr;  // the sibling's next, or the parent's first child
    WeakRef* before_table = nullptr;
    bool has_sibling = false;
  };
  HTMLElement* FindBeforeTableSibling(HTMLElement* table, HTMLElement* parent, bool* found);
  void RememberBeforeTable(HTMLElement* table, HTMLElement* parent, HTMLElement* sibling,
                           HTMLElement* placed);
  void ForgetBeforeTable();
  BeforeTablePlace before_table_;
};
