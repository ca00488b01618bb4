// Character classes of XML 1.0 (letters, combining characters, digits), used by
// the tokenizer to decide what may appear in tag and attribute names.
#pragma once

#include <cstdint>

// Each answers 1 when the UTF-16 unit belongs to the class, otherwise 0.
int32_t IsXmlLetter(char16_t unit);
int32_t IsXmlCombiningChar(char16_t unit);
int32_t IsXmlDigit(char16_t unit);
