// The page's one style sheet object (fixed values, empty "rules" and
// "imports"), the Rule class's shell and the TITLE element's "text".
#pragma once

#include <jsapi.h>

class HTMLDocument;

// The document's style sheet object, made on first need; null without a
// script context.
JSObject* DocumentStyleSheet(JSContext* cx, HTMLDocument* document);

void RegisterStyleSheetClasses();
