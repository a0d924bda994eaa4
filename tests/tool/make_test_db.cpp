// Writes a small library with fixed GUIDs for the end-to-end tests of
// halvyn-tool: songs with tag texts, a font style and an inactive song.
#include <cstdio>
#include <filesystem>

#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"

using namespace halvyn;

namespace {
class TRow : public TCacheable {
public:
  TRow(int64_t guid, std::string kind, std::string name, std::string tags, bool active = true)
      : Kind(std::move(kind)), Tags(std::move(tags)) {
    GUID = guid;
    Name = std::move(name);
    Active = active;
    Updated = 46000.5;
  }
  std::string ClassName() const override { return Kind; }
  void SaveToMemento(TMemento& m) override {
    TCacheable::SaveToMemento(m);
    m.Tags = Tags;
  }
  std::string Kind, Tags;
};
} // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_db FILE\n");
    return 2;
  }
  std::filesystem::remove(argv[1]);
  TDatabase db(argv[1]);
  TRow* rows[] = {
      new TRow(101, "TSong", "Lobe den Herren", "Lobe den Herren, den mächtigen König der Ehren"),
      new TRow(102, "TSong", "Amazing Grace", "Amazing grace, how sweet the sound; lobe"),
      new TRow(103, "TSong", "Herr, wir loben dich", "König aller Könige"),
      new TRow(104, "TSong", "Say \"Amen\"", "100% dein"),
      new TRow(105, "TSong", "Abba Vater", "Abba, Vater, du bist mein"),
      new TRow(106, "TSong", "Lobe verborgen", "lobe", false),
      new TRow(201, "TFont", "Lobe Titel", "Arial"),
  };
  bool ok = true;
  for (TRow* row : rows) {
    ok = db.Save(row) && ok;
    row->Dispose();
  }
  return ok ? 0 : 1;
}
