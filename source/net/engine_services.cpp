#include "net/engine_services.h"

#include "document/html_elements.h"
#include "document/script_operations.h"
#include "document/tree_builder.h"
#include "layout/display_manager.h"
#include "net/cached_image.h"
#include "net/page_load_job.h"
#include "platform/atom_table.h"

void InstallEngineServices() {
  // Element ids and class names, which selectors match, are interned here.
  CreateAtomTable(AtomTable::kGlobalBuckets);
  InstallPageLoading();
  InstallDocumentImages();
  InstallTreeBuilderServices();
  SetScriptElementOperations(&kNoScriptElementOperations);
  // The script layer, above the loaders, installs its own after this.
  if (!ScriptOperationsInstalled()) SetScriptOperations(NoScriptOperations());
  SetPageLoadHooks(&kNoPageLoadHooks);
  // Views scroll without bars until the widgets install their frames.
  if (GetScrollFrameFactory() == nullptr) SetScrollFrameFactory(NoScrollBarFrames);
}
