// Media as service entries without a display: the stored form of a media
// item, its steps, the commands that put media into the service and the
// views, and importing and removing media in the media tab.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "VideoTestSupport.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "app/UMediaLibrary.h"
#include "content/UMediaItem.h"
#include "content/UMedia.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

class MediaLibrary : public ::testing::Test {
protected:
  // The trailing slash matters because InFolder joins names to this string by plain concatenation.
  void SetUp() override { Env.Settings.MediaFolder = (Env.Dir.Path / "Media").string() + "/"; }
  // A picture file outside the media folder.
  std::string Picture(const std::string& name, int width, int height, Qt::GlobalColor colour) {
    // Files are written to a sibling "outside" folder, so an import must copy them into the media
    // folder rather than find them already there.
    std::filesystem::create_directories(Env.Dir.Path / "outside");
    const std::string path = (Env.Dir.Path / "outside" / name).string();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // a failed save is reported and the path is still returned.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
  }
  std::string InFolder(const std::string& name) { return Env.Settings.MediaFolder + name; }

  TContentFixture Env;
};

} // namespace

TEST(MediaNames, SafeNamesStayInsideTheMediaFolder) {
  struct TCase {
    const char* Given;
    const char* Expected;
  };
  // Each case traces one rule. Only the part after the last slash or backslash is kept, so
  // "../../etc/passwd.png" becomes "passwd.png". Each of " * ? | : < > becomes an underscore.
  // Leading dots are dropped, so "..png" gives "png". A name with nothing left, like "...",
  // becomes "Medium". Spaces, parentheses, plus signs and non-ASCII letters stay.
  for (const TCase c : {TCase{"/home/a/Ankündigung 1.png", "Ankündigung 1.png"},
                        TCase{"C:\\Bilder\\x.JPG", "x.JPG"},
                        TCase{"../../etc/passwd.png", "passwd.png"},
                        TCase{"a\"b*c?d|e:f<g>.pdf", "a_b_c_d_e_f_g_.pdf"},
                        TCase{"..png", "png"},
                        TCase{".hidden.mp4", "hidden.mp4"},
                        TCase{"...", "Medium"},
                        TCase{"/tmp/.pdf", "pdf"},
                        TCase{"Predigt (Teil 2)+Folien.pdf", "Predigt (Teil 2)+Folien.pdf"}}) {
    SCOPED_TRACE(c.Given);
    const std::string safe = SafeMediaName(c.Given);
    EXPECT_EQ(safe, c.Expected);
    // Every sanitised name must also yield a path from MediaFilePath.
    EXPECT_TRUE(MediaFilePath(safe).has_value());
  }
}

TEST(MediaNames, TheExtensionChoosesTheKind) {
  struct TCase {
    const char* File;
    const char* Kind; // "" for none
  };
  // The extension is matched without regard to case (".JPEG", ".Mov"). An unknown extension, or a
  // name with no dot such as "png", yields no medium.
  for (const TCase c : {TCase{"a.png", "TPicture"}, TCase{"a.JPEG", "TPicture"}, TCase{"a.bmp", "TPicture"},
                        TCase{"a.mp4", "TVideo"}, TCase{"a.Mov", "TVideo"}, TCase{"a.wmv", "TVideo"},
                        TCase{"a.pdf", "TPdf"}, TCase{"a.txt", ""}, TCase{"png", ""}}) {
    SCOPED_TRACE(c.File);
    TRef<TMedia> medium(NewMediumFor(c.File));
    // NewMediumFor gives null when no kind fits, and null is compared as the empty Kind.
    EXPECT_EQ(medium ? medium->ClassName() : std::string(), c.Kind);
  }
}

TEST_F(MediaLibrary, AMediaItemIsStoredWithItsVersionMediumAndLoop) {
  auto* picture = new TPicture;
  picture->GUID = 0x1122334455667788;
  picture->Name = "a.png";
  ASSERT_TRUE(Env.Database->Save(picture));
  auto* item = new TMediaItem(picture);
  item->GUID = 77;
  item->Loop = true;
  ASSERT_TRUE(Env.Database->Save(item));

  // hex() renders the Binary blob as uppercase hex, so the whole layout can be compared as one
  // string. Numbers in it are little-endian: GUID 0x1122334455667788 appears as 8877665544332211
  // and version 1 as 01000000.
  TStatement s = Env.Database->Prepare("SELECT Kind, Name, hex(Binary) FROM Items WHERE GUID=77;");
  ASSERT_TRUE(Env.Database->Step(s));
  EXPECT_EQ(Env.Database->ColumnText(s, 0), "TMediaItem");
  EXPECT_EQ(Env.Database->ColumnText(s, 1), "a.png");
  // No design (-1), version 1, the picture's GUID, loop on.
  EXPECT_EQ(Env.Database->ColumnText(s, 2), "FFFFFFFFFFFFFFFF"
                                            "01000000"
                                            "8877665544332211"
                                            "01");
  // The statement is finalised before Reopen, so no statement is left open on the database being
  // reopened.
  Env.Database->Finalize(s);
  Env.Reopen();

  // LoadAs reads row 77 back and resolves the stored medium GUID into a TPicture object.
  TRef<TMediaItem> loaded(LoadAs<TMediaItem>(*Env.Database, 77));
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->Loop);
  ASSERT_NE(loaded->Medium(), nullptr);
  EXPECT_EQ(loaded->Medium()->GUID, 0x1122334455667788);
  EXPECT_EQ(loaded->Medium()->ClassName(), "TPicture");
}

TEST_F(MediaLibrary, AMediaItemOfAnotherVersionDoesNotLoad) {
  // version 2, which this program does not know
  TStatement s = Env.Database->Prepare(
      "INSERT INTO Items (GUID, Kind, Name, Active, Updated, Tags, Data, Binary) VALUES "
      "(5, 'TMediaItem', 'x', 1, 0, '', '', X'FFFFFFFFFFFFFFFF020000000100000000000000' || '00');");
  // An INSERT yields no row, so Step answers false here. LoadAs below must then refuse row 5
  // because of its version 2.
  EXPECT_FALSE(Env.Database->Step(s));
  Env.Database->Finalize(s);
  EXPECT_EQ(LoadAs<TMediaItem>(*Env.Database, 5), nullptr);
}

TEST(MediaCommands, MediaGoToTheServiceAndTheViewsAsMediaItems) {
  TTempDir dir;
  TCapturedMessages messages;
  TSystem system(dir.File("DB.db"));
  system.Start();
  auto* picture = new TPicture;
  picture->Name = "a.png";
  // The test keeps a reference of its own, so the picture is not disposed when the selection lets
  // go of it. The Medium() pointer comparisons below rely on that object staying alive.
  TReference holdPicture(picture);
  auto& service = *system.Service.As<TService>();
  // Each entry gets its own item, so its own loop choice.
  for (int i = 0; i < 2; ++i) {
    Selection().Add(picture);
    EXPECT_TRUE(SelectionServiceable());
    // SelectionToService moves the selection into the service and leaves it empty, which is why
    // the picture is added again on each pass.
    SelectionToService(system);
    EXPECT_EQ(Selection().Count(), 0);
  }
  ASSERT_EQ(service.Count(), 2);
  // Each control wraps one service entry. GetItem gives the item it shows, which must be a
  // TMediaItem and a different one per entry.
  auto* first = dynamic_cast<TMediaItem*>(service.Control(0)->GetItem());
  auto* second = dynamic_cast<TMediaItem*>(service.Control(1)->GetItem());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->Medium(), picture);
  // The item takes its name from the medium.
  EXPECT_EQ(first->Name, "a.png");
  EXPECT_EQ(service.Control(0)->StateText(), "0|1|0|0|0");
  // ItemSteps lists exactly one step, equal to the state the control reports.
  EXPECT_EQ(ItemSteps(*service.Control(0), false), TAoS{"0|1|0|0|0"});

  Selection().Add(picture);
  // SelectionToView shows the selection in the live view, and the shown item must still point at
  // the same picture object.
  SelectionToView(system, *system.LiveView, true);
  TItemControl* live = system.LiveView->Current();
  ASSERT_NE(live, nullptr);
  auto* shown = dynamic_cast<TMediaItem*>(live->GetItem());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Medium(), picture);
  // A picture is one step: stepping stays on it.
  EXPECT_FALSE(system.LiveView->Move(+1, VerseStep));
  EXPECT_EQ(system.LiveView->Current()->StateText(), "0|1|0|0|0");
  // Selection() belongs to no fixture, so the test empties it here and later tests do not find the
  // picture in it.
  Selection().Clear(false);
}

TEST_F(MediaLibrary, ImportStoresPicturesUnderSafeNamesAndAsksBeforeReplacing) {
  // The "?" in this name is what turns into "_" in the stored file name.
  const std::string red = Picture("Ankündigung?.png", 40, 30, Qt::red);
  std::ofstream(Env.Dir.Path / "outside" / "notes.txt") << "no medium";
  std::ofstream(Env.Dir.Path / "outside" / "fake.png") << "no picture";

  // Three inputs go in: a valid picture, a text file with no media kind, and a .png that is no
  // picture. Only the first is imported. The other two each produce one message naming the file,
  // in input order.
  const std::vector<int64_t> first = ImportMediaFiles(
      *Env.Database, {red, (Env.Dir.Path / "outside" / "notes.txt").string(), (Env.Dir.Path / "outside" / "fake.png").string()});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(InFolder("Ankündigung_.png")));
  ASSERT_EQ(Env.Messages.Messages.size(), 2u) << "the text file and the broken picture are refused";
  EXPECT_NE(Env.Messages.Messages[0].find("notes.txt"), std::string::npos);
  EXPECT_NE(Env.Messages.Messages[1].find("fake.png"), std::string::npos);
  // The returned value is the library GUID, which loads back as a medium.
  TMedia* stored = TMedia::Load(*Env.Database, first[0]);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ClassName(), "TPicture");
  auto* picture = dynamic_cast<TPicture*>(stored);
  ASSERT_NE(picture->Thumbnail, nullptr) << "the thumbnail is made at import";

  // The same name again: asked; No keeps the old file and stores nothing.
  const std::string blue = Picture("Ankündigung?.png", 20, 20, Qt::blue);
  Env.Messages.Answer = false;
  EXPECT_TRUE(ImportMediaFiles(*Env.Database, {blue}).empty());
  ASSERT_EQ(Env.Messages.Questions.size(), 1u);
  // The question quotes the sanitised name, not the file name given.
  EXPECT_NE(Env.Messages.Questions[0].find("\"Ankündigung_.png\""), std::string::npos);
  // Width 40 is the red picture, so the file on disk was not replaced.
  EXPECT_EQ(QImage(QString::fromStdString(InFolder("Ankündigung_.png"))).width(), 40);

  // Yes replaces the file and keeps the one library row of that name.
  Env.Messages.Answer = true;
  const std::vector<int64_t> again = ImportMediaFiles(*Env.Database, {blue});
  ASSERT_EQ(again.size(), 1u);
  // Replacing reuses the earlier row's GUID instead of adding a row.
  EXPECT_EQ(again[0], first[0]);
  EXPECT_EQ(QImage(QString::fromStdString(InFolder("Ankündigung_.png"))).width(), 20);
  TStatement s = Env.Database->Prepare("SELECT count(*) FROM Items WHERE Name='Ankündigung_.png';");
  ASSERT_TRUE(Env.Database->Step(s));
  EXPECT_EQ(Env.Database->ColumnInt(s, 0), 1);
  Env.Database->Finalize(s);
}

TEST_F(MediaLibrary, ImportTakesAVideoWithItsFirstFrameAsThumbnail) {
  // The clip below is produced with ffmpeg, which this macro requires.
  HALVYN_REQUIRE_FFMPEG();
  // The clip is one second of solid red at 64x36 and 25 frames per second, encoded as MPEG-4.
  // MakeMedia returns its bytes, and an empty result means it was not made.
  ASSERT_FALSE(MakeMedia(Env.Dir, "clip.mp4", "-f lavfi -i color=s=64x36:r=25:d=1:c=red -c:v mpeg4").empty());
  const std::vector<int64_t> guids = ImportMediaFiles(*Env.Database, {Env.Dir.File("clip.mp4")});
  ASSERT_EQ(guids.size(), 1u);
  auto* video = dynamic_cast<TVideo*>(TMedia::Load(*Env.Database, guids[0]));
  ASSERT_NE(video, nullptr);
  ASSERT_NE(video->Thumbnail, nullptr);
  // The thumbnail is read as three bytes per pixel. Pixel 60 of row 45 must have a high third byte
  // and a low first byte, which is how this test recognises a red frame.
  const uint8_t* middle = video->Thumbnail->Row(45) + 60 * 3;
  EXPECT_GT(middle[2], 200) << "red";
  EXPECT_LT(middle[0], 60);
  EXPECT_EQ(video->FileData, nullptr) << "the video is not kept in memory";
}

TEST_F(MediaLibrary, RemovingIsRefusedWhileADesignUsesTheMedium) {
  const std::vector<int64_t> guids =
      ImportMediaFiles(*Env.Database, {Picture("a.png", 8, 8, Qt::red), Picture("b.png", 8, 8, Qt::green)});
  ASSERT_EQ(guids.size(), 2u);
  auto* design = new TTheme;
  design->Name = "Ostern";
  // The theme takes the loaded picture as its background, which puts a.png in use by the design
  // "Ostern".
  design->SetBackground(dynamic_cast<TTextureMedia*>(TMedia::Load(*Env.Database, guids[0])));
  ASSERT_TRUE(Env.Database->Save(design));

  Env.Messages.Answer = true;
  // Asking for both media at once is refused as a whole because one is in use. One message names
  // the medium and the design, no question is asked, and b.png stays.
  EXPECT_FALSE(RemoveMedia(*Env.Database, guids));
  ASSERT_EQ(Env.Messages.Messages.size(), 1u);
  EXPECT_NE(Env.Messages.Messages[0].find("\"a.png\" wird noch von dem Design \"Ostern\" verwendet"),
            std::string::npos)
      << Env.Messages.Messages[0];
  EXPECT_TRUE(Env.Messages.Questions.empty()) << "refused before asking";
  EXPECT_TRUE(std::filesystem::exists(InFolder("b.png"))) << "nothing was removed";

  // Not in use: asked with the count, then the row and the file go.
  Env.Messages.Answer = false;
  // Answering No to the question keeps the file and returns false. The question text carries the
  // count, 1 here.
  EXPECT_FALSE(RemoveMedia(*Env.Database, {guids[1]}));
  EXPECT_TRUE(std::filesystem::exists(InFolder("b.png")));
  Env.Messages.Answer = true;
  EXPECT_TRUE(RemoveMedia(*Env.Database, {guids[1]}));
  ASSERT_EQ(Env.Messages.Questions.size(), 2u);
  EXPECT_NE(Env.Messages.Questions[1].find("Wollen Sie die 1 ausgewählten Medien"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(InFolder("b.png")));
  // The qualified call reaches TDatabase's own FindByName and bypasses any override in the
  // fixture's database type. -1 means no row of that name and kind.
  EXPECT_EQ(Env.Database->TDatabase::FindByName("b.png", "TPicture"), -1);
  EXPECT_EQ(Env.Database->TDatabase::FindByName("a.png", "TPicture"), guids[0]);
}

TEST(SoundSamples, DecodedSoundIsConvertedToTheOutputFormatWithItsTime) {
  HALVYN_REQUIRE_FFMPEG();
  TTempDir dir;
  // Two seconds of a mono 44.1 kHz tone (as 5.1 for the second case: mixed down).
  for (const std::string layout : {"mono", "5.1"}) {
    SCOPED_TRACE(layout);
    const std::vector<uint8_t> bytes = MakeMedia(
        dir, "tone-" + layout + ".mka",
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -af aformat=channel_layouts=" + layout +
            " -c:a flac");
    ASSERT_FALSE(bytes.empty());
    // The encoded bytes are opened from memory, and decoder 0 is the sound stream.
    TMemoryFile file(bytes);
    TVideoInstance instance;
    ASSERT_TRUE(instance.Open(file.Reader(), file.Seeker()));
    std::unique_ptr<TVideoDecoder> sound = instance.CreateDecoder(0);
    ASSERT_NE(sound, nullptr);
    // The decoder is asked for 48 kHz stereo whatever the source has, so samples come out
    // interleaved left, right.
    sound->SetSampleFormat(48000, 2);
    std::vector<int16_t> samples;
    double first = -1;
    // TakeSamples appends converted samples and returns the start time of what it took. The loops
    // treat a negative value as nothing taken yet, so only the first real start is kept.
    while (auto package = instance.ReadPackage()) {
      sound->Decode(*package);
      const double start = sound->TakeSamples(samples);
      if (first < 0)
        first = start;
    }
    EXPECT_NEAR(first, 0.0, 0.01);
    // There are two values per frame at 48000 frames a second, so 2 s gives 192000 values.
    const double seconds = static_cast<double>(samples.size()) / 2 / 48000;
    EXPECT_NEAR(seconds, 2.0, 0.03) << "resampled to 48 kHz stereo";
    // A tone, not silence, on both channels.
    int16_t loudestLeft = 0, loudestRight = 0;
    // Even indices are left and odd ones right. The bound stops before a lone trailing value.
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
      loudestLeft = std::max<int16_t>(loudestLeft, samples[i]);
      loudestRight = std::max<int16_t>(loudestRight, samples[i + 1]);
    }
    EXPECT_GT(loudestLeft, 1000);
    EXPECT_GT(loudestRight, 1000);

    // After a seek the samples start at the new place; older ones are gone.
    ASSERT_TRUE(sound->Seek(1000));
    samples.clear();
    double afterSeek = -1;
    for (int n = 0; n < 50 && afterSeek < 0; ++n) {
      auto package = instance.ReadPackage();
      if (!package)
        break;
      sound->Decode(*package);
      afterSeek = sound->TakeSamples(samples);
    }
    EXPECT_NEAR(afterSeek, 1.0, 0.15);
  }
}
