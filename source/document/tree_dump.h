// A text picture of a document's element tree, for the headless tool and
// tests.
//
// First `title "..."` when the document has a title, then one node per line,
// indented two spaces per level: the BASE elements of the HEAD holder, then
// BODY and everything below it.  An element is its tag name in upper case
// followed by ` name="value"` for each stored attribute in stored order
// (names in lower case, values with references decoded); a text node is
// `#text "..."`.  Text is UTF-8; quoted text escapes \n, \t, \\ and \" and
// nothing else.
#pragma once

#include <string>

#include "platform/wide_string.h"

class HTMLDocument;
class HTMLElement;

std::string DumpDocumentTree(HTMLDocument* document, bool into_frames = false);
// The same text handed to `sink` in pieces of about 64 KB as it is made, so
// a large tree is never held as one text.
using TreeDumpSink = void (*)(const std::string& piece, void* context);
// With `into_frames`, under each FRAME or IFRAME whose document loaded an
// address: `document "ADDRESS"` one level deeper, then that document as a top
// one prints (title, BASE, BODY) one level deeper again.
void DumpDocumentTree(HTMLDocument* document, TreeDumpSink sink, void* context,
                      bool into_frames = false);
// The subtree of one element, its own line at indent `level`.
std::string DumpElementTree(HTMLElement* element, int level = 0);
