/*
 * Runs the tokenizer over whole texts, over texts fed in pieces and over single hand-made calls,
 * and compares the tokens as short strings. `Tokenize` plays the streaming caller and `Describe`
 * turns each token into one line while its buffer is still alive. `Joined` evens out the cuts that
 * chunking may move, so that chunked and whole runs can be compared. The tokenizer carries state
 * from call to call, namely its options, the raw script mode and the scan of an unfinished tag, so
 * tests start from `InitTokenizerState`.
 */
#include "document/html_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/html_names.h"

namespace {

std::string Narrow(const char16_t* text, int32_t length) {
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c == 0) {
      out += "\\0";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(c);
    }
  }
  return out;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One line per token, e.g. `T[a]`, `S[B a=a]`, `E[P]`, `X[<a]`, `C[ x ]`,
// `D`, `CD[x]`.
std::string Describe(const HtmlToken& token, const char16_t* start, int32_t used) {
  // `start` and `used` serve only the not-a-tag case, which shows the raw characters consumed in
  // place of a name. An attribute written without a value appears as `checked=checked`, because
  // the tokenizer hands out the name as its value. `M[` marks the remaining tag kind, an
  // empty-element tag.
  switch (token.kind) {
    case HtmlToken::kText:
      return "T[" + Narrow(token.text, token.length) + "]";
    case HtmlToken::kComment:
      return "C[" + Narrow(token.text, token.length) + "]";
    case HtmlToken::kCData:
      return "CD[" + Narrow(token.text, token.length) + "]";
    case HtmlToken::kDeclaration:
      return "D";
    default:
      break;
  }
  if (token.tagKind == HtmlToken::kNotATag) return "X[" + Narrow(start, used) + "]";
  std::string line = token.tagKind == HtmlToken::kStartTag ? "S[" :
                     token.tagKind == HtmlToken::kEndTag   ? "E[" : "M[";
  line += Narrow(token.name, token.nameLength);
  for (int32_t i = 0; i < token.attributeCount; ++i) {
    const HtmlTokenAttribute& a = token.attributes[i];
    line += " " + Narrow(a.name, a.nameLength) + "=" + Narrow(a.value, a.valueLength);
  }
  return line + "]";
}

// Tokenizes `input` as a streaming caller does: `chunk` characters at a time
// (0: all at once), more whenever the tokenizer answers 0 or a not-a-tag
// token reaches the end of what it was given.  At the end, characters the
// tokenizer still waits for are shown as `R[...]`.  Every call gets a buffer
// of exactly the characters given plus the terminator room, so a read past
// the end shows up under AddressSanitizer.
std::vector<std::string> Tokenize(const std::u16string& input, size_t chunk = 0,
                                  HtmlTokenizer* options = nullptr) {
  // The options are copied, so a run leaves the caller's object unchanged and the same options can
  // serve many runs.
  HtmlTokenizer state;
  InitTokenizerState(&state);
  if (options != nullptr) state = *options;
  HtmlToken token;
  std::vector<std::string> out;
  size_t start = 0;
  size_t available = chunk == 0 ? input.size() : std::min(chunk, input.size());
  while (start < input.size()) {
    size_t length = available - start;
    // Each call gets a new allocation, even when it offers the same characters again with more
    // behind them. A scan kept between calls therefore can't rely on the address of the earlier
    // text. The token points into this buffer and has to be described before the iteration ends.
    std::unique_ptr<char16_t[]> buffer(new char16_t[length + 1]);
    std::copy(input.begin() + start, input.begin() + available, buffer.get());
    int32_t used = length == 0 ? 0 : state.NextToken(&token, buffer.get(), static_cast<int32_t>(length));
    // A not-a-tag token that stops short of the end is final. One that uses up everything given
    // may still turn into a tag: "<b" does once ">" arrives.
    bool unfinished = used == 0 || (static_cast<size_t>(used) == length &&
                                    token.kind == HtmlToken::kTag &&
                                    token.tagKind == HtmlToken::kNotATag);
    // `start` stays where it is, so the next call sees the same beginning with more text after it.
    // When the input is exhausted the answer is taken as it stands, which is how "a<b" ends in
    // `X[<b]`.
    if (unfinished && available < input.size()) {
      available = std::min(available + (chunk == 0 ? input.size() : chunk), input.size());
      continue;
    }
    if (used == 0) {
      out.push_back("R[" + Narrow(buffer.get(), static_cast<int32_t>(length)) + "]");
      break;
    }
    out.push_back(Describe(token, buffer.get(), used));
    start += used;
  }
  return out;
}

// Joins neighbouring text tokens and the pieces of one comment, CDATA
// section or declaration, the only things chunking may cut differently.
std::vector<std::string> Joined(const std::vector<std::string>& tokens) {
  std::vector<std::string> out;
  for (const std::string& t : tokens) {
    // The size checks keep the one-character "D" out of this branch. Comparing two characters
    // tells `C[` from `CD`.
    bool join = !out.empty() && out.back().size() > 1 && t.size() > 1 &&
                out.back().substr(0, 2) == t.substr(0, 2) &&
                (t[0] == 'T' || t.substr(0, 2) == "C[" || t.substr(0, 2) == "CD");
    if (join) {
      // Drops the closing bracket of the earlier piece and appends what follows the opening
      // bracket of the new one: `T[a]` and `T[b]` become `T[ab]`.
      size_t open = t.find('[');
      out.back() = out.back().substr(0, out.back().size() - 1) + t.substr(open + 1);
    } else if (t == "D" && !out.empty() && out.back() == "D") {
      // pieces of one declaration
    } else {
      out.push_back(t);
    }
  }
  return out;
}

using Tokens = std::vector<std::string>;

struct Case {
  const char* input;
  Tokens expected;
};

TEST(HtmlTokenizer, TokensOfWholeTexts) {
  // Characters that might begin a terminator are held back while the content before them is
  // delivered. "<![CDATA[a]]" thus gives `CD[a]` and leaves "]]", shown as `R[]]]`, and a comment
  // ending in "-" leaves that one character.
  const Case cases[] = {
      {"a<b", {"T[a]", "X[<b]"}},
      {"a < b <i>", {"T[a ]", "T[< b ]", "S[i]"}},
      {"<<b>", {"T[<]", "S[b]"}},
      {"<A HREF=x.html TARGET='_top'>", {"S[A HREF=x.html TARGET=_top]"}},
      {"<input checked>", {"S[input checked=checked]"}},
      {"<p align=>", {"S[p align=align]"}},
      {"<p a='' b=\"\">", {"S[p a= b=]"}},
      {"<a t='say \"hi\"' u=\"it's\">", {"S[a t=say \"hi\" u=it's]"}},
      {"<a href=a/b.html>", {"S[a href=a/b.html]"}},
      {"<br/>", {"S[br]"}},
      {"</p foo=1>", {"E[p foo=1]"}},
      {"<b<i>", {"S[b]", "S[i]"}},
      {"</ x>", {"X[</]", "T[ x>]"}},
      {"<!-- a --> b", {"C[ a ]", "T[ b]"}},
      {"<!---->", {"C[]"}},
      {"<!DOCTYPE html [ <!ENTITY x '>'> ]>x", {"D", "T[x]"}},
      {"<?xml version='1.0'?>", {"D"}},
      {"<![CDATA[a<b]]>c", {"CD[a<b]", "T[c]"}},
      {"<![CDATA[a]]", {"CD[a]", "R[]]]"}},
      {"<!", {"R[<!]"}},
      {"<!-", {"R[<!-]"}},
      {"<", {"R[<]"}},
      {"<!-- a -", {"C[ a ]", "R[-]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokenize(Wide(c.input)), c.expected) << c.input;
  }
}

TEST(HtmlTokenizer, ScriptAndStyleTextIsRaw) {
  // The end tag counts only with ">" directly after its name, so "</script >" stays text. A
  // comment hides "</script>" inside a script, while in a style the end tag is found within the
  // comment too.
  const Case cases[] = {
      {"<script>document.write('</scr'+'ipt>')</script>x",
       {"S[script]", "T[document.write('</scr'+'ipt>')]", "E[script]", "T[x]"}},
      {"<script>a</SCRIPT>", {"S[script]", "T[a]", "E[SCRIPT]"}},
      {"<script>a</script >b</script>",
       {"S[script]", "T[a</script >b]", "E[script]"}},
      {"<script><!-- </script> --></script>",
       {"S[script]", "T[<!-- </script> -->]", "E[script]"}},
      {"<style><!-- </style> -->", {"S[style]", "T[<!-- ]", "E[style]", "T[ -->]"}},
      {"<script>abc</scr", {"S[script]", "T[abc]", "R[</scr]"}},
      {"<script>abc</script", {"S[script]", "T[abc]", "R[</script]"}},
      {"<script>abc<", {"S[script]", "T[abc]", "R[<]"}},
      {"<script>a-</script>", {"S[script]", "T[a-]", "E[script]"}},
      // An empty-element tag does not open raw text.
      {"<style/><b>", {"S[style]", "T[<b>]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokenize(Wide(c.input)), c.expected) << c.input;
  }
}

TEST(HtmlTokenizer, NulInsideScriptIsAnOrdinaryCharacter) {
  std::u16string input = u"<script>a";
  // The NUL is added separately because a literal converted to a string would end at it.
  input += char16_t(0);
  input += u"b</script><p>";
  Tokens expected = {"S[script]", "T[a\\0b]", "E[script]", "S[p]"};
  EXPECT_EQ(Tokenize(input), expected);
  EXPECT_EQ(Joined(Tokenize(input, 1)), expected);
}

TEST(HtmlTokenizer, KeepsTheFirstSixteenAttributes) {
  std::string input = "<div";
  for (int i = 1; i <= 20; ++i) input += " a" + std::to_string(i) + "=" + std::to_string(i);
  input += "><b>";
  Tokens tokens = Tokenize(Wide(input));
  ASSERT_EQ(tokens.size(), 2u);
  // The bracket in the pattern shows that a16 is the last attribute kept. The other four are
  // scanned but not stored, since the next token is the `<b>` after the tag.
  EXPECT_NE(tokens[0].find("a16=16]"), std::string::npos) << tokens[0];
  EXPECT_EQ(tokens[0].find("a17"), std::string::npos) << tokens[0];
  EXPECT_EQ(tokens[1], "S[b]");
}

TEST(HtmlTokenizer, SetsTagIdsAndRawModes) {
  HtmlTokenizer state;
  InitTokenizerState(&state);
  HtmlToken token;
  std::u16string text = u"<SCRIPT>x</script><Input><head>";
  char16_t* p = text.data();
  int32_t left = static_cast<int32_t>(text.size());
  // Moves past what the last call consumed. The calls must follow the text in order, as the raw
  // mode set by one tag decides how the next characters are read.
  auto next = [&]() {
    int32_t used = state.NextToken(&token, p, left);
    p += used;
    left -= used;
    return used;
  };
  ASSERT_GT(next(), 0);
  EXPECT_EQ(token.tagId, kTagScript);
  EXPECT_EQ(state.inScript, 1);
  ASSERT_GT(next(), 0);
  EXPECT_EQ(token.kind, HtmlToken::kText);
  ASSERT_GT(next(), 0);
  EXPECT_EQ(token.tagKind, HtmlToken::kEndTag);
  EXPECT_EQ(state.inScript, 0);
  ASSERT_GT(next(), 0);
  EXPECT_EQ(token.tagId, kTagInput);
  ASSERT_GT(next(), 0);
  // "head" is a well-formed tag whose name is missing from the tag table, so it gets the unknown
  // id and is still returned as a tag.
  EXPECT_EQ(token.tagId, kTagUnknown);
}

TEST(HtmlTokenizer, OptionsChangeTheTagRules) {
  struct OptionCase {
    void (*set)(HtmlTokenizer*);
    const char* input;
    Tokens expected;
  };
  // With end tag attributes off, "</p foo=1>x" is given up after "</p " and the rest becomes text,
  // but a mere space before ">" is still accepted. "<br/>" comes out as an empty-element tag only
  // when neither junk nor bad attributes are skipped.
  const OptionCase cases[] = {
      {[](HtmlTokenizer* s) { s->endTagAttributes = 0; }, "</p foo=1>x", {"X[</p ]", "T[foo=1>x]"}},
      {[](HtmlTokenizer* s) { s->endTagAttributes = 0; }, "</p >", {"E[p]"}},
      {[](HtmlTokenizer* s) { s->tagEndsAtLess = 0; }, "<b<i>", {"X[<b]", "S[i]"}},
      {[](HtmlTokenizer* s) { s->skipJunk = 0; s->skipBadAttributes = 0; }, "<br/>", {"M[br]"}},
      {[](HtmlTokenizer* s) { s->skipJunk = 0; }, "<a / b>", {"S[a b=b]"}},
      {[](HtmlTokenizer* s) { s->skipBadAttributes = 0; s->skipJunk = 0; }, "<a =x b>",
       {"X[<a ]", "T[=x b>]"}},
      {[](HtmlTokenizer* s) { s->lenientNames = 0; }, "<5>", {"T[<5>]"}},
      {[](HtmlTokenizer* s) { s->lenientNames = 1; }, "<5>", {"S[5]"}},
      {[](HtmlTokenizer* s) { s->cdataSections = 0; }, "<![CDATA[x]]>y", {"D", "T[y]"}},
  };
  for (const OptionCase& c : cases) {
    HtmlTokenizer options;
    InitTokenizerState(&options);
    // Applied after the initialisation, so a row differs from the defaults only in the fields it
    // sets.
    c.set(&options);
    EXPECT_EQ(Tokenize(Wide(c.input), 0, &options), c.expected) << c.input;
  }
}

TEST(HtmlTokenizer, NameCharacters) {
  struct Case {
    char16_t c;
    bool strict;   // may begin a name without lenient names
    bool lenient;  // may begin a name with them
  };
  const Case cases[] = {
      {u'a', true, true},       {u'Z', true, true},       {u'_', true, true},
      {u':', true, true},       {0x00E9, true, true},     {0x4E00, true, true},
      {0x3007, true, true},     {0x0410, true, true},     {u'1', false, true},
      {u'.', false, true},      {u'-', false, true},      {0x0300, false, true},
      {0x0660, false, true},    {0x00D7, false, false},   {u'/', false, false},
      {u'=', false, false},     {u' ', false, false},     {0, false, false},
  };
  HtmlTokenizer strict;
  InitTokenizerState(&strict);
  strict.lenientNames = 0;
  // Keeps the default setting, which is the lenient one.
  HtmlTokenizer lenient;
  InitTokenizerState(&lenient);
  for (const Case& c : cases) {
    EXPECT_EQ(strict.IsNameChar(c.c), c.strict) << std::hex << int(c.c);
    EXPECT_EQ(lenient.IsNameChar(c.c), c.lenient) << std::hex << int(c.c);
  }
  // After the first character a name runs over digits, ".", "-" and
  // combining characters whatever the setting, and stops at anything else.
  const std::u16string name = u"x1.-_:\u0301\u4E00y=z";
  // Nine units belong to the name, the combining accent and the ideograph counting one each, and
  // "=" stops the scan. The next check shows that the given length ends a name as well.
  EXPECT_EQ(strict.ScanName(name.data(), static_cast<int32_t>(name.size())), 9);
  EXPECT_EQ(strict.ScanName(name.data(), 3), 3);
  EXPECT_EQ(strict.ScanName(u"1x", 2), 0);
  EXPECT_EQ(lenient.ScanName(u"1x", 2), 2);
}

// 0 is a full match, 1 a difference and 2 a text that ends while it still agrees. "<!" may yet
// become "<!--" and gives 2, "<!-x" differs at its fourth unit and gives 1, and the pattern "<!"
// matches although more text follows.
TEST(HtmlTokenizer, MatchTextAnswersFullDifferentOrPartial) {
  const std::u16string text = u"<!-x";
  EXPECT_EQ(HtmlTokenizer::MatchText(text.data(), 2, "<!--"), 2);
  EXPECT_EQ(HtmlTokenizer::MatchText(text.data(), 4, "<!--"), 1);
  EXPECT_EQ(HtmlTokenizer::MatchText(text.data(), 4, "<!"), 0);
}

TEST(HtmlTokenizer, TerminateAndRestoreInPlace) {
  std::u16string text = u"<a href=x.html TITLE='t' checked>rest";
  const std::u16string original = text;
  HtmlTokenizer state;
  InitTokenizerState(&state);
  HtmlToken token;
  int32_t used = state.NextToken(&token, text.data(), static_cast<int32_t>(text.size()));
  ASSERT_EQ(used, 33);
  // Writes NULs behind the name and the values so that they can be read as C strings. This changes
  // the caller's text, so `Restore` has to run before the characters after the token are read
  // again.
  token.Terminate();
  EXPECT_EQ(std::u16string(token.name), u"a");
  EXPECT_EQ(std::u16string(GetTokenAttribute(&token, kAttrHref)), u"x.html");
  EXPECT_EQ(std::u16string(GetTokenAttribute(&token, kAttrTitle)), u"t");
  EXPECT_EQ(std::u16string(GetTokenAttribute(&token, kAttrChecked)), u"checked");
  EXPECT_EQ(GetTokenAttribute(&token, kAttrSrc), nullptr);
  // 124 is one past the last attribute id. Ids out of range on either side answer null, as an
  // absent attribute does.
  EXPECT_EQ(GetTokenAttribute(&token, 124), nullptr);
  EXPECT_EQ(GetTokenAttribute(&token, -1), nullptr);
  token.Restore();
  EXPECT_EQ(text, original);
  token.Restore();  // a second Restore writes nothing
  EXPECT_EQ(text, original);

  // A text token is terminated at its end, where the next token begins.
  used = state.NextToken(&token, text.data() + 33, 2);
  ASSERT_EQ(used, 2);
  // The token covers units 33 and 34, so the terminator lands on the "s" of "rest", outside the
  // two units given. `Restore` puts it back.
  token.Terminate();
  EXPECT_EQ(std::u16string(token.text), u"re");
  token.Restore();
  EXPECT_EQ(text, original);
}

TEST(HtmlTokenizer, GetTokenAttributeTakesTheFirstOfEqualNames) {
  std::u16string text = u"<p ALIGN=left align=right>";
  HtmlTokenizer state;
  InitTokenizerState(&state);
  HtmlToken token;
  ASSERT_GT(state.NextToken(&token, text.data(), static_cast<int32_t>(text.size())), 0);
  token.Terminate();
  // Names are compared without regard to letter case, so "ALIGN" and "align" are equal and the
  // earlier one wins.
  EXPECT_EQ(std::u16string(GetTokenAttribute(&token, kAttrAlign)), u"left");
  token.Restore();
}

TEST(HtmlTokenizer, InitTagTokenMakesABareStartTag) {
  HtmlToken token;
  // A leftover count that `InitTagToken` has to clear, or the token would claim attributes it
  // doesn't have.
  token.attributeCount = 3;
  InitTagToken(&token, kTagTable);
  EXPECT_EQ(token.kind, HtmlToken::kTag);
  EXPECT_EQ(token.tagKind, HtmlToken::kStartTag);
  EXPECT_EQ(token.tagId, kTagTable);
  EXPECT_EQ(token.attributeCount, 0);
  EXPECT_EQ(GetTokenAttribute(&token, kAttrWidth), nullptr);
}

// Every way of cutting a text into chunks gives the same tokens, apart from
// where text runs (and comments) are cut.
TEST(HtmlTokenizer, ChunkingChangesOnlyTextSplits) {
  const char* const pieces[] = {
      "<", ">", "</", "<!", "<!--", "-->", "--", "-", "<![CDATA[", "]]>", "]", "[", "<?",
      "<b>", "</b>", "<a href='x'>", "<a href=\"y z\">", "<p align=>", "<script>", "</script>",
      "</SCRIPT>", "</scr", "<style>", "</style>", "text", " ", "\n", "=", "'", "\"", "/",
      "<br/>", "<!DOCTYPE html>", "&amp;", "<i", "x=1", "</script ", "<textarea>",
  };
  // The fixed seed makes a failure repeatable with the same standard library. The distribution's
  // algorithm is left to the library, so another one may pick other pieces.
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(0, sizeof(pieces) / sizeof(pieces[0]) - 1);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    // Runs through 1 to 40 pieces, giving both short inputs and long ones in which raw text and
    // comments can nest oddly.
    int count = 1 + round % 40;
    for (int i = 0; i < count; ++i) input += pieces[pick(random)];
    std::u16string wide = Wide(input);
    Tokens whole = Joined(Tokenize(wide));
    for (size_t chunk : {1, 2, 3, 7}) {
      ASSERT_EQ(Joined(Tokenize(wide, chunk)), whole) << "chunk " << chunk << ": " << input;
    }
  }
}

// A tag cut anywhere gives the token it gives whole, under every leniency:
// the scan kept from the cut goes on where it stopped.
TEST(HtmlTokenizer, ATagCutAnywhereGivesTheSameToken) {
  const char* const tags[] = {
      "<a href=\"x y\" title='a>b' checked>", "<p align=>", "<br/>", "<br />",
      "</p foo=1>", "<b<i>", "<input value = \"\" x>", "<a \"q\" b=c=d e = f>",
      "<x-y:z.w a.b-c=1/>", "<table border=1 cellpadding=\"2\"\n width='50%'>",
      "<a =junk ==b c>", "<tag a b c d e f g h i j k l m n o p q r s t>",
  };
  // The first entry keeps the defaults and each of the others turns off one leniency, so a failure
  // points to a single rule.
  HtmlTokenizer options[5];
  for (HtmlTokenizer& o : options) InitTokenizerState(&o);
  options[1].skipJunk = 0;
  options[2].skipBadAttributes = 0;
  options[3].tagEndsAtLess = 0;
  options[4].endTagAttributes = 0;
  for (HtmlTokenizer& o : options) {
    for (const char* tag : tags) {
      // Text after the tag keeps its end apart from the end of the input, where an unfinished tag
      // would be accepted as it stands.
      std::u16string wide = Wide(std::string(tag) + "text");
      Tokens whole = Joined(Tokenize(wide, 0, &o));
      // The first cut falls after `chunk` characters, so the loop puts it at every position within
      // the text. A chunk of the full size would only repeat the whole run.
      for (size_t chunk = 1; chunk < wide.size(); ++chunk) {
        ASSERT_EQ(Joined(Tokenize(wide, chunk, &o)), whole) << "chunk " << chunk << ": " << tag;
      }
    }
  }
}

// A kept scan is dropped when the next text does not continue the tag.
TEST(HtmlTokenizer, AKeptTagScanOnlyContinuesItsOwnTag) {
  HtmlTokenizer state;
  InitTokenizerState(&state);
  HtmlToken token;
  std::u16string first = u"<a href='x";
  first.push_back(0);
  // The ten units stop inside a quoted value. The call reports them as not a tag but keeps its
  // scan in case the same text comes back longer. The appended NUL is room for the terminator and
  // isn't counted.
  EXPECT_EQ(state.NextToken(&token, &first[0], 10), 10);
  EXPECT_EQ(token.tagKind, HtmlToken::kNotATag);
  for (const char16_t* other : {u"<b>", u"<b href='x'>", u"text"}) {
    // Every round needs a newly kept scan, because the call on the other text has used up or
    // dropped the previous one.
    InitTokenizerState(&state);
    ASSERT_EQ(state.NextToken(&token, &first[0], 10), 10);
    std::u16string next = other;
    next.push_back(0);
    int32_t used = state.NextToken(&token, &next[0], static_cast<int32_t>(next.size() - 1));
    // A tokenizer with nothing kept supplies the expected answer, so anything carried over from
    // the old tag would show as a difference.
    HtmlTokenizer fresh;
    InitTokenizerState(&fresh);
    HtmlToken expected;
    std::u16string copy = next;
    int32_t fresh_used = fresh.NextToken(&expected, &copy[0], static_cast<int32_t>(copy.size() - 1));
    EXPECT_EQ(Describe(token, next.data(), used), Describe(expected, copy.data(), fresh_used));
  }
  // The writer forgets it when it drops the text.
  ASSERT_EQ(state.NextToken(&token, &first[0], 10), 10);
  // The new text begins with the same ten units, so its content alone can't show that it is a
  // different tag. After the scan is forgotten, all 14 units are read from the start.
  ForgetUnfinishedTag(&state);
  std::u16string longer = u"<a href='xyz'>";
  longer.push_back(0);
  EXPECT_EQ(state.NextToken(&token, &longer[0], 14), 14);
  EXPECT_EQ(Describe(token, longer.data(), 14), "S[a href=xyz]");
}

}  // namespace
