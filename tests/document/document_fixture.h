// Shared pieces of the document tests: the engine-wide tables, a browser
// that records what documents ask of it, parsed start tags and small
// element classes with settable answers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/browser.h"
#include "document/engine_event.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "document/html_tokenizer.h"
#include "platform/atom_table.h"
#include "tests/document/no_services.h"

inline std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Makes the engine-wide atom table and event queue for each test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAtomTable(AtomTable::kGlobalBuckets);
    CreatePostedEventQueue();
  }
  void TearDown() override {
    ClearNamedHandlers();
    DestroyPostedEventQueue();
    FreeClassIteratorCache();
    DestroyAtomTable();
  }
};

// One start tag parsed by the tokenizer; the token points into `text`.
struct ParsedTag {
  explicit ParsedTag(const std::string& html) : text(Wide(html)) {
    text.push_back(0);  // room for the terminators the token writes
    HtmlTokenizer tokenizer;
    InitTokenizerState(&tokenizer);
    int32_t used = tokenizer.NextToken(&token, &text[0], static_cast<int32_t>(text.size() - 1));
    EXPECT_GT(used, 0) << html;
    EXPECT_EQ(token.kind, HtmlToken::kTag) << html;
    if (token.tagId < 0 && token.name) token.tagId = LookupTagId(token.name, token.nameLength);
    token.Terminate();
  }
  std::u16string text;
  HtmlToken token;
};

// An element of class T made from one start tag, its attributes applied as
// the tree builder applies them, appended to `parent` (the document's BODY
// when null) and finished.
template <class T>
T* MakeParsedElement(const std::string& html, HTMLDocument* document, HTMLElement* parent = nullptr) {
  ParsedTag tag(html);
  auto* element = new T(&tag.token, document);
  element->ApplyTagAttributes(&tag.token, document, 1);
  (parent ? parent : document->GetBody())->AppendChild(element);
  element->FinishElement();
  return element;
}

// An element whose type, name, tab index and checked state a test sets.
class TestElement : public HTMLElementContainer {
 public:
  explicit TestElement(HTMLDocument* document, int32_t type = kElementGeneric, const HtmlToken* tag = nullptr)
      : HTMLElementContainer(tag, document), type_(type) {}
  int32_t GetElementType() override { return type_; }
  const char16_t* GetName() override { return name_.empty() && !has_name_ ? nullptr : name_.c_str(); }
  int32_t GetTabIndex() override { return tab_index_; }
  int GetChecked() override { return checked_; }
  int GetDisplayKind() override { return display_kind_ >= 0 ? display_kind_ : HTMLElement::GetDisplayKind(); }
  uint32_t GetBackgroundColor() override { return background_; }

  void SetTestName(const std::string& name) {
    name_ = Wide(name);
    has_name_ = true;
  }
  int32_t type_;
  std::u16string name_;
  bool has_name_ = false;
  int32_t tab_index_ = -1;
  int checked_ = 0;
  int display_kind_ = -1;
  uint32_t background_ = 0xFF000000u;
};

// Records what documents ask of their browser.
class RecordingBrowser : public Browser {
 public:
  NamedHandler* GetTagHandler(int32_t tag_id) override {
    return (tag_id >= 0 && tag_id < kTagCount) ? tag_handlers[tag_id] : nullptr;
  }
  int32_t SendHostEvent(HostEvent* record) override {
    host_events.push_back({record->code, Narrow(record->GetText())});
    return 1;
  }
  void OnTitleChanged(const char16_t* title) override { titles.push_back(Narrow(title)); }
  HTMLDocument* GetTopDocument() override { return top; }
  const char16_t* GetStatusText() override { return u"Ready"; }
  int32_t RequestNavigation(LoadJob* job, const Url*, const Url*, HTMLDocument*, int32_t) override {
    jobs.push_back(job);
    return 0;
  }
  int32_t StopDocumentLoads(HTMLDocument*) override {
    ++stops;
    return 0;
  }
  void CancelJobsForDocument(HTMLDocument*, int32_t) override {}
  void CancelScriptJobsForDocument(HTMLDocument*) override {}
  void Lock() override { ++locks; }
  void Unlock() override { --locks; }
  void ForgetDocumentHistory(HTMLDocument*) override {}

  struct Event {
    int32_t code;
    std::string text;
  };
  NamedHandler* tag_handlers[kTagCount] = {};
  std::vector<Event> host_events;
  std::vector<std::string> titles;
  std::vector<LoadJob*> jobs;
  HTMLDocument* top = nullptr;
  int stops = 0;
  int locks = 0;
};
