// What each tag makes and where it goes: which element types stay open
// for children, the close predicates of the end-tag search,
// and the element class of every tag.  The placement rules themselves
// (implied ends, table repair, form membership, list numbering) are
// TreeBuilder operations, defined in element_factory.cpp.
#pragma once

#include <cstdint>

class HTMLDocument;
class HTMLElement;
struct HtmlToken;

constexpr int32_t kElementTypeCount = 61;

// 1 for an element type that stays open to receive children, 0 for a leaf
// (and for any code outside the types).
int IsContainerType(int32_t type);

// Close predicates: whether a close search may pass an open element that
// is not the one it looks for.
// DD, DT, FORM, LI, OPTION, P, SELECT and inline flow elements; never
// CENTER or another block.
int IsImplicitlyClosable(HTMLElement* element);
// Anything but SELECT, TABLE, TD/TH and TR.
int IsNotTablePart(HTMLElement* element);
// Anything but DL.
int IsNotDefinitionList(HTMLElement* element);
// Anything but TABLE (the searches that must not leave a table).
int IsNotTable(HTMLElement* element);
// Nothing: used while a close is already running.
int NeverMatches(HTMLElement* element);

// A new element of the class of a start tag (null for tags that make no
// element, for INPUT types that make none, and when memory runs out).  The
// tree builder's own tags (BASE, TR, TITLE and the like) are not made here.
HTMLElement* MakeElementForTag(const HtmlToken* tag, HTMLDocument* document);
