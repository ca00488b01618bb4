// The one table of services the tree builder hands work to, installed at
// start-up (InstallEngineServices) by InstallTreeBuilderServices.  Each entry
// belongs to its subsystem; one that is not built yet stays empty, which
// says the service is absent.
#include "document/tree_builder.h"
#include "layout/style_engine.h"

namespace {

TreeBuilderServices g_services = {
    StyleServiceParseStyleSheet,  // STYLE text: origin of a STYLE element, the document's URL
    StyleServiceBeginStyleSheet,
    nullptr,                      // cookies
    nullptr,                      // timed navigation
    nullptr,                      // style-sheet loads: the loaders' maker, given at installation
};

}  // namespace

void InstallTreeBuilderServices(StyleLoadJobMaker make_style_load_job) {
  g_services.MakeStyleLoadJob = make_style_load_job;
  SetTreeBuilderServices(&g_services);
}
