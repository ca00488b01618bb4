// The one table of services the tree builder hands work to, installed at
// start-up (InstallEngineServices) by InstallTreeBuilderServices.  Each entry
// belongs to its subsystem; one that is not built yet stays empty, which
// says the service is absent.
#include "document/tree_builder.h"
#include "layout/style_engine.h"

namespace {

// No style-sheet load job exists yet: a linked or imported sheet is
// recorded and nothing loads.
LoadJob* MakeNoStyleLoadJob(StyleEngine*, const Url*, int32_t) { return nullptr; }

const TreeBuilderServices kServices = {
    StyleServiceParseStyleSheet,  // STYLE text: origin of a STYLE element, the document's URL
    StyleServiceBeginStyleSheet,
    nullptr,                      // cookies
    nullptr,                      // timed navigation
    MakeNoStyleLoadJob,
};

}  // namespace

void InstallTreeBuilderServices() { SetTreeBuilderServices(&kServices); }
