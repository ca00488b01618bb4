#include "net/engine_services.h"

#include "document/html_elements.h"
#include "document/tree_builder.h"
#include "net/cached_image.h"
#include "net/page_load_job.h"

void InstallEngineServices() {
  InstallPageLoading();
  InstallDocumentImages();
  SetTreeBuilderServices(&kNoTreeBuilderServices);
  SetScriptElementOperations(&kNoScriptElementOperations);
  SetPageLoadHooks(&kNoPageLoadHooks);
}
