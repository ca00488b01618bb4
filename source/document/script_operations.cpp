#include "document/script_operations.h"

#include <cassert>
#include <cstdio>

namespace {

const ScriptOperations kNone = {};
const ScriptOperations* g_operations = nullptr;

}  // namespace

void SetScriptOperations(const ScriptOperations* operations) { g_operations = operations; }

const ScriptOperations* NoScriptOperations() { return &kNone; }

const ScriptOperations* GetScriptOperations() {
  if (!g_operations) {
    assert(!"script operations: no script layer installed (install NoScriptOperations() to run without scripts)");
    std::fprintf(stderr, "lorvasil: script operations: no script layer installed; pages run without scripts\n");
    g_operations = &kNone;
  }
  return g_operations;
}
