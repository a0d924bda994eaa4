// The system object: its fixed settings, its log, and its life.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "app/USystem.h"

using namespace halvyn;
using namespace halvyn::test;

// Building a TSystem creates its database file at the given path. It starts with these fixed
// settings, and Service and Design point at nothing.
TEST(System, SettingsHaveTheirFixedValues) {
  TTempDir dir;
  TSystem system(dir.File("DB.db"));
  EXPECT_EQ(system.FirstOrderPos, 0);
  EXPECT_EQ(system.SongInfoMode, 0);
  EXPECT_TRUE(system.TextAspectCorrection);
  EXPECT_EQ(system.OutputAspect, 0.0);
  EXPECT_TRUE(system.ScaleFromEdge);
  EXPECT_EQ(system.OutputOffset.X, 0.0);
  EXPECT_EQ(system.OutputOffset.Y, 0.0);
  EXPECT_EQ(system.OutputScale.X, 1.0);
  EXPECT_EQ(system.OutputScale.Y, 1.0);
  EXPECT_TRUE(system.WordWrap);
  EXPECT_EQ(system.ViewAspect, 1.25);
  EXPECT_EQ(system.ThumbnailWidth, 120);
  EXPECT_EQ(system.DesignPrecedence, 3);
  EXPECT_TRUE(system.ShowTabCaptions);
  EXPECT_FALSE(system.ListBlankSteps);
  EXPECT_TRUE(system.SaveInstantEdits);
  EXPECT_TRUE(system.SearchTags);
  EXPECT_TRUE(system.SearchWhileTyping);
  EXPECT_EQ(system.MediaFolder, "Media/");
  EXPECT_EQ(system.Service.Target(), nullptr);
  EXPECT_EQ(system.Design.Target(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.File("DB.db")));
}

// Loading an id that was never saved logs one line with the id and a class name. Each line goes
// both to LogLines and to OnLog, in the order it was issued, mixed in with direct Log calls.
TEST(System, FailedLoadsReachTheLogInOrder) {
  TTempDir dir;
  TSystem system(dir.File("DB.db"));
  std::vector<std::string> seen;
  system.OnLog = [&](const std::string& line) { seen.push_back(line); };
  system.Database->Load(new TTestItem, 5);
  system.Log("second");
  system.Database->Load(new TTestItem, 6);
  const std::vector<std::string> expected = {"Loading failed: 5 of class TSong", "second",
                                             "Loading failed: 6 of class TSong"};
  EXPECT_EQ(system.LogLines(), expected);
  EXPECT_EQ(seen, expected);
}

// TTestItem::Alive counts living instances. After the system leaves the scope, the count is back
// where it started. So the two items created inside the scope, one of them also saved to the
// database, are destroyed along with the system.
TEST(System, DestructionReleasesWhatItHolds) {
  TTempDir dir;
  const int alive = TTestItem::Alive;
  {
    TSystem system(dir.File("DB.db"));
    auto* service = new TTestItem;
    system.Service.SetTarget(service);
    system.Database->Save(service);
    system.Design.SetTarget(new TTestItem);
  }
  EXPECT_EQ(TTestItem::Alive, alive);
}
