// lorvasil-headless tokens [--chunk N] FILE
//
// Decodes FILE as UTF-8 and prints the tokens of the HTML tokenizer, one line
// each.  With --chunk N the text is handed over N characters at a time, more
// being appended whenever the tokenizer needs it, as a streaming page load
// does; only the cutting of text runs into TEXT lines may depend on N.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/html_tokenizer.h"
#include "platform/charset.h"
#include "platform/wide_string.h"
#include "tools/charset_text.h"
#include "tools/headless.h"

namespace {

constexpr const char* kCommand = "tokens";
constexpr const char* kUsage = "usage: tokens [--chunk N] FILE";

std::string ToUtf8(const char16_t* text, int32_t length) {
  return WideToUtf8(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// ASCII case change only, as the engine's name lookups fold.
std::string CaseAscii(const char16_t* text, int32_t length, bool upper) {
  std::string name = ToUtf8(text, length);
  for (char& c : name) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return name;
}

std::string TagLine(const HtmlToken& token) {
  std::string line;
  switch (token.tagKind) {
    case HtmlToken::kStartTag: line = "START "; break;
    case HtmlToken::kEndTag: line = "END "; break;
    default: line = "EMPTY "; break;
  }
  line += CaseAscii(token.name, token.nameLength, true);
  int32_t count = token.attributeCount;
  for (int32_t i = 0; i < count && i < HtmlToken::kMaxAttributes; ++i) {
    const HtmlTokenAttribute& attribute = token.attributes[i];
    line += ' ';
    line += CaseAscii(attribute.name, attribute.nameLength, false);
    line += '=';
    line += headless_quote(ToUtf8(attribute.value, attribute.valueLength));
  }
  return line;
}

// Comments, CDATA sections and declarations may reach over several tokens
// (one per call while their end has not arrived); they are printed once,
// joined up, when they end.
struct Pending {
  int32_t kind = -1;
  std::u16string text;

  void Flush(std::string* out) {
    if (kind == HtmlToken::kComment) {
      *out += "COMMENT " + headless_quote(ToUtf8(text.data(), static_cast<int32_t>(text.size())));
    } else if (kind == HtmlToken::kCData) {
      *out += "CDATA " + headless_quote(ToUtf8(text.data(), static_cast<int32_t>(text.size())));
    } else if (kind == HtmlToken::kDeclaration) {
      *out += "DECL";
    } else {
      return;
    }
    *out += '\n';
    kind = -1;
    text.clear();
  }
};

void PrintToken(HtmlToken& token, const char16_t* start, int32_t used, int32_t mode,
                Pending* pending, std::string* out) {
  if (token.kind == HtmlToken::kComment || token.kind == HtmlToken::kCData ||
      token.kind == HtmlToken::kDeclaration) {
    if (pending->kind != token.kind) pending->Flush(out);
    pending->kind = token.kind;
    if (token.kind != HtmlToken::kDeclaration) pending->text.append(token.text, token.length);
    if (mode == HtmlTokenizer::kModeText) pending->Flush(out);
    return;
  }
  pending->Flush(out);
  if (token.kind == HtmlToken::kText) {
    *out += "TEXT " + headless_quote(ToUtf8(token.text, token.length)) + "\n";
  } else if (token.tagKind == HtmlToken::kNotATag) {
    *out += "NOTATAG " + headless_quote(ToUtf8(start, used)) + "\n";
  } else {
    *out += TagLine(token) + "\n";
  }
}

int RunTokens(int argc, char** argv) {
  int64_t chunk = 0;
  const char* path = nullptr;
  if (int failed = charset_text::ReadChunkArguments(kCommand, kUsage, argc, argv, &chunk, &path)) {
    return failed;
  }
  std::string bytes;
  if (!charset_text::ReadFile(path, &bytes)) {
    return headless::Fail(kCommand, std::string("cannot read ") + path);
  }
  if (bytes.size() > 0x3FFFFFFF) return headless::Fail(kCommand, "file too large");
  int32_t total = 0;
  std::vector<char16_t> text = charset_text::DecodeUtf8(bytes, &total);

  HtmlTokenizer state;
  InitTokenizerState(&state);
  HtmlToken token;
  Pending pending;
  std::string out;
  // The end of the text handed over so far: N more characters, a surrogate
  // pair counting as one character so that no text line ends inside one.
  auto grow = [&](int32_t available) {
    int64_t grown = static_cast<int64_t>(available) + (chunk == 0 ? total : chunk);
    int32_t end = grown < total ? static_cast<int32_t>(grown) : total;
    if (end < total && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF &&
        text[end] >= 0xDC00 && text[end] <= 0xDFFF) {
      ++end;
    }
    return end;
  };
  int32_t start = 0;
  int32_t available = grow(0);
  while (start < total) {
    int32_t length = available - start;
    int32_t used = length > 0 ? state.NextToken(&token, text.data() + start, length) : 0;
    bool mayGrow = available < total;
    // A tag cut off by the end of the text so far may be completed by more.
    bool unfinished = used == 0 || (used == length && token.kind == HtmlToken::kTag &&
                                    token.tagKind == HtmlToken::kNotATag);
    if (unfinished && mayGrow) {
      available = grow(available);
      continue;
    }
    if (used == 0) {
      // End of the document: what the tokenizer still waits for (a final
      // "<", the start of a comment opener or of an end tag) is text, or the
      // rest of an open comment or CDATA section.
      const char16_t* rest = text.data() + start;
      if (state.mode == HtmlTokenizer::kModeComment && !state.inScript && !state.inStyle) {
        pending.kind = HtmlToken::kComment;
        pending.text.append(rest, length);
      } else if (state.mode == HtmlTokenizer::kModeCData) {
        pending.kind = HtmlToken::kCData;
        pending.text.append(rest, length);
      } else {
        pending.Flush(&out);
        out += "TEXT " + headless_quote(ToUtf8(rest, length)) + "\n";
      }
      break;
    }
    // Strings are read with their lengths; terminating them here checks that
    // Terminate and Restore give back the text unchanged.  A not-a-tag token
    // is printed from the text itself, so it is left as it is.
    bool terminate = !(token.kind == HtmlToken::kTag && token.tagKind == HtmlToken::kNotATag);
    if (terminate) token.Terminate();
    PrintToken(token, text.data() + start, used, state.mode, &pending, &out);
    if (terminate) token.Restore();
    start += used;
    if (out.size() > (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  pending.Flush(&out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  DoneTokenizerState(&state);
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("tokens", "tokens [--chunk N] FILE   the HTML tokens of a UTF-8 file",
                          RunTokens)
