// Service files: a round trip into an empty library in a fresh folder, the
// import rules for rows the library already has and for media names that are
// taken, damaged files of every kind (nothing of the library changes), and the
// recovery file that brings a service and its live step back after a kill.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TestSupport.h"
#include "app/UServiceFile.h"
#include "app/UCommands.h"
#include "app/UServiceSession.h"
#include "app/ULive.h"
#include "app/USystem.h"
#include "content/UBiblePassage.h"
#include "content/UMediaItem.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"

using namespace halvyn;
using namespace halvyn::test;
namespace fs = std::filesystem;

namespace {

// Reads the whole file. A missing file gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // trunc overwrites any older content, so the file holds exactly these bytes.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Bytes with zeros and every value, so text handling would show.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
  return bytes;
}

// Every Items row of a library file by GUID, read as stored.
std::map<int64_t, TStoredRow> RowsOf(const std::string& path) {
  // Reads through sqlite directly, read-only, so the rows are compared as stored and not as the
  // library code would load them. BinaryNull tells a NULL blob apart from an empty one.
  std::map<int64_t, TStoredRow> rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT GUID, Name, Active, Updated, Kind, Tags, Data, Binary FROM Items;", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    TStoredRow row;
    row.GUID = sqlite3_column_int64(s, 0);
    row.Name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    row.Active = sqlite3_column_int64(s, 2);
    row.Updated = sqlite3_column_double(s, 3);
    row.Kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
    row.Tags = reinterpret_cast<const char*>(sqlite3_column_text(s, 5));
    row.Data = reinterpret_cast<const char*>(sqlite3_column_text(s, 6));
    row.BinaryNull = sqlite3_column_type(s, 7) == SQLITE_NULL;
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(s, 7));
    row.Binary.assign(blob, blob + sqlite3_column_bytes(s, 7));
    rows[row.GUID] = row;
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

// Runs statements on a file outside the library code. The ASSERTs only leave this helper: the
// calling test goes on.
void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string text = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(code, SQLITE_OK) << text;
}

// A library fixture whose media folder lies in its own scratch folder.
class TLibrary : public TContentFixture {
public:
  TLibrary() {
    // The trailing slash lets MediaFile append a plain name.
    Settings.MediaFolder = (Dir.Path / "Media").string() + "/";
    fs::create_directories(Dir.Path / "Media");
  }
  std::string MediaFile(const std::string& name) const { return Settings.MediaFolder + name; }
  std::string DbFile() const { return Dir.File("DB.db"); }
};

// The song has two languages, 0 and 1, both in the order "1 2". Verse 2 has two slides in language
// 0.
TSong* NewSong(const std::string& name, int32_t mode) {
  auto* song = new TSong;
  song->Name = name;
  song->LanguageMode = mode;
  song->SetOrder(0, "1 2");
  song->SetOrder(1, "1 2");
  song->SetVerses(2, 0, {"Erste Strophe", "zweite Folie"});
  song->SetVerses(3, 0, {"Zweite Strophe"});
  song->SetVerses(2, 1, {"First verse"});
  song->SetVerses(3, 1, {"Second verse"});
  return song;
}

// A service over the library: four songs in the four language modes, one
// with a design over a picture and a font style, one with a design over a
// video; entries stepped to different places; the service's own design.
struct TExample {
  // The media files are written before their rows are saved. The service ends with five entries:
  // the four songs and a second control over song 0. Counting rows: four songs, two designs, a
  // font, a picture and a video.
  explicit TExample(TLibrary& lib) {
    TCachingDatabase& db = *lib.Database;
    WriteBytes(lib.MediaFile("Berg.png"), Pattern(5000, 1));
    WriteBytes(lib.MediaFile("Wellen.mp4"), Pattern(70000, 2));
    auto* picture = new TPicture;
    picture->Name = "Berg.png";
    auto* video = new TVideo;
    video->Name = "Wellen.mp4";
    auto* font = new TFont;
    font->Name = "Groß";
    auto* pictureDesign = new TTheme;
    pictureDesign->Name = "Bilddesign";
    pictureDesign->SetBackground(picture);
    pictureDesign->SetFont(1, font);
    auto* videoDesign = new TTheme;
    videoDesign->Name = "Videodesign";
    videoDesign->SetBackground(video);
    for (TCacheable* object : std::initializer_list<TCacheable*>{picture, video, font, pictureDesign, videoDesign})
      db.Save(object);
    for (int mode = 0; mode < 4; ++mode) {
      TSong* song = NewSong("Lied " + std::to_string(mode), mode);
      if (mode == 1)
        song->SetDesign(pictureDesign);
      if (mode == 2)
        song->SetDesign(videoDesign);
      db.Save(song);
      Service->AddItem(song);
    }
    Service->Name = "Sonntag";
    Service->SetDesign(videoDesign);
    Service->ItemEffect = std::make_unique<TEffect>(3, false, 1.0, 4.0, 0.7);
    Service->StepEffect = std::make_unique<TEffect>(2, true, 0.5, 0.0, 1.0);
    // Entry 1 moves two steps and entry 3 one step, so the saved states differ.
    Service->Control(1)->Move(+2, VerseStep);
    Service->Control(3)->Move(+1, VerseStep);
    // The same song twice, the second time resting elsewhere.
    TItemControl* again = Service->Control(0)->Copy();
    again->Move(+3, VerseStep);
    Service->AddControl(again);
  }
  TRef<TService> Service{new TService};
};

// Compares entries by value, including each entry's state text.
struct TEntryView {
  int64_t GUID;
  std::string Name;
  int32_t DefaultMode;
  std::string State;
  bool operator==(const TEntryView&) const = default;
};
// Expects every control to have an item.
std::vector<TEntryView> EntriesOf(const TService& service) {
  std::vector<TEntryView> entries;
  for (int i = 0; i < service.Count(); ++i) {
    TItemControl* c = service.Control(i);
    entries.push_back({c->GetItem()->GUID, c->GetItem()->Name, c->DefaultMode, c->StateText()});
  }
  return entries;
}

} // namespace

TEST(ServiceFile, RoundTripIntoAnEmptyLibraryInAFreshFolder) {
  TTempDir outside;
  const std::string file = outside.File("Sonntag.gdablauf");
  std::vector<TEntryView> entries;
  std::map<int64_t, TStoredRow> rows;
  int64_t design = -1;
  {
    // Library a lives only in this block and is gone before library b opens the file.
    TLibrary a;
    TExample example(a);
    entries = EntriesOf(*example.Service.Get());
    design = example.Service->Design()->GUID;
    std::string message;
    ASSERT_TRUE(SaveServiceFile(file, *example.Service.Get(), *a.Database, message)) << message;
    EXPECT_EQ(message, "");
    rows = RowsOf(a.DbFile());
  }
  EXPECT_EQ(rows.size(), 9u) << "4 songs, 2 designs, 1 font style, picture and video";

  TLibrary b;
  std::string message;
  // AskTakeNewer decides whether a newer row in the file replaces the library's row.
  TRef<TService> opened(OpenServiceFile(file, *b.Database, AskTakeNewer, message));
  ASSERT_TRUE(opened) << message;
  EXPECT_EQ(message, "");
  EXPECT_TRUE(b.Messages.Questions.empty()) << "an empty library has nothing to ask about";
  EXPECT_EQ(opened->Name, "Sonntag");
  EXPECT_EQ(EntriesOf(*opened.Get()), entries);
  ASSERT_TRUE(opened->Design());
  EXPECT_EQ(opened->Design()->GUID, design);
  ASSERT_TRUE(opened->ItemEffect && opened->StepEffect);
  const TEffect step(2, true, 0.5, 0.0, 1.0);
  EXPECT_EQ(EffectText(opened->StepEffect.get()), EffectText(&step));
  // Every column of every row matches, Updated included.
  EXPECT_EQ(RowsOf(b.DbFile()), rows) << "every row as stored";
  EXPECT_EQ(Bytes(b.MediaFile("Berg.png")), Pattern(5000, 1));
  EXPECT_EQ(Bytes(b.MediaFile("Wellen.mp4")), Pattern(70000, 2));
  // The songs show with their designs and their backgrounds in the new library.
  auto* song = dynamic_cast<TSong*>(opened->Control(1)->GetItem());
  ASSERT_TRUE(song && song->GetDesign() && song->GetDesign()->GetBackground());
  EXPECT_EQ(song->GetDesign()->GetBackground()->Name, "Berg.png");
  EXPECT_EQ(song->GetDesign()->GetFont(1)->Name, "Groß");

  // Opening the same file again adds nothing and asks nothing.
  TRef<TService> again(OpenServiceFile(file, *b.Database, AskTakeNewer, message));
  ASSERT_TRUE(again);
  EXPECT_EQ(RowsOf(b.DbFile()), rows);
  EXPECT_TRUE(b.Messages.Questions.empty());
  // Exactly the two media files: opening again made no renamed copies.
  EXPECT_EQ(std::distance(fs::directory_iterator(b.Dir.Path / "Media"), fs::directory_iterator()), 2);
}

TEST(ServiceFile, ARowTheLibraryHasIsKeptUnlessTheOperatorTakesTheNewerOne) {
  TTempDir outside;
  const std::string file = outside.File("s.gdablauf");
  TLibrary lib;
  TExample example(lib);
  std::string message;
  ASSERT_TRUE(SaveServiceFile(file, *example.Service.Get(), *lib.Database, message));
  const std::map<int64_t, TStoredRow> saved = RowsOf(lib.DbFile());

  // In the library, "Lied 0" goes back to an older text and "Lied 3" is edited later than the file.
  TSong* older = dynamic_cast<TSong*>(example.Service->Control(0)->GetItem());
  TSong* later = dynamic_cast<TSong*>(example.Service->Control(3)->GetItem());
  // "Lied 0" becomes older in the library than in the file, and "Lied 3" newer.
  older->SetVerses(2, 0, {"alte Fassung"});
  older->Updated -= 1;
  later->SetVerses(2, 0, {"noch neuer"});
  later->Updated += 1;
  lib.Database->Save(older);
  lib.Database->Save(later);
  const std::map<int64_t, TStoredRow> edited = RowsOf(lib.DbFile());
  // Taking a newer row replaces the instance of this run: keep the GUIDs only.
  const int64_t olderGUID = older->GUID, laterGUID = later->GUID;

  // The same file is opened twice, answering No and then Yes. The edited rows are saved again
  // between the two runs only by the import itself.
  for (bool take : {false, true}) {
    SCOPED_TRACE(take ? "Yes" : "No");
    lib.Messages.Questions.clear();
    lib.Messages.Answer = take;
    TRef<TService> opened(OpenServiceFile(file, *lib.Database, AskTakeNewer, message));
    ASSERT_TRUE(opened) << message;
    // One question per file, even though it concerns a row.
    ASSERT_EQ(lib.Messages.Questions.size(), 1u) << "asked once per file";
    EXPECT_NE(lib.Messages.Questions[0].find("Lied 0"), std::string::npos) << lib.Messages.Questions[0];
    EXPECT_EQ(lib.Messages.Questions[0].find("Lied 3"), std::string::npos) << "the library's is newer";
    const auto now = RowsOf(lib.DbFile());
    ASSERT_TRUE(now.count(olderGUID) && now.count(laterGUID) && saved.count(olderGUID));
    EXPECT_EQ(now.at(olderGUID), take ? saved.at(olderGUID) : edited.at(olderGUID));
    EXPECT_EQ(now.at(laterGUID), edited.at(laterGUID)) << "a later library row is never replaced";
    auto* shown = dynamic_cast<TSong*>(opened->Control(0)->GetItem());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetVerses(2, 0).at(0), take ? "Erste Strophe" : "alte Fassung")
        << "the instance of this run follows the row";
  }
}

TEST(ServiceFile, AMediaFileWhoseNameIsTakenLandsUnderAFreeName) {
  TTempDir outside;
  const std::string file = outside.File("s.gdablauf");
  {
    TLibrary a;
    TExample example(a);
    std::string message;
    ASSERT_TRUE(SaveServiceFile(file, *example.Service.Get(), *a.Database, message));
  }
  TLibrary b;
  // Both Berg.png and Berg (2).png are taken, so the imported picture has to go to Berg (3).png.
  WriteBytes(b.MediaFile("Berg.png"), {1, 2, 3});
  WriteBytes(b.MediaFile("Berg (2).png"), {4, 5, 6});
  std::string message;
  TRef<TService> opened(OpenServiceFile(file, *b.Database, AskTakeNewer, message));
  ASSERT_TRUE(opened) << message;
  EXPECT_EQ(Bytes(b.MediaFile("Berg.png")), (std::vector<uint8_t>{1, 2, 3})) << "nothing is overwritten";
  EXPECT_EQ(Bytes(b.MediaFile("Berg (2).png")), (std::vector<uint8_t>{4, 5, 6}));
  // Berg (3).png holds the picture's bytes from the file.
  EXPECT_EQ(Bytes(b.MediaFile("Berg (3).png")), Pattern(5000, 1));
  auto* song = dynamic_cast<TSong*>(opened->Control(1)->GetItem());
  ASSERT_TRUE(song && song->GetDesign() && song->GetDesign()->GetBackground());
  EXPECT_EQ(song->GetDesign()->GetBackground()->Name, "Berg (3).png") << "the row names its file";
}

TEST(ServiceFile, DamagedFilesGiveAMessageAndLeaveTheLibraryAlone) {
  TTempDir outside;
  const std::string good = outside.File("good.gdablauf");
  std::vector<uint8_t> goodBytes;
  int64_t songGUID = 0;
  {
    TLibrary a;
    TExample example(a);
    songGUID = example.Service->Control(0)->GetItem()->GUID;
    std::string message;
    ASSERT_TRUE(SaveServiceFile(good, *example.Service.Get(), *a.Database, message));
    goodBytes = Bytes(good);
  }

  struct TDamage {
    std::string Name;
    std::function<void(const std::string&)> Make;
    std::string Expect; // part of the message
  };
  const std::string damaged = "beschädigt oder unvollständig";
  const std::string notOurs = "keine Gottesdienstablauf-Datei";
  // Each Make writes a damaged copy of the good file. The comma in some lambdas runs WriteBytes
  // before Sql.
  std::vector<TDamage> cases = {
      {"not SQLite", [](const std::string& p) { WriteBytes(p, {'H', 'a', 'l', 'l', 'o'}); }, notOurs},
      {"empty", [](const std::string& p) { WriteBytes(p, {}); }, notOurs},
      {"a library, not a service file",
       [](const std::string& p) { delete new TDatabase(p); }, notOurs},
      {"newer format", [&](const std::string& p) { WriteBytes(p, goodBytes), Sql(p, "PRAGMA user_version=2;"); },
       "neueren Version"},
      {"a song row with a short blob",
       [&](const std::string& p) {
         WriteBytes(p, goodBytes);
         // Cuts the song's blob to 10 bytes.
         Sql(p, "UPDATE Items SET Binary=substr(Binary,1,10) WHERE GUID=" + std::to_string(songGUID) + ";");
       },
       damaged},
      {"a media name with a folder separator",
       [&](const std::string& p) {
         WriteBytes(p, goodBytes);
         Sql(p, "UPDATE Items SET Name='../Berg.png' WHERE Name='Berg.png';"
                "UPDATE MediaFiles SET Name='../Berg.png' WHERE Name='Berg.png';");
       },
       damaged},
      {"a media file shorter than recorded",
       [&](const std::string& p) {
         WriteBytes(p, goodBytes);
         Sql(p, "UPDATE MediaFiles SET Data=substr(Data,1,100) WHERE Name='Berg.png';");
       },
       damaged},
      {"a changed byte in a media file",
       [&](const std::string& p) {
         WriteBytes(p, goodBytes);
         Sql(p, "UPDATE MediaFiles SET Data=X'00'||substr(Data,2) WHERE Name='Wellen.mp4';");
       },
       damaged},
      {"an entry without its row",
       [&](const std::string& p) {
         WriteBytes(p, goodBytes);
         Sql(p, "DELETE FROM Items WHERE GUID=" + std::to_string(songGUID) + ";");
       },
       damaged},
      {"an unknown kind",
       [&](const std::string& p) { WriteBytes(p, goodBytes), Sql(p, "UPDATE Items SET Kind='TUnknown' WHERE Kind='TFont';"); },
       damaged},
      {"a missing table", [&](const std::string& p) { WriteBytes(p, goodBytes), Sql(p, "DROP TABLE Entries;"); }, damaged},
      {"a malformed effect",
       [&](const std::string& p) { WriteBytes(p, goodBytes), Sql(p, "UPDATE Service SET ItemEffect='3|0|x|1|1';"); },
       damaged},
  };
  // Cut off at every 4 KiB (the page size), and one byte short.
  for (size_t cut = 4096; cut < goodBytes.size(); cut += 4096)
    cases.push_back({"cut at " + std::to_string(cut),
                     [&, cut](const std::string& p) {
                       WriteBytes(p, std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + static_cast<long>(cut)));
                     },
                     damaged});
  // An empty Expect matches any message, and if the file opens, it must be complete.
  cases.push_back({"one byte short",
                   [&](const std::string& p) {
                     WriteBytes(p, std::vector<uint8_t>(goodBytes.begin(), goodBytes.end() - 1));
                   },
                   ""});
  // More than 64 KiB, so some cuts fall inside the media data.
  ASSERT_GT(goodBytes.size(), 16u * 4096) << "the cuts reach into the media files";

  TLibrary b;
  TRef<TSong> own(NewSong("Eigenes Lied", 0));
  b.Database->Save(own.Get());
  WriteBytes(b.MediaFile("Eigenes.png"), {9, 9});
  // Snapshot of the library bytes. Every refused file must leave them unchanged.
  const std::vector<uint8_t> library = Bytes(b.DbFile());
  int n = 0;
  for (const TDamage& damage : cases) {
    SCOPED_TRACE(damage.Name);
    const std::string path = outside.File("bad" + std::to_string(n++) + ".gdablauf");
    damage.Make(path);
    std::string message;
    TService* opened = OpenServiceFile(path, *b.Database, AskTakeNewer, message);
    if (opened) {
      // A cut that only loses bytes after SQLite's last page may still read
      // (SQLite ignores what lies behind its pages); it must then be complete.
      TRef<TService> hold(opened);
      EXPECT_EQ(damage.Expect, "") << "opened a damaged file";
      // A complete service has five entries.
      EXPECT_EQ(opened->Count(), 5);
      continue;
    }
    EXPECT_NE(message.find(damage.Expect), std::string::npos) << message;
    EXPECT_EQ(Bytes(b.DbFile()), library) << "the library is unchanged";
    // Only Eigenes.png is in the media folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(b.Dir.Path / "Media"), fs::directory_iterator()), 1)
        << "no media file was written";
  }
  EXPECT_TRUE(b.Messages.Messages.empty()) << "no SQL message box on the way";
}

TEST(ServiceFile, SavingOverAFileThatCannotBeWrittenKeepsTheOldOne) {
  TTempDir outside;
  TLibrary lib;
  TExample example(lib);
  std::string message;
  // The folder does not exist, so the file cannot be written.
  EXPECT_FALSE(SaveServiceFile(outside.File("missing-folder/s.gdablauf"), *example.Service.Get(), *lib.Database, message));
  EXPECT_NE(message.find("konnte nicht"), std::string::npos) << message;

  // A medium whose file is gone is named, the rest is saved.
  fs::remove(lib.MediaFile("Wellen.mp4"));
  message.clear();
  ASSERT_TRUE(SaveServiceFile(outside.File("s.gdablauf"), *example.Service.Get(), *lib.Database, message));
  EXPECT_NE(message.find("Wellen.mp4"), std::string::npos) << message;
  // The file saved without the video still reads as a service file.
  EXPECT_TRUE(ReadServiceFile(outside.File("s.gdablauf"), message).has_value()) << message;
}

TEST(ServiceSession, ChangesAreFoundAndTheRecentListKeepsFive) {
  TLibrary lib;
  TExample example(lib);
  TServiceSession session;
  // A service never marked as saved counts as modified.
  EXPECT_TRUE(session.Modified(example.Service.Get()));
  session.MarkSaved(example.Service.Get());
  EXPECT_FALSE(session.Modified(example.Service.Get()));
  example.Service->Swap(0, 1);
  EXPECT_TRUE(session.Modified(example.Service.Get()));
  example.Service->Swap(0, 1);
  // Swapping back makes the service unmodified again, so Modified compares content, not the number
  // of changes.
  EXPECT_FALSE(session.Modified(example.Service.Get()));
  example.Service->Control(2)->Move(+1, VerseStep);
  EXPECT_TRUE(session.Modified(example.Service.Get())) << "an entry's state is saved";

  std::vector<std::string> recent;
  for (const char* file : {"a", "b", "c", "d", "e", "f", "c"})
    recent = AddRecentFile(recent, file);
  // Traced: after a to f the list is f e d c b, with a dropped. Adding c again moves it to the
  // front: c f e d b.
  EXPECT_EQ(recent, (std::vector<std::string>{"c", "f", "e", "d", "b"}));
}

// The next run on a library whose last run was killed: started, and restored
// from the recovery file beside the library when there is one.
struct TRestartedRun {
  // Line stays empty when there is no recovery file.
  explicit TRestartedRun(const std::string& db) : System(db) {
    System.Start();
    Data = ReadRecoveryFile(RecoveryPathFor(db));
    if (Data)
      Line = RestoreRecovery(System, Session, *Data);
  }
  TSystem System;
  TServiceSession Session;
  std::optional<TRecoveryData> Data;
  std::string Line;
};

TEST(Recovery, AKilledRunComesBackWithItsServiceAndLiveStep) {
  TTempDir dir;
  const std::string db = dir.File("DB.db");
  const std::string recoveryPath = RecoveryPathFor(db);
  EXPECT_EQ(recoveryPath, dir.File("DB.recovery.json"));
  std::vector<TEntryView> entries;
  std::string liveState;
  {
    TSystem system(db);
    system.Start();
    auto* service = system.Service.As<TService>();
    service->Name = "Abendgottesdienst";
    for (int mode = 0; mode < 4; ++mode) {
      TSong* song = NewSong("Lied " + std::to_string(mode), mode);
      system.Database->Save(song);
      service->AddItem(song);
    }
    service->Control(2)->Move(+1, VerseStep);
    TServiceSession session;
    session.FilePath = "/irgendwo/Abend.gdablauf";
    TRecoveryWriter writer(recoveryPath);
    // Set before the first Update, so the screen mode goes into the recovery file.
    system.Live->SetScreenMode(smBlack);
    EXPECT_TRUE(writer.Update(system, session));
    EXPECT_FALSE(writer.Update(system, session)) << "nothing changed, nothing written";

    // The live view gets a copy of entry 3, moved two steps.
    system.LiveView->SetControl(service->Control(3)->Copy());
    system.LiveView->Move(+2, VerseStep);
    EXPECT_TRUE(writer.Update(system, session));
    entries = EntriesOf(*service);
    liveState = system.LiveView->Current()->StateText();
    // No .tmp file is left next to the recovery file.
    EXPECT_FALSE(fs::exists(recoveryPath + ".tmp"));
    // The system goes without Remove: as after a kill.
  }
  TRestartedRun run(db);
  ASSERT_TRUE(run.Data.has_value());
  TSystem& system = run.System;
  TServiceSession& session = run.Session;
  const std::string& line = run.Line;
  auto* service = system.Service.As<TService>();
  EXPECT_EQ(service->Name, "Abendgottesdienst");
  EXPECT_EQ(EntriesOf(*service), entries);
  ASSERT_TRUE(service->ItemEffect && service->StepEffect);
  ASSERT_TRUE(system.LiveView->Current());
  EXPECT_EQ(system.LiveView->Current()->GetItem()->Name, "Lied 3");
  EXPECT_EQ(system.LiveView->Current()->DefaultMode, 3);
  EXPECT_EQ(system.LiveView->Current()->StateText(), liveState);
  EXPECT_EQ(session.FilePath, "/irgendwo/Abend.gdablauf");
  // The session counts as modified after the restore.
  EXPECT_TRUE(session.Modified(service)) << "it was not saved before the kill";
  EXPECT_EQ(system.Live->ScreenMode(), smBlack) << "the congregation saw black and keeps seeing black";
  EXPECT_NE(line.find("Abendgottesdienst"), std::string::npos) << line;

  TRecoveryWriter writer(recoveryPath);
  writer.Remove();
  EXPECT_FALSE(fs::exists(recoveryPath));
  EXPECT_FALSE(ReadRecoveryFile(recoveryPath).has_value());
}

// A passage from the Bible tab and a medium from the media tab go live
// without being in the service: after a kill the projector must show them
// again.
TEST(Recovery, APassageOrMediumSentLiveDirectlyComesBack) {
  for (const bool passage : {true, false}) {
    SCOPED_TRACE(passage ? "passage" : "medium");
    TTempDir dir;
    const std::string db = dir.File("DB.db");
    const std::string recoveryPath = RecoveryPathFor(db);
    std::string name;
    {
      TSystem system(db);
      system.Start();
      if (passage) {
        auto* item = new TBiblePassage;
        item->Bible = "KJV";
        // Two verses sent live without a service entry.
        item->SetVerses({{43, 3, 16, "For God so loved the world", {}}, {43, 3, 17, "For God sent not", {}}});
        Selection().Add(item);
      } else {
        auto* picture = new TPicture;
        picture->Name = "Ankündigung.png";
        ASSERT_TRUE(system.Database->Save(picture));
        Selection().Add(picture);
      }
      // The selection goes to the live view.
      SelectionToView(system, *system.LiveView, true);
      ASSERT_TRUE(system.LiveView->Current());
      // Moves one step so the restored state is not the first one.
      system.LiveView->Move(+1, VerseStep);
      name = system.LiveView->Current()->GetItem()->Name;
      TServiceSession session;
      TRecoveryWriter writer(recoveryPath);
      EXPECT_TRUE(writer.Update(system, session));
      // The system goes without Remove: as after a kill.
    }
    TRestartedRun run(db);
    ASSERT_TRUE(run.Data.has_value());
    const TSystem& system = run.System;
    const std::string& line = run.Line;
    const auto& data = run.Data;
    // The system's own log, which collects every line from its start on.
    for (const std::string& entry : system.LogLines())
      EXPECT_EQ(entry.find("Loading failed"), std::string::npos) << entry;
    ASSERT_TRUE(system.LiveView->Current()) << line;
    EXPECT_EQ(system.LiveView->Current()->GetItem()->Name, name);
    // The restored state equals the one recorded in the recovery file.
    EXPECT_EQ(system.LiveView->Current()->StateText(), data->Live->State);
    TRecoveryWriter(recoveryPath).Remove();
  }
}

TEST(Recovery, AnUnreadableRecoveryFileRestoresNothing) {
  // An empty text, broken JSON, an array, version 2, a design as a number, and a guid as text each
  // make ParseRecovery return nothing.
  for (const char* text : {"", "{", "[]", "{\"version\":2,\"service\":{}}",
                           "{\"version\":1,\"service\":{\"design\":12}}",
                           "{\"version\":1,\"service\":{\"design\":\"-1\",\"entries\":[{\"guid\":\"x\"}]}}"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRecovery(text).has_value());
  }
}

TEST(Recovery, TheWriterThreadAlwaysEndsWithTheNewestText) {
  TTempDir dir;
  const std::string path = dir.File("DB.recovery.json");
  {
    // true starts the writer thread.
    TRecoveryWriter writer(path, true);
    for (int i = 0; i < 200; ++i)
      writer.WriteIfChanged("{\"step\":" + std::to_string(i) + "}");
    // Flush waits until the newest of the 200 texts is on disk.
    writer.Flush();
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"step\":199}");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    writer.WriteIfChanged("{\"step\":200}");
    // Remove comes after a pending write, and the file is still gone afterwards, even after the
    // writer is destroyed.
    writer.Remove();
    EXPECT_FALSE(fs::exists(path)) << "a clean exit waits for the writer, then removes the file";
  }
  EXPECT_FALSE(fs::exists(path));
}
