// The commands behind the main window that need no widgets: the Selection
// into the service and the views, the service selection rules, switching the
// views, in-place edits, and the views' steps and transitions.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
// SetUp starts a system on a temporary database. TearDown clears the global Selection so that
// entries do not carry over into the next test. Song stores a song whose order is "1r", with "one"
// and "two" set under 2 and "refrain" under 1; the tests hand it straight to TRef.
class CommandTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TCapturedMessages Messages;
  TSystem System{Dir.File("DB.db")};
  TSong* Song(const std::string& name) {
    auto* song = new TSong;
    song->Name = name;
    song->SetOrder(0, "1r");
    song->SetVerses(2, 0, {"one", "two"});
    song->SetVerses(1, 0, {"refrain"});
    System.Database->Save(song);
    return song;
  }
  TService& Service() { return *System.Service.As<TService>(); }
  void SetUp() override { System.Start(); }
  void TearDown() override { Selection().Clear(false); }
};
} // namespace

// A second TSystem on the same file must find the stored design by GUID rather than store another
// one. Otherwise the count of five items would grow with every start.
TEST_F(CommandTest, StartMakesTheServiceAndStoresTheDefaultDesignOnce) {
  EXPECT_EQ(Service().Name, "New Service");
  ASSERT_NE(Service().ItemEffect, nullptr);
  EXPECT_EQ(Service().ItemEffect->EffectKind, 3);
  EXPECT_EQ(Service().StepEffect->EffectKind, 2);
  EXPECT_TRUE(Service().StepEffect->CrossFadeBackground);
  auto* design = System.Design.As<TTheme>();
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(design->Name, "Standarddesign");
  const int64_t guid = design->GUID;
  TStatement s = System.Database->Prepare("SELECT count(*) FROM Items WHERE Kind IN ('TTheme','TFont','TGradient');");
  ASSERT_TRUE(System.Database->Step(s));
  EXPECT_EQ(System.Database->ColumnInt(s, 0), 1 + 3 + 1) << "design, three font styles, gradient";
  System.Database->Finalize(s);

  TSystem second(Dir.File("DB.db"));
  second.Start();
  EXPECT_EQ(second.Design.As<TTheme>()->GUID, guid) << "the second start finds the stored design";
}

// The song and the control become two service entries, while the design becomes the service's
// design rather than an entry. Afterwards the Selection is empty, which is why
// SelectionServiceable turns false.
TEST_F(CommandTest, SelectionIntoTheService) {
  TRef<TSong> a(Song("A"));
  auto* design = new TTheme;
  Selection().Add(a.Get());
  Selection().Add(design);
  Selection().Add(new TItemControl(a.Get()));
  ASSERT_TRUE(SelectionServiceable());
  SelectionToService(System);
  EXPECT_EQ(Selection().Count(), 0);
  ASSERT_EQ(Service().Count(), 2);
  EXPECT_EQ(Service().Design(), design);
  EXPECT_FALSE(SelectionServiceable());
  Selection().Add(new TFont);
  EXPECT_FALSE(SelectionServiceable()) << "a font is nothing the service takes";
}

// Each call returns the selection afterwards. Starting from ABC, moving entry 0 to 1 gives BAC and
// returns 1. Then moving entry 2 to 1 gives BCA, and the selected A, pushed down, is followed to
// index 2. Moving past either end changes nothing.
TEST_F(CommandTest, ServiceSelectionRules) {
  TRef<TSong> a(Song("A")), b(Song("B")), c(Song("C"));
  for (TSong* s : {a.Get(), b.Get(), c.Get()})
    Service().AddItem(s);
  auto names = [&] {
    std::string text;
    for (int i = 0; i < Service().Count(); ++i)
      text += Service().Control(i)->GetItem()->Name;
    return text;
  };
  EXPECT_EQ(MoveServiceItem(System, 2, 3, 2), 2) << "down on the last: nothing moves, selection stays";
  EXPECT_EQ(names(), "ABC");
  EXPECT_EQ(MoveServiceItem(System, 0, -1, 0), -1) << "up on the first: nothing moves, no selection";
  EXPECT_EQ(names(), "ABC");
  EXPECT_EQ(MoveServiceItem(System, -1, 0, -1), 0) << "down without selection selects the first";
  EXPECT_EQ(names(), "ABC");
  EXPECT_EQ(MoveServiceItem(System, 0, 1, 0), 1);
  EXPECT_EQ(names(), "BAC");
  EXPECT_EQ(MoveServiceItem(System, 2, 1, 1), 2) << "the selected entry moved away: the selection follows it";
  EXPECT_EQ(names(), "BCA");
}

// On the live view a design is only a temporary override on the current control. On the preview it
// becomes the song's own design and is saved at once.
TEST_F(CommandTest, DesignsOnTheViews) {
  TRef<TSong> song(Song("S"));
  auto* design = new TTheme;
  design->Name = "Blau";
  System.Database->Save(design);
  System.LiveView->SetItem(song.Get());
  System.Preview->SetItem(song.Get());
  Selection().Add(design);
  SelectionToView(System, *System.LiveView, true);
  EXPECT_EQ(System.LiveView->Current()->DesignOverride.Target(), design);
  EXPECT_EQ(song->GetDesign(), nullptr) << "live: temporary only";

  Selection().Add(design);
  SelectionToView(System, *System.Preview, false);
  EXPECT_EQ(song->GetDesign(), design) << "preview: the song's own design";
  EXPECT_EQ(System.Preview->Current()->DesignOverride.Target(), nullptr);
  // A separate TDatabase on the same file must see the new design field, so the change has reached
  // the file. The stored first eight bytes no longer read all FF.
  TDatabase check(Dir.File("DB.db"));
  TStatement s = check.Prepare("SELECT hex(substr(Binary,1,8)) FROM Items WHERE Kind='TSong' AND Name='S';");
  ASSERT_TRUE(check.Step(s));
  EXPECT_NE(check.ColumnText(s, 0), "FFFFFFFFFFFFFFFF") << "stored at once";
  check.Finalize(s);

  System.LiveView->Clear();
  Selection().Add(design);
  SelectionToView(System, *System.LiveView, true);
  EXPECT_EQ(System.LiveView->Current(), nullptr) << "a design on an empty view is ignored";
}

// SwitchViews hands the preview's control to the live view and leaves the preview empty. Each step
// keeps that control current and snapshots the earlier state in Previous. Stepping until Move
// fails stops at OrderPos 3.
TEST_F(CommandTest, SwitchViewsAndStepsStartTransitions) {
  TRef<TSong> song(Song("S"));
  System.Preview->SetItem(song.Get());
  TItemControl* previewControl = System.Preview->Current();
  SwitchViews(System);
  EXPECT_EQ(System.LiveView->Current(), previewControl);
  EXPECT_EQ(System.Preview->Current(), nullptr);

  TViewControl& live = *System.LiveView;
  EXPECT_TRUE(live.Move(+1, VerseStep));
  EXPECT_EQ(live.Current(), previewControl) << "the stepped control stays current";
  ASSERT_NE(live.Previous(), nullptr);
  EXPECT_EQ(live.Previous()->StateText(), "0|0|0|-1|0") << "a snapshot of the state before";
  EXPECT_EQ(live.Current()->StateText(), "0|1|0|2|0");
  while (live.Move(+1, VerseStep)) {
  }
  EXPECT_EQ(live.Current()->OrderPos, 3) << "the end step";
  const double before = live.ChangeTime;
  // A press past the end still returns false but updates ChangeTime, and Move on a cleared view
  // fails.
  EXPECT_FALSE(live.Move(+1, VerseStep));
  EXPECT_GE(live.ChangeTime, before) << "every press starts a transition";
  System.LiveView->Clear();
  EXPECT_FALSE(System.LiveView->Move(+1, VerseStep));
}

TEST_F(CommandTest, InstantEditStoresOnlyWhatTheSongReadsBack) {
  // A pasted separator or zero byte in a slide cost every later verse once.
  TRef<TSong> song(Song("S"));
  song->SetVerses(2, 1, {"english"});
  System.LiveView->SetItem(song.Get());
  // The explicit length of 7 keeps the embedded zero byte in the string. The separator and zero
  // bytes are dropped, so "eins" is stored. A fresh database then checks that the other lines, the
  // refrain and the text set under 2,1 survive unchanged.
  ASSERT_TRUE(ApplyInstantEdit(System, *System.LiveView, "0|1|0|2|0", std::string("e\x1Di\0n\x1E" "s", 7)));
  EXPECT_EQ(song->GetVerses(2, 0), (TAoS{"eins", "two"}));

  TCachingDatabase fresh(Dir.File("DB.db"));
  TRef<TSong> stored(TSong::Load(fresh, song->GUID));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetVerses(2, 0), (TAoS{"eins", "two"}));
  EXPECT_EQ(stored->GetVerses(1, 0), (TAoS{"refrain"}));
  EXPECT_EQ(stored->GetVerses(2, 1), (TAoS{"english"}));
}

TEST_F(CommandTest, InstantEditSplitsASlideAndStores) {
  TRef<TSong> song(Song("S"));
  System.LiveView->SetItem(song.Get());
  EXPECT_EQ(SlideText(*System.LiveView, "0|1|0|2|1"), "two");
  EXPECT_EQ(SlideText(*System.LiveView, "0|0|0|-1|0"), "");
  // The empty line splits one slide into two, so the texts under 2 grow from two to three. Without
  // title and end steps the item then has four steps.
  ASSERT_TRUE(ApplyInstantEdit(System, *System.LiveView, "0|1|0|2|1", "zwei\r\n\r\ndrei"));
  EXPECT_EQ(song->GetVerses(2, 0), (TAoS{"one", "zwei", "drei"}));
  EXPECT_EQ(song->GetVerses(1, 0), (TAoS{"refrain"}));
  EXPECT_EQ(ItemSteps(*System.LiveView->Current(), false).size(), 4u);
  System.LiveView->Clear();
  // After Clear there is no control to edit, so the edit is refused.
  EXPECT_FALSE(ApplyInstantEdit(System, *System.LiveView, "0|1|0|2|1", "x"));
}
