/*
 * Installs the local, file and HTTP scheme handlers, in that order.
 */
#include "net/scheme_handlers.h"

#include "net/file_scheme.h"
#include "net/http_scheme.h"
#include "net/local_scheme.h"

void InstallSchemeHandlers() {
  InstallLocalScheme();
  InstallFileScheme();
  InstallHttpScheme();
}
