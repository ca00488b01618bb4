// The start-up that the application and the headless tool share: it
// installs every hook the engine's libraries need from the loaders and the
// layers above them (see platform/service_hook.h).
#pragma once

// Makes the engine-wide atom table, installs the scheme handlers, the
// document write input, the document job factories and image caches, the
// tree builder's services (STYLE text to the style engine, META cookies to
// the cookie jar, META refresh to the document's timed navigation), the page
// load hooks that scroll the view, and an explicit "none" for the services
// this build does not have yet: the script layer's SCRIPT operations and the
// views' scroll-bar frames (views then scroll without bars).  A
// layer built later installs its own table here in place of the none; one
// above the loaders (script) installs its table after this has run.
// Calling it again is harmless: what is installed stays.
void InstallEngineServices();
