// Live collections of elements under a root: images, forms, anchors, all,
// a form's controls, elements by name, a table's rows, a row's cells, a
// select's options, frames, child nodes and a radio's same-name group.  A
// collection reaches its root through the root's own script object, so once
// the root has gone it is empty; its kind (or the name it gathers) is a
// script value of the object: nothing outside the collector holds it.
#pragma once

#include <jsapi.h>

class HTMLElement;

enum CollectionKind : int {
  kCollectionImages = 1,
  kCollectionForms = 2,
  kCollectionAnchors = 3,
  kCollectionAll = 5,
  kCollectionStyleSheets = 6,
  kCollectionFormControls = 7,
  kCollectionByName = 8,
  kCollectionRows = 9,
  kCollectionCells = 10,
  kCollectionOptions = 11,  // assignments add, replace and drop options
  kCollectionFrames = 12,   // FRAME elements, given as their documents' windows
  kCollectionChildNodes = 13,
  kCollectionRules = 14,    // a style sheet's rules: none
  kCollectionImports = 15,  // a style sheet's imports: none
  kCollectionRadios = 16,   // the ring of same-name radios from the root
};

// A new collection of the kind over the root (kCollectionByName: the
// elements whose name is the text, in any case); null without a root object.
JSObject* ElementCollection(JSContext* cx, HTMLElement* root, int kind, JS::HandleString name);
// A collection without a root (a style sheet's rules and imports), made in
// the realm of `near`.
JSObject* RootlessCollection(JSContext* cx, JSObject* near, int kind);

void RegisterCollectionClass();
