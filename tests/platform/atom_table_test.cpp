/*
 * Exercises the atom table, which keeps one counted copy of each distinct UTF-16 name so that
 * equal names can be compared by address. Interning adds a reference and returns the stored text;
 * releasing takes one off, and at zero the name is gone and its slot can be used again. Colliding
 * names are chained through the slots, so several tests force collisions, moves and growth, then
 * check that addresses and counts are unchanged. The global-table test creates and destroys
 * process-wide state.
 */
#include "platform/atom_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/sys.h"

namespace {

std::u16string Name(int i) {
  std::string s = "n" + std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

// Names 0, 1, 2 ... whose bucket is `bucket`, skipping those in `skip`.
std::vector<std::u16string> NamesInBucket(const AtomTable& table, uint32_t bucket, int count) {
  // The search has no upper bound on i: it ends once enough names hash to the bucket, so bucket
  // must be below the table's bucket count.
  std::vector<std::u16string> names;
  for (int i = 0; static_cast<int>(names.size()) < count; ++i) {
    std::u16string n = Name(i);
    if (table.Hash(n.c_str()) == bucket) names.push_back(n);
  }
  return names;
}

TEST(AtomTable, HashFollowsTheDocumentedRecurrence) {
  uint32_t h = 24539;
  // Unsigned arithmetic wraps, as the hash needs. From 24539, 'B' (66) gives (785248 + 6134 + 66)
  // ^ 24539 = 805955, the h used for the next unit.
  for (char16_t c : std::u16string(u"Body\u00E9")) h = ((h << 5) + (h >> 2) + c) ^ h;
  EXPECT_EQ(AtomTable::HashValue(u"Body\u00E9"), h);
  EXPECT_EQ(AtomTable::HashValue(u""), 24539u);
  AtomTable table(1973);
  EXPECT_EQ(table.Hash(u"Body\u00E9"), h % 1973);
}

TEST(AtomTable, EqualNamesShareOneCopy) {
  AtomTable table(349);
  const char16_t* a = table.Intern(u"main");
  std::u16string same = u"main";
  const char16_t* b = table.Intern(same.c_str());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, same.c_str());
  EXPECT_EQ(table.GetRefCount(u"main"), 2u);
  EXPECT_NE(table.Intern(u"Main"), a);  // Intern keeps case
  EXPECT_EQ(table.InternLowerCase(u"MAIN"), a);
  EXPECT_EQ(table.GetRefCount(u"main"), 3u);

  std::u16string long_name(1000, u'Q');
  const char16_t* lower = table.InternLowerCase(long_name.c_str());
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(std::u16string(lower), std::u16string(1000, u'q'));

  EXPECT_EQ(table.Intern(nullptr), nullptr);
  table.Release(nullptr);
  table.Release(u"never interned");
}

TEST(AtomTable, ReleasingTheChainHeadKeepsTheNextMemberIntact) {
  AtomTable table(7);
  // A shared bucket puts all three on one chain, with names[0] in the home slot. Its count is 1,
  // so a single release removes it while two members still hang behind it.
  std::vector<std::u16string> names = NamesInBucket(table, 2, 3);
  const char16_t* head = table.Intern(names[0].c_str());
  const char16_t* second = table.Intern(names[1].c_str());
  const char16_t* third = table.Intern(names[2].c_str());
  table.Release(head);  // the home slot takes over the second member

  // Reuse freed memory so a text freed by mistake would show as garbage.
  std::vector<char16_t*> scribble;
  for (int i = 0; i < 16; ++i) {
    // Asking for the size of names[1]'s text makes the allocator likely to hand that block back if
    // it was freed; filling it through the terminator makes the damage visible.
    char16_t* p = static_cast<char16_t*>(sys_malloc((names[1].size() + 1) * sizeof(char16_t)));
    for (size_t j = 0; j <= names[1].size(); ++j) p[j] = u'#';
    scribble.push_back(p);
  }
  EXPECT_EQ(std::u16string(second), names[1]);
  EXPECT_EQ(table.Intern(names[1].c_str()), second);
  EXPECT_EQ(table.GetRefCount(names[1].c_str()), 2u);
  EXPECT_EQ(table.Intern(names[2].c_str()), third);
  EXPECT_EQ(table.GetRefCount(names[0].c_str()), 0u);
  for (char16_t* p : scribble) sys_free(p);
  // Tear-down frees each text once.
}

TEST(AtomTable, ANameTakesBackItsHomeSlotFromADisplacedMember) {
  AtomTable table(7);
  // Free slots are handed out highest first, so the second member of bucket
  // 1 lands in slot 6.
  std::vector<std::u16string> chain = NamesInBucket(table, 1, 2);
  // This name's home is slot 6, held by the displaced chain[1]. Interning it must move that member
  // elsewhere and keep it linked to bucket 1, or a lookup would miss it.
  std::u16string owner = NamesInBucket(table, 6, 1)[0];
  const char16_t* head = table.Intern(chain[0].c_str());
  const char16_t* member = table.Intern(chain[1].c_str());
  const char16_t* own = table.Intern(owner.c_str());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(std::u16string(own), owner);
  EXPECT_EQ(table.Intern(chain[1].c_str()), member);  // moved, still findable
  EXPECT_EQ(table.GetRefCount(chain[1].c_str()), 2u);
  EXPECT_EQ(table.Intern(chain[0].c_str()), head);
  // head was interned twice above, so the second release removes it, and chain[1] has to stay
  // reachable from bucket 1.
  table.Release(head);
  table.Release(head);
  EXPECT_EQ(table.Intern(chain[1].c_str()), member);
  EXPECT_EQ(table.GetRefCount(owner.c_str()), 1u);
}

TEST(AtomTable, AFullTableRefusesNewNamesButCountsKnownOnes) {
  AtomTable table(3);
  std::vector<std::u16string> stored;
  // Three different names fit whatever their hashes, because a collision can use any free slot.
  // With no growth limit set, the three slots are the whole capacity.
  for (int i = 0; stored.size() < 3; ++i) {
    std::u16string n = Name(i);
    ASSERT_NE(table.Intern(n.c_str()), nullptr);
    stored.push_back(n);
  }
  for (int i = 100; i < 120; ++i) EXPECT_EQ(table.Intern(Name(i).c_str()), nullptr);
  for (const std::u16string& n : stored) {
    EXPECT_NE(table.Intern(n.c_str()), nullptr);
    EXPECT_EQ(table.GetRefCount(n.c_str()), 2u);
  }
}

TEST(AtomTable, CountStopsAt65535) {
  AtomTable table(349);
  const char16_t* atom = nullptr;
  for (int i = 0; i < 65535; ++i) atom = table.Intern(u"id");
  EXPECT_EQ(table.GetRefCount(u"id"), 65535u);
  // One more reference is refused with null instead of wrapping to 0, which would lose track of
  // live references. After one release the count is 65534 and there is room again.
  EXPECT_EQ(table.Intern(u"id"), nullptr);
  table.Release(atom);
  EXPECT_EQ(table.Intern(u"id"), atom);
}

TEST(AtomTable, OutOfMemoryGivesNull) {
  // 0 makes sys allocations fail and -1 ends that. Here the slot array itself is refused, leaving
  // 0 buckets, so the calls below have to give up before reducing a hash modulo 0.
  sys_debug_fail_allocations(0);
  AtomTable no_array(349);
  sys_debug_fail_allocations(-1);
  EXPECT_EQ(no_array.GetBucketCount(), 0u);
  EXPECT_EQ(no_array.Intern(u"a"), nullptr);
  EXPECT_EQ(no_array.InternLowerCase(u"a"), nullptr);
  no_array.Release(u"a");

  AtomTable table(7);
  sys_debug_fail_allocations(0);
  EXPECT_EQ(table.Intern(u"a"), nullptr);  // the copy cannot be made
  EXPECT_EQ(table.InternLowerCase(u"B"), nullptr);  // nor the scratch buffer
  sys_debug_fail_allocations(-1);
  EXPECT_NE(table.Intern(u"a"), nullptr);  // the slot went back to the free list
  EXPECT_EQ(table.GetRefCount(u"a"), 1u);
}

// Random interns and releases on a small table, checked against a plain map.
TEST(AtomTable, MatchesAReferenceModelUnderRandomUse) {
  for (uint32_t buckets : {5u, 13u, 31u}) {
    SCOPED_TRACE(buckets);
    AtomTable table(buckets);
    std::map<std::u16string, std::pair<const char16_t*, uint32_t>> model;
    // Seeding with the bucket count keeps a failure repeatable. The 40 possible names outnumber
    // even 31 slots, so a run can fill the table as well as build chains and reuse slots.
    std::mt19937 random(buckets);
    for (int step = 0; step < 4000; ++step) {
      std::u16string n = Name(static_cast<int>(random() % 40));
      auto found = model.find(n);
      if (random() % 2) {
        const char16_t* atom = table.Intern(n.c_str());
        if (found != model.end()) {
          ASSERT_EQ(atom, found->second.first);
          ++found->second.second;
        } else if (model.size() < buckets) {
          ASSERT_NE(atom, nullptr);
          model[n] = {atom, 1};
        } else {
          ASSERT_EQ(atom, nullptr);  // full
        }
      } else if (found != model.end()) {
        table.Release(found->second.first);
        if (--found->second.second == 0) model.erase(found);
      }
      // Checking all 40 names after each step catches damage to a name other than the one just
      // used, such as a chain cut by a move.
      for (int i = 0; i < 40; ++i) {
        std::u16string m = Name(i);
        auto it = model.find(m);
        ASSERT_EQ(table.GetRefCount(m.c_str()), it == model.end() ? 0u : it->second.second) << step;
        if (it != model.end()) {
          ASSERT_EQ(std::u16string(it->second.first), m);
        }
      }
    }
  }
}

// Class names come through a short list of recent atoms: whatever the mix of
// ways in, cases and releases (names freed and made again at other
// addresses), every answer is the name's one atom with the right count.
TEST(AtomTable, RecentNamesAreTheSameAtomsWithTheSameCounts) {
  const std::vector<std::u16string> names = {u"line", u"lineno", u"LINE", u"Code", u"code",
                                             u"a", u"b", u"ttc", u"ttdef", u"comment",
                                             u"keyword", u"keywordflow", u"x9", u"y9"};
  AtomTable table(13);
  table.SetGrowthLimit(1000);
  std::map<std::u16string, std::vector<const char16_t*>> held;  // by folded name
  std::mt19937 random(7);
  auto fold = [](std::u16string n) {
    for (char16_t& c : n) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + ('a' - 'A'));
    }
    return n;
  };
  for (int step = 0; step < 20000; ++step) {
    const std::u16string& n = names[random() % names.size()];
    std::vector<const char16_t*>& atoms = held[fold(n)];
    if (random() % 3 != 0 || atoms.empty()) {
      const char16_t* atom = random() % 4 != 0 ? table.InternLowerCaseRecent(n.data(), n.size())
                                               : table.InternLowerCase(n.data(), n.size());
      ASSERT_NE(atom, nullptr);
      ASSERT_EQ(std::u16string(atom), fold(n)) << step;
      if (!atoms.empty()) {
        ASSERT_EQ(atom, atoms.front()) << step;
      }
      // One pointer is kept per reference, so the vector's size is the expected count and each pop
      // matches one release.
      atoms.push_back(atom);
    } else {
      // Releasing everything at times frees the name.
      size_t drop = random() % 2 ? atoms.size() : 1;
      for (size_t i = 0; i < drop; ++i) {
        table.ReleaseInterned(atoms.back());
        atoms.pop_back();
      }
    }
    ASSERT_EQ(table.GetRefCount(fold(n).c_str()), atoms.size()) << step;
  }
  // A text is matched over its length only, and one holding a NUL is not a
  // recent name.
  const char16_t* line = table.InternLowerCaseRecent(u"lines", 4);
  EXPECT_EQ(std::u16string(line), u"line");
  const char16_t with_nul[] = {'l', 0, 'n', 'e'};
  // The array has no terminator, so the length has to bound the read.
  EXPECT_EQ(std::u16string(table.InternLowerCaseRecent(with_nul, 4)), u"l");
}

TEST(AtomTable, GlobalTableInternsLowerCase) {
  EXPECT_EQ(InternAtom(u"x"), nullptr);  // no table yet
  ASSERT_EQ(CreateAtomTable(AtomTable::kGlobalBuckets), 0);
  AtomTable* table = GetAtomTable();
  ASSERT_EQ(CreateAtomTable(5), 0);  // keeps the existing table
  EXPECT_EQ(GetAtomTable(), table);
  EXPECT_EQ(table->GetBucketCount(), 1973u);

  const char16_t* a = InternAtom(u"MixedCase");
  const char16_t* b = InternAtom(u"MIXEDCASE");
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::u16string(a), u"mixedcase");
  EXPECT_EQ(table->GetRefCount(u"mixedcase"), 2u);
  ReleaseAtom(a);
  ReleaseAtom(b);
  EXPECT_EQ(table->GetRefCount(u"mixedcase"), 0u);
  InternAtom(u"left behind");  // freed with the table
  DestroyAtomTable();
  EXPECT_EQ(GetAtomTable(), nullptr);
  EXPECT_EQ(InternAtom(u"x"), nullptr);
  DestroyAtomTable();
}

}  // namespace

TEST(AtomTable, ATableWithRoomGrowsAndKeepsItsAtoms) {
  AtomTable table(3);
  table.SetGrowthLimit(50);
  std::vector<std::u16string> names;
  std::vector<const char16_t*> atoms;
  // 50 names in a table made with 3 slots force growth up to the limit set above. Every third
  // name, starting with k = 0, gets a second reference, so uneven counts have to survive the
  // growth too.
  for (int k = 0; k < 50; ++k) {
    std::u16string name = u"name";
    for (char c : std::to_string(k)) name += static_cast<char16_t>(c);
    names.push_back(name);
    atoms.push_back(table.Intern(name.c_str()));
    ASSERT_NE(atoms.back(), nullptr) << k;
    if (k % 3 == 0) {
      ASSERT_EQ(table.Intern(name.c_str()), atoms.back());  // a second reference
    }
  }
  EXPECT_EQ(table.GetBucketCount(), 50u);
  EXPECT_EQ(table.Intern(u"one too many"), nullptr);  // at the limit the table is full
  for (int k = 0; k < 50; ++k) {
    // Every atom kept its address and its count across the growth.
    EXPECT_EQ(table.Intern(names[k].c_str()), atoms[k]);
    // The Intern just above added one reference: names with k % 3 == 0 go from 2 to 3, the others
    // from 1 to 2.
    EXPECT_EQ(table.GetRefCount(atoms[k]), k % 3 == 0 ? 3u : 2u);
  }
  for (int k = 0; k < 50; ++k) {
    for (int r = 0; r < (k % 3 == 0 ? 3 : 2); ++r) table.Release(atoms[k]);
    EXPECT_EQ(table.GetRefCount(names[k].c_str()), 0u);
  }
  // The releases emptied the slots, so the name refused at the limit now fits.
  EXPECT_NE(table.Intern(u"one too many"), nullptr);
}
