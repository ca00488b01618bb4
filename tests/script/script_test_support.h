// A document with a live script context for the script tests: the runtime
// is started once for the test program and shut down at its end; each test
// gets a fresh document whose window scripts run in.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <jsapi.h>
#include <js/Conversions.h>

#include "document/html_document.h"
#include "net/engine_services.h"
#include "platform/wide_string.h"
#include "port/clock.h"
#include "script/document_script_context.h"
#include "script/script.h"
#include "script/script_layer.h"
#include "script/script_runtime.h"

inline std::u16string U16(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

// An expression's String() in a document's window ("<failed>" when it did
// not run to a value).
inline std::string EvalIn(HTMLDocument* document, const std::string& expression) {
  DocumentScriptContext* context = document->GetScriptContext();
  if (!context) return "<no context>";
  std::u16string text = U16(expression);
  auto* script = new Script(context, context->GetWindow(), text.c_str(), static_cast<int32_t>(text.size()));
  JSContext* cx = GetScriptContextPool()->GetJSContext();
  JS::RootedValue value(cx);
  std::string out = "<failed>";
  if (script->Run(&value) == kScriptDone && !script->LastRunFailed()) {
    ExecContext* exec = context->AcquireExecContext();
    JS::RootedString string(cx, JS::ToString(cx, value));
    JS::UniqueChars chars = string ? JS_EncodeStringToUTF8(cx, string) : nullptr;
    if (chars) out = chars.get();
    context->ReleaseExecContext(exec);
  }
  delete script;
  return out;
}

class ScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallEngineServices();
    ASSERT_TRUE(InstallScriptLayer());
    SetScriptErrorReporter(&ScriptTest::Record);
  }

  void SetUp() override {
    errors().clear();
    document_ = new HTMLDocument();
    context_ = document_->GetScriptContext();
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(context_->IsReady());
    cx_ = GetScriptContextPool()->GetJSContext();
  }

  void TearDown() override {
    delete document_;
    port_clock_set_manual(false);
  }

  // Runs text on the window; the run's result code, the value in *out.
  int Run(const std::string& text, JS::MutableHandleValue out) {
    std::u16string source = U16(text);
    auto* script = new Script(context_, context_->GetWindow(), nullptr, 0);
    if (script->Compile(source.c_str(), static_cast<int32_t>(source.size())) != 0) {
      delete script;
      return -100;
    }
    int result = script->Run(out);
    if (result != kScriptAborted) delete script;
    return result;
  }

  // The value of an expression as a string ("" when it fails).
  std::string Eval(const std::string& text) {
    JS::RootedValue value(cx_);
    if (Run(text, &value) != kScriptDone) return "<not done>";
    ExecContext* exec = context_->AcquireExecContext();
    std::string out;
    if (JSString* string = JS::ToString(cx_, value)) {
      JS::RootedString held(cx_, string);
      JS::UniqueChars chars = JS_EncodeStringToUTF8(cx_, held);
      if (chars) out = chars.get();
    }
    context_->ReleaseExecContext(exec);
    return out;
  }

  static std::vector<std::string>& errors() {
    static std::vector<std::string> list;
    return list;
  }
  static void Record(const char* text) { errors().push_back(text); }

  HTMLDocument* document_ = nullptr;
  DocumentScriptContext* context_ = nullptr;
  JSContext* cx_ = nullptr;
};
