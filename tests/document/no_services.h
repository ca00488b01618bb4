// The document tests run without STYLE text reaching the style engine, a
// cookie store, timed navigation, script layer, loaders or image cache: they
// say so by installing the empty tables before any test runs.  A test that
// needs a stand-in installs it and puts the empty table back when it is done.
#pragma once

#include "document/html_document.h"
#include "document/html_elements.h"
#include "document/script_operations.h"
#include "document/tree_builder.h"
#include "document/write_stack.h"

inline bool InstallNoDocumentServices() {
  InstallWriteStack();
  SetTreeBuilderServices(&kNoTreeBuilderServices);
  SetScriptElementOperations(&kNoScriptElementOperations);
  SetScriptOperations(NoScriptOperations());
  SetDocumentJobFactories(&kNoDocumentJobFactories);
  SetDocumentImageOperations(&kNoDocumentImages);
  return true;
}

inline const bool kDocumentServicesInstalled = InstallNoDocumentServices();
