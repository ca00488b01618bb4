#include "net/engine_services.h"

#include "document/engine_event.h"
#include "document/html_elements.h"
#include "document/script_operations.h"
#include "document/tree_builder.h"
#include "layout/display_manager.h"
#include "layout/layout_unit.h"
#include "net/cached_image.h"
#include "net/cookie_jar.h"
#include "document/html_document.h"
#include "net/page_load_job.h"
#include "net/style_load_job.h"
#include "platform/atom_table.h"

namespace {

// A META http-equiv Set-Cookie: the cookie belongs to the page's own address.
void SetMetaCookie(const char16_t* host, const char16_t* path, const char16_t* cookie) {
  CookieJar::SetCookieWide(cookie, host, path);
}

// A page load scrolls the document's view to its fragment or to the
// position a history navigation restores.
void ScrollDocumentToAnchor(HTMLDocument* document, const char16_t* name) { document->ScrollToAnchor(name); }
void ScrollDocumentTo(HTMLDocument* document, int32_t x, int32_t y) { document->ScrollTo(x, y); }
constexpr PageLoadHooks kViewPageLoadHooks = {nullptr, ScrollDocumentToAnchor, ScrollDocumentTo};

}  // namespace

void InstallEngineServices() {
  // Element ids and class names, which selectors match, are interned here.
  CreateAtomTable(AtomTable::kGlobalBuckets);
  // Posted events (the load event among them) need their queue.
  CreatePostedEventQueue();
  // Layout hands out the two boundary units around text that must not wrap.
  CreateBoundaryUnits();
  InstallPageLoading();
  InstallDocumentImages();
  // A service a layer has installed already stays: only the absent ones get
  // their explicit none, so calling this again after the script layer (or
  // any later layer) installed its tables changes nothing.  The tree
  // builder's services are the engine's own table, with the cookie jar and
  // the style-sheet loads.
  SetTreeBuilderCookieStore(SetMetaCookie);
  SetTreeBuilderStyleLoadJobMaker(MakeStyleLoadJob);
  if (!GetTreeBuilderServices()) InstallTreeBuilderServices();
  if (!GetScriptElementOperations()) SetScriptElementOperations(&kNoScriptElementOperations);
  if (!ScriptOperationsInstalled()) SetScriptOperations(NoScriptOperations());
  // The script layer, installed after this, copies these and adds its
  // javascript: runner.
  if (!GetPageLoadHooks()) SetPageLoadHooks(&kViewPageLoadHooks);
  // Views scroll without bars until the widgets install their frames.
  if (GetScrollFrameFactory() == nullptr) SetScrollFrameFactory(NoScrollBarFrames);
}
