/*
 * Compiles JavaScript text into scripts or functions bound to a scope object, runs them, and turns
 * a handler's boolean answer into its event's default-prevented flag. Text gathers in text_ and
 * becomes either compiled_script_ or, for functions, the object in compiled_. Execute and Call
 * both go through RunWatched, which borrows an execution record, marks the run in flags_ and
 * reports an uncaught exception. During a run, Stop and Abort only set flags and request an
 * interrupt. RunWatched deletes an aborted object once the body returns, so nothing may touch the
 * object after kScriptAborted.
 */
#include "script/script.h"

#include <cstring>

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

#include "document/engine_event.h"
#include "platform/sys.h"
#include "script/document_script_context.h"

namespace {

// Copies the terminator too, so "abc" takes 4 chars. The caller frees the copy with delete[]; null
// stays null.
char* CopyName(const char* name) {
  if (!name) return nullptr;
  size_t length = std::strlen(name);
  auto* copy = new char[length + 1];
  std::memcpy(copy, name, length + 1);
  return copy;
}

ScriptContextPool* Pool() { return GetScriptContextPool(); }

}  // namespace

// --- Script -------------------------------------------------------------------

Script::Script(DocumentScriptContext* context) : text_(32), context_(context), flags_(kScriptHoldsNoContext) {}

// A virtual call made here reaches Script::Compile even while a derived object is being built.
// That is why ScriptFunction passes no text and compiles in its own constructor.
Script::Script(DocumentScriptContext* context, JSObject* scope, const char16_t* text, int32_t length)
    : text_(32), context_(context) {
  scope_.Set(scope);
  if (context_) context_->AddRef();
  if (text && length > 0) Compile(text, length);
}

// The roots are cleared before the context reference is given back, because that release may be
// the last one. The main script took no reference and so gives none back.
Script::~Script() {
  Script::ReleaseCompiled();
  text_.Free();
  compiled_.Clear();
  scope_.Clear();
  DocumentScriptContext* context = context_;
  context_ = nullptr;
  if (context && !(flags_ & kScriptHoldsNoContext)) context->Release();
}

ExecContext* Script::Acquire() { return context_ ? context_->AcquireExecContext() : nullptr; }

void Script::Release(ExecContext* exec) {
  if (exec && context_) context_->ReleaseExecContext(exec);
}

void Script::Reset() {
  ReleaseCompiled();
  text_.Clear();
}

// With nothing compiled this returns before Stop, so the stopped flag changes only when a script
// was really dropped.
void Script::ReleaseCompiled() {
  if (!compiled_script_) return;
  delete compiled_script_;
  compiled_script_ = nullptr;
  Stop();
}

// A length of zero or less appends nothing and gives 0, even for null text; -1 means null text or
// a failed append.
int32_t Script::AppendText(const char16_t* text, int32_t length) {
  if (length <= 0) return 0;
  if (!text || text_.AppendWide(text, length) < 0) return -1;
  return length;
}

// The flag makes the next Run, CallBuffered or HandleEvent compile again. AppendText alone does
// not set it.
int32_t Script::SetText(const char16_t* text, int32_t length) {
  flags_ |= kScriptTextChanged;
  text_.Clear();
  return AppendText(text, length);
}

int Script::Compile(const char16_t* text, int32_t length) {
  JSObject* scope_object = scope_.Get();
  if (!scope_object || !context_ || !text || length <= 0) return -1;
  ExecContext* exec = Acquire();
  if (!exec) return -1;
  // The old script goes before the new one is compiled, so a syntax error leaves nothing to
  // execute.
  Script::ReleaseCompiled();
  JSContext* cx = exec->cx;
  JS::CompileOptions options(cx);
  options.setFileAndLine(kScriptFileName, kScriptFirstLine);
  // A scope other than a window (a handler's element) runs the script with
  // that object in front of the window.
  if (!JS_IsGlobalObject(scope_object)) options.setNonSyntacticScope(true);
  JS::SourceText<char16_t> source;
  JSScript* script = nullptr;
  if (source.init(cx, text, static_cast<size_t>(length), JS::SourceOwnership::Borrowed)) {
    script = JS::Compile(cx, options, source);
  }
  int result = -1;
  if (script) {
    compiled_script_ = new JS::PersistentRooted<JSScript*>(cx, script);
    result = 0;
  } else {
    ReportPendingException(cx);
  }
  Release(exec);
  // The text may be text_'s own buffer, which the source only borrows, so it is freed after
  // compiling. A failed compile keeps it.
  if (result == 0) text_.Free();
  return result;
}

// Compile is virtual, so the same buffer becomes a script here and a function body in
// ScriptFunction.
int Script::CompileBuffered() { return Compile(text_.GetText(), text_.GetLength()); }

// Returns kScriptDone even when the body threw; the failure shows only in last_run_failed_ and
// call_failed. Both are written before the abort branch, which destroys the object.
template <typename Body>
int Script::RunWatched(Body body, bool* call_failed) {
  if (flags_ & kScriptRunning) return kScriptAlreadyRunning;
  ExecContext* exec = Acquire();
  if (!exec) return kScriptNoContext;
  ScriptContextPool* pool = Pool();
  // Clears a stop left from earlier and keeps the other flags: 20 (text changed, stopped) becomes
  // 17 (text changed, running).
  flags_ = static_cast<uint8_t>((flags_ & ~(kScriptRunning | kScriptStopped)) | kScriptRunning);
  start_tick_ = sys_get_ticks();
  exec->script = this;
  pool->BeginRun();
  bool ok = body(exec->cx);
  if (!ok) ReportPendingException(exec->cx);
  pool->EndRun();
  flags_ = static_cast<uint8_t>(flags_ & ~kScriptRunning);
  last_run_failed_ = !ok;
  if (call_failed) *call_failed = !ok;
  if (flags_ & kScriptAbortRequested) {
    // The record goes back before the object does: deleting it may drop the
    // last reference on the context.
    Release(exec);
    delete this;
    return kScriptAborted;
  }
  Release(exec);
  return (flags_ & kScriptStopped) ? kScriptWasStopped : kScriptDone;
}

int Script::Execute(JS::MutableHandleValue result) {
  // Tested here as well as in RunWatched, so a nested call reports the running script even if its
  // compiled form was dropped meanwhile.
  if (flags_ & kScriptRunning) return kScriptAlreadyRunning;
  if (!compiled_script_) return kScriptNothingCompiled;
  return RunWatched(
      [this, result](JSContext* cx) {
        // This root keeps the script alive if ReleaseCompiled deletes compiled_script_ during the
        // run.
        JS::RootedScript script(cx, compiled_script_->get());
        JS::RootedObject scope(cx, scope_.Get());
        if (!scope || JS_IsGlobalObject(scope)) return JS_ExecuteScript(cx, script, result);
        JS::RootedObjectVector chain(cx);
        if (!chain.append(scope)) return false;
        return JS_ExecuteScript(cx, chain, script, result);
      },
      nullptr);
}

int Script::Run(JS::MutableHandleValue result) {
  if (flags_ & kScriptTextChanged) {
    // Cleared before compiling, so text that fails to compile is not tried again on each Run;
    // Execute then finds nothing compiled.
    flags_ = static_cast<uint8_t>(flags_ & ~kScriptTextChanged);
    CompileBuffered();
  }
  return Execute(result);
}

// Stopping an idle script does not block its next run, since RunWatched clears the flag at the
// start.
bool Script::Stop() {
  bool was = (flags_ & kScriptStopped) != 0;
  flags_ |= kScriptStopped;
  if ((flags_ & kScriptRunning) && Pool()) Pool()->RequestInterrupt();
  return was;
}

// The object must come from new, and the caller must drop its pointer, as deletion may happen at
// once.
void Script::Abort() {
  flags_ |= kScriptAbortRequested;
  if (flags_ & kScriptRunning) {
    flags_ |= kScriptStopped;
    if (Pool()) Pool()->RequestInterrupt();
    return;
  }
  delete this;
}

// --- ScriptFunction -------------------------------------------------------------

ScriptFunction::ScriptFunction(DocumentScriptContext* context, JSObject* scope, const char* name,
                               JSObject* function)
    : Script(context, scope, nullptr, 0), name_(CopyName(name)) {
  if (function) BindFunctionObject(function);
}

ScriptFunction::ScriptFunction(DocumentScriptContext* context, JSObject* scope, const char* name,
                               int16_t arg_count, const char* const* arg_names, const char16_t* text,
                               int32_t length)
    : Script(context, scope, nullptr, 0), name_(CopyName(name)) {
  // The argument names must be in place first, because Compile hands them to the library.
  if (arg_count && arg_names) SetArgNames(arg_count, arg_names);
  if (text && length > 0) Compile(text, length);
}

ScriptFunction::~ScriptFunction() {
  // Must run while name_, scope_ and context_ still exist: all three are needed to remove the
  // property from the scope.
  ScriptFunction::ReleaseCompiled();
  SetArgNames(0, nullptr);
  delete[] name_;
  name_ = nullptr;
}

void ScriptFunction::SetName(const char* name) {
  delete[] name_;
  name_ = CopyName(name);
}

// Replaces the whole list with copies. A null entry becomes an empty string, and a count of 0 just
// frees the old names.
void ScriptFunction::SetArgNames(int16_t count, const char* const* names) {
  for (int16_t i = 0; i < arg_count_; ++i) delete[] arg_names_[i];
  delete[] arg_names_;
  arg_names_ = nullptr;
  arg_count_ = 0;
  if (count <= 0 || !names) return;
  arg_names_ = new char*[count];
  for (int16_t i = 0; i < count; ++i) arg_names_[i] = CopyName(names[i] ? names[i] : "");
  arg_count_ = count;
}

void ScriptFunction::ReleaseCompiled() {
  if (!compiled_.Get()) return;
  // The property goes by the name the function was bound under, which need
  // not be the function's own name.
  if (defined_on_scope_ && name_) {
    if (ExecContext* exec = Acquire()) {
      JS::RootedObject scope(exec->cx, scope_.Get());
      if (scope) {
        bool found = false;
        if (JS_HasProperty(exec->cx, scope, name_, &found) && found) JS_DeleteProperty(exec->cx, scope, name_);
        JS_ClearPendingException(exec->cx);
      }
      Release(exec);
    }
  }
  defined_on_scope_ = false;
  Stop();
  compiled_.Clear();
}

// Unlike Script::Compile, this gives 0 once compiling was attempted, even on a syntax error;
// compiled_ tells whether a function exists. The text is freed either way.
int ScriptFunction::Compile(const char16_t* text, int32_t length) {
  JSObject* scope_object = scope_.Get();
  if (!scope_object || !name_ || !text || length <= 0 || !context_) return -1;
  ExecContext* exec = Acquire();
  if (!exec) return -1;
  ScriptFunction::ReleaseCompiled();
  JSContext* cx = exec->cx;
  JS::RootedObject scope(cx, scope_object);
  JS::CompileOptions options(cx);
  // The library counts the function's header line as the first.
  options.setFileAndLine(kScriptFileName, kFunctionFirstLine - 1);
  JS::RootedObjectVector chain(cx);
  bool ok = JS_IsGlobalObject(scope) || chain.append(scope);
  JS::SourceText<char16_t> source;
  JSFunction* function = nullptr;
  if (ok && source.init(cx, text, static_cast<size_t>(length), JS::SourceOwnership::Borrowed)) {
    function = JS::CompileFunction(cx, chain, options, name_, static_cast<unsigned>(arg_count_),
                                   arg_names_, source);
  }
  if (function) {
    JS::RootedObject object(cx, JS_GetFunctionObject(function));
    compiled_.Set(object);
    // Bound read-only; configurable, so that releasing it can take it away.
    if (JS_DefineProperty(cx, scope, name_, object, JSPROP_READONLY)) defined_on_scope_ = true;
    // If defining the property failed, the function stays callable through compiled_, and
    // defined_on_scope_ stays false so that release leaves the scope alone.
    JS_ClearPendingException(cx);
  } else {
    ReportPendingException(cx);
    compiled_.Clear();
  }
  Release(exec);
  text_.Free();
  return 0;
}

void ScriptFunction::BindFunctionObject(JSObject* function) {
  if (!name_ || !function) return;
  ExecContext* exec = Acquire();
  if (!exec) return;
  JSContext* cx = exec->cx;
  // Rooted before Reset, which may drop the last other root when the same function is bound again.
  JS::RootedObject object(cx, function);
  Reset();
  compiled_.Set(object);
  JS::RootedObject scope(cx, scope_.Get());
  if (scope && JS_DefineProperty(cx, scope, name_, object, JSPROP_READONLY)) defined_on_scope_ = true;
  JS_ClearPendingException(cx);
  Release(exec);
}

// The function need not be the compiled one, and scope_ serves as its this value. The caller must
// keep argv rooted during the call.
int ScriptFunction::Call(JSObject* function, JS::MutableHandleValue result, unsigned argc,
                         const JS::Value* argv) {
  if (flags_ & kScriptRunning) return kScriptAlreadyRunning;
  if (!function) return kScriptNothingCompiled;
  bool failed = false;
  int outcome = RunWatched(
      [this, function, result, argc, argv](JSContext* cx) {
        JS::RootedObject scope(cx, scope_.Get());
        JS::RootedValue callee(cx, JS::ObjectValue(*function));
        JS::HandleValueArray arguments =
            argc ? JS::HandleValueArray::fromMarkedLocation(argc, argv) : JS::HandleValueArray::empty();
        return JS_CallFunctionValue(cx, scope, callee, arguments, result);
      },
      &failed);
  // Uses only locals, since an abort may have deleted the object. A call that threw gives -1, but
  // a stopped one keeps kScriptWasStopped.
  if (outcome == kScriptDone && failed) return kScriptAlreadyRunning;
  return outcome;
}

int ScriptFunction::CallBuffered(JS::MutableHandleValue result, unsigned argc, const JS::Value* argv) {
  if (flags_ & kScriptTextChanged) {
    flags_ = static_cast<uint8_t>(flags_ & ~kScriptTextChanged);
    CompileBuffered();
  }
  return Call(compiled_.Get(), result, argc, argv);
}

// --- EventHandlerScript ---------------------------------------------------------

EventHandlerScript::EventHandlerScript(DocumentScriptContext* context, JSObject* scope, const char* name,
                                       const char16_t* text, int32_t length)
    : ScriptFunction(context, scope, name, 0, nullptr, nullptr, 0) {
  // AppendText leaves the changed flag clear; HandleEvent compiles this text because compiled_ is
  // still empty.
  AppendText(text, length);
}

EventHandlerScript::EventHandlerScript(FromFunctionTag, DocumentScriptContext* context, JSObject* scope,
                                       const char* name, JSObject* function)
    : ScriptFunction(context, scope, name, function) {}

EventHandlerScript* EventHandlerScript::FromFunction(DocumentScriptContext* context, JSObject* scope,
                                                     const char* name, JSObject* function) {
  // The caller owns the new object.
  return new EventHandlerScript(FromFunctionTag{}, context, scope, name, function);
}

int EventHandlerScript::HandleEvent(EngineEvent* event) {
  if (flags_ & kScriptTextChanged) {
    flags_ = static_cast<uint8_t>(flags_ & ~kScriptTextChanged);
    CompileBuffered();
  }
  if (!compiled_.Get()) CompileBuffered();
  return InvokeHandler(compiled_.Get(), event);
}

int EventHandlerScript::InvokeHandler(JSObject* function, EngineEvent* event) {
  ScriptContextPool* pool = Pool();
  if (!pool || !pool->IsUsable() || !context_) return 0;
  // The context outlives the call even when the call aborts this handler:
  // the event the handler saw goes back to what it was before.
  DocumentScriptContext* context = context_;
  context->AddRef();
  DocumentScriptContext::SavedEvent saved;
  if (event) context->EnterCurrentEvent(event, &saved);
  JS::RootedValue result(pool->GetJSContext());
  int outcome = Call(function, &result, 0, nullptr);
  // Goes through the local pointer, because context_ is gone if the handler was aborted.
  if (event) context->RestoreCurrentEvent(event, &saved);
  context->Release();
  // Past this point the object may be gone (an abort during the call).
  if (outcome == kScriptDone && result.isBoolean() && event) {
    bool value = result.toBoolean();
    // A true answer prevents the default of a pointer over; a false one that
    // of every other event.
    bool prevent = event->type == kEventPointerOver ? value : !value;
    // False prevents a click's default, while false for a pointer over clears the flag, even one
    // set earlier.
    if (prevent) event->flags |= kEventDefaultPrevented;
    else event->flags &= static_cast<uint8_t>(~kEventDefaultPrevented);
  }
  return (outcome == kScriptWasStopped || outcome == kScriptAborted) ? 2 : 0;
}
