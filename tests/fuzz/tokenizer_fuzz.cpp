// The tokenizer fed the same text whole and in random chunks, as a streaming
// page load feeds it: apart from where text runs are split, the tokens must be
// the same.
#include <string>
#include <vector>

#include "document/html_tokenizer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The tokens as one text: text runs joined, every other token on its own.
std::u16string Tokens(const std::u16string& source, int32_t largest_chunk, uint32_t seed) {
  std::vector<char16_t> text(source.begin(), source.end());
  text.push_back(0);
  text.push_back(0);
  int32_t total = static_cast<int32_t>(source.size());
  fuzz::Chunks chunks(seed, largest_chunk);
  HtmlTokenizer state;
  InitTokenizerState(&state);
  HtmlToken token;
  std::u16string out;
  std::u16string run;
  auto flush_run = [&]() {
    if (!run.empty()) {
      out += u"\x01T" + run + u"\x02";
      run.clear();
    }
  };
  int32_t start = 0;
  int32_t available = largest_chunk == 0 ? total : chunks.Next();
  if (available > total) available = total;
  int32_t pending_kind = -1;  // a comment, CDATA section or declaration still open
  int guard = 0;
  while (start < total) {
    if (++guard > 4 * total + 64) fuzz::Fail("tokenizer makes no progress");
    int32_t length = available - start;
    int32_t used = length > 0 ? state.NextToken(&token, text.data() + start, length) : 0;
    if (used < 0 || used > length) fuzz::Fail("used more than it was given");
    bool more = available < total;
    bool unfinished = used == 0 || (used == length && token.kind == HtmlToken::kTag &&
                                    token.tagKind == HtmlToken::kNotATag);
    if (unfinished && more) {
      int32_t grown = available + (largest_chunk == 0 ? total : chunks.Next());
      available = grown < total ? grown : total;
      continue;
    }
    if (used == 0) {
      run.append(text.data() + start, static_cast<size_t>(length));
      break;
    }
    if (token.kind == HtmlToken::kText || token.kind == HtmlToken::kTag) pending_kind = -1;
    if (token.kind == HtmlToken::kText) {
      run.append(token.text, static_cast<size_t>(token.length));
    } else if (token.kind == HtmlToken::kTag && token.tagKind == HtmlToken::kNotATag) {
      run.append(text.data() + start, static_cast<size_t>(used));
    } else if (token.kind != HtmlToken::kTag) {
      // Comments, CDATA and declarations may come in several tokens.
      if (pending_kind != token.kind) {
        run.append(u"\x03");
        run += static_cast<char16_t>(u'0' + token.kind);
      }
      if (token.kind != HtmlToken::kDeclaration) run.append(token.text, static_cast<size_t>(token.length));
      pending_kind = state.mode == HtmlTokenizer::kModeText ? -1 : token.kind;
    } else {
      flush_run();
      std::u16string tag = u"\x01G";
      tag += static_cast<char16_t>(u'0' + token.tagKind);
      tag.append(token.name, static_cast<size_t>(token.nameLength));
      for (int32_t i = 0; i < token.attributeCount && i < HtmlToken::kMaxAttributes; ++i) {
        tag += u'\x04';
        tag.append(token.attributes[i].name, static_cast<size_t>(token.attributes[i].nameLength));
        tag += u'=';
        tag.append(token.attributes[i].value, static_cast<size_t>(token.attributes[i].valueLength));
      }
      out += tag + u"\x02";
    }
    token.Terminate();
    token.Restore();
    start += used;
  }
  flush_run();
  // Terminate and Restore must leave the text as it was.
  for (int32_t i = 0; i < total; ++i) {
    if (text[static_cast<size_t>(i)] != source[static_cast<size_t>(i)]) fuzz::Fail("text changed");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  fuzz::Input input(data, size);
  uint32_t seed = input.Byte() * 2654435761u + 1;
  std::u16string text = fuzz::WideText(&input);
  std::u16string whole = Tokens(text, 0, seed);
  std::u16string chunked = Tokens(text, 1 + static_cast<int32_t>(seed % 13), seed);
  if (whole != chunked) fuzz::Fail("tokens depend on chunking");
  return 0;
}
