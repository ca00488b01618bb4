// What the script classes ask of form controls beyond the element base: a
// radio's same-name ring, a script setting a SELECT's option count, and a
// form's submission.  The form code installs the table; until it does, the
// script layer installs the empty one, so each radio is a ring of itself,
// the option count stays as the tree has it and a script's submit does
// nothing.
#pragma once

#include <cstdint>

class HTMLElement;

struct FormControlOperations {
  // The next radio of the radio's same-name ring (the radio itself when alone).
  HTMLElement* (*NextRadio)(HTMLElement* radio) = nullptr;
  // options.length = n on the SELECT (n already clamped to -32767..32767).
  void (*SetSelectLength)(HTMLElement* select, int32_t length) = nullptr;
  // Submits the form with no submitter: 1 when the submission goes to the
  // form's own document, which it will replace.
  int (*SubmitForm)(HTMLElement* form) = nullptr;
};

void InstallFormControlOperations(const FormControlOperations* operations);
const FormControlOperations* InstalledFormControlOperations();
const FormControlOperations& GetFormControlOperations();

// The radio after `radio` in its ring; the radio itself when it is alone or
// no ring is known.
HTMLElement* NextRadioOf(HTMLElement* radio);
