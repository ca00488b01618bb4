/*
 * Keeps one JSContext and the state around it. A RootedValue links its Root into the pool's list,
 * so tearing the pool down can drop the remaining roots before the context goes. An ExecContext
 * passes through Get, Lend, Unlend and Put in that order, and the innermost lent one tells which
 * script is running. Between BeginRun and EndRun a second thread keeps requesting interrupts,
 * which ScriptBranchWatchdog answers on the script's own thread. The binding helpers at the end
 * keep no state except the counter for generated names.
 */
#include "script/script_runtime.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Object.h>
#include <js/Realm.h>

#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_flow_element.h"
#include "document/html_names.h"
#include "platform/record_list.h"
#include "platform/sys.h"
#include "platform/sys_format.h"
#include "script/script.h"
#include "script/script_classes.h"

// --- RootedValue --------------------------------------------------------------

struct RootedValue::Root {
  Root(JSContext* cx, JSObject* object) : object(cx, object) {}
  JS::PersistentRootedObject object;
  Root* previous = nullptr;
  Root* next = nullptr;
  // Lets Destroy reset the holder's root_, so a holder that outlives the pool reads null and its
  // later Clear does nothing.
  RootedValue* owner = nullptr;
};

namespace {

ScriptContextPool* g_pool = nullptr;
bool g_js_initialized = false;
ScriptErrorReporter g_reporter = nullptr;
uint32_t g_nameless_counter = 0;

void LinkRoot(ScriptContextPool* pool, RootedValue::Root* root) {
  root->next = pool->roots_;
  if (pool->roots_) pool->roots_->previous = root;
  pool->roots_ = root;
}

// A root with no previous one changes the list head only if it is the head. The pool may be null,
// because Clear passes g_pool.
void UnlinkRoot(ScriptContextPool* pool, RootedValue::Root* root) {
  if (root->previous) root->previous->next = root->next;
  else if (pool && pool->roots_ == root) pool->roots_ = root->next;
  if (root->next) root->next->previous = root->previous;
  root->previous = root->next = nullptr;
}

}  // namespace

JSObject* RootedValue::Get() const { return root_ ? root_->object.get() : nullptr; }

void RootedValue::Set(JSObject* object) {
  if (!root_) {
    // Without a usable pool the object is silently not kept, and Get goes on answering null.
    if (!object || !g_pool || !g_pool->IsUsable()) return;
    root_ = new Root(g_pool->GetJSContext(), object);
    root_->owner = this;
    LinkRoot(g_pool, root_);
    return;
  }
  if (!object) {
    Clear();
    return;
  }
  // The existing persistent root is reassigned, so its place in the pool's list stays as it is.
  root_->object = object;
}

// Passing null cuts the script object off from an engine object that is going away, since scripts
// may still hold the wrapper. Nothing happens when no object is set.
void RootedValue::SetPrivate(void* pointer) {
  if (JSObject* object = Get()) JS::SetReservedSlot(object, 0, JS::PrivateValue(pointer));
}

void RootedValue::Clear() {
  if (!root_) return;
  UnlinkRoot(g_pool, root_);
  delete root_;
  root_ = nullptr;
}

// --- the watchdog thread ------------------------------------------------------

// While a run is in progress the thread asks for the interrupt callback every
// 10 ms; the callback decides whether the run goes on.
struct ScriptContextPool::Watchdog {
  std::mutex lock;
  std::condition_variable wake;
  int active = 0;
  bool quit = false;
  JSContext* cx = nullptr;
  std::thread thread;

  // The lock is held except during the waits, so active and quit change only while the loop waits.
  // EndRun needs no wake-up: the loop finds active at 0 after its current wait of at most about 10
  // ms, then sleeps until notified.
  void Loop() {
    std::unique_lock<std::mutex> hold(lock);
    while (!quit) {
      if (active == 0) {
        wake.wait(hold);
        continue;
      }
      wake.wait_for(hold, std::chrono::milliseconds(10));
      // Both values may have changed during the wait, hence the second test. The request only
      // marks the context; the callback itself runs on the script's thread.
      if (!quit && active > 0) JS_RequestInterruptCallback(cx);
    }
  }
};

// --- the pool -------------------------------------------------------------------

namespace {

// A global's class needs this trace hook so the collector can reach what belongs to its realm.
const JSClassOps kAnchorClassOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, JS_GlobalObjectTraceHook};
const JSClass kAnchorClass = {"CompartmentAnchor", JSCLASS_GLOBAL_FLAGS, &kAnchorClassOps, nullptr, nullptr, nullptr};

}  // namespace

ScriptContextPool::ScriptContextPool() {
  JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
  if (!cx) return;
  // Self-hosted code has to be in place before the first global is created below.
  if (!JS::InitSelfHostedCode(cx)) {
    JS_DestroyContext(cx);
    return;
  }
  // Deep recursion through natives must end in an error, not a crash.
  JS_SetNativeStackQuota(cx, 1024 * 1024);
  JS_AddInterruptCallback(cx, ScriptBranchWatchdog);
  cx_ = cx;
  g_pool = this;  // roots below need the pool
  JS::RealmOptions options;
  JS::RootedObject anchor(cx, JS_NewGlobalObject(cx, &kAnchorClass, nullptr, JS::DontFireOnNewGlobalHook,
                                                 options));
  if (!anchor) {
    g_pool = nullptr;
    JS_DestroyContext(cx);
    cx_ = nullptr;
    return;
  }
  anchor_ = new RootedValue();
  anchor_->Set(anchor);
}

ScriptContextPool::~ScriptContextPool() { Destroy(); }

JSObject* ScriptContextPool::GetCompartmentAnchor() const { return anchor_ ? anchor_->Get() : nullptr; }

ExecContext* ScriptContextPool::Get() {
  if (!cx_) return nullptr;
  if (spare_count_ > 0) return spares_[--spare_count_];
  auto* context = new ExecContext();
  context->cx = cx_;
  return context;
}

// Call Unlend before this: outer is cleared here, and Unlend needs it to find the record below.
void ScriptContextPool::Put(ExecContext* context) {
  if (!context) return;
  // A spare must not carry an entered realm over to its next user.
  if (context->entered) {
    JS::LeaveRealm(context->cx, context->previous_realm);
    context->entered = false;
    context->previous_realm = nullptr;
  }
  context->script = nullptr;
  context->outer = nullptr;
  if (spare_count_ >= kMaxSpares) {
    delete context;
    return;
  }
  spares_[spare_count_++] = context;
  // The countdown starts at 100: puts 1 to 100 bring it to 0, and put 101 collects and sets it
  // back to 100. A put that deletes its record has returned above and is not counted.
  if (countdown_ == 0) {
    JS_GC(cx_);
    ++collections_;
    countdown_ = kCollectionInterval;
  } else {
    --countdown_;
  }
}

void ScriptContextPool::Lend(ExecContext* context) {
  context->outer = innermost_;
  innermost_ = context;
}

void ScriptContextPool::Unlend(ExecContext* context) {
  // Records are lent and returned in nesting order; a record returned out of
  // order is taken out wherever it is.
  if (innermost_ == context) {
    innermost_ = context->outer;
  } else {
    // With C lent over B over A, returning B sets C's outer to A and leaves C innermost.
    for (ExecContext* c = innermost_; c; c = c->outer) {
      if (c->outer == context) {
        c->outer = context->outer;
        break;
      }
    }
  }
  context->outer = nullptr;
}

void ScriptContextPool::StartWatchdog() {
  if (watchdog_) return;
  watchdog_ = new Watchdog();
  watchdog_->cx = cx_;
  watchdog_->thread = std::thread([this] { watchdog_->Loop(); });
}

// Runs can nest, so active is a count, and the requests go on until the outermost run has ended.
void ScriptContextPool::BeginRun() {
  StartWatchdog();
  std::lock_guard<std::mutex> hold(watchdog_->lock);
  ++watchdog_->active;
  watchdog_->wake.notify_all();
}

void ScriptContextPool::EndRun() {
  if (!watchdog_) return;
  std::lock_guard<std::mutex> hold(watchdog_->lock);
  if (watchdog_->active > 0) --watchdog_->active;
}

void ScriptContextPool::RequestInterrupt() {
  if (cx_) JS_RequestInterruptCallback(cx_);
}

// The order matters: the watchdog thread uses the context, so it ends first, then the roots go,
// then the context. A second call finds nothing left to do, which StopScriptRuntime depends on
// because the destructor calls this again.
void ScriptContextPool::Destroy() {
  if (watchdog_) {
    {
      std::lock_guard<std::mutex> hold(watchdog_->lock);
      watchdog_->quit = true;
      watchdog_->wake.notify_all();
    }
    // The lock is released before the join, as the loop must take it again to see quit; holding it
    // here would deadlock.
    watchdog_->thread.join();
    delete watchdog_;
    watchdog_ = nullptr;
  }
  for (int i = 0; i < spare_count_; ++i) delete spares_[i];
  spare_count_ = 0;
  // Deleting the anchor unlinks its root through g_pool, so g_pool is reset only at the end.
  delete anchor_;
  anchor_ = nullptr;
  // Whatever engine objects still hold a root lose it here: the context that
  // the roots belong to goes next.
  while (roots_) {
    RootedValue::Root* root = roots_;
    UnlinkRoot(this, root);
    if (root->owner) root->owner->root_ = nullptr;
    delete root;
  }
  if (cx_) {
    JS_DestroyContext(cx_);
    cx_ = nullptr;
  }
  if (g_pool == this) g_pool = nullptr;
}

ScriptContextPool* GetScriptContextPool() { return g_pool; }

bool StartScriptRuntime() {
  if (g_pool) return g_pool->IsUsable();
  // JS_Init may run only once per process, so a start after a stop skips it and just makes a new
  // pool. The exit handler destroys the context first, as JS_ShutDown requires.
  if (!g_js_initialized) {
    if (!JS_Init()) return false;
    g_js_initialized = true;
    std::atexit([] {
      StopScriptRuntime();
      JS_ShutDown();
    });
  }
  auto* pool = new ScriptContextPool();
  if (!pool->IsUsable()) {
    delete pool;
    return false;
  }
  return true;
}

void StopScriptRuntime() {
  if (ScriptContextPool* pool = g_pool) {
    pool->Destroy();
    delete pool;
  }
}

// --- errors -------------------------------------------------------------------

void SetScriptErrorReporter(ScriptErrorReporter reporter) { g_reporter = reporter; }

void ReportPendingException(JSContext* cx) {
  if (!JS_IsExceptionPending(cx)) return;
  JS::ExceptionStack stack(cx);
  if (!JS::StealPendingExceptionStack(cx, &stack)) {
    JS_ClearPendingException(cx);
    return;
  }
  JS::ErrorReportBuilder builder(cx);
  // Building the report may run a script's own toString, which can throw in turn, so the pending
  // state is cleared again on both paths.
  if (!builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
    JS_ClearPendingException(cx);
    return;
  }
  JS_ClearPendingException(cx);
  // The exception has been consumed by now, even when nobody listens.
  if (!g_reporter) return;
  const char* message = builder.toStringResult().c_str();
  if (!message) message = "uncaught exception";
  const JSErrorReport* report = builder.report();
  char text[1024];
  if (report && report->filename && report->lineno) {
    std::snprintf(text, sizeof text, "%s:%u %s", report->filename, report->lineno, message);
  } else {
    std::snprintf(text, sizeof text, "%s", message);
  }
  g_reporter(text);
}

// --- the watchdog -----------------------------------------------------------------

bool ScriptBranchWatchdog(JSContext*) {
  // Only the innermost record's script is judged. Answering false ends the execution with an error
  // that script code cannot catch.
  ScriptContextPool* pool = g_pool;
  ExecContext* innermost = pool ? pool->GetInnermost() : nullptr;
  Script* script = innermost ? innermost->script : nullptr;
  // A request that arrives when no run is active must not fail the engine's
  // own work on the context.
  if (!script || !(script->GetFlags() & kScriptRunning)) return true;
  if (script->GetFlags() & kScriptStopped) return false;
  auto elapsed = static_cast<int32_t>(sys_get_ticks() - script->GetStartTick());
  // A run started at tick 5000 still goes on at 15000 and is stopped by the first interrupt from
  // 15001 on.
  if (elapsed > static_cast<int32_t>(kScriptRunLimitMs)) {
    script->Stop();
    return false;
  }
  return true;
}

// --- binding utilities ------------------------------------------------------------

void MakeNamelessName(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  // The number is hexadecimal, so the 17th name is _nameless10. A short buffer cuts the name but
  // still uses up its number.
  std::snprintf(buffer, static_cast<size_t>(size), "_nameless%x", g_nameless_counter++);
}

void* FindInPointerList(RecordList* list, PointerPredicate predicate, void* argument) {
  return FindNthInPointerList(list, 0, predicate, argument);
}

// n counts matching entries from 0, not list positions. The walk ends at the first null pointer,
// and a negative n finds nothing.
void* FindNthInPointerList(RecordList* list, int32_t n, PointerPredicate predicate, void* argument) {
  if (!list || !predicate || n < 0) return nullptr;
  RecordListIter it;
  for (void* entry = list->FirstPointer(&it); entry; entry = list->NextPointer(&it)) {
    if (predicate(entry, argument)) {
      if (n == 0) return entry;
      --n;
    }
  }
  return nullptr;
}

namespace {

// In byte order, for the halving search.
const struct {
  const char* name;
  int32_t code;
} kEventAttributeTable[] = {
    {"onchange", 16},   {"onclick", 1},     {"ondblclick", 2},  {"onedit", 17},
    {"onfocus", 11},    {"onkeydown", 3},   {"onkeypress", 4},  {"onkeyup", 5},
    {"onload", 13},     {"onmousedown", 6}, {"onmousemove", 7}, {"onmouseout", 8},
    {"onmouseover", 9}, {"onmouseup", 10},  {"onreset", 18},    {"onsubmit", 15},
    {"onunfocus", 12},  {"onunload", 14},
};

}  // namespace

int32_t EventAttributeNameToCode(const char* name) {
  if (!name) return 0;
  // For "onclick" the search probes index 8 (onload), 3 (onedit) and 1, and answers code 1. Codes
  // in the table run from 1 to 18, which leaves 0 free to mean an unknown name.
  int low = 0;
  int high = static_cast<int>(sizeof kEventAttributeTable / sizeof kEventAttributeTable[0]) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int difference = std::strcmp(name, kEventAttributeTable[middle].name);
    if (difference == 0) return kEventAttributeTable[middle].code;
    if (difference < 0) high = middle - 1;
    else low = middle + 1;
  }
  return 0;
}

const char* EventCodeToAttributeName(int32_t code) {
  // The table is sorted by name, so a code has to be looked for entry by entry: 12 gives
  // onunfocus, 0 gives null.
  for (const auto& entry : kEventAttributeTable) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

void LoadDocumentLocation(HTMLDocument* document, const char16_t* url) {
  if (!document || !url) return;
  document->SetPendingURL(url, nullptr);
  document->LoadPendingURL(1);
}

bool ScriptMayContinue(JSContext*) {
  ScriptContextPool* pool = g_pool;
  ExecContext* innermost = pool ? pool->GetInnermost() : nullptr;
  Script* script = innermost ? innermost->script : nullptr;
  if (!script) return true;
  // Unlike the interrupt callback this also honours a requested abort, and it looks at neither the
  // running flag nor the time.
  return !(script->GetFlags() & (kScriptStopped | kScriptAbortRequested));
}

int LabelForMatcher::Match(HTMLElement* element, void* argument) {
  auto* control = static_cast<HTMLElement*>(argument);
  // The type test must come before the cast to HTMLLabelElement. A label without a target or a
  // control without an id matches nothing.
  if (!element || !control || element->GetElementType() != kElementLabel) return 0;
  const char16_t* target = static_cast<HTMLLabelElement*>(element)->GetFor();
  const char16_t* id = control->GetId();
  return target && id && sys_wcscmp(target, id) == 0;
}
