#include "document/tree_builder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "document/browser.h"
#include "document/element_factory.h"
#include "document/element_visitor.h"
#include "document/html_body_element.h"
#include "document/html_document.h"
#include "document/html_elements.h"
#include "document/html_entities.h"
#include "document/html_names.h"
#include "document/text_node.h"
#include "url/url.h"
#include "platform/charset.h"
#include "platform/service_hook.h"
#include "platform/sys.h"
#include "platform/wide_string.h"

namespace {

ServiceHook<TreeBuilderServices> g_services("tree builder services");

// The value of an attribute of a start tag with character references
// decoded, held in `buffer`; null when the tag does not have it.
const char16_t* DecodedAttribute(const HtmlToken* token, int32_t attribute_id,
                                 TextBuffer* buffer) {
  const char16_t* value = GetTokenAttribute(token, attribute_id);
  if (!value) return nullptr;
  if (buffer->Assign(value, static_cast<int32_t>(sys_wcslen(value))) != 0) return nullptr;
  buffer->DecodeEntities();
  return buffer->GetText();
}

// Collapses each run of whitespace in units[0..length) to one space and then
// decodes character references, as CollapseWhitespace and DecodeEntities one
// after the other, and shows a NUL as U+FFFD; answers the new length.  The
// collapsing pass notes whether any "&" is left, so text without one is read
// once; *decoded says whether references were decoded (only they can leave
// a line break in the text).
int32_t CollapseWhitespaceAndDecode(char16_t* units, int32_t length, bool* decoded) {
  int32_t out = 0;
  bool in_space = false;
  bool has_reference = false;
  // Four units at a time while none of them is whitespace (all of it lies
  // below U+0021), a NUL or "&": a lane below a bound is found by the borrow
  // into its top bit.
  constexpr uint64_t kOnes = 0x0001000100010001ull;
  constexpr uint64_t kHigh = 0x8000800080008000ull;
  constexpr uint64_t kAmpersands = 0x0026002600260026ull;
  for (int32_t i = 0; i < length;) {
    if (i + 4 <= length) {
      uint64_t word;
      std::memcpy(&word, units + i, 8);
      uint64_t small = (word - 0x21 * kOnes) & ~word & kHigh;
      uint64_t ampersand = ((word ^ kAmpersands) - kOnes) & ~(word ^ kAmpersands) & kHigh;
      uint64_t marks = small | ampersand;
      if (marks == 0) {
        std::memcpy(units + out, &word, 8);
        out += 4;
        i += 4;
        in_space = false;
        continue;
      }
      // The lowest marked lane is a true one (a borrow only ever marks the
      // lanes above it): the units before it are plain and go as they are.
      int32_t plain = __builtin_ctzll(marks) / 16;
      if (plain > 0) {
        if (out != i) std::memmove(units + out, units + i, 2 * static_cast<size_t>(plain));
        out += plain;
        i += plain;
        in_space = false;
      }
    }
    char16_t c = units[i++];
    if (IsWideSpace(c)) {
      if (!in_space) units[out++] = u' ';
      in_space = true;
    } else {
      has_reference |= c == u'&';
      units[out++] = c == 0 ? 0xFFFD : c;
      in_space = false;
    }
  }
  *decoded = has_reference;
  return has_reference ? DecodeEntitiesInPlace(units, out) : out;
}

const char16_t* SkipSpace(const char16_t* text) {
  while (*text && IsWideSpace(*text)) ++text;
  return text;
}

}  // namespace

void SetTreeBuilderServices(const TreeBuilderServices* services) { g_services.Install(services); }
const TreeBuilderServices* GetTreeBuilderServices() { return g_services.Installed(); }

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------

TreeBuilder::TreeBuilder(HTMLElement* root) {
  InitTagToken(&token_, kTagUnknown);
  if (!root) {
    depth_ = 0;
    return;
  }
  stack_[0] = root->GetWeakRef();
  stack_types_[0] = static_cast<int16_t>(root->GetElementType());
  root->SetFlags(kFlagOpenInBuilder);
  AssignWeakRef(&document_, root->GetDocument());
  for (HTMLElement* element = root; element; element = element->GetParent()) {
    if (HTMLElement* form = element->GetForm()) {
      AssignWeakRef(&current_form_, form);
      break;
    }
  }
  for (HTMLElement* element = root; element; element = element->GetParent()) {
    if (element->GetElementType() == kElementPre) {
      mode_ |= kModePre;
      break;
    }
  }
  switch (root->GetElementType()) {
    case kElementTextArea:
      mode_ |= kModeSpecialText;
      break;
    case kElementOption:
      mode_ |= kModeOption | kModeSpecialText;
      break;
    case kElementScript:
      mode_ |= kModeScript;
      break;
    case kElementStyle:
      mode_ |= kModeStyle;
      break;
    default:
      break;
  }
}

TreeBuilder::~TreeBuilder() {
  RestyleBodyIfPending(true);
  PopTo(-1);
  ForgetBeforeTable();
  ReleaseWeakRef(document_);
  ReleaseWeakRef(current_form_);
  ReleaseWeakRef(waiting_script_);
  ReleaseWeakRef(unopened_script_);
}

HTMLDocument* TreeBuilder::GetDocument() const {
  return document_ ? static_cast<HTMLDocument*>(document_->Get()) : nullptr;
}


// ---------------------------------------------------------------------------
// The token loop
// ---------------------------------------------------------------------------

int32_t TreeBuilder::Write(char16_t* text, int32_t length, HtmlTokenizer* state) {
  status_ = kStatusDone;
  if (!GetDocument() || !state || !GetCurrentElement()) {
    status_ = kStatusAborted;
    return 0;
  }
  int32_t used = 0;
  HtmlToken& token = token_;
  while (used < length) {
    if (mode_ & kModeStopRequested) {
      status_ = kStatusStopped;
      KeepPendingText();
      RestyleBodyIfPending(false);
      return used;
    }
    int32_t n = state->NextToken(&token, text + used, length - used);
    if (n <= 0) {
      status_ = kStatusNeedMoreText;
      break;
    }
    if (token.kind == HtmlToken::kTag && token.tagKind == HtmlToken::kNotATag &&
        used + n == length) {
      // It may still become a tag with the next text.
      status_ = kStatusNeedMoreText;
      break;
    }
    used += n;
    bool end_tag = token.kind == HtmlToken::kTag && token.tagKind == HtmlToken::kEndTag;
    if (mode_ & (kModeNoScript | kModeNoFrames)) {
      int32_t kept = (mode_ & kModeNoScript) ? kTagNoscript : kTagNoframes;
      if (token.kind != HtmlToken::kTag || token.tagId != kept) continue;
    }
    if ((mode_ & kModeIFrame) && !(end_tag && token.tagId == kTagIframe)) continue;
    if (token.kind == HtmlToken::kText) {
      AppendText(token.text, token.length);
    } else if (token.kind == HtmlToken::kTag) {
      HandleTag(&token);
      if (status_ == kStatusWaitingForScript || status_ == kStatusCharsetChanged ||
          status_ == kStatusAborted) {
        break;
      }
    }
    // Comments, declarations and CDATA sections leave no trace.
  }
  if (mode_ & kModeStopRequested) status_ = kStatusStopped;
  KeepPendingText();
  FlushWholePreLines();
  RestyleBodyIfPending(false);
  return used;
}

void TreeBuilder::AppendText(char16_t* text, int32_t length) {
  if (mode_ & kModeSpecialText) {
    CopyText(&special_text_, text, length);
    return;
  }
  // Ordinary text that a tag follows in the same write is made into nodes
  // where it stands in the writer's text; only text still open when the
  // write ends, or joined to more, is copied (KeepPendingText).
  if (!pending_text_ && text_.GetLength() == 0) {
    pending_text_ = text;
    pending_length_ = length;
    return;
  }
  KeepPendingText();
  CopyText(&text_, text, length);
}

void TreeBuilder::CopyText(TextBuffer* buffer, const char16_t* text, int32_t length) {
  int32_t start = buffer->GetLength();
  if (buffer->AppendWide(text, length) != 0) return;
  // A NUL in the page would end the text early wherever it is read as a
  // terminated string; it is shown as the replacement character.
  char16_t* units = buffer->GetWritableText();
  for (int32_t i = start; units && i < buffer->GetLength(); ++i) {
    if (units[i] == 0) units[i] = 0xFFFD;
  }
}

void TreeBuilder::KeepPendingText() {
  if (!pending_text_) return;
  CopyText(&text_, pending_text_, pending_length_);
  pending_text_ = nullptr;
}

// The text of a PRE becomes a node per line.  The lines that a write has
// finished are made into nodes when it ends, instead of at the next tag, so
// that a long listing does not pile up in the buffer: the nodes are the same
// (no reference or line break reaches across the end of a line).
void TreeBuilder::FlushWholePreLines() {
  if ((mode_ & (kModePre | kModeScript | kModeSpecialText)) != kModePre) return;
  const char16_t* units = text_.GetText();
  int32_t length = text_.GetLength();
  // Only what this write added is searched, so a line that many writes make
  // is read once.
  int32_t searched = std::min(text_without_line_feed_, length);
  int32_t cut = length;
  while (cut > searched && units[cut - 1] != u'\n') --cut;
  if (cut == searched) {
    text_without_line_feed_ = length;
    return;
  }
  TextBuffer rest;
  if (cut < length && rest.AppendWide(units + cut, length - cut) != 0) return;
  text_.Truncate(cut);
  FlushText();
  if (rest.GetLength() > 0) text_.AppendWide(rest.GetText(), rest.GetLength());
  text_without_line_feed_ = text_.GetLength();
}

void TreeBuilder::HandleTag(HtmlToken* token) {
  FlushText();
  if (token->tagKind == HtmlToken::kNotATag || token->tagId < 0) return;
  if (token->tagKind == HtmlToken::kEndTag) {
    HandleEndTag(token);
    return;
  }
  token->Terminate();
  HandleStartTag(token);
  token->Restore();
  if (token->tagKind == HtmlToken::kEmptyTag) {
    // "<script/>", "<title/>" and the like have no content: the tokenizer
    // does not enter their raw text, so they end at once.
    switch (token->tagId) {
      case kTagScript: case kTagStyle: case kTagTitle: case kTagTextarea: case kTagOption:
      case kTagNoscript: case kTagNoframes: case kTagIframe: case kTagSelect:
        HandleEndTag(token);
        break;
      default:
        break;
    }
  }
}

void TreeBuilder::BeginSpecialText(uint32_t extra_modes) {
  special_text_.Clear();
  mode_ |= kModeSpecialText | extra_modes;
}

void TreeBuilder::HandleStartTag(HtmlToken* token) {
  bool stopping = (mode_ & kModeStopRequested) != 0;
  switch (token->tagId) {
    case kTagBase:
      HandleBase(token);
      return;
    case kTagBody:
      HandleBody(token);
      return;
    case kTagMeta:
      HandleMeta(token);
      return;
    case kTagLink:
      HandleLink(token);
      return;
    case kTagTitle:
      BeginSpecialText(0);
      return;
    case kTagStyle:
      BeginSpecialText(kModeStyle);
      return;
    case kTagTextarea:
      StartElementTag(token);
      if (!stopping) BeginSpecialText(0);
      return;
    case kTagOption:
      StartElementTag(token);
      if (!stopping) BeginSpecialText(kModeOption);
      return;
    case kTagNoscript:
      mode_ |= kModeNoScript;
      return;
    case kTagNoframes:
      mode_ |= kModeNoFrames;
      return;
    case kTagIframe:
      StartElementTag(token);
      mode_ |= kModeIFrame;
      return;
    default:
      StartElementTag(token);
      return;
  }
}

void TreeBuilder::HandleEndTag(HtmlToken* token) {
  switch (token->tagId) {
    case kTagBase: case kTagBody: case kTagMeta: case kTagLink:
      return;
    case kTagTitle:
      EndTitle();
      return;
    case kTagStyle:
      EndStyle();
      return;
    case kTagScript:
      EndScript();
      return;
    case kTagTextarea:
      EndTextArea();
      return;
    case kTagOption:
      CloseElementOfType(kElementOption, nullptr);
      // An OPTION that could not be closed (it was never opened, or a
      // block stands between) still ends its text, so the rest of the page
      // is not collected as option text.
      if (mode_ & kModeOption) FinishOptionText();
      return;
    case kTagSelect:
      CloseSelect();
      return;
    case kTagNoscript:
      mode_ &= ~kModeNoScript;
      return;
    case kTagNoframes:
      mode_ &= ~kModeNoFrames;
      return;
    case kTagIframe:
      mode_ &= ~kModeIFrame;
      return;
    case kTagForm:
      AssignWeakRef(&current_form_, nullptr);
      CloseElementOfType(kElementForm, nullptr);
      return;
    default:
      EndElementTag(token);
      return;
  }
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void TreeBuilder::FlushText() {
  if (pending_text_ && (mode_ & (kModeScript | kModePre))) KeepPendingText();
  if (text_.GetLength() == 0 && !pending_text_) return;
  const char16_t* text = text_.GetText();
  int32_t length = text_.GetLength();
  bool may_break = true;
  if (!(mode_ & kModeScript)) {
    if (mode_ & kModePre) {
      text_.DecodeEntities();
      text_.NormalizeNewlines();
      text = text_.GetText();
      length = text_.GetLength();
    } else if (pending_text_) {
      // In place in the writer's text, which this write has read past.
      length = CollapseWhitespaceAndDecode(pending_text_, pending_length_, &may_break);
      text = pending_text_;
      pending_text_ = nullptr;
    } else {
      char16_t* units = text_.GetWritableText();
      if (units) text_.Truncate(CollapseWhitespaceAndDecode(units, length, &may_break));
      text = text_.GetText();
      length = text_.GetLength();
    }
    if (line_start_ && !(mode_ & kModePre)) {
      while (length > 0 && IsWideSpace(*text)) {
        ++text;
        --length;
      }
    }
  }
  AddTextNodes(text, length, may_break);
  text_.Clear();
  text_without_line_feed_ = 0;
}

void TreeBuilder::AddTextNodes(const char16_t* text, int32_t length, bool may_break) {
  if (length <= 0) return;
  HTMLDocument* document = GetDocument();
  if (!document) return;
  bool script = (mode_ & kModeScript) != 0;
  if (!script) line_start_ = IsWideSpace(text[length - 1]) ? 1 : 0;
  int32_t start = 0;
  while (start < length) {
    int32_t end = length;
    if (!script && may_break) {
      for (int32_t i = start; i < length; ++i) {
        if (text[i] == u'\n') {
          end = i + 1;
          break;
        }
        if (text[i] == u'\r' && i != start) {
          end = i;
          break;
        }
      }
    }
    // The node copies its piece straight from the buffer.
    auto* node = new (std::nothrow) HTMLTextNode(document, text + start, end - start);
    if (!node) return;
    if (node->GetLength() == 0) {
      delete node;
      return;
    }
    HTMLElement* unopened =
        unopened_script_ ? static_cast<HTMLElement*>(unopened_script_->Get()) : nullptr;
    if (script && unopened) {
      unopened->AppendChild(node);
    } else {
      InsertElementOfType(node, kElementTextNode);
    }
    if (!node->GetParent()) {
      delete node;
      return;
    }
    node->FinishElement();
    start = end;
  }
}

// ---------------------------------------------------------------------------
// TITLE, STYLE, TEXTAREA, SCRIPT and OPTION
// ---------------------------------------------------------------------------

void TreeBuilder::EndTitle() {
  mode_ &= ~kModeSpecialText;
  if (special_text_.GetLength() > 0) {
    special_text_.CollapseWhitespace();
    special_text_.DecodeEntities();
    special_text_.RemoveChars(u"\r\n\t");
    special_text_.ReplaceChar(0xA0, u' ');
  }
  if (HTMLDocument* document = GetDocument()) document->SetTitle(special_text_.GetText());
  special_text_.Clear();
}

void TreeBuilder::EndStyle() {
  mode_ &= ~kModeSpecialText;
  HTMLDocument* document = GetDocument();
  StyleEngine* engine = document ? document->GetStyleEngine() : nullptr;
  if (engine) {
    const TreeBuilderServices& services = g_services.Get();
    if ((mode_ & kModeStyle) && services.ParseStyleSheet) {
      services.ParseStyleSheet(engine, special_text_.GetText(), document->GetURL(), 1);
    }
    if (services.BeginStyleSheet) services.BeginStyleSheet(engine);
  }
  mode_ &= ~kModeStyle;
  special_text_.Clear();
}

void TreeBuilder::EndTextArea() {
  mode_ &= ~kModeSpecialText;
  HTMLElement* current = GetCurrentElement();
  HTMLElement* last = current ? current->GetLastChild() : nullptr;
  if (last && last->GetElementType() == kElementTextArea && special_text_.GetLength() > 0) {
    special_text_.DecodeEntities();
    last->SetValue(special_text_.GetText());
    last->SetDefaultValue(special_text_.GetText());
  }
  special_text_.Clear();
}

void TreeBuilder::EndScript() {
  mode_ &= ~kModeScript;
  HTMLElement* current = GetCurrentElement();
  HTMLElement* unopened =
      unopened_script_ ? static_cast<HTMLElement*>(unopened_script_->Get()) : nullptr;
  AssignWeakRef(&unopened_script_, nullptr);
  if (current && stack_types_[depth_] == kElementScript) {
    CloseElementOfType(kElementScript, nullptr);
  } else if (unopened) {
    current = unopened;
  } else {
    return;
  }
  current->FinishElement();
  if (mode_ & kModeStopRequested) return;
  status_ = kStatusWaitingForScript;
  AssignWeakRef(&waiting_script_, current);
}

void TreeBuilder::FinishOptionText() {
  mode_ &= ~kModeSpecialText;
  if (special_text_.GetLength() > 0) {
    special_text_.CollapseWhitespace();
    special_text_.DecodeEntities();
    for (int32_t i = depth_; i >= 1; --i) {
      HTMLElement* element = ElementAt(i);
      if (element && stack_types_[i] == kElementOption) {
        static_cast<HTMLOptionElement*>(element)->SetText(special_text_.GetText());
        break;
      }
    }
  }
  special_text_.Clear();
  mode_ &= ~kModeOption;
}

int32_t TreeBuilder::PollWaitingScript() {
  WeakRef* waiting = waiting_script_;
  waiting_script_ = nullptr;
  HTMLElement* element = waiting ? static_cast<HTMLElement*>(waiting->Get()) : nullptr;
  if (!element || element->GetElementType() != kElementScript) {
    ReleaseWeakRef(waiting);
    return 0;
  }
  if (static_cast<HTMLScriptElement*>(element)->PollScript() != 2 || !waiting->Get()) {
    ReleaseWeakRef(waiting);
    return 0;
  }
  // Still waiting.  A script it wrote that waits as well is the one polled
  // next.
  if (waiting_script_) {
    ReleaseWeakRef(waiting);
  } else {
    waiting_script_ = waiting;
  }
  return -1;
}

bool TreeBuilder::HasWaitingScript() const { return waiting_script_ && waiting_script_->Get(); }

// ---------------------------------------------------------------------------
// BASE, BODY, META, LINK
// ---------------------------------------------------------------------------

void TreeBuilder::HandleBase(HtmlToken* token) {
  HTMLDocument* document = GetDocument();
  HTMLElementContainer* head = document ? document->GetHead() : nullptr;
  if (!head) return;
  auto* base = new (std::nothrow) HTMLBaseElement(token, document);
  if (!base) return;
  base->ApplyAttributes(token, document, &scratch_, 1);
  head->AppendChild(base);
}

void TreeBuilder::HandleBody(HtmlToken* token) {
  HTMLDocument* document = GetDocument();
  HTMLElement* body = document ? document->GetBody() : nullptr;
  if (!body) return;
  // A BODY tag that changes nothing (no attributes, or those the BODY already
  // holds) restyles nothing: concatenated pages repeat theirs hundreds of
  // times.  An inline style is applied again whatever the block says, so a
  // tag carrying one always counts as a change.
  if (token->attributeCount == 0) return;
  const uint8_t* old_block = body->GetAttributeBlock();
  std::string before;
  if (old_block) before.assign(reinterpret_cast<const char*>(old_block), HTMLElement::AttributeBlockBytes(old_block));
  uint32_t old_flags = body->GetFlags();
  const char16_t* old_id = body->GetIdAtom();
  bool inline_style = GetTokenAttribute(token, kAttrStyle) != nullptr;
  body->ApplyAttributes(token, document, &scratch_, 1);
  const uint8_t* new_block = body->GetAttributeBlock();
  bool same = !inline_style && new_block && before.size() == HTMLElement::AttributeBlockBytes(new_block) &&
              before.compare(0, before.size(), reinterpret_cast<const char*>(new_block),
                             before.size()) == 0 &&
              old_flags == body->GetFlags() && old_id == body->GetIdAtom();
  if (same) return;
  // A BODY tag near the page's start: the few elements below the BODY yet
  // are restyled at once.
  if (SubtreeHoldsAtMost(body, kRestyleAtOnceLimit)) {
    body->StyleChangedDeep(19, 14);
    return;
  }
  // Else the BODY itself at once; its descendants later, once for many BODY
  // tags (RestyleBodyIfPending).
  body->StyleChanged(19);
  body_restyle_pending_ = true;
}

// Nothing reads style while the builder runs, so the descendants are told
// when a write ends, once however many BODY tags it held.  A document that
// nothing can look at between writes (no view, no script context: a page
// parsed without being shown) is told once, when its parse ends, so that
// restyling stays linear in the page.  When the document's own restyle of
// every element waits for the end of the writing as well, that one does for
// the BODY's too: it resets the same caches of the same elements, and with
// nothing to look at the page no display hears either notice.
void TreeBuilder::RestyleBodyIfPending(bool parse_ended) {
  if (!body_restyle_pending_) return;
  HTMLDocument* document = GetDocument();
  bool unseen = document && !document->GetView() && !document->GetScriptContext();
  if (!parse_ended && unseen) return;
  body_restyle_pending_ = false;
  if (parse_ended && unseen && document->IsRestylePending()) return;
  if (HTMLElement* body = document ? document->GetBody() : nullptr) body->StyleChangedDeep(19, 14);
}

void TreeBuilder::HandleMeta(HtmlToken* token) {
  HTMLDocument* document = GetDocument();
  if (!document) return;
  TextBuffer equiv_buffer;
  TextBuffer content_buffer;
  const char16_t* equiv = DecodedAttribute(token, kAttrHttpEquiv, &equiv_buffer);
  if (!equiv) return;
  const char16_t* content = DecodedAttribute(token, kAttrContent, &content_buffer);
  if (!content) content = u"";

  if (CompareWideNarrowNoCase(equiv, "refresh") == 0) {
    int32_t delay = sys_wcstol(content, 10);
    if (delay < 0) delay = 0;
    if (delay > 0x7FFFFFFF / 1000) delay = 0x7FFFFFFF / 1000;
    const char16_t* separator = content;
    while (*separator && *separator != u',' && *separator != u';') ++separator;
    const char16_t* url = nullptr;
    if (*separator) {
      url = SkipSpace(separator + 1);
      if (CompareWideNarrowNoCaseN(url, "url=", 4) == 0) url = SkipSpace(url + 4);
    } else if (delay == 0) {
      return;
    }
    if (auto navigate_later = g_services.Get().NavigateLater) {
      navigate_later(document, url, delay * 1000);
    }
  } else if (CompareWideNarrowNoCase(equiv, "set-cookie") == 0) {
    if (auto set_cookie = g_services.Get().SetCookie) {
      // The page's own host and path, also when it came through the
      // transcoding service (whose host is every page's).
      set_cookie(document->GetURL()->GetStoredHost(), document->GetURL()->GetRawPath(), content);
    }
  } else if (CompareWideNarrowNoCase(equiv, "content-type") == 0) {
    const char16_t* charset = FindNarrowInWideNoCase(content, "charset");
    if (!charset) return;
    const char16_t* equals = sys_wcschr(charset, u'=');
    if (!equals) return;
    int32_t before = document->GetCharset();
    document->SetCharset(CharsetIdFromWideName(SkipSpace(equals + 1)), kCharsetFromMeta);
    if (document->GetCharset() != before) status_ = kStatusCharsetChanged;
  }
}

void TreeBuilder::HandleLink(HtmlToken* token) {
  HTMLDocument* document = GetDocument();
  if (!document) return;
  TextBuffer rel_buffer;
  TextBuffer media_buffer;
  TextBuffer href_buffer;
  TextBuffer charset_buffer;
  const char16_t* rel = DecodedAttribute(token, kAttrRel, &rel_buffer);
  if (!rel || CompareWideNarrowNoCase(rel, "stylesheet") != 0) return;
  const char16_t* media = DecodedAttribute(token, kAttrMedia, &media_buffer);
  if (media && !FindNarrowInWideNoCase(media, "all") && !FindNarrowInWideNoCase(media, "screen")) {
    return;
  }
  const char16_t* href = DecodedAttribute(token, kAttrHref, &href_buffer);
  StyleEngine* engine = document->GetStyleEngine();
  Browser* browser = document->GetBrowser();
  if (!href || !engine || !browser) return;
  auto make_style_load_job = g_services.Get().MakeStyleLoadJob;
  if (!make_style_load_job) return;
  const char16_t* charset_name = DecodedAttribute(token, kAttrCharset, &charset_buffer);
  int32_t charset = charset_name ? CharsetIdFromWideName(charset_name) : -1;
  const Url* base = document->GetBaseURL();
  Url url;
  url.Parse(href, base);
  browser->Lock();
  if (LoadJob* job = make_style_load_job(engine, &url, charset)) {
    browser->RequestNavigation(job, &url, base, document, 0);
  }
  browser->Unlock();
}
