// Character references of HTML: the 108 named references and numeric ones.
#pragma once

#include <cstdint>

struct HtmlEntityName {
  const char* name;
  char16_t code;
};

constexpr int32_t kEntityNameCount = 108;
// Ordered by code unit (case-sensitive).
extern const HtmlEntityName EntityNameTable[kEntityNameCount];

// Decodes the reference whose text follows an "&" (terminated text): stores
// the UTF-16 unit and answers the characters used after the "&", or 0 when no
// reference is recognised.  A numeric value that is 0, or wraps to 0 modulo
// 65536, gives U+FFFD; a numeric reference without digits is no reference.
int32_t DecodeEntity(const char16_t* text, char16_t* code);
// The same over at most `available` characters (the text need not be
// terminated).
int32_t DecodeEntityN(const char16_t* text, int32_t available, char16_t* code);

// Decodes every reference of the terminated source into the destination
// (which may be the source itself), terminates it and answers its length.
int32_t DecodeEntities(const char16_t* source, char16_t* destination);
// Decodes the `length` units of the text in place (a NUL among them is an
// ordinary character), writes a terminator and answers the new length.
int32_t DecodeEntitiesInPlace(char16_t* text, int32_t length);
