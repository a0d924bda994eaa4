// Counted references: when objects are disposed, and what holders see then.
#include <gtest/gtest.h>

#include <set>

#include "persistence/UReference.h"

using namespace halvyn;

namespace {
// Records its own disposal in a set the test owns.
class TProbe : public TReferenceable {
public:
  // The set is held by reference, so it must outlive every probe, which is why the fixture owns
  // it.
  TProbe(std::set<int>& disposed, int id) : Disposed(disposed), Id(id) {}
  // Records first, then runs the base disposal, which in these tests empties every holder.
  void Dispose() override {
    Disposed.insert(Id);
    TReferenceable::Dispose();
  }
  std::set<int>& Disposed;
  int Id;
};

class ReferenceTest : public ::testing::Test {
protected:
  std::set<int> Disposed;
  // The test never deletes probes; disposal is observed only through the set.
  TProbe* Make(int id) { return new TProbe(Disposed, id); }
  bool Gone(int id) const { return Disposed.count(id) > 0; }
};
} // namespace

TEST_F(ReferenceTest, RepointingDisposesTheOldTargetAfterTheNewGainedTheReference) {
  TProbe* a = Make(1);
  TProbe* b = Make(2);
  TReference r(a);
  // r was a's only reference, so moving it to b disposes a, and b ends with exactly one reference.
  r.SetTarget(b);
  EXPECT_TRUE(Gone(1));
  EXPECT_FALSE(Gone(2));
  EXPECT_EQ(r.Target(), b);
  EXPECT_EQ(b->ReferenceCount(), 1);
}

TEST_F(ReferenceTest, RepointingToTheSameTargetKeepsItAliveAndMovesToTheEnd) {
  TProbe* a = Make(1);
  TReference r1(a);
  TReference r2(a);
  // Re-pointing to the current target keeps the count at 2 but puts r1 after r2 in the holder
  // order.
  r1.SetTarget(a);
  EXPECT_FALSE(Gone(1));
  ASSERT_EQ(a->ReferenceCount(), 2);
  EXPECT_EQ(a->References()[0], &r2);
  EXPECT_EQ(a->References()[1], &r1);
  TReference only(Make(3));
  // A target with a single holder survives being re-pointed to itself, so the new reference is
  // gained before the old one is dropped.
  only.SetTarget(only.Target());
  EXPECT_FALSE(Gone(3));
}

TEST_F(ReferenceTest, TheLastReferenceToLetGoDisposes) {
  TProbe* a = Make(1);
  auto r1 = std::make_unique<TReference>(a);
  auto r2 = std::make_unique<TReference>(a);
  r1.reset();
  EXPECT_FALSE(Gone(1));
  r2.reset();
  EXPECT_TRUE(Gone(1));
}

TEST_F(ReferenceTest, DisposingAReferencedObjectEmptiesItsHolders) {
  TProbe* a = Make(1);
  TReference r1(a);
  // A TDBRef also carries a GUID, which disposal leaves in place while it clears the target.
  TDBRef r2(a, 42);
  a->Dispose();
  EXPECT_EQ(r1.Target(), nullptr);
  EXPECT_EQ(r2.Target(), nullptr);
  EXPECT_EQ(r2.GUID, 42);
}

TEST_F(ReferenceTest, ListAddsOnceAndRemoveDisposesTheLastReference) {
  TReferenceList list;
  TProbe* a = Make(1);
  TProbe* b = Make(2);
  EXPECT_EQ(list.Add(a), 0);
  EXPECT_EQ(list.Add(b), 1);
  // Adding a target that is already present returns its index and gains no second reference.
  EXPECT_EQ(list.Add(a), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(a->ReferenceCount(), 1);
  EXPECT_EQ(list.IndexOf(b), 1);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_EQ(list.ItemAt(2), nullptr);
  EXPECT_EQ(list.ItemAt(-1), nullptr);
  // The list held a's only reference, so removing it disposes a and shifts b to index 0.
  list.Remove(a);
  EXPECT_TRUE(Gone(1));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.ItemAt(0), b);
  list.Remove(nullptr);
  // Null can be stored, and it is appended at the end.
  EXPECT_EQ(list.Add(nullptr), 1);
  EXPECT_EQ(list.ItemAt(1), nullptr);
}

TEST_F(ReferenceTest, ClearWithoutDisposingFreesOnlyTheUnheld) {
  TReferenceList list;
  TProbe* held = Make(1);
  TProbe* loose = Make(2);
  TReference elsewhere(held);
  list.Add(held);
  list.Add(loose);
  // Clear(false) disposes only targets that no other holder keeps.
  list.Clear(false);
  EXPECT_FALSE(Gone(1));
  EXPECT_TRUE(Gone(2));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(held->ReferenceCount(), 1);
}

TEST_F(ReferenceTest, ClearWithDisposingDisposesEveryTarget) {
  TReferenceList list;
  TProbe* held = Make(1);
  TReference elsewhere(held);
  list.Add(held);
  list.Add(Make(2));
  // Clear(true) disposes even the held probe, which empties the outside holder too.
  list.Clear(true);
  EXPECT_TRUE(Gone(1));
  EXPECT_TRUE(Gone(2));
  EXPECT_EQ(elsewhere.Target(), nullptr);
}

TEST_F(ReferenceTest, ReplaceWithMovesEveryHolder) {
  TProbe* a = Make(1);
  TProbe* b = Make(2);
  TReference r1(a), r2(a), r3(b);
  // Holders move to b in their own order, after b's existing r3, and a is left with none.
  a->ReplaceWith(b);
  EXPECT_EQ(r1.Target(), b);
  EXPECT_EQ(r2.Target(), b);
  EXPECT_EQ(b->ReferenceCount(), 3);
  EXPECT_EQ(b->References()[1], &r1);
  EXPECT_EQ(b->References()[2], &r2);
  EXPECT_EQ(a->ReferenceCount(), 0);
  // With no holders left, disposing a affects nobody.
  a->Dispose();
  EXPECT_EQ(r1.Target(), b);
  EXPECT_FALSE(Gone(2));

  TProbe* c = Make(3);
  TReference r4(c);
  c->ReplaceWith(nullptr);
  EXPECT_EQ(r4.Target(), nullptr);
  EXPECT_FALSE(Gone(3)) << "emptying the holders is no reason to dispose";
  // c has no holder left, so it is disposed here directly.
  c->Dispose();
}

TEST(GUID, NewObjectsDrawDifferentNonNegativeGUIDs) {
  // A fixed seed makes the thousand draws repeatable. All must be distinct and lie in [0,
  // INT64_MAX).
  SeedGUIDGenerator(12345);
  std::set<int64_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const int64_t guid = NewGUID();
    EXPECT_GE(guid, 0);
    EXPECT_LT(guid, INT64_MAX);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 1000u);
  // A bare TCacheable gets a fresh GUID, a default name, Active set and an Updated stamp at
  // construction.
  struct TPlain : TCacheable {};
  TPlain* a = new TPlain;
  TPlain* b = new TPlain;
  EXPECT_NE(a->GUID, b->GUID);
  EXPECT_EQ(a->Name, "New Cacheable");
  EXPECT_TRUE(a->Active);
  EXPECT_GT(a->Updated, 45000.0); // a date after 2023
  // Nothing holds a or b, so they are disposed directly.
  a->Dispose();
  b->Dispose();
}
