// lorvasil-headless js PAGE [SCRIPT]...
//
// Loads PAGE (an address, or a file as its file: address) as `tree ADDRESS`
// does, then runs each SCRIPT in the top document's window, running the load
// queue after each, and prints what happened:
//   error "vjscript:LINE MESSAGE"   a compile error or uncaught exception
//   stopped                          the watchdog or a stop ended the run
//   result TYPE "TEXT"               typeof and String() of the value
//   result undefined | result null | result TYPE (String() threw)
//   result none                      it did not compile, threw or was stopped
// and then the document's tree in the `tree` form.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <js/Conversions.h>

#include "document/html_document.h"
#include "document/tree_dump.h"
#include "net/engine_services.h"
#include "platform/wide_string.h"
#include "script/document_script_context.h"
#include "script/script.h"
#include "script/script_layer.h"
#include "tools/charset_text.h"
#include "tools/headless.h"
#include "tools/headless_browser.h"

namespace {

constexpr const char* kCommand = "js";

void PrintError(const char* text) { std::printf("error %s\n", headless_quote(text).c_str()); }

std::string AddressOf(const std::string& page) {
  for (const char* scheme : {"local:", "file:", "http:"}) {
    if (page.compare(0, std::string(scheme).size(), scheme) == 0) return page;
  }
  char* absolute = realpath(page.c_str(), nullptr);
  if (!absolute) return std::string();
  std::string address = std::string("file://") + absolute;
  std::free(absolute);
  return address;
}

const char* TypeName(JSContext* cx, JS::HandleValue value) {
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

void PrintResult(DocumentScriptContext* context, JS::HandleValue value) {
  ExecContext* exec = context->AcquireExecContext();
  if (!exec) {
    std::printf("result none\n");
    return;
  }
  JSContext* cx = exec->cx;
  const char* type = TypeName(cx, value);
  if (value.isUndefined() || value.isNull()) {
    std::printf("result %s\n", type);
  } else {
    JS::RootedString text(cx, JS::ToString(cx, value));
    JS::UniqueChars utf8 = text ? JS_EncodeStringToUTF8(cx, text) : nullptr;
    if (utf8) std::printf("result %s %s\n", type, headless_quote(utf8.get()).c_str());
    else std::printf("result %s\n", type);
    JS_ClearPendingException(cx);
  }
  context->ReleaseExecContext(exec);
}

int RunJs(int argc, char** argv) {
  if (argc < 2) return headless::Fail(kCommand, "usage: js PAGE [SCRIPT]...");
  std::string address = AddressOf(argv[1]);
  if (address.empty()) return headless::Fail(kCommand, std::string("cannot read ") + argv[1]);
  InstallEngineServices();
  InstallScriptLayer();
  SetScriptErrorReporter(PrintError);
  std::u16string wide;
  for (unsigned char c : address) wide += static_cast<char16_t>(c);
  int status = 0;
  {
    headless::HeadlessBrowser browser;
    if (browser.LoadAndWait(wide.c_str()) != 0) {
      return headless::Fail(kCommand, "bad address " + headless_quote(address));
    }
    HTMLDocument* document = browser.document();
    for (int i = 2; i < argc; ++i) {
      DocumentScriptContext* context = document->GetScriptContext();
      JSObject* window = context ? context->GetWindow() : nullptr;
      ScriptContextPool* pool = GetScriptContextPool();
      if (!window || !pool) {
        std::printf("result none\n");
        continue;
      }
      context->AddRef();
      int32_t length = 0;
      std::vector<char16_t> text = charset_text::DecodeUtf8(argv[i], &length);
      auto* script = new Script(context, window, nullptr, 0);
      JS::RootedValue value(pool->GetJSContext());
      int compiled = script->Compile(text.data(), length);
      int run = compiled == 0 ? script->Run(&value) : kScriptNothingCompiled;
      if (run == kScriptWasStopped) std::printf("stopped\n");
      if (run == kScriptDone && !script->LastRunFailed()) {
        PrintResult(context, value);
      } else {
        std::printf("result none\n");
      }
      if (run != kScriptAborted) delete script;
      context->Release();
      browser.browser()->RunLoadQueue();
    }
    std::string out = DumpDocumentTree(browser.document());
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  StopScriptRuntime();
  return status;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("js", "js PAGE [SCRIPT]...   run scripts in a loaded page's window", RunJs)
