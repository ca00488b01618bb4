// The process-wide pieces every script binding uses: the one JavaScript
// context and the pool of execution records lent for each compile, run or
// call; RootedValue, the holder through which an engine object keeps its
// script object alive; the watchdog's interrupt; error reports; and the
// small binding utilities (element classes, generated names, list searches,
// the event attribute names, location loads, the may-continue test).
//
// SpiderMonkey allows one context per thread and the engine is
// single-threaded, so one JSContext on the UI thread stands for the runtime
// and the root context.  The pool keeps the spare stack of execution records
// (50 at most) and the collection countdown over it: a collection runs on the
// 101st put that finds room.  Each document's scripts run in a realm of their
// own, all in one compartment, so frames see each other's windows directly.
#pragma once

#include <cstdint>

#include <jsapi.h>

#include "document/element_visitor.h"

class DocumentScriptContext;
class HTMLDocument;
class HTMLElement;
class RecordList;
class Script;
class Url;

// A JavaScript object reference kept alive while it is set.  The root moves
// with the collector; the holder itself must not be copied.
class RootedValue {
 public:
  RootedValue() = default;
  ~RootedValue() { Clear(); }
  RootedValue(const RootedValue&) = delete;
  RootedValue& operator=(const RootedValue&) = delete;

  JSObject* Get() const;
  // Roots on the first non-null value, unroots on null, replaces otherwise.
  void Set(JSObject* object);
  // The engine object the script object wraps (its reserved slot 0).
  void SetPrivate(void* pointer);
  void Clear();

  struct Root;

 private:
  friend class ScriptContextPool;
  Root* root_ = nullptr;
};

// What an engine object holds of its script object.
class ScriptObject {
 public:
  explicit ScriptObject(JSObject* object) { value.Set(object); }
  RootedValue value;
};

// One compile, run or call: the realm it entered and the script running on it.
struct ExecContext {
  JSContext* cx = nullptr;
  JS::Realm* previous_realm = nullptr;
  bool entered = false;
  Script* script = nullptr;   // the running script (the context's private data)
  ExecContext* outer = nullptr;  // the lent record below this one
};

class ScriptContextPool {
 public:
  static constexpr int kMaxSpares = 50;
  static constexpr int kCollectionInterval = 100;

  ScriptContextPool();
  ~ScriptContextPool();

  bool IsUsable() const { return cx_ != nullptr; }
  JSContext* GetJSContext() const { return cx_; }
  // The hidden global whose compartment every document's realm joins.
  JSObject* GetCompartmentAnchor() const;

  // A record from the spare stack (last in, first out) or a new one; null
  // when there is no runtime.
  ExecContext* Get();
  // Back on the stack, or destroyed when 50 are spare; counts towards the
  // next collection only when it found room.
  void Put(ExecContext* context);
  int32_t GetSpareCount() const { return spare_count_; }
  int32_t GetCountdown() const { return countdown_; }
  int32_t GetCollectionCount() const { return collections_; }

  // The innermost lent record (whose script the watchdog watches).
  ExecContext* GetInnermost() const { return innermost_; }
  void Lend(ExecContext* context);
  void Unlend(ExecContext* context);

  // Runs in progress: the watchdog thread asks for interrupts while any is.
  void BeginRun();
  void EndRun();
  // Asks for the interrupt callback at the next opportunity (any thread).
  void RequestInterrupt();

  // Every live root is dropped, then the context is destroyed.
  void Destroy();

  RootedValue::Root* roots_ = nullptr;  // live roots, dropped at Destroy

 private:
  void StartWatchdog();

  JSContext* cx_ = nullptr;
  RootedValue* anchor_ = nullptr;
  ExecContext* spares_[kMaxSpares] = {};
  int32_t spare_count_ = 0;
  int32_t countdown_ = kCollectionInterval;
  int32_t collections_ = 0;
  ExecContext* innermost_ = nullptr;
  struct Watchdog;
  Watchdog* watchdog_ = nullptr;
};

// The pool of the process, made by StartScriptRuntime; null before it or
// after StopScriptRuntime.
ScriptContextPool* GetScriptContextPool();
// JS_Init once per process, then the pool.  Answers whether scripts can run.
bool StartScriptRuntime();
// Destroys the pool (every root, then the context); JS_ShutDown at exit.
void StopScriptRuntime();

// Where compile errors and uncaught exceptions go: "vjscript:LINE MESSAGE",
// or the message alone when it has no place.  Default: nowhere.
using ScriptErrorReporter = void (*)(const char* text);
void SetScriptErrorReporter(ScriptErrorReporter reporter);
// Takes a pending exception, if any, and hands it to the reporter.  A run
// the watchdog stopped leaves none, and nothing is reported.
void ReportPendingException(JSContext* cx);

// The watchdog's interrupt callback, installed on the context.
bool ScriptBranchWatchdog(JSContext* cx);
constexpr uint32_t kScriptRunLimitMs = 10000;

// --- binding utilities ------------------------------------------------------

// "_nameless%x" from a process-wide counter, starting at 0.
void MakeNamelessName(char* buffer, int32_t size);

using PointerPredicate = bool (*)(void* entry, void* argument);
void* FindInPointerList(RecordList* list, PointerPredicate predicate, void* argument);
void* FindNthInPointerList(RecordList* list, int32_t n, PointerPredicate predicate, void* argument);

// Exact, case-sensitive names: "onblur" is stored as "onunfocus".
int32_t EventAttributeNameToCode(const char* name);
const char* EventCodeToAttributeName(int32_t code);

// The navigation of location and window setters and natives.
void LoadDocumentLocation(HTMLDocument* document, const char16_t* url);

// False once the script running on the context was stopped or asked to abort.
bool ScriptMayContinue(JSContext* cx);

// Matches a LABEL element whose target is the given control (the argument of
// the walk).
class LabelForMatcher : public ElementVisitor {
 public:
  int Match(HTMLElement* element, void* control) override;
};
