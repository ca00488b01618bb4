/*
 * Keeps the script layer's table of operations in one shared hook, which the setter fills and the
 * getters read.
 */
#include "document/script_operations.h"

#include "platform/service_hook.h"

namespace {

// Each function pointer here is null and cannot be called.
const ScriptOperations kNone = {};
ServiceHook<ScriptOperations> g_operations("script operations");

}  // namespace

void SetScriptOperations(const ScriptOperations* operations) { g_operations.Install(operations); }

const ScriptOperations* NoScriptOperations() { return &kNone; }

bool ScriptOperationsInstalled() { return g_operations.Installed() != nullptr; }

const ScriptOperations* GetScriptOperations() { return &g_operations.Get(); }
