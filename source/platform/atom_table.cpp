#include "platform/atom_table.h"

#include <new>

#include "platform/block_pool.h"
#include "platform/sys.h"

namespace {

constexpr int32_t kScratchStep = 256;
constexpr uint16_t kMaxCount = 65535;

// What sits in front of every interned text, in the same block: the text's
// hash, its reference count and its length.  An atom handed out reaches them
// without a lookup.  Blocks come from the block pool (most names are short).
struct TextHeader {
  uint32_t hash;
  uint16_t count;
  uint16_t length;  // in units; kLongText for a longer text
};
static_assert(sizeof(TextHeader) % alignof(char16_t) == 0, "the text follows the header");
constexpr uint16_t kLongText = 0xFFFF;

TextHeader* HeaderOf(const char16_t* text) {
  return reinterpret_cast<TextHeader*>(const_cast<char16_t*>(text)) - 1;
}

size_t TextBlockBytes(size_t length) { return sizeof(TextHeader) + (length + 1) * sizeof(char16_t); }

void FreeText(char16_t* text) {
  if (!text) return;
  TextHeader* header = HeaderOf(text);
  size_t length = header->length == kLongText ? sys_wcslen(text) : header->length;
  block_pool::Free(header, TextBlockBytes(length));
}

// 2^64 / d rounded up: with it, a % d is two multiplications (exact for
// every 32-bit a and d > 0).
uint64_t ModuloFactor(uint32_t d) { return d ? UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1 : 0; }

uint32_t FastModulo(uint32_t a, uint64_t factor, uint32_t d) {
  uint64_t low = factor * a;
  return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * d) >> 64);
}

// One unit's step of the table's hash.
inline uint32_t HashStep(uint32_t h, char16_t c) { return ((h << 5) + (h >> 2) + c) ^ h; }
constexpr uint32_t kHashStart = 24539;

bool SameUnits(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace

AtomTable::AtomTable(uint32_t bucket_count) {
  free_list_.prev = free_list_.next = &free_list_;
  AllocateBuckets(bucket_count);
}

AtomTable::~AtomTable() {
  for (uint32_t i = 0; i < bucket_count_; ++i) FreeText(entries_[i].text);
  sys_free(entries_);
  sys_free(scratch_);
}

void AtomTable::AllocateBuckets(uint32_t n) {
  entries_ = n ? static_cast<Entry*>(sys_calloc(n, sizeof(Entry))) : nullptr;
  SetBucketCount(entries_ ? n : 0);
  FreeAllEntries();
}

void AtomTable::FreeAllEntries() {
  free_list_.prev = free_list_.next = &free_list_;
  // Each entry goes first on the list, so the highest slot ends up first.
  for (uint32_t i = 0; i < bucket_count_; ++i) {
    Entry* e = &entries_[i];
    FreeText(e->text);
    e->text = nullptr;
    e->home = bucket_count_;
    LinkBefore(e, free_list_.next);
  }
}

uint32_t AtomTable::HashValue(const char16_t* text) {
  uint32_t h = kHashStart;
  for (; *text; ++text) h = HashStep(h, *text);
  return h;
}

void AtomTable::SetBucketCount(uint32_t n) {
  bucket_count_ = n;
  modulo_factor_ = ModuloFactor(n);
}

uint32_t AtomTable::BucketOf(uint32_t hash) const {
  return FastModulo(hash, modulo_factor_, bucket_count_);
}

uint32_t AtomTable::Hash(const char16_t* text) const {
  return bucket_count_ ? BucketOf(HashValue(text)) : 0;
}

void AtomTable::Unlink(Entry* entry) {
  entry->prev->next = entry->next;
  entry->next->prev = entry->prev;
  entry->prev = entry->next = entry;
}

void AtomTable::LinkBefore(Entry* entry, Entry* position) {
  entry->prev = position->prev;
  entry->next = position;
  position->prev->next = entry;
  position->prev = entry;
}

AtomTable::Entry* AtomTable::TakeFreeEntry() {
  Entry* e = free_list_.next;
  if (e == &free_list_) return nullptr;
  Unlink(e);
  return e;
}

void AtomTable::FreeEntry(Entry* entry) {
  FreeText(entry->text);
  entry->text = nullptr;
  entry->home = bucket_count_;
  LinkBefore(entry, free_list_.next);
}

int AtomTable::FillEntry(Entry* entry, const char16_t* text, uint32_t hash, uint32_t home) {
  size_t length = sys_wcslen(text);
  if (length > SIZE_MAX / 4) return -1;
  auto* header = static_cast<TextHeader*>(block_pool::Allocate(TextBlockBytes(length)));
  if (!header) return -1;
  header->hash = hash;
  header->count = 1;
  header->length = length < kLongText ? static_cast<uint16_t>(length) : kLongText;
  auto* copy = reinterpret_cast<char16_t*>(header + 1);
  sys_memcpy(copy, text, (length + 1) * sizeof(char16_t));
  entry->text = copy;
  entry->hash = hash;
  entry->home = home;
  return 0;
}

AtomTable::Entry* AtomTable::FindInChain(Entry* head, const char16_t* text, uint32_t hash) const {
  Entry* e = head;
  do {
    if (e->text == text) return e;  // an atom handed out
    if (e->hash == hash && SameUnits(e->text, text)) return e;
    e = e->next;
  } while (e != head);
  return nullptr;
}

// A slot for a new member of bucket h, not yet filled or linked: a free
// entry when the bucket's own slot heads its chain; otherwise the bucket's
// slot itself, after the member of another chain that sat there has moved
// to a free entry.  Null when no entry is free.
AtomTable::Entry* AtomTable::Claim(uint32_t h) {
  Entry* s = &entries_[h];
  if (s->home == h) return TakeFreeEntry();
  if (s->home != bucket_count_) {
    // s holds a member of another bucket's chain: move it to a free entry,
    // taking over its place in that chain.
    Entry* e = TakeFreeEntry();
    if (!e) return nullptr;
    e->text = s->text;
    e->hash = s->hash;
    e->home = s->home;
    e->prev = s->prev;
    e->next = s->next;
    e->prev->next = e;
    e->next->prev = e;
    s->text = nullptr;
    s->prev = s->next = s;
  } else {
    Unlink(s);  // from the free list
  }
  return s;
}

// Links a claimed and filled entry into bucket h's chain.
void AtomTable::LinkClaimed(Entry* e, uint32_t h) {
  Entry* s = &entries_[h];
  if (e == s) {
    s->prev = s->next = s;
  } else {
    LinkBefore(e, s);  // at the end of the chain
  }
}

const char16_t* AtomTable::Intern(const char16_t* text) {
  if (!text || !entries_) return nullptr;
  return InternHashed(text, HashValue(text));
}

const char16_t* AtomTable::InternHashed(const char16_t* text, uint32_t hash) {
  uint32_t h = BucketOf(hash);
  Entry* s = &entries_[h];
  if (s->home == h) {
    if (Entry* match = FindInChain(s, text, hash)) {
      TextHeader* header = HeaderOf(match->text);
      if (header->count == kMaxCount) return nullptr;
      ++header->count;
      return match->text;
    }
  }
  Entry* e = Claim(h);
  if (!e) {
    // Full: a table that may grow does, and the text is placed anew.
    return Grow() ? InternHashed(text, hash) : nullptr;
  }
  if (FillEntry(e, text, hash, h) != 0) {
    FreeEntry(e);
    return nullptr;
  }
  LinkClaimed(e, h);
  return e->text;
}

void AtomTable::SetGrowthLimit(uint32_t maximum_buckets) { growth_limit_ = maximum_buckets; }

// Twice the buckets (up to the limit); every text keeps its address and
// count, so atoms handed out stay valid.
bool AtomTable::Grow() {
  if (!entries_ || bucket_count_ >= growth_limit_) return false;
  uint32_t old_count = bucket_count_;
  uint32_t n = old_count > (growth_limit_ - 1) / 2 ? growth_limit_ : old_count * 2 + 1;
  Entry* fresh = static_cast<Entry*>(sys_calloc(n, sizeof(Entry)));
  if (!fresh) return false;
  Entry* old = entries_;
  entries_ = fresh;
  SetBucketCount(n);
  FreeAllEntries();
  for (uint32_t i = 0; i < old_count; ++i) {
    if (!old[i].text) continue;
    uint32_t h = BucketOf(old[i].hash);
    Entry* e = Claim(h);  // never null: the new table has more entries
    e->text = old[i].text;
    e->hash = old[i].hash;
    e->home = h;
    LinkClaimed(e, h);
  }
  sys_free(old);
  return true;
}

const char16_t* AtomTable::LowerCaseCopy(const char16_t* text, size_t length, uint32_t* hash) {
  if (length + 1 > static_cast<size_t>(INT32_MAX - kScratchStep)) return nullptr;
  int32_t needed = static_cast<int32_t>(length + 1);
  if (needed > scratch_capacity_) {
    int32_t capacity = (needed + kScratchStep - 1) / kScratchStep * kScratchStep;
    void* grown = sys_realloc(scratch_, static_cast<size_t>(capacity) * sizeof(char16_t));
    if (!grown) return nullptr;
    scratch_ = static_cast<char16_t*>(grown);
    scratch_capacity_ = capacity;
  }
  // The copy ends at a NUL inside the range, as the hash does.
  uint32_t h = kHashStart;
  size_t i = 0;
  for (; i < length && text[i]; ++i) {
    char16_t c = text[i];
    c = (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + ('a' - 'A')) : c;
    scratch_[i] = c;
    h = HashStep(h, c);
  }
  scratch_[i] = 0;
  *hash = h;
  return scratch_;
}

const char16_t* AtomTable::InternLowerCase(const char16_t* text) {
  return text ? InternLowerCase(text, sys_wcslen(text)) : nullptr;
}

const char16_t* AtomTable::InternLowerCase(const char16_t* text, size_t length) {
  if (!text || !entries_) return nullptr;
  uint32_t hash = 0;
  const char16_t* lower = LowerCaseCopy(text, length, &hash);
  return lower ? InternHashed(lower, hash) : nullptr;
}

// A name's place among the recent atoms: by its length and its first and
// last units, folded, so that a name and its atom have the same place.
size_t AtomTable::RecentPlace(const char16_t* text, size_t length) {
  auto fold = [](char16_t c) -> size_t { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
  return (length * 7 + fold(text[0]) + fold(text[length - 1]) * 3) % kRecent;
}

const char16_t* AtomTable::InternLowerCaseRecent(const char16_t* text, size_t length) {
  if (!text || !entries_) return nullptr;
  if (length == 0 || length >= kRecentLongest) return InternLowerCase(text, length);
  const size_t place = RecentPlace(text, length);
  if (const char16_t* atom = recent_[place]) {
    TextHeader* header = HeaderOf(atom);
    // An atom is folded and holds no NUL, so an equal text needs neither.
    size_t same = 0;
    if (header->length == length) {
      while (same < length && atom[same] == text[same]) ++same;
    }
    if (same == length) {
      if (header->count == kMaxCount) return nullptr;
      ++header->count;
      return atom;
    }
  }
  // An atom shorter than the text (a NUL ended it) belongs to another place.
  const char16_t* atom = InternLowerCase(text, length);
  if (atom && HeaderOf(atom)->length == length) recent_[place] = atom;
  return atom;
}

void AtomTable::ForgetRecent(const char16_t* atom) {
  size_t length = HeaderOf(atom)->length;
  if (length == 0 || length >= kRecentLongest) return;
  const size_t place = RecentPlace(atom, length);
  if (recent_[place] == atom) recent_[place] = nullptr;
}

void AtomTable::Release(const char16_t* text) {
  if (!text || !entries_) return;
  uint32_t hash = HashValue(text);
  uint32_t h = BucketOf(hash);
  Entry* s = &entries_[h];
  if (s->home != h) return;
  Entry* e = FindInChain(s, text, hash);
  if (!e) return;
  if (--HeaderOf(e->text)->count > 0) return;
  RemoveEntry(e);
}

void AtomTable::ReleaseInterned(const char16_t* atom) {
  if (!atom || !entries_) return;
  TextHeader* header = HeaderOf(atom);
  if (--header->count > 0) return;
  // The last reference: the entry is found by its address in its chain.
  Entry* s = &entries_[BucketOf(header->hash)];
  Entry* e = s;
  while (e->text != atom) {
    e = e->next;
    if (e == s) return;  // not in this table (never happens for an atom)
  }
  RemoveEntry(e);
}

// Takes an entry whose count has gone to 0 out of its chain and frees its text.
void AtomTable::RemoveEntry(Entry* e) {
  ForgetRecent(e->text);
  Entry* s = &entries_[e->home];
  if (e == s && s->next != s) {
    // Keep the chain's head in its home slot: the head takes over the next
    // member's text, which must therefore not be freed with that member.
    Entry* m = s->next;
    FreeText(s->text);
    s->text = m->text;
    s->hash = m->hash;
    s->home = m->home;
    m->text = nullptr;
    Unlink(m);
    FreeEntry(m);
  } else if (e == s) {
    FreeEntry(s);
  } else {
    Unlink(e);
    FreeEntry(e);
  }
}

uint32_t AtomTable::GetRefCount(const char16_t* text) const {
  if (!text || !entries_) return 0;
  uint32_t hash = HashValue(text);
  uint32_t h = BucketOf(hash);
  const Entry* s = &entries_[h];
  if (s->home != h) return 0;
  const Entry* e = FindInChain(const_cast<Entry*>(s), text, hash);
  return e ? HeaderOf(e->text)->count : 0;
}

// --- The engine-wide table ----------------------------------------------------

namespace {

AtomTable* g_atoms = nullptr;

}  // namespace

int CreateAtomTable(uint32_t bucket_count) {
  if (g_atoms) return 0;
  void* block = sys_malloc(sizeof(AtomTable));
  if (!block) return -1;
  g_atoms = new (block) AtomTable(bucket_count);
  // Pages name far more ids and classes than the first buckets hold.
  g_atoms->SetGrowthLimit(bucket_count * AtomTable::kGlobalGrowth);
  return 0;
}

const char16_t* InternAtom(const char16_t* text) {
  return g_atoms ? g_atoms->InternLowerCase(text) : nullptr;
}

const char16_t* InternAtom(const char16_t* text, size_t length) {
  return g_atoms ? g_atoms->InternLowerCase(text, length) : nullptr;
}

const char16_t* InternClassAtom(const char16_t* text, size_t length) {
  return g_atoms ? g_atoms->InternLowerCaseRecent(text, length) : nullptr;
}

void ReleaseAtom(const char16_t* atom) {
  if (g_atoms) g_atoms->ReleaseInterned(atom);
}

void DestroyAtomTable() {
  if (!g_atoms) return;
  g_atoms->~AtomTable();
  sys_free(g_atoms);
  g_atoms = nullptr;
}

AtomTable* GetAtomTable() { return g_atoms; }
