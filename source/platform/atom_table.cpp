#include "platform/atom_table.h"

#include <new>

#include "platform/sys.h"

namespace {

constexpr int32_t kScratchStep = 256;
constexpr uint16_t kMaxCount = 65535;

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
  for (uint32_t i = 0; i < bucket_count_; ++i) sys_free(entries_[i].text);
  sys_free(entries_);
  sys_free(scratch_);
}

void AtomTable::AllocateBuckets(uint32_t n) {
  entries_ = n ? static_cast<Entry*>(sys_calloc(n, sizeof(Entry))) : nullptr;
  bucket_count_ = entries_ ? n : 0;
  FreeAllEntries();
}

void AtomTable::FreeAllEntries() {
  free_list_.prev = free_list_.next = &free_list_;
  // Each entry goes first on the list, so the highest slot ends up first.
  for (uint32_t i = 0; i < bucket_count_; ++i) {
    Entry* e = &entries_[i];
    sys_free(e->text);
    e->text = nullptr;
    e->count = 0;
    e->home = bucket_count_;
    LinkBefore(e, free_list_.next);
  }
}

uint32_t AtomTable::HashValue(const char16_t* text) {
  uint32_t h = 24539;
  for (; *text; ++text) h = ((h << 5) + (h >> 2) + *text) ^ h;
  return h;
}

uint32_t AtomTable::Hash(const char16_t* text) const {
  return bucket_count_ ? HashValue(text) % bucket_count_ : 0;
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
  sys_free(entry->text);
  entry->text = nullptr;
  entry->count = 0;
  entry->home = bucket_count_;
  LinkBefore(entry, free_list_.next);
}

int AtomTable::FillEntry(Entry* entry, const char16_t* text, uint32_t hash, uint32_t home) {
  size_t n = sys_wcslen(text) + 1;
  char16_t* copy = static_cast<char16_t*>(sys_malloc(n * sizeof(char16_t)));
  if (!copy) return -1;
  sys_memcpy(copy, text, n * sizeof(char16_t));
  entry->text = copy;
  entry->hash = hash;
  entry->count = 1;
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
    e->count = s->count;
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
  uint32_t hash = HashValue(text);
  uint32_t h = hash % bucket_count_;
  Entry* s = &entries_[h];
  if (s->home == h) {
    if (Entry* match = FindInChain(s, text, hash)) {
      if (match->count == kMaxCount) return nullptr;
      ++match->count;
      return match->text;
    }
  }
  Entry* e = Claim(h);
  if (!e) {
    // Full: a table that may grow does, and the text is placed anew.
    return Grow() ? Intern(text) : nullptr;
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
  bucket_count_ = n;
  FreeAllEntries();
  for (uint32_t i = 0; i < old_count; ++i) {
    if (!old[i].text) continue;
    uint32_t h = old[i].hash % bucket_count_;
    Entry* e = Claim(h);  // never null: the new table has more entries
    e->text = old[i].text;
    e->hash = old[i].hash;
    e->count = old[i].count;
    e->home = h;
    LinkClaimed(e, h);
  }
  sys_free(old);
  return true;
}

const char16_t* AtomTable::LowerCaseCopy(const char16_t* text) {
  size_t length = sys_wcslen(text);
  if (length + 1 > static_cast<size_t>(INT32_MAX - kScratchStep)) return nullptr;
  int32_t needed = static_cast<int32_t>(length + 1);
  if (needed > scratch_capacity_) {
    int32_t capacity = (needed + kScratchStep - 1) / kScratchStep * kScratchStep;
    void* grown = sys_realloc(scratch_, static_cast<size_t>(capacity) * sizeof(char16_t));
    if (!grown) return nullptr;
    scratch_ = static_cast<char16_t*>(grown);
    scratch_capacity_ = capacity;
  }
  for (size_t i = 0; i <= length; ++i) {
    char16_t c = text[i];
    scratch_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + ('a' - 'A')) : c;
  }
  return scratch_;
}

const char16_t* AtomTable::InternLowerCase(const char16_t* text) {
  if (!text) return nullptr;
  const char16_t* lower = LowerCaseCopy(text);
  return lower ? Intern(lower) : nullptr;
}

void AtomTable::Release(const char16_t* text) {
  if (!text || !entries_) return;
  uint32_t hash = HashValue(text);
  uint32_t h = hash % bucket_count_;
  Entry* s = &entries_[h];
  if (s->home != h) return;
  Entry* e = FindInChain(s, text, hash);
  if (!e) return;
  if (--e->count > 0) return;

  if (e == s && s->next != s) {
    // Keep the chain's head in its home slot: the head takes over the next
    // member's text, which must therefore not be freed with that member.
    Entry* m = s->next;
    sys_free(s->text);
    s->text = m->text;
    s->hash = m->hash;
    s->home = m->home;
    s->count = m->count;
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
  uint32_t h = hash % bucket_count_;
  const Entry* s = &entries_[h];
  if (s->home != h) return 0;
  const Entry* e = FindInChain(const_cast<Entry*>(s), text, hash);
  return e ? e->count : 0;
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

void ReleaseAtom(const char16_t* text) {
  if (g_atoms) g_atoms->Release(text);
}

void DestroyAtomTable() {
  if (!g_atoms) return;
  g_atoms->~AtomTable();
  sys_free(g_atoms);
  g_atoms = nullptr;
}

AtomTable* GetAtomTable() { return g_atoms; }
