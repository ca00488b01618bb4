// An element whose style rules are a table the test fills, for the tests
// of what boxes make of an element's style.
#pragma once

#include <map>
#include <utility>

#include "document/html_element.h"
#include "layout/css_parser.h"
#include "layout/css_properties.h"
#include "layout/css_value.h"

// Rules answer 0 with their value; an inherited one answers 1.
class StyledElement : public HTMLElementContainer {
 public:
  StyledElement() : HTMLElementContainer(nullptr, nullptr) {}
  int LookupStyleRule(int32_t property, CssValue* value) override {
    auto it = rules_.find(property);
    if (it == rules_.end()) return -1;
    if (it->second.first == 1) return 1;
    *value = it->second.second;
    return 0;
  }
  void Keyword(int32_t property, uint32_t keyword) {
    CssValue v{};
    v.words[0] = keyword;
    rules_[property] = {0, v};
  }
  void Length(int32_t property, uint32_t unit, int16_t integer) {
    CssValue v{};
    SetCssValueLength(&v, CssLength{unit, integer, 0});
    rules_[property] = {0, v};
  }
  void BorderWidth(int32_t property, uint32_t unit, int16_t integer) {
    CssValue v{};
    v.words[0] = kCssBorderWidthLength;
    SetCssValueLength(&v, CssLength{unit, integer, 0}, 1);
    rules_[property] = {0, v};
  }
  void BorderKeyword(int32_t property, uint32_t keyword) {
    CssValue v{};
    v.words[0] = kCssBorderWidthKeyword;
    v.words[1] = keyword;
    rules_[property] = {0, v};
  }
  void Inherit(int32_t property) { rules_[property] = {1, CssValue{}}; }
  void Colour(int32_t property, uint32_t rgb) {
    CssValue v{};
    v.words[0] = rgb;
    rules_[property] = {0, v};
  }
  int32_t width_ = 0;
  int32_t GetWidth() override { return width_; }

 private:
  std::map<int32_t, std::pair<int, CssValue>> rules_;
};
