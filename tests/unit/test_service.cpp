// Item controls (state text, copy, design choice) and services (entries,
// swapping, deleting, packing).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
// One verse, labelled 2, with one slide, and the order "1". The caller owns it through a TRef.
TSong* SongWithOneVerse() {
  auto* song = new TSong;
  song->SetOrder(0, "1");
  song->SetVerses(2, 0, {"v"});
  return song;
}
} // namespace

TEST(ItemControl, StateTextOfAFreshControlAndApplying) {
  TContentFixture env;
  TRef<TSong> song(SongWithOneVerse());
  TRef<TItemControl> c(new TItemControl(song.Get()));
  // The five fields in order are Mode, OrderPos, DaCapo, Label and Verse, as the SetStateText call
  // below reads them.
  EXPECT_EQ(c->StateText(), "0|0|0|-1|0");
  EXPECT_TRUE(c->SetStateText("1|3|1|11|2"));
  EXPECT_EQ(c->Mode, 1);
  EXPECT_EQ(c->OrderPos, 3);
  EXPECT_TRUE(c->DaCapo);
  EXPECT_EQ(c->Label, 11);
  EXPECT_EQ(c->Verse, 2);
  EXPECT_EQ(c->StateText(), "1|3|1|11|2");
  // Each bad text is refused: too few or too many fields, a word, an empty field, an empty text, a
  // fraction, or a number beyond 32 bits.
  for (const char* bad : {"1|3|1|11", "1|3|1|11|2|0", "1|x|1|11|2", "1|3|1|11|", "", "1|3.5|0|1|0",
                          "1|99999999999|0|1|0"}) {
    EXPECT_FALSE(c->SetStateText(bad)) << bad;
    EXPECT_EQ(c->StateText(), "1|3|1|11|2") << "nothing half-applied for " << bad;
  }
  // Signs are accepted on reading. The '+' is not written back.
  EXPECT_TRUE(c->SetStateText("-1|+2|0|-1|0"));
  EXPECT_EQ(c->StateText(), "-1|2|0|-1|0");
}

TEST(ItemControl, CopyIsIndependentAndWithoutItemNothingMoves) {
  TContentFixture env;
  TRef<TSong> song(SongWithOneVerse());
  TRef<TItemControl> c(new TItemControl(song.Get()));
  TRef<TTheme> override(new TTheme);
  c->DesignOverride.SetTarget(override.Get());
  TRef<TItemControl> copy(c->Copy());
  // Only the copy moves: OrderPos goes from 0 to 1, and Label becomes 2, the song's only verse.
  EXPECT_TRUE(copy->Move(+1, VerseStep));
  EXPECT_EQ(c->StateText(), "0|0|0|-1|0");
  EXPECT_EQ(copy->StateText(), "0|1|0|2|0");
  EXPECT_EQ(copy->GetItem(), song.Get());
  EXPECT_EQ(copy->DesignOverride.Target(), override.Get());

  TRef<TItemControl> empty(new TItemControl(nullptr));
  EXPECT_FALSE(empty->Move(+1, VerseStep));
  // Without an item, Move fails and OrderPos stays at -1.
  EXPECT_EQ(empty->OrderPos, -1) << "Reset without an item only sets the start";
}

TEST(ItemControl, DesignChoiceByPrecedenceAndOverride) {
  TContentFixture env;
  TRef<TSong> song(SongWithOneVerse());
  TRef<TTheme> own(new TTheme), fallback(new TTheme), override(new TTheme);
  TRef<TItemControl> c(new TItemControl(song.Get()));
  // The fallback wins while the song has no design, and the song's own design wins once set.
  // DesignPrecedence 2 puts the fallback first again, and an override beats both.
  EXPECT_EQ(c->ChooseDesign(fallback.Get()), fallback.Get());
  song->SetDesign(own.Get());
  EXPECT_EQ(c->ChooseDesign(fallback.Get()), own.Get());
  env.Settings.DesignPrecedence = 2;
  EXPECT_EQ(c->ChooseDesign(fallback.Get()), fallback.Get());
  c->DesignOverride.SetTarget(override.Get());
  EXPECT_EQ(c->ChooseDesign(fallback.Get()), override.Get());
}

TEST(ServiceItem, DesignReferenceStoredAsEightBytes) {
  TContentFixture env;
  auto* song = new TSong;
  song->GUID = 9;
  env.Database->Save(song);
  // A song without a design writes eight FF bytes at the start of Binary.
  TStatement s = env.Database->Prepare("SELECT hex(substr(Binary, 1, 8)) FROM Items;");
  ASSERT_TRUE(env.Database->Step(s));
  EXPECT_EQ(env.Database->ColumnText(s, 0), "FFFFFFFFFFFFFFFF");
  env.Database->Finalize(s);
}

TEST(Service, EntriesSwapDeletePack) {
  TContentFixture env;
  TRef<TService> service(new TService);
  EXPECT_EQ(service->Name, "New Cacheable");
  TRef<TSong> a(SongWithOneVerse()), b(SongWithOneVerse());
  service->AddItem(a.Get());
  service->AddItem(a.Get());
  // AddItem and AddControl ignore nullptr, so the count stays 2.
  service->AddItem(nullptr);
  service->AddControl(nullptr);
  ASSERT_EQ(service->Count(), 2);
  EXPECT_NE(service->Control(0), service->Control(1)) << "the same item twice: two controls";

  TItemControl* shared = new TItemControl(b.Get());
  service->AddControl(shared);
  // The same control added twice makes two entries sharing one object.
  service->AddControl(shared);
  ASSERT_EQ(service->Count(), 4);
  service->Control(2)->Move(+1, VerseStep);
  EXPECT_EQ(service->Control(3)->OrderPos, 1) << "the same control twice moves together";

  TItemControl* first = service->Control(0);
  TItemControl* last = service->Control(3);
  // Out-of-range indexes on either side leave the order unchanged.
  service->Swap(0, 4);
  service->Swap(-1, 0);
  EXPECT_EQ(service->Control(0), first);
  service->Swap(0, 3);
  EXPECT_EQ(service->Control(0), last);
  EXPECT_EQ(service->Control(3), first);
  service->Swap(1, 1);
  // After the swaps, only the service holds first.
  EXPECT_EQ(first->ReferenceCount(), 1);

  service->Delete(3); // first had only this entry: disposed
  ASSERT_EQ(service->Count(), 3);
  EXPECT_EQ(service->Control(0), last);
}

TEST(Service, DeadEntriesArePackedAndDesignsLetGo) {
  TContentFixture env;
  TRef<TService> service(new TService);
  TSong* song = SongWithOneVerse();
  service->AddItem(song);
  TRef<TSong> kept(SongWithOneVerse());
  service->AddItem(kept.Get());
  // holdControl keeps the control alive while its item is disposed.
  TReference holdControl(service->Control(0));
  song->Dispose(); // disposed elsewhere: the control lost its item
  EXPECT_EQ(service->Count(), 2);
  // Pack drops entries whose item is gone.
  service->Pack();
  ASSERT_EQ(service->Count(), 1);
  EXPECT_EQ(service->Control(0)->GetItem(), kept.Get());

  service->Delete(0);
  EXPECT_EQ(service->Count(), 0);

  TTheme* loose = new TTheme;
  TTheme* shared = new TTheme;
  TReference elsewhere(shared);
  service->SetDesign(loose);
  service->SetDesign(shared);
  EXPECT_EQ(service->Design(), shared);
  service->SetDesign(nullptr);
  EXPECT_EQ(elsewhere.Target(), shared) << "a design held elsewhere lives on";
}

TEST(Service, StoresOnlyTheBaseColumns) {
  TContentFixture env;
  auto* service = new TService;
  service->GUID = 12;
  service->Name = "New Service";
  service->ItemEffect = std::make_unique<TEffect>(3, false, 1.0, 4.0, 0.7);
  env.Database->Save(service);
  // Even with ItemEffect set, only Kind, an empty Tags and an empty blob are stored. The blob is
  // empty, not NULL.
  TStatement s = env.Database->Prepare("SELECT Kind, Tags, length(Binary), typeof(Binary) FROM Items;");
  ASSERT_TRUE(env.Database->Step(s));
  EXPECT_EQ(env.Database->ColumnText(s, 0), "TService");
  EXPECT_EQ(env.Database->ColumnText(s, 1), "");
  EXPECT_EQ(env.Database->ColumnInt(s, 2), 0);
  EXPECT_EQ(env.Database->ColumnText(s, 3), "blob");
  env.Database->Finalize(s);
}
