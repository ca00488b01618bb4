// The runtime's pieces: the pool's spare stack and collection countdown,
// rooted values across collections, the event attribute names, generated
// names, and two documents' separate windows.
#include <js/GCAPI.h>
#include <js/Object.h>

#include "document/html_body_element.h"
#include "tests/script/script_test_support.h"

namespace {

// Process-wide, because a finalizer gets no test object; the test that reads it sets it to 0
// first.
int g_finalized = 0;
void CountFinalize(JS::GCContext*, JSObject*) { ++g_finalized; }
// The entries are positional, and finalize is the seventh of the ten.
const JSClassOps kCountingOps = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, CountFinalize,
                                 nullptr, nullptr, nullptr};
// Foreground finalization runs the finalizer within the collection on the main thread, so the
// count is complete once the collecting call returns.
const JSClass kCounting = {"Counting", JSCLASS_FOREGROUND_FINALIZE, &kCountingOps, nullptr, nullptr, nullptr};

using ScriptRuntimeTest = ScriptTest;

TEST_F(ScriptRuntimeTest, SparesAreLastInFirstOutAndTheFiftyFirstIsDestroyed) {
  ScriptContextPool* pool = GetScriptContextPool();
  // Empty the stack first so the counts below are the test's own.
  std::vector<ExecContext*> held;
  while (pool->GetSpareCount() > 0) held.push_back(pool->Get());
  // A context taken with Get belongs to the caller, who either puts it back or deletes it.
  for (ExecContext* c : held) delete c;
  held.clear();

  // The stack is empty now, so these are 51 separate contexts, one more than it has room for.
  for (int i = 0; i < 51; ++i) held.push_back(pool->Get());
  int countdown = pool->GetCountdown();
  for (int i = 0; i < 50; ++i) pool->Put(held[i]);
  EXPECT_EQ(pool->GetSpareCount(), 50);
  int after_fifty = pool->GetCountdown();
  pool->Put(held[50]);  // no room: destroyed, not counted
  EXPECT_EQ(pool->GetSpareCount(), 50);
  EXPECT_EQ(pool->GetCountdown(), after_fifty);
  // Puts that find room do move the countdown. Without this check, the equality above would also
  // hold for a countdown that stands still.
  EXPECT_NE(countdown, after_fifty);
  // held[50] was turned away, so held[49] is on top, with held[48] under it.
  EXPECT_EQ(pool->Get(), held[49]);
  EXPECT_EQ(pool->Get(), held[48]);
  // They go back in the reverse of the order they were taken, which restores the stack.
  pool->Put(held[48]);
  pool->Put(held[49]);
}

TEST_F(ScriptRuntimeTest, ACollectionRunsOnTheHundredAndFirstPutThatFindsRoom) {
  ScriptContextPool* pool = GetScriptContextPool();
  // Bring the countdown to 0, then one more put collects and resets it.
  while (pool->GetCountdown() != 0) pool->Put(pool->Get());
  int collections = pool->GetCollectionCount();
  pool->Put(pool->Get());
  EXPECT_EQ(pool->GetCollectionCount(), collections + 1);
  EXPECT_EQ(pool->GetCountdown(), ScriptContextPool::kCollectionInterval);
  // These puts take the countdown from kCollectionInterval to 0 without collecting. The next one
  // collects, so a full cycle is kCollectionInterval + 1 puts.
  for (int i = 0; i < ScriptContextPool::kCollectionInterval; ++i) pool->Put(pool->Get());
  EXPECT_EQ(pool->GetCollectionCount(), collections + 1);
  pool->Put(pool->Get());
  EXPECT_EQ(pool->GetCollectionCount(), collections + 2);
}

TEST_F(ScriptRuntimeTest, RootedObjectsSurviveEveryKindOfCollectionAndAreFreedAfterClear) {
  ExecContext* exec = context_->AcquireExecContext();
  g_finalized = 0;
  RootedValue a;
  RootedValue b;
  {
    // The stack roots end with this block, leaving a and b as the sole roots during the
    // collections below.
    JS::RootedObject object(cx_, JS_NewObject(cx_, &kCounting));
    JS::RootedValue seven(cx_, JS::Int32Value(7));
    ASSERT_TRUE(JS_SetProperty(cx_, object, "seven", seven));
    a.Set(object);
    b.Set(JS_NewObject(cx_, &kCounting));
    b.Set(JS_NewObject(cx_, &kCounting));  // the first one loses its root
  }
  JS_GC(cx_);
  JS::PrepareForFullGC(cx_);
  // A shrinking collection may move objects, so the object is fetched again through a.Get()
  // afterwards and no raw pointer is kept across it.
  JS::NonIncrementalGC(cx_, JS::GCOptions::Shrink, JS::GCReason::API);
  JS::NonIncrementalGC(cx_, JS::GCOptions::Normal, JS::GCReason::API);
  // Three objects were made, and the one that b dropped is the only one without a root.
  EXPECT_EQ(g_finalized, 1);
  JS::RootedObject object(cx_, a.Get());
  JS::RootedValue value(cx_);
  ASSERT_TRUE(JS_GetProperty(cx_, object, "seven", &value));
  EXPECT_EQ(value.toInt32(), 7);
  // This local is a root as well; left set, it would keep the object alive and the final count
  // would be 2.
  object = nullptr;
  a.Clear();
  // Clearing an empty value again must do nothing. Setting null, as for b below, releases the root
  // just as Clear does, so the count goes from 1 to 3.
  a.Clear();
  b.Set(nullptr);
  JS_GC(cx_);
  EXPECT_EQ(g_finalized, 3);
  context_->ReleaseExecContext(exec);
}

// Code 0 means the name is not known. The lookup is case-sensitive, so "ONCLICK" gives 0, and
// "onblur" is not in the table while "onunfocus" is.
TEST_F(ScriptRuntimeTest, EventAttributeNames) {
  struct {
    const char* name;
    int32_t code;
  } cases[] = {{"onclick", 1}, {"onunfocus", 12}, {"onblur", 0}, {"ONCLICK", 0}, {"onmouseover", 9},
               {"onchange", 16}, {"onunload", 14}, {"", 0}, {"onreset", 18}};
  for (const auto& c : cases) {
    EXPECT_EQ(EventAttributeNameToCode(c.name), c.code) << c.name;
    // Several names share code 0, so there is no single name to map back to.
    if (c.code) {
      EXPECT_STREQ(EventCodeToAttributeName(c.code), c.name);
    }
  }
  EXPECT_EQ(EventCodeToAttributeName(99), nullptr);
}

TEST_F(ScriptRuntimeTest, NamelessNamesCountFromZero) {
  char first[32];
  char second[32];
  // The expected numbers hold only if no nameless name was made since the counter started; an
  // earlier one would shift both.
  MakeNamelessName(first, sizeof first);
  MakeNamelessName(second, sizeof second);
  EXPECT_STREQ(first, "_nameless0");
  EXPECT_STREQ(second, "_nameless1");
}

TEST_F(ScriptRuntimeTest, EachDocumentHasItsOwnWindowAndBodiesHaveObjects) {
  EXPECT_EQ(Eval("var shared = 'first'; typeof document"), "object");
  EXPECT_NE(document_->GetBody()->GetScriptObject(), nullptr);
  EXPECT_NE(context_->GetPlaceholderBody()->GetScriptObject(), nullptr);
  auto* other = new HTMLDocument();
  DocumentScriptContext* second = other->GetScriptContext();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetWindow(), context_->GetWindow());
  auto* script = new Script(second, second->GetWindow(), nullptr, 0);
  // typeof of an undeclared name gives a string and does not throw, so this runs to its end even
  // though shared was declared in the other window.
  std::u16string text = U16("typeof shared");
  ASSERT_EQ(script->Compile(text.c_str(), static_cast<int32_t>(text.size())), 0);
  JS::RootedValue value(cx_);
  EXPECT_EQ(script->Run(&value), kScriptDone);
  ASSERT_TRUE(value.isString());
  // The script was made on the second document's context, so it goes before that document.
  delete script;
  delete other;
  EXPECT_EQ(Eval("shared"), "first");
}

TEST_F(ScriptRuntimeTest, ObjectsForgetTheirEngineObjectsWhenTheDocumentGoes) {
  RootedValue window;
  RootedValue doc;
  // These two roots keep the window and the document object alive past the document, so that their
  // links can be looked at afterwards.
  window.Set(context_->GetWindow());
  {
    ExecContext* exec = context_->AcquireExecContext();
    JS::RootedObject global(cx_, context_->GetWindow());
    JS::RootedValue value(cx_);
    ASSERT_TRUE(JS_GetProperty(cx_, global, "document", &value));
    doc.Set(&value.toObject());
    context_->ReleaseExecContext(exec);
  }
  EXPECT_EQ(GetEnginePrivate(doc.Get()), document_);
  delete document_;
  document_ = nullptr;
  // The engine object outlives the C++ document, so its private pointer must be cleared or a
  // script still holding it would reach freed memory.
  EXPECT_EQ(GetEnginePrivate(doc.Get()), nullptr);
  EXPECT_EQ(DocumentScriptContext::FromWindow(window.Get()), nullptr);
  document_ = new HTMLDocument();
}

}  // namespace
