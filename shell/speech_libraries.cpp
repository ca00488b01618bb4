/*
 * Keeps one lazily loading object for each speech library and sends every accessor through it, so
 * all callers share one load and the file overrides act on that same object.
 */
#include "shell/speech_libraries.h"

#include <utility>

namespace {

// Never destroyed: a speech thread may still be synthesizing at exit.
PortLazyLibrary<ShellFlite>& Flite() {
  // The static is initialized once even when two threads arrive together, so both get the same
  // object.
  static auto* library =
      new PortLazyLibrary<ShellFlite>({"libflite.so.1", "libflite_usenglish.so.1",
                                       "libflite_cmulex.so.1", "libflite_cmu_us_kal.so.1"});
  return *library;
}

PortLazyLibrary<ShellSphinx>& Sphinx() {
  static auto* library =
      new PortLazyLibrary<ShellSphinx>({"libsphinxbase.so.3", "libpocketsphinx.so.3"});
  return *library;
}

}  // namespace

const ShellFlite* shell_flite(std::string* error) { return Flite().Get(error); }
const ShellSphinx* shell_sphinx(std::string* error) { return Sphinx().Get(error); }
const ShellFlite* shell_flite_if_loaded() { return Flite().IfLoaded(); }

bool shell_flite_use_libraries(std::vector<std::string> files) {
  return Flite().UseFiles(std::move(files));
}
bool shell_sphinx_use_libraries(std::vector<std::string> files) {
  return Sphinx().UseFiles(std::move(files));
}
