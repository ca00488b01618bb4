// How the script commands run a text in a document's window and print what
// happened (`js` and the chrome runs share it):
//   stopped                          the watchdog or a stop ended the run
//   result TYPE "TEXT"               typeof and String() of the value
//   result undefined | result null | result TYPE (String() threw)
//   result none                      it did not compile, threw or was stopped
// Compile errors and uncaught exceptions are printed by the error reporter
// the command installs (`error "vjscript:LINE MESSAGE"`).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <jsapi.h>
#include <js/Conversions.h>

#include "document/html_document.h"
#include "script/document_script_context.h"
#include "script/script.h"
#include "script/script_runtime.h"
#include "tools/charset_text.h"
#include "tools/headless.h"

namespace headless {

inline void PrintScriptError(const char* text) { std::printf("error %s\n", headless_quote(text).c_str()); }

inline const char* ScriptTypeName(JSContext* cx, JS::HandleValue value) {
  if (value.isNull()) return "null";
  switch (JS_TypeOfValue(cx, value)) {
    case JSTYPE_UNDEFINED: return "undefined";
    case JSTYPE_OBJECT: return "object";
    case JSTYPE_FUNCTION: return "function";
    case JSTYPE_STRING: return "string";
    case JSTYPE_NUMBER: return "number";
    case JSTYPE_BOOLEAN: return "boolean";
    case JSTYPE_SYMBOL: return "symbol";
    case JSTYPE_BIGINT: return "bigint";
    default: return "unknown";
  }
}

// The value's type and, unless it is undefined or null, its String() as
// UTF-8 (`has_text` false when that threw).
inline void DescribeScriptValue(DocumentScriptContext* context, JS::HandleValue value,
                                std::string* type, std::string* text, bool* has_text) {
  *has_text = false;
  ExecContext* exec = context->AcquireExecContext();
  if (!exec) {
    *type = "";
    return;
  }
  JSContext* cx = exec->cx;
  *type = ScriptTypeName(cx, value);
  if (!value.isUndefined() && !value.isNull()) {
    JS::RootedString string(cx, JS::ToString(cx, value));
    JS::UniqueChars utf8 = string ? JS_EncodeStringToUTF8(cx, string) : nullptr;
    if (utf8) {
      *text = utf8.get();
      *has_text = true;
    }
    JS_ClearPendingException(cx);
  }
  context->ReleaseExecContext(exec);
}

// Runs the UTF-8 text in the document's window.  Answers whether it ran to
// its end; `type`, `text` and `has_text` describe its value then.
inline bool EvaluateInDocument(HTMLDocument* document, const char* utf8, bool* stopped, std::string* type,
                               std::string* text, bool* has_text) {
  *stopped = false;
  DocumentScriptContext* context = document ? document->GetScriptContext() : nullptr;
  JSObject* window = context ? context->GetWindow() : nullptr;
  ScriptContextPool* pool = GetScriptContextPool();
  if (!window || !pool) return false;
  context->AddRef();
  int32_t length = 0;
  std::vector<char16_t> units = charset_text::DecodeUtf8(utf8, &length);
  auto* script = new Script(context, window, nullptr, 0);
  JS::RootedValue value(pool->GetJSContext());
  int compiled = script->Compile(units.data(), length);
  int run = compiled == 0 ? script->Run(&value) : kScriptNothingCompiled;
  *stopped = run == kScriptWasStopped;
  bool done = run == kScriptDone && !script->LastRunFailed();
  if (done) DescribeScriptValue(context, value, type, text, has_text);
  if (run != kScriptAborted) delete script;
  context->Release();
  return done && !type->empty();
}

// Runs the text and prints its result lines.
inline void RunScriptStep(HTMLDocument* document, const char* utf8) {
  bool stopped = false;
  bool has_text = false;
  std::string type;
  std::string text;
  bool done = EvaluateInDocument(document, utf8, &stopped, &type, &text, &has_text);
  if (stopped) std::printf("stopped\n");
  if (!done) {
    std::printf("result none\n");
  } else if (has_text) {
    std::printf("result %s %s\n", type.c_str(), headless_quote(text).c_str());
  } else {
    std::printf("result %s\n", type.c_str());
  }
  std::fflush(stdout);
}

}  // namespace headless
