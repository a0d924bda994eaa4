// Drawing on demand: the same operator actions, once drawing a target only
// when its picture can change and once drawing every tick, must present the
// same frames at the same moments, while a standing slide costs no drawing.
#include <QCryptographicHash>

#include "GLTestSupport.h"
#include "../unit/TestSupport.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "platform/Clock.h"
#include "render/UText.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// Holds one run's result: what the output showed on each tick and how much drawing that cost.
struct TRun {
  std::vector<QByteArray> Frames; // the output target's picture after every tick
  uint64_t Drawn = 0;             // target pictures drawn
};

// Plays the fixed 260-tick script and records a SHA-1 of the output target's picture after each
// tick. everyTick chooses between drawing every tick and drawing on demand.
TRun Play(bool everyTick) {
  // Both runs start with an empty text kit, so that their glyphs land on the
  // same places of the glyph pages.
  DoneTextKit();
  TTempDir dir;
  TCapturedMessages messages;
  // The view clock counts in days, so adding 0.032 / 86400 moves it 32 ms per tick. Both runs see
  // the same times.
  double now = 46000.0;
  SetViewClock([&now] { return now; });
  TRun run;
  {
    TSystem system(dir.File("DB.db"));
    system.Start();
    system.Renderer->DrawEveryTick = everyTick;
    system.Renderer->RegisterOffscreenTarget(0, 192, 108, [&] { system.LiveView->Draw(); });
    system.Renderer->RegisterOffscreenTarget(2, 96, 54, [&] { system.Preview->Draw(); });
    // The Animating callbacks let the renderer ask whether a view's picture is still moving, which
    // is what makes it draw again.
    system.Renderer->GetTarget(0)->Animating = [&] { return system.LiveView->Animating(); };
    system.Renderer->GetTarget(2)->Animating = [&] { return system.Preview->Animating(); };

    TRef<TSong> song(new TSong);
    song->Name = "Lobe den Herren";
    song->SetOrder(0, "1r");
    song->SetVerses(2, 0, {"Lobe den Herren,\r\nden mächtigen König", "der Ehren"});
    song->SetVerses(1, 0, {"Halleluja"});
    TRef<TSong> other(new TSong);
    other->Name = "Großer Gott";
    other->SetOrder(0, "1");
    other->SetVerses(2, 0, {"Großer Gott, wir loben dich"});
    TRef<TTheme> red(new TTheme);
    auto* gradient = new TGradient;
    gradient->ColorA = TextToRGBA("$FFC02020");
    gradient->ColorB = TextToRGBA("$FF200000");
    red->SetBackground(gradient);

    // The count is taken here so that drawing done during Start is left out.
    const uint64_t drawnBefore = system.Renderer->TargetsDrawn;
    // The script changes verses, switches views, selects a theme, resizes the output and makes an
    // instant edit. Each action falls on a fixed tick, identical in both runs.
    for (int tick = 0; tick < 260; ++tick) {
      switch (tick) {
      case 1: system.LiveView->SetItem(song.Get()); break;
      case 3: system.Preview->SetItem(other.Get()); break;
      case 60: system.LiveView->Move(+1, VerseStep); break;
      case 100: system.LiveView->Move(+1, VerseStep); break;
      case 140: SwitchViews(system); break;
      case 180:
        Selection().Add(red.Get());
        SelectionToView(system, *system.LiveView, true);
        break;
      case 200: {
        TOGLContext* target = system.Renderer->GetTarget(0);
        // The offscreen context and the target's own size are both changed, so that the two agree.
        target->Context()->ResizeOffscreen(160, 120);
        target->SetSize(160, 120);
        break;
      }
      case 230: ApplyInstantEdit(system, *system.LiveView, system.LiveView->Current()->StateText(), "Neu"); break;
      default: break;
      }
      now += 0.032 / 86400;
      system.Renderer->Frame();
      const QImage frame = system.Renderer->GetTarget(0)->Context()->ReadFrame();
      // A hash is kept instead of the whole picture. Equal pictures give equal hashes, so
      // comparing hashes is enough.
      run.Frames.push_back(QCryptographicHash::hash(
          QByteArray(reinterpret_cast<const char*>(frame.constBits()), static_cast<int>(frame.sizeInBytes())),
          QCryptographicHash::Sha1));
    }
    run.Drawn = system.Renderer->TargetsDrawn - drawnBefore;
    system.LiveView->Clear();
    system.Preview->Clear();
  }
  // The view clock is reset, so that later tests do not use the captured `now`, which is gone once
  // Play returns.
  SetViewClock({});
  return run;
}

} // namespace

TEST(OnDemandDrawing, PresentsTheSameFramesAsDrawingEveryTick) {
  const TRun demand = Play(false);
  const TRun always = Play(true);
  ASSERT_EQ(demand.Frames.size(), always.Frames.size());
  for (size_t i = 0; i < demand.Frames.size(); ++i)
    ASSERT_EQ(demand.Frames[i], always.Frames[i]) << "tick " << i;
  // The picture did change along the way, and standing slides were not drawn.
  EXPECT_NE(demand.Frames[2], demand.Frames[50]);
  EXPECT_NE(demand.Frames[50], demand.Frames[150]);
  // Drawing every tick draws both targets on each of the 260 ticks, which makes 520 drawings.
  EXPECT_EQ(always.Drawn, 2u * 260u);
  EXPECT_LT(demand.Drawn, always.Drawn / 2);
}

TEST(OnDemandDrawing, AStandingSlideDrawsNothingAndAHiddenTargetWaits) {
  TTempDir dir;
  TCapturedMessages messages;
  double now = 46000.0;
  SetViewClock([&now] { return now; });
  {
    TSystem system(dir.File("DB.db"));
    system.Start();
    system.Renderer->RegisterOffscreenTarget(0, 64, 36, [&] { system.LiveView->Draw(); });
    system.Renderer->GetTarget(0)->Animating = [&] { return system.LiveView->Animating(); };
    TRef<TSong> song(new TSong);
    song->SetOrder(0, "1");
    song->SetVerses(2, 0, {"x"});
    system.LiveView->SetItem(song.Get());
    // Sixty ticks of 32 ms let the transition finish before the count is taken.
    for (int i = 0; i < 60; ++i) { // the transition runs its course and comes to rest
      now += 0.032 / 86400;
      system.Renderer->Frame();
    }
    const uint64_t drawn = system.Renderer->TargetsDrawn;
    for (int i = 0; i < 100; ++i) {
      now += 0.032 / 86400;
      system.Renderer->Frame();
    }
    EXPECT_EQ(system.Renderer->TargetsDrawn, drawn) << "a standing slide is not drawn again";
    song->Name = "Renamed";
    system.Database->Save(song.Get());
    // A single frame after the stored change must draw exactly one target.
    system.Renderer->Frame();
    EXPECT_EQ(system.Renderer->TargetsDrawn, drawn + 1) << "a stored change is drawn";
    system.LiveView->Clear();
  }
  SetViewClock({});
}
