/*
 * Prints an element tree as indented text, either into one string or piece by piece to a sink. The
 * public functions put a DumpOutput on their own stack and pass it down: DumpDocument writes the
 * title, then hands each child of the head and the body to DumpSubtree, which writes one line per
 * node. With into_frames set, DumpSubtree enters a frame's document through DumpFrameDocument,
 * which calls DumpDocument again at a deeper level; this is the only recursion here.
 */
#include "document/tree_dump.h"

#include <cstdint>

#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_element.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "platform/charset.h"
#include "platform/sys.h"
#include "platform/wide_string.h"
#include "url/url.h"

namespace {

std::string UpperAscii(const char* name) {
  std::string text = name;
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// The block is a run of records, each one id byte followed by UTF-16 units up to a zero unit, and
// ends at kAttributeBlockEnd in place of an id. A value of two characters thus takes 1 + 4 + 2 = 7
// bytes. A null block adds nothing.
void AppendAttributes(std::string* out, const uint8_t* block) {
  if (!block) return;
  const uint8_t* p = block;
  while (*p != HTMLElement::kAttributeBlockEnd) {
    int32_t id = *p++;
    std::u16string value;
    for (;;) {
      char16_t unit;
      // Copied rather than read through a char16_t pointer, because the one-byte ids leave units
      // at odd addresses.
      sys_memcpy(&unit, p, sizeof(unit));
      p += sizeof(unit);
      if (unit == 0) break;
      value += unit;
    }
    const char* name = GetAttributeNameOrNull(id);
    *out += ' ';
    *out += name ? name : "?";
    *out += '=';
    *out += QuoteText(WideToUtf8(value.data(), value.size()));
  }
}

void AppendNodeLine(std::string* out, HTMLElement* element, int level) {
  out->append(static_cast<size_t>(level) * 2, ' ');
  if (element->GetElementType() == kElementTextNode) {
    auto* node = static_cast<HTMLTextNode*>(element);
    const char16_t* text = node->GetText();
    *out += "#text " + QuoteText(WideToUtf8(text, text ? node->GetLength() : 0));
  } else {
    const char* name = GetTagName(element->GetTagId());
    *out += name ? UpperAscii(name) : "#element";
    AppendAttributes(out, element->GetAttributeBlock());
  }
  *out += '\n';
}

// Where dumped lines go: a text, handed to the sink whenever it has grown
// past 64 KB when there is one.
struct DumpOutput {
  std::string text;
  TreeDumpSink sink = nullptr;
  void* context = nullptr;
  bool into_frames = false;

  // Called after each node line, so a piece can exceed 65536 bytes by the line that crossed the
  // mark.
  void MayFlush() {
    if (sink && text.size() >= (1u << 16)) Flush();
  }
  // Without a sink the text must stay, since the string-returning functions read it at the end.
  // The sink is not called for an empty text.
  void Flush() {
    if (sink && !text.empty()) sink(text, context);
    if (sink) text.clear();
  }
};

void DumpDocument(DumpOutput* out, HTMLDocument* document, int level);

// Under a FRAME or IFRAME that loaded something: `document "ADDRESS"` one
// level deeper, then that document two levels deeper.  The frame chain is at
// most 10 documents deep, which bounds the recursion.
void DumpFrameDocument(DumpOutput* out, HTMLElement* element, int level) {
  HTMLDocument* inner = element->GetFrameDocument();
  if (!inner || inner->GetURL()->GetScheme() == kSchemeNone) return;
  char16_t* address = inner->GetURL()->ToNewString();
  out->text.append(static_cast<size_t>(level + 1) * 2, ' ');
  out->text += "document " + QuoteText(WideToUtf8(address, address ? sys_wcslen(address) : 0)) + "\n";
  Url::FreeString(address);
  // For a frame at level 3 the document line stands at level 4 and the inner title at 5. The inner
  // level is above 0, so only the outermost DumpDocument does the final flush.
  DumpDocument(out, inner, level + 2);
}

void DumpSubtree(DumpOutput* out, HTMLElement* root, int level) {
  if (!root) return;
  // Walked without recursion, so no depth of tree can exhaust the stack.
  HTMLElement* element = root;
  int depth = level;
  while (element) {
    AppendNodeLine(&out->text, element, depth);
    out->MayFlush();
    if (out->into_frames) {
      int32_t type = element->GetElementType();
      if (type == kElementFrame || type == kElementIFrame) DumpFrameDocument(out, element, depth);
    }
    if (HTMLElement* child = element->GetFirstChild()) {
      element = child;
      ++depth;
      continue;
    }
    // Climbs until a node has a next sibling, taking one off depth per parent. Stopping at root
    // keeps the walk from going on to root's own siblings, which DumpDocument visits itself for
    // the head.
    while (element != root && !element->GetNextSibling()) {
      element = element->GetParent();
      --depth;
    }
    element = element == root ? nullptr : element->GetNextSibling();
  }
}

void DumpDocument(DumpOutput* out, HTMLDocument* document, int level) {
  if (!document) return;
  if (const char16_t* title = document->GetTitle()) {
    out->text.append(static_cast<size_t>(level) * 2, ' ');
    out->text += "title " + QuoteText(WideToUtf8(title, sys_wcslen(title))) + "\n";
  }
  if (HTMLElementContainer* head = document->GetHead()) {
    for (HTMLElement* child = head->GetFirstChild(); child; child = child->GetNextSibling()) {
      DumpSubtree(out, child, level);
    }
  }
  if (HTMLElement* body = document->GetBody()) DumpSubtree(out, body, level);
  if (level == 0) out->Flush();
}

}  // namespace

std::string DumpElementTree(HTMLElement* root, int level) {
  DumpOutput out;
  DumpSubtree(&out, root, level);
  return out.text;
}

std::string DumpDocumentTree(HTMLDocument* document, bool into_frames) {
  DumpOutput out;
  out.into_frames = into_frames;
  DumpDocument(&out, document, 0);
  return out.text;
}

void DumpDocumentTree(HTMLDocument* document, TreeDumpSink sink, void* context, bool into_frames) {
  DumpOutput out;
  out.sink = sink;
  out.context = context;
  out.into_frames = into_frames;
  DumpDocument(&out, document, 0);
}
