// The live commands without windows: the place kept across a language change
// (also between the single-language and the bilingual order), the ends of the
// service, bad arguments, the change notification, and the video background
// that plays while the live view shows it.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "VideoTestSupport.h"
#include "app/ULive.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "platform/Clock.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {
class LiveTest : public ::testing::Test {
protected:
  TTempDir Dir;
  TCapturedMessages Messages;
  TSystem System{Dir.File("DB.db")};
  std::vector<int> Changes;

  void SetUp() override {
    System.Start();
    auto* service = System.Service.As<TService>();
    for (const char* name : {"Eins", "Zwei"}) {
      auto* song = new TSong;
      song->Name = name;
      song->SetOrder(0, "1r2r");   // German or English alone
      song->SetOrder(1, "1r2*1r"); // both: a language switch before the repeat
      song->SetVerses(2, 0, {"1a", "1b"});
      song->SetVerses(1, 0, {"Ra"});
      song->SetVerses(3, 0, {"2a"});
      song->SetVerses(2, 1, {"1A", "1B"});
      song->SetVerses(1, 1, {"RA"});
      song->SetVerses(3, 1, {"2A"});
      service->AddItem(song);
    }
    System.Live->Subscribe([this](int changes) { Changes.push_back(changes); });
  }
  void TearDown() override { System.LiveView->Clear(); }
  std::string State() const { return System.LiveView->Current()->StateText(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      System.Live->StepNext();
  }
};
} // namespace

TEST_F(LiveTest, ALanguageChangeKeepsThePlaceInTheSong) {
  struct TCase {
    int Steps;        // Page Downs from the title step in German only
    int Mode;         // the new language mode
    std::string Then; // where the live view stands then
  };
  const TCase cases[] = {
      {0, 1, "1|0|0|-1|0"}, // the title step stays the title step
      {2, 1, "1|1|0|2|1"},  // verse 1, second slide, in English
      {4, 1, "1|3|0|3|0"},  // verse 2
      {5, 1, "1|4|0|1|0"},  // the second refrain stays the second
      {5, 2, "3|6|0|1|0"},  // bilingual order: its second refrain, after the switch to English
      {3, 3, "3|2|0|1|0"},  // the first refrain, English first
      {6, 2, "3|7|0|-1|0"}, // the end step stays the end step
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(System.Live->GoToEntry(0));
    Steps(c.Steps);
    ASSERT_TRUE(System.Live->SetLiveLanguage(c.Mode));
    EXPECT_EQ(State(), c.Then) << c.Steps << " steps, mode " << c.Mode;
    EXPECT_EQ(System.Service.As<TService>()->Control(0)->Mode, c.Mode) << "the entry takes the mode";
    EXPECT_EQ(System.Live->LiveEntry(), 0);
    System.Live->SetEntryLanguage(0, 0);
  }
}

TEST_F(LiveTest, TheEndsOfTheServiceAndBadArguments) {
  EXPECT_FALSE(System.Live->StepNext()) << "nothing live";
  EXPECT_FALSE(System.Live->SetLiveLanguage(1));
  EXPECT_FALSE(System.Live->GoToEntry(2));
  EXPECT_FALSE(System.Live->GoToEntry(-1));
  EXPECT_FALSE(System.Live->SetEntryLanguage(0, 4));
  EXPECT_FALSE(System.Live->SetEntryLanguage(5, 1));
  ASSERT_TRUE(System.Live->GoToEntry(1));
  EXPECT_FALSE(System.Live->GoToStep(99));
  EXPECT_TRUE(System.Live->GoToStep(0));
  EXPECT_EQ(State(), "0|1|0|2|0");
  Steps(20); // past the end of the last entry: it stays at its end step
  EXPECT_EQ(State(), "0|5|0|-1|0");
  EXPECT_EQ(System.Live->LiveEntry(), 1);
  EXPECT_FALSE(System.Live->NextEntry());
  EXPECT_TRUE(System.Live->PreviousEntry());
  EXPECT_EQ(System.Live->LiveEntry(), 0);
  EXPECT_EQ(State(), "0|0|0|-1|0");
  // An entry deleted under the live view: the live item stands for none.
  System.Service.As<TService>()->Delete(0);
  EXPECT_EQ(System.Live->LiveEntry(), -1);
  Steps(20);
  EXPECT_EQ(State(), "0|5|0|-1|0") << "the first song keeps to itself";
}

// A step refused at the end of the service (or at the start of a song) leaves
// the picture alone: no transition from the slide to itself, which a slide or
// zoom effect would show as the slide flying out and in again.
TEST_F(LiveTest, ARefusedStepStartsNoTransition) {
  double now = 45000.0;
  SetViewClock([&now] { return now; });
  ASSERT_TRUE(System.Live->GoToEntry(1));
  Steps(20);
  ASSERT_EQ(State(), "0|5|0|-1|0");
  now += 10.0 / 86400; // ten seconds later: every transition has ended
  const double changed = System.LiveView->ChangeTime;
  TItemControl* shown = System.LiveView->Current();
  EXPECT_FALSE(System.Live->StepNext());
  EXPECT_FALSE(System.LiveView->Move(+1, VerseStep));
  EXPECT_EQ(System.LiveView->ChangeTime, changed);
  EXPECT_EQ(System.LiveView->Current(), shown);
  EXPECT_FALSE(System.LiveView->Animating());
  // A step that is taken still starts its transition.
  EXPECT_TRUE(System.Live->StepPrevious());
  EXPECT_EQ(System.LiveView->ChangeTime, now);
  EXPECT_TRUE(System.LiveView->Animating());
  SetViewClock(nullptr);
}

TEST_F(LiveTest, EveryChangeIsToldAfterwards) {
  System.Live->GoToEntry(0);
  System.Live->StepNext();
  System.Live->ToggleScreenMode(smBlack);
  System.Live->ToggleScreenMode(smBlack);
  System.Live->SetScreenMode(smNone); // no change, nothing told
  System.Live->SetEntryLanguage(1, 1);
  System.Live->MoveOutput(0.1, 0);
  EXPECT_EQ(Changes, (std::vector<int>{lcItem, lcStep, lcMode, lcMode, lcLanguage, lcTransform}));
  EXPECT_EQ(System.Live->ScreenMode(), smNone);
  EXPECT_DOUBLE_EQ(System.OutputOffset.X, 0.1);
}

TEST_F(LiveTest, AVideoBackgroundPlaysWhileAViewShowsIt) {
  HALVYN_REQUIRE_FFMPEG();
  ASSERT_FALSE(MakeMedia(Dir, "loop.mp4", "-f lavfi -i color=s=32x24:r=25:c=blue:d=2 -c:v mpeg4").empty());
  System.MediaFolder = Dir.Path.string() + "/";
  auto* video = new TVideo;
  video->Name = "loop.mp4";
  auto* design = new TTheme;
  design->SetBackground(video);
  TReference hold(design);
  auto* first = dynamic_cast<TSong*>(System.Service.As<TService>()->Control(0)->GetItem());
  ASSERT_NE(first, nullptr);
  first->SetDesign(design);

  ASSERT_TRUE(System.Live->GoToEntry(0));
  EXPECT_TRUE(video->IsPlaying());
  const double started = video->CurrentTime();
  Steps(2);
  EXPECT_TRUE(video->IsPlaying()) << "stepping within the item goes on playing";
  EXPECT_GE(video->CurrentTime(), started) << "and does not start it again";
  System.Live->SetScreenMode(smDisabled);
  EXPECT_FALSE(video->IsPlaying()) << "nothing is drawn, nothing is decoded";
  System.Live->SetScreenMode(smNone);
  EXPECT_TRUE(video->IsPlaying());
  // The preview shows the same song: the video plays on for it when the live
  // view moves on, and pauses while the design editor is open.
  System.Preview->SetItem(first);
  System.Live->Touch(lcPreview);
  ASSERT_TRUE(System.Live->GoToEntry(1)); // the default design: no video
  EXPECT_TRUE(video->IsPlaying());
  System.Live->SetPreviewVideos(false);
  EXPECT_FALSE(video->IsPlaying());
  System.Live->SetPreviewVideos(true);
  EXPECT_TRUE(video->IsPlaying());
  System.Preview->Clear();
  System.Live->Touch(lcPreview);
  EXPECT_FALSE(video->IsPlaying());
  first->SetDesign(nullptr);
}
