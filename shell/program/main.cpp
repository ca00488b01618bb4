// build/lorvasil: the browser.  It takes no arguments; settings are
// environment variables (see README.md).
#include "shell/application.h"

int main() {
  Application application;
  return application.Run();
}
