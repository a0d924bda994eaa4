// Writes a small library with fixed GUIDs for the end-to-end tests of
// halvyn-tool: songs (one bilingual, one with a da capo), a design with its
// font style and gradient, an inactive song, and two rows no class can read.
#include <cstdio>
#include <filesystem>

#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "persistence/UDatabase.h"

using namespace halvyn;

namespace {

// Every song gets the same Updated value, so the rows written do not depend on when the tool runs.
TSong* Song(int64_t guid, const std::string& name, const std::string& aka, bool active = true) {
  auto* song = new TSong;
  song->GUID = guid;
  song->Name = name;
  song->Aka = aka;
  song->Active = active;
  song->Updated = 46000.5;
  return song;
}

} // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_db FILE\n");
    return 2;
  }
  // Deletes any earlier file first, so the library starts empty and the fixed GUIDs cannot meet
  // old rows; a file that is not there yet is not an error here.
  std::filesystem::remove(argv[1]);
  TCachingDatabase db(argv[1]);
  SetEnvironment(nullptr, &db, nullptr);
  bool ok = true;
  // Save is called before the &&, so a failing save does not skip the later ones, and ok stays
  // false once any save has failed.
  auto save = [&](TCacheable* object) { ok = db.Save(object) && ok; };

  save(Song(101, "Lobe den Herren", "Lobe den Herren, den mächtigen König der Ehren"));
  save(Song(102, "Amazing Grace", "Amazing grace, how sweet the sound; lobe"));
  save(Song(103, "Herr, wir loben dich", "König aller Könige"));
  save(Song(104, "Say \"Amen\"", "100% dein"));
  save(Song(105, "Abba Vater", "Abba, Vater, du bist mein"));
  // Inactive, with an Aka that also contains "lobe".
  save(Song(106, "Lobe verborgen", "lobe", false));

  auto* font = new TFont;
  font->GUID = 201;
  font->Name = "Lobe Titel";
  font->Updated = 46000.5;
  save(font);
  auto* gradient = new TGradient;
  gradient->GUID = 202;
  gradient->Name = "Abendrot";
  gradient->Updated = 46000.5;
  save(gradient);
  auto* design = new TTheme;
  design->GUID = 203;
  design->Name = "Abend";
  design->Updated = 46000.5;
  design->SetFont(0, font);
  design->SetBackground(gradient);
  save(design);

  TSong* dacapo = Song(301, "Großer Gott", "");
  dacapo->SetDesign(design);
  // The order string names the labels of the lyric sections below: I, 1, R and 2.
  dacapo->SetOrder(0, "i1r|2r");
  dacapo->ParseLyrics("[I]\r\nIntro\r\n\r\n[R]\r\nRefrain a\r\n\r\nRefrain b\r\n\r\n[1]\r\nStrophe eins\r\nzweite "
                      "Zeile\r\n\r\n[2]\r\nStrophe zwei");
  save(dacapo);
  TSong* bilingual = Song(302, "Zweisprachig", "");
  bilingual->LanguageMode = 2;
  bilingual->SetOrder(1, "1*1r*r");
  // The labels R and 1 appear twice, before and after the [*] section, and the order for index 1
  // names each with and without the star.
  bilingual->ParseLyrics("[R]\r\nKehrvers\r\n\r\n[1]\r\nErste\r\n\r\n[*]\r\n\r\n[R]\r\nChorus\r\n\r\n[1]\r\nFirst");
  save(bilingual);
  save(Song(303, "Kaputt", ""));
  // Keeps only the first 100 bytes of the saved blob, so the row exists but its stream ends early.
  db.Exec("UPDATE Items SET Binary=substr(Binary, 1, 100) WHERE GUID=303;");
  // A raw row with the class name TBibleVerse and an empty blob.
  db.Exec("INSERT INTO Items VALUES (304, 'Psalm 23', 1, 46000.5, 'TBibleVerse', '', '', X'');");
  // A song whose design reference names the font row 201.
  TSong* misreferenced = Song(305, "Falsch verwiesen", "");
  misreferenced->SetDesign(design);
  save(misreferenced);
  // Overwrites the first eight bytes of the saved blob and keeps the rest; the save must come
  // first, since Save writes the whole blob.
  db.Exec("UPDATE Items SET Binary=X'C900000000000000' || substr(Binary, 9) WHERE GUID=305;");

  SetEnvironment(nullptr, nullptr, nullptr);
  // Exits with 1 when any save failed; 2 is kept for wrong usage.
  return ok ? 0 : 1;
}
