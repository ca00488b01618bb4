// The script classes of elements: HTMLElement (tree links, geometry, markup,
// event natives, "style"), the Style object behind every element's style
// (held weakly: a style whose element has gone does nothing), and Body.
#pragma once

#include <jsapi.h>

void RegisterElementClasses();

// The blur and focus natives of elements that take the focus: blur gives it
// to the BODY of the element's document, focus to the element itself.
bool ElementBlur(JSContext* cx, unsigned argc, JS::Value* vp);
bool ElementFocus(JSContext* cx, unsigned argc, JS::Value* vp);
