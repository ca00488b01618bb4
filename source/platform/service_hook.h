// Services that a lower layer needs from a higher one (the style engine and
// the cookie store for the tree builder, the script layer for SCRIPT
// elements, the loaders for documents, the view for page loads) are tables
// of operations that the higher layer installs at start-up.  ServiceHook
// holds one such table.
//
// Installing the table's empty form (every entry null) says on purpose that
// the service is absent, as a test or a tool without that layer does; the
// callers then do without it.  A hook that nobody installed at all is a
// fault of the start-up: when a caller needs it, debug builds stop with an
// assertion naming the hook, and release builds print one line naming it on
// stderr (once per hook) and go on as if the empty table were installed.
#pragma once

// Reports that the named hook was needed and never installed (see above).
void ReportMissingHook(const char* name);
// Whether a missing hook stops the program: true in debug builds, false in
// release builds, until a test changes it.
void SetMissingHookIsFatal(bool fatal);
bool GetMissingHookIsFatal();

template <typename Table>
class ServiceHook {
 public:
  explicit constexpr ServiceHook(const char* name) : name_(name) {}

  // Installs the table (not copied; it must outlive its use).  Null takes
  // the hook back to "never installed".
  void Install(const Table* table) { table_ = table; }
  // The installed table, or null when none was installed.
  const Table* Installed() const { return table_; }
  // The installed table for a caller that needs the service now; when none
  // was installed the hook is reported and the empty table answered.
  const Table& Get() const {
    if (table_ == nullptr) {
      ReportMissingHook(name_);
      return kNone;
    }
    return *table_;
  }

 private:
  static constexpr Table kNone{};
  const char* name_;
  const Table* table_ = nullptr;
};
