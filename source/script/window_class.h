// The window object: the global object of a document's scripts.  Its class
// answers the classic window properties, navigates, scrolls, moves through
// history, runs window timers on the browser's timer manager, and resolves
// names it does not know: "frames", "screen", the document's natives (also
// those of the documents above it, up to a quarantined frame) and the page's
// elements by name or id.
#pragma once

#include <cstdint>

#include <jsapi.h>

#include "document/element_visitor.h"

class DocumentScriptContext;
class HTMLElement;
struct TimerRecord;

// Fills in the Window class's properties and functions and its resolve step.
void RegisterWindowClass();

// The window timers' callbacks, and whether a timer is one of a context's.
void WindowTimerFire(void* script, int32_t lateness_ms);
void WindowTimerDestroy(void* script);
bool WindowTimerMatches(const TimerRecord* timer, DocumentScriptContext* context);
// Live window timers in the process (at most 100).
int32_t GetLiveWindowTimerCount();
constexpr int32_t kMaxWindowTimers = 100;

// How back() and forward() move through the browser's history, installed by
// the history lists; without it they do nothing.  TakeBackTwo answers (and
// clears) the flag a read-aloud request sets.
class Browser;
struct WindowHistory {
  int32_t (*Go)(Browser* browser, int32_t steps);
  bool (*TakeBackTwo)(Browser* browser);
};
void SetWindowHistory(const WindowHistory& history);

// Element visitors of the name resolution.
class NodeFilterAnd : public ElementVisitor {
 public:
  NodeFilterAnd(ElementVisitor* a, ElementVisitor* b) : a_(a), b_(b) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  ElementVisitor* a_;
  ElementVisitor* b_;
};

class NodeFilterNot : public ElementVisitor {
 public:
  explicit NodeFilterNot(ElementVisitor* inner) : inner_(inner) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  ElementVisitor* inner_;
};

class NameOrIdMatcher : public ElementVisitor {
 public:
  explicit NameOrIdMatcher(const char16_t* text) : text_(text) {}
  int Match(HTMLElement* element, void* argument) override;

 private:
  const char16_t* text_;
};

// An element that belongs to a form (the form is remembered).
class InFormMatcher : public ElementVisitor {
 public:
  int Match(HTMLElement* element, void* argument) override;
  HTMLElement* GetForm() const { return form_; }

 private:
  HTMLElement* form_ = nullptr;
};
