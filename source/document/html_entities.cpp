/*
 * Turns HTML character references such as "&amp;" and "&#65;" into single UTF-16 units. The
 * whole-text calls end in DecodeInto, which copies units across and hands what follows an "&" to
 * DecodeEntityN; that one answers how many units it used, or 0 to leave the "&" as text. Names are
 * searched in the sorted EntityNameTable, while numbers are parsed and mapped to one unit. Since a
 * reference shrinks to one unit, decoding can run in place.
 */
#include "document/html_entities.h"

#include "document/html_names.h"
#include "document/html_values.h"
#include "platform/charset.h"
#include "platform/text_buffer.h"

// FindEntityName halves its way through these rows, so they must stay in code-unit order, capitals
// before small letters ("THORN" before "aacute"). A new row needs kEntityNameCount raised with it.
const HtmlEntityName EntityNameTable[kEntityNameCount] = {
    {"AElig", 198}, {"Aacute", 193}, {"Acirc", 194}, {"Agrave", 192}, {"Aring", 197},
    {"Atilde", 195}, {"Auml", 196}, {"Ccedil", 199}, {"ETH", 208}, {"Eacute", 201},
    {"Ecirc", 202}, {"Egrave", 200}, {"Euml", 203}, {"Iacute", 205}, {"Icirc", 206},
    {"Igrave", 204}, {"Iuml", 207}, {"Ntilde", 209}, {"Oacute", 211}, {"Ocirc", 212},
    {"Ograve", 210}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214}, {"THORN", 222},
    {"Uacute", 218}, {"Ucirc", 219}, {"Ugrave", 217}, {"Uuml", 220}, {"Yacute", 221},
    {"aacute", 225}, {"acirc", 226}, {"acute", 180}, {"aelig", 230}, {"agrave", 224},
    {"amp", 38}, {"aring", 229}, {"atilde", 227}, {"auml", 228}, {"bdquo", 8222},
    {"brvbar", 166}, {"ccedil", 231}, {"cedil", 184}, {"cent", 162}, {"copy", 169},
    {"curren", 164}, {"dbquo", 34}, {"deg", 176}, {"divide", 247}, {"eacute", 233},
    {"ecirc", 234}, {"egrave", 232}, {"eth", 240}, {"euml", 235}, {"frac12", 189},
    {"frac14", 188}, {"frac34", 190}, {"gt", 62}, {"iacute", 237}, {"icirc", 238},
    {"iexcl", 161}, {"igrave", 236}, {"iquest", 191}, {"iuml", 239}, {"laquo", 171},
    {"lsquo", 39}, {"lt", 60}, {"macr", 175}, {"mdash", 45}, {"micro", 181},
    {"middot", 183}, {"nbsp", 160}, {"ndash", 45}, {"not", 172}, {"ntilde", 241},
    {"oacute", 243}, {"ocirc", 244}, {"ograve", 242}, {"ordf", 170}, {"ordm", 186},
    {"oslash", 248}, {"otilde", 245}, {"ouml", 246}, {"para", 182}, {"plusmn", 177},
    {"pound", 163}, {"quot", 34}, {"raquo", 187}, {"reg", 174}, {"rsquo", 39},
    {"sbquo", 39}, {"sect", 167}, {"shy", 173}, {"sup1", 185}, {"sup2", 178}, {"sup3", 179},
    {"szlig", 223}, {"thorn", 254}, {"times", 215}, {"trade", 8482}, {"uacute", 250},
    {"ucirc", 251}, {"ugrave", 249}, {"uml", 168}, {"uuml", 252}, {"yacute", 253},
    {"yen", 165}, {"yuml", 255},
};

namespace {

// Halving search over EntityNameTable for exactly the `length` units at text.
int32_t FindEntityName(const char16_t* text, int32_t length) {
  return SearchSortedNames(kEntityNameCount, [&](int32_t index) {
    const char* entry = EntityNameTable[index].name;
    for (int32_t i = 0; i < length; ++i) {
      int a = text[i];
      int b = static_cast<unsigned char>(entry[i]);
      // The zero test stops at the end of a shorter entry, before entry[i] could run past it.
      if (a != b || b == 0) return a - b;
    }
    // All units matched: an entry that goes on sorts after the text, so "am" against "amp" gives
    // -1.
    return entry[length] != 0 ? -1 : 0;
  });
}

constexpr int32_t kLongestReference = 12;  // "#" "-" and 8 digits, or "#x" and 6, and ";"

}  // namespace

// When the answer is 0, *code has not been written and must not be read.
int32_t DecodeEntityN(const char16_t* text, int32_t available, char16_t* code) {
  if (text == nullptr || available <= 0) return 0;
  if (text[0] == '#') {
    int32_t used;
    int32_t digits;
    int32_t value = 0;
    if (available >= 2 && (text[1] == 'x' || text[1] == 'X')) {
      int32_t room = available - 2;
      // At most six hex digits are taken. For "#x41;" two digits give used = 4, and the semicolon
      // makes it 5.
      digits = ParseHexNumber(text + 2, room < 6 ? room : 6, &value);
      used = 2 + digits;
    } else {
      int32_t room = available - 1;
      int32_t read = ParseDecimalNumber(text + 1, room < 8 ? room : 8, &value);
      // A minus sign counts as used but not as a digit, so a sign alone makes no reference.
      digits = (read > 0 && text[1] == '-') ? read - 1 : read;
      used = 1 + read;
    }
    // "&#;" and "&#x" stay text rather than becoming an empty character.
    if (digits == 0) return 0;
    if (used < available && text[used] == ';') ++used;
    char16_t unit;
    if (value >= 128 && value <= 159) {
      // Pages often number characters by their Windows-1252 byte, so 128 to 159 go through the
      // table: 150 reads entry 22.
      unit = kWindows1252Table[value - 128];
    } else {
      // Only the low 16 bits remain: 65601 (0x10041) gives 0x41, the letter A.
      unit = static_cast<char16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    }
    // A NUL would cut the decoded text short for every reader.
    if (unit == 0) unit = 0xFFFD;
    *code = unit;
    return used;
  }
  int32_t n = 0;
  while (n < 7 && n < available && text[n] != ';' && text[n] != 0) ++n;
  // The shortest names, "gt" and "lt", have two units.
  if (n < 2) return 0;
  // A semicolon fixes where the name ends, so only an exact match counts: "&ampx;" stays text.
  if (n < available && text[n] == ';') {
    int32_t index = FindEntityName(text, n);
    if (index < 0) return 0;
    *code = EntityNameTable[index].code;
    return n + 1;
  }
  for (int32_t length = n; length >= 2; --length) {
    int32_t index = FindEntityName(text, length);
    if (index >= 0) {
      *code = EntityNameTable[index].code;
      return length;
    }
  }
  return 0;
}

int32_t DecodeEntity(const char16_t* text, char16_t* code) {
  if (text == nullptr) return 0;
  int32_t available = 0;
  while (available < kLongestReference && text[available] != 0) ++available;
  return DecodeEntityN(text, available, code);
}

namespace {

// Decodes `length` units of source into destination, which may be the source
// itself: the output is never longer than the input.
int32_t DecodeInto(const char16_t* source, int32_t length, char16_t* destination) {
  int32_t from = 0;
  int32_t to = 0;
  while (from < length) {
    if (source[from] == '&' && from + 1 < length) {
      char16_t code;
      int32_t used = DecodeEntityN(source + from + 1, length - from - 1, &code);
      if (used > 0) {
        // The decoded unit is not scanned again: "&amp;lt;" becomes "&lt;" and stays so.
        destination[to++] = code;
        from += used + 1;
        continue;
      }
    }
    destination[to++] = source[from++];
  }
  // The destination needs room for length + 1 units, as the text may hold no reference and keep
  // its length.
  destination[to] = 0;
  return to;
}

}  // namespace

int32_t DecodeEntitiesInPlace(char16_t* text, int32_t length) {
  if (text == nullptr || length < 0) return 0;
  return DecodeInto(text, length, text);
}

int32_t DecodeEntities(const char16_t* source, char16_t* destination) {
  if (source == nullptr || destination == nullptr) return 0;
  int32_t length = 0;
  while (source[length] != 0) ++length;
  return DecodeInto(source, length, destination);
}

void TextBuffer::DecodeEntities() {
  if (length_ <= 0 || allocation_ == nullptr) return;
  length_ = DecodeEntitiesInPlace(text_, length_);
}
