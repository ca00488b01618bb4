// Interned UTF-16 names: equal names share one allocated copy, so they can
// be compared by pointer.  Each copy carries a 16-bit reference count.
//
// The table is one array of entries, one per bucket.  The atoms of a bucket
// form a circular doubly linked chain whose head is the bucket's own slot;
// further members live in free slots of the array.  A full table answers
// null for a new name, unless it was given room to grow: then it doubles
// its buckets (the texts keep their addresses) up to its limit.
#pragma once

#include <cstddef>
#include <cstdint>

class AtomTable {
 public:
  // n buckets; when the array cannot be allocated the bucket count is 0 and
  // every intern answers null.
  explicit AtomTable(uint32_t bucket_count);
  ~AtomTable();
  AtomTable(const AtomTable&) = delete;
  AtomTable& operator=(const AtomTable&) = delete;

  // The shared copy of the text (case kept), with one more reference; null
  // for a null text, when out of memory or entries, or when the name already
  // holds 65535 references.
  const char16_t* Intern(const char16_t* text);
  // Interns the text with ASCII A-Z folded to a-z.
  const char16_t* InternLowerCase(const char16_t* text);
  // The same for text[0..length), which need not be terminated (a NUL in
  // it ends the name).
  const char16_t* InternLowerCase(const char16_t* text, size_t length);
  // The same for names that come back close together, such as the class
  // names of a page: the atom last interned this way in the name's place
  // (one of kRecent, chosen by the length and the folded first and last
  // units) is compared first, unfolded and unhashed.  A text with capitals,
  // or one that another name has put out of its place, takes the usual way.
  const char16_t* InternLowerCaseRecent(const char16_t* text, size_t length);
  // Drops one reference of an interned text; the last frees it.  Texts that
  // are not interned are ignored.
  void Release(const char16_t* text);
  // The same for an atom this table's Intern handed out (the pointer itself,
  // still referenced): it reaches its count directly, without hashing the
  // text.  Null is ignored.
  void ReleaseInterned(const char16_t* atom);

  // The bucket of a text: HashValue modulo the bucket count.
  uint32_t Hash(const char16_t* text) const;
  // h = 24539; per unit c: h = ((h << 5) + (h >> 2) + c) ^ h (32-bit).
  static uint32_t HashValue(const char16_t* text);

  uint32_t GetBucketCount() const { return bucket_count_; }
  // A full table grows up to this many buckets (default: it never grows).
  void SetGrowthLimit(uint32_t maximum_buckets);
  // The reference count of an interned text (exact match), 0 when absent.
  uint32_t GetRefCount(const char16_t* text) const;

  // Buckets of the engine-wide table and of each style engine's table.
  static constexpr uint32_t kGlobalBuckets = 1973;
  static constexpr uint32_t kStyleBuckets = 349;
  // The engine-wide table grows up to this many times its first size.
  static constexpr uint32_t kGlobalGrowth = 64;

 private:
  // The reference count sits with the text (in front of it, in the same
  // allocation), so that it stays with the text when entries move.
  struct Entry {
    uint32_t hash;  // HashValue of the text, compared before the texts
    uint32_t home;  // bucket whose chain holds the entry; bucket_count_ when free
    char16_t* text;
    Entry* prev;
    Entry* next;
  };

  void AllocateBuckets(uint32_t n);
  void SetBucketCount(uint32_t n);
  uint32_t BucketOf(uint32_t hash) const;
  void RemoveEntry(Entry* entry);
  void FreeAllEntries();
  Entry* TakeFreeEntry();
  void FreeEntry(Entry* entry);
  int FillEntry(Entry* entry, const char16_t* text, uint32_t hash, uint32_t home);
  Entry* Claim(uint32_t h);
  void LinkClaimed(Entry* entry, uint32_t h);
  bool Grow();
  Entry* FindInChain(Entry* head, const char16_t* text, uint32_t hash) const;
  const char16_t* InternHashed(const char16_t* text, uint32_t hash);
  // The folded copy in the scratch buffer, its HashValue in *hash.
  const char16_t* LowerCaseCopy(const char16_t* text, size_t length, uint32_t* hash);
  static void Unlink(Entry* entry);
  static void LinkBefore(Entry* entry, Entry* position);
  // Takes an atom that is about to be freed out of recent_.
  void ForgetRecent(const char16_t* atom);
  static size_t RecentPlace(const char16_t* text, size_t length);

  uint32_t bucket_count_ = 0;
  uint32_t growth_limit_ = 0;
  uint64_t modulo_factor_ = 0;  // for BucketOf
  Entry* entries_ = nullptr;
  Entry free_list_{};  // sentinel: only its links are used
  int32_t scratch_capacity_ = 0;
  char16_t* scratch_ = nullptr;
  // Atoms InternLowerCaseRecent handed out lately, one place for each kind
  // of name (they hold no reference of their own: an atom leaves its place
  // when it is freed).
  static constexpr int kRecent = 32;
  static constexpr size_t kRecentLongest = 64;  // units
  const char16_t* recent_[kRecent] = {};
};

// The engine-wide table of element ids and class names, interned lower-cased.
// CreateAtomTable makes it unless one exists (0; -1 when it cannot be made);
// it grows to kGlobalGrowth times the buckets asked for.
int CreateAtomTable(uint32_t bucket_count);
const char16_t* InternAtom(const char16_t* text);  // null without a table
const char16_t* InternAtom(const char16_t* text, size_t length);
// InternAtom for class names (AtomTable::InternLowerCaseRecent).
const char16_t* InternClassAtom(const char16_t* text, size_t length);
// Drops a reference of an atom InternAtom handed out (AtomTable::ReleaseInterned).
void ReleaseAtom(const char16_t* atom);
void DestroyAtomTable();
AtomTable* GetAtomTable();
