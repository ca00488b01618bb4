// The one table of services the tree builder hands work to, installed at
// start-up (InstallEngineServices) by InstallTreeBuilderServices.  Each entry
// belongs to its subsystem; one that is not built yet stays empty, which
// says the service is absent.
#include "document/tree_builder.h"
#include "document/html_document.h"
#include "layout/style_engine.h"

namespace {

// A META refresh: the document navigates later on its browser's timers.
void NavigateDocumentLater(HTMLDocument* document, const char16_t* url_text, int32_t delay_ms) {
  document->NavigateLater(url_text, delay_ms);
}

TreeBuilderServices g_services = {
    StyleServiceParseStyleSheet,  // STYLE text: origin of a STYLE element, the document's URL
    StyleServiceBeginStyleSheet,
    nullptr,                      // cookies: the cookie jar, above this layer, fills it in
    NavigateDocumentLater,        // META refresh: the document's timed navigation
    nullptr,                      // style-sheet loads: the loaders, above this layer, fill it in
};

}  // namespace

void InstallTreeBuilderServices() { SetTreeBuilderServices(&g_services); }

void SetTreeBuilderCookieStore(void (*set_cookie)(const char16_t* host, const char16_t* path,
                                                  const char16_t* cookie)) {
  g_services.SetCookie = set_cookie;
}

void SetTreeBuilderStyleLoadJobMaker(LoadJob* (*make)(StyleEngine* engine, const Url* url,
                                                      int32_t charset)) {
  g_services.MakeStyleLoadJob = make;
}
