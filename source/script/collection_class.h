// Live collections of elements under a root: images, forms, anchors, all,
// elements by name, child nodes.  A collection reaches its root through the
// root's own script object, so once the root has gone it is empty; its kind
// (or the name it gathers) is a script value of the object: nothing outside
// the collector holds it.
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
  kCollectionFrames = 12,  // FRAME elements, given as their documents' windows
  kCollectionChildNodes = 13,
};

// A new collection of the kind over the root (kCollectionByName: the
// elements whose name is the text, in any case); null without a root object.
JSObject* ElementCollection(JSContext* cx, HTMLElement* root, int kind, JS::HandleString name);

void RegisterCollectionClass();
