// Script text bound to a scope object of one document's script context: it
// collects text, compiles, runs, and can be stopped or aborted.
// ScriptFunction is a named function with argument names, compiled from text
// or bound to an existing function object, and called with arguments.
// EventHandlerScript is the function behind an element's event attribute or
// an attached handler: compiled at its first event, its result decides
// whether the event's default action is prevented.
//
// Every run is watched: the interrupt callback ends it once it is stopped or
// has run for more than 10,000 ms of the engine's tick.
#pragma once

#include <cstdint>

#include <jsapi.h>

#include "platform/text_buffer.h"
#include "script/script_runtime.h"

class DocumentScriptContext;
struct EngineEvent;

enum ScriptFlag : uint8_t {
  kScriptRunning = 1,
  kScriptAbortRequested = 2,
  kScriptStopped = 4,
  kScriptHoldsNoContext = 8,   // the document context's main script
  kScriptTextChanged = 16,
};

// Results of Execute and Call.
enum ScriptResult : int {
  kScriptDone = 0,
  kScriptWasStopped = 1,
  kScriptAborted = 2,        // the object no longer exists
  kScriptAlreadyRunning = -1,  // for calls: also a call that failed
  kScriptNoContext = -2,
  kScriptNothingCompiled = -4,
};

enum ScriptKind : int { kKindScript = 0, kKindFunction = 1, kKindEventHandler = 2 };

// The compiler's file name and first lines, so reported places read as
// places in this module.
constexpr const char* kScriptFileName = "vjscript";
constexpr unsigned kScriptFirstLine = 168;
constexpr unsigned kFunctionFirstLine = 483;

class Script {
 public:
  // The main script of a document context: holds no reference on it.
  explicit Script(DocumentScriptContext* context);
  Script(DocumentScriptContext* context, JSObject* scope, const char16_t* text, int32_t length);
  virtual ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  virtual void Reset();
  virtual void ReleaseCompiled();
  virtual int32_t AppendText(const char16_t* text, int32_t length);
  virtual int32_t SetText(const char16_t* text, int32_t length);
  virtual int Compile(const char16_t* text, int32_t length);
  virtual int CompileBuffered();
  virtual int Execute(JS::MutableHandleValue result);
  virtual int Run(JS::MutableHandleValue result);
  // Sets the stopped flag; answers whether it was set already.
  virtual bool Stop();
  // Deletes the object now, or, while it runs, when the run returns.
  virtual void Abort();
  virtual int GetKind() const { return kKindScript; }

  uint8_t GetFlags() const { return flags_; }
  uint32_t GetStartTick() const { return start_tick_; }
  DocumentScriptContext* GetContext() const { return context_; }
  JSObject* GetScope() const { return scope_.Get(); }
  bool HasCompiled() const { return compiled_script_ != nullptr || compiled_.Get() != nullptr; }
  // Whether the last run ended in an uncaught exception or was abandoned.
  bool LastRunFailed() const { return last_run_failed_; }

 protected:
  // A lent execution record, or null; paired with Release on every path.
  ExecContext* Acquire();
  void Release(ExecContext* exec);
  // The common frame of a run: flags, tick, the script as the record's
  // running script, the watchdog; `body` does the library call.
  template <typename Body>
  int RunWatched(Body body, bool* call_failed);

  TextBuffer text_;
  DocumentScriptContext* context_ = nullptr;
  RootedValue scope_;
  RootedValue compiled_;             // a function's object
  JS::PersistentRooted<JSScript*>* compiled_script_ = nullptr;
  uint8_t flags_ = 0;
  uint32_t start_tick_ = 0;
  bool last_run_failed_ = false;
};

class ScriptFunction : public Script {
 public:
  // Bound to an existing function object (when given) under `name`.
  ScriptFunction(DocumentScriptContext* context, JSObject* scope, const char* name, JSObject* function);
  ScriptFunction(DocumentScriptContext* context, JSObject* scope, const char* name, int16_t arg_count,
                 const char* const* arg_names, const char16_t* text, int32_t length);
  ~ScriptFunction() override;

  void ReleaseCompiled() override;
  int Compile(const char16_t* text, int32_t length) override;
  int GetKind() const override { return kKindFunction; }

  void SetName(const char* name);
  void SetArgNames(int16_t count, const char* const* names);
  int Call(JSObject* function, JS::MutableHandleValue result, unsigned argc, const JS::Value* argv);
  int CallBuffered(JS::MutableHandleValue result, unsigned argc, const JS::Value* argv);
  // Stores the function, roots it and defines it on the scope under the name,
  // read-only and permanent.
  void BindFunctionObject(JSObject* function);

  const char* GetName() const { return name_; }
  JSObject* GetFunctionObject() const { return compiled_.Get(); }

 protected:
  char* name_ = nullptr;
  char** arg_names_ = nullptr;
  int16_t arg_count_ = 0;
  bool defined_on_scope_ = false;  // the name's property on the scope is ours
};

class EventHandlerScript : public ScriptFunction {
 public:
  // The source text is kept and compiled at the first event.
  EventHandlerScript(DocumentScriptContext* context, JSObject* scope, const char* name,
                     const char16_t* text, int32_t length);
  static EventHandlerScript* FromFunction(DocumentScriptContext* context, JSObject* scope,
                                          const char* name, JSObject* function);
  int GetKind() const override { return kKindEventHandler; }

  // 0 handled (whatever the script did), 2 stopped or aborted.
  int HandleEvent(EngineEvent* event);
  int InvokeHandler(JSObject* function, EngineEvent* event);

 private:
  struct FromFunctionTag {};
  EventHandlerScript(FromFunctionTag, DocumentScriptContext* context, JSObject* scope,
                     const char* name, JSObject* function);
};
