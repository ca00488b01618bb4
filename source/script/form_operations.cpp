/*
 * Keeps one installed FormControlOperations table behind a ServiceHook and answers the radio-ring
 * step from it. NextRadioOf returns its own argument when the table has no NextRadio or that gives
 * null; a null radio yields null.
 */
#include "script/form_operations.h"

#include "platform/service_hook.h"

namespace {

ServiceHook<FormControlOperations> g_form_operations("form control operations");

}  // namespace

void InstallFormControlOperations(const FormControlOperations* operations) {
  g_form_operations.Install(operations);
}

const FormControlOperations* InstalledFormControlOperations() { return g_form_operations.Installed(); }

const FormControlOperations& GetFormControlOperations() { return g_form_operations.Get(); }

HTMLElement* NextRadioOf(HTMLElement* radio) {
  const FormControlOperations& operations = GetFormControlOperations();
  HTMLElement* next = operations.NextRadio && radio ? operations.NextRadio(radio) : nullptr;
  return next ? next : radio;
}
