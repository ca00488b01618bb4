// The small fixed objects of every window: location (the document's
// address), navigator (a fixed browser identity), history (the browser's
// history through the window's back and forward) and event (the event being
// handled, over the context's copy).
#pragma once

void RegisterLocationClasses();
