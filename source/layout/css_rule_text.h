// Rules as text, for printing what the style engine was handed (the
// headless tool, tests and the fuzz harness).
//
// A selector: its compounds outermost first, one space apart; a compound is
// its tag in lower case ("?" for an unknown tag), "#id", ".class" and
// ":name" per pseudo-class (":?" for an unknown one), or "(empty)" when it
// names nothing.  A declaration: "name: value" in lower case with
// " !important" after an important one; the value as FormatCssValueByKind
// writes it, texts quoted with C escapes, URLs as url("...") or none,
// "inherit", or "(empty)".
#pragma once

#include <string>

#include "layout/css_parser.h"

std::string CssSelectorText(const CssSelector* selector);
std::string CssDeclarationText(const CssDeclaration& declaration);
