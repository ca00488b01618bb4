// text "TEXT" --font FACE --size PT [--bold] [--italic] OUT.png: one line of
// text in black on white through the graphics port, written as a PNG, with
// the cumulative extent after each UTF-16 unit printed on one line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics_port.h"
#include "port/gdi.h"
#include "tools/headless.h"
#include "tools/headless_canvas.h"

namespace {

constexpr const char* kCommand = "text";
constexpr const char* kUsage = "usage: text \"TEXT\" --font FACE --size PT [--bold] [--italic] OUT.png";
// The face name a font file given by path is known by.
constexpr const char* kFileFace = "Headless Font File";
constexpr int kMargin = 4;

// Strict UTF-8 to UTF-16; false for malformed input.
bool Utf8ToUtf16(const std::string& in, std::u16string* out) {
  for (size_t i = 0; i < in.size();) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    uint32_t c;
    size_t n;
    if (b < 0x80) { c = b; n = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; n = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; n = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; n = 4; }
    else return false;
    if (i + n > in.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(in[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      out->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
    i += n;
  }
  return true;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

int RunText(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string face;
  int points = 0;
  int32_t style = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--font" || arg == "--size") {
      if (i + 1 >= argc) return headless::Fail(kCommand, arg + " needs a value");
      std::string value = argv[++i];
      if (arg == "--font") {
        face = value;
      } else {
        char* end = nullptr;
        long size = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || size < 1 || size > 500)
          return headless::Fail(kCommand, "size must be a whole number of points from 1 to 500");
        points = static_cast<int>(size);
      }
    } else if (arg == "--bold") {
      style |= kFontStyleBold;
    } else if (arg == "--italic") {
      style |= kFontStyleItalic;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2 || face.empty() || points == 0)
    return headless::Fail(kCommand, kUsage);
  std::u16string text;
  if (!Utf8ToUtf16(positional[0], &text))
    return headless::Fail(kCommand, "the text is not valid UTF-8");

  // A face written as a path names a font file; anything else goes through
  // fontconfig.
  std::string face_name = face;
  if (face.find('/') != std::string::npos) {
    if (!GdiFont::Open(face, 12)) return headless::Fail(kCommand, "cannot open font " + face);
    GdiPinFontFile(kFileFace, face);
    face_name = kFileFace;
  }
  for (unsigned char c : face_name)
    if (c >= 0x80) return headless::Fail(kCommand, "face names are ASCII");
  std::u16string face16(face_name.begin(), face_name.end());

  // Measured on a scratch canvas first to size the real one.
  std::vector<int32_t> extents(text.size());
  int32_t width = 0, line_height = 0;
  {
    headless::Canvas scratch(1, 1);
    if (!scratch.ok()) return headless::Fail(kCommand, "cannot make a canvas");
    GraphicsPort* port = scratch.port();
    DeviceFont* font = port->ops->CreateFont(port, face16.c_str(), nullptr, points, style, 0);
    if (!font) return headless::Fail(kCommand, "no font for " + headless_quote(face));
    // Both units of a surrogate pair end where the pair's glyph ends.
    for (size_t i = 0; i < text.size(); ++i) {
      size_t end = i + 1;
      if (IsHigh(text[i]) && end < text.size() && IsLow(text[end])) ++end;
      int32_t extent = port->ops->GetTextWidthN(port, text.c_str(), font, static_cast<int32_t>(end));
      for (; i < end; ++i) extents[i] = extent;
      --i;
    }
    width = port->ops->GetTextWidth(port, text.c_str(), font);
    line_height = port->ops->GetFontHeight(port, font);
    port->ops->DeleteFont(port, font);
  }

  // A picture must stay within what a PNG and the port can hold.
  constexpr int32_t kLargestSide = 32767 - 2 * kMargin;
  if (width > kLargestSide || line_height > kLargestSide) {
    return headless::Fail(kCommand, "the text is too large to draw (" + std::to_string(width) +
                                        " by " + std::to_string(line_height) + " pixels)");
  }
  headless::Canvas canvas(width + 2 * kMargin, line_height + 2 * kMargin);
  if (!canvas.ok()) return headless::Fail(kCommand, "cannot make a canvas");
  GraphicsPort* port = canvas.port();
  DeviceFont* font = port->ops->CreateFont(port, face16.c_str(), nullptr, points, style, 0);
  if (!font) return headless::Fail(kCommand, "no font for " + headless_quote(face));
  port->ops->DrawText(port, kMargin, kMargin, text.c_str(), 0x000000, 0xFFFFFF, 0, font);
  port->ops->DeleteFont(port, font);
  if (!canvas.Finish(positional[1]))
    return headless::Fail(kCommand, "cannot write " + positional[1]);

  std::string line;
  for (size_t i = 0; i < extents.size(); ++i) {
    if (i) line += ' ';
    line += std::to_string(extents[i]);
  }
  std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

LORVASIL_HEADLESS_COMMAND("text",
                          "text \"TEXT\" --font FACE --size PT [--bold] [--italic] OUT.png   "
                          "draw a line of text, print its extents",
                          RunText)
