// The item database: every stored object is one row of the table Items in the
// SQLite file DB.db. TDatabase creates the schema, saves (delete + insert),
// loads, deletes, answers two look-ups and runs the library search;
// TCachingDatabase adds the cache that makes one GUID one instance for the
// whole run.
//
// Table Items (no key, no index; Save keeps one row per GUID):
//   GUID    INTEGER  the object's GUID, signed 64-bit
//   Name    TEXT     the object's Name, never NULL
//   Active  INTEGER  1 when active, else 0
//   Updated REAL     days since 30 December 1899, fraction = local time of day
//   Kind    TEXT     the class name ("TSong", "TTheme", "TFont", "TPicture",
//                    "TVideo", "TGradient", "TService")
//   Tags    TEXT     the class's text
//   Data    TEXT     always the empty text
//   Binary  BLOB     the class's blob; zero-length when it writes none
// Table Bibles is created when missing and otherwise left alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "persistence/SQLite.h"
#include "persistence/UReference.h"

namespace halvyn {

// The library list filters: complete SQL conditions over the Items columns.
namespace Filters {
inline const std::string Songs = "(Active=1)AND(Kind=\"TSong\")";
inline const std::string Media = "(Active=1)AND(Kind=\"TVideo\" OR Kind=\"TPicture\" OR Kind=\"TGradient\")";
// The main window's media list: the backgrounds and the PDF presentations.
inline const std::string MediaItems =
    "(Active=1)AND(Kind=\"TVideo\" OR Kind=\"TPicture\" OR Kind=\"TGradient\" OR Kind=\"TPdf\")";
inline const std::string Fonts = "(Active=1)AND(Kind=\"TFont\")";
inline const std::string Designs = "(Active=1)AND(Kind=\"TTheme\")";
inline const std::string Services = "(Active=1)AND(Kind=\"TService\")";
inline const std::string Bibles = "(Active=1)";
} // namespace Filters

// One entry of a search result: a name with a reference that carries the row's
// GUID and no target, or a separator entry (empty name, no reference).
struct TSearchEntry {
  std::string Name;
  std::unique_ptr<TDBRef> Ref;
};
using TSearchList = std::vector<TSearchEntry>;

// Raised by a class-level loader when the instance for a GUID is of another class.
class EInvalidCast : public std::runtime_error {
public:
  EInvalidCast() : std::runtime_error("Invalid type cast") {}
};

class TDatabase : public TSQLiteDB {
public:
  explicit TDatabase(const std::string& fileName);
  ~TDatabase() override;

  const std::string& FileName() const { return FFileName; }

  // The Kind of a row with that GUID (active or not), or the empty text.
  virtual std::string GetKind(int64_t guid);
  // The GUID of the first active row with exactly that name and kind, or -1.
  virtual int64_t FindByName(const std::string& name, const std::string& kind);
  // Replaces the object's row (delete + insert in one transaction, so a failed
  // insert keeps the stored row). Nothing given: nothing happens. Answers
  // whether the row was written; a failure is also logged.
  virtual bool Save(TCacheable* object);
  // Fills the fresh instance from the active row of that GUID and answers it,
  // or disposes it and answers nullptr (logging "Loading failed: ..." unless
  // the GUID is 0 or below).
  virtual TCacheable* Load(TCacheable* object, int64_t guid);

  // Called after every save that wrote its row (the views redraw what they show).
  std::function<void(TCacheable*)> OnSaved;

  // Deletes every row of that GUID (only for GUID > 0). The cache is untouched.
  void Delete(int64_t guid);
  // The library search over a filter; see the unit for the matching rules.
  TSearchList Search(const std::string& words, const std::string& filter, bool includeTags);

protected:
  std::string FFileName;
  TStatement InsertStatement = nullptr;
};

class TCachingDatabase : public TDatabase {
public:
  explicit TCachingDatabase(const std::string& fileName) : TDatabase(fileName) {}
  // Lets go of the cache before the connection closes: each cached object
  // whose only reference was the cache is disposed.
  ~TCachingDatabase() override;

  std::string GetKind(int64_t guid) override;
  int64_t FindByName(const std::string& name, const std::string& kind) override;
  bool Save(TCacheable* object) override;
  TCacheable* Load(TCacheable* object, int64_t guid) override;

  // The cached instance of that GUID, or nullptr.
  TCacheable* Cached(int64_t guid) const;
  const TReferenceList& Cache() const { return FCache; }

private:
  TReferenceList FCache;
};

// The class-level loader pattern: a fresh T filled by the database. An instance
// of another class cached under that GUID raises EInvalidCast.
template <class T> T* LoadAs(TDatabase& database, int64_t guid) {
  TCacheable* loaded = database.Load(new T(), guid);
  if (!loaded)
    return nullptr;
  T* typed = dynamic_cast<T*>(loaded);
  if (!typed)
    throw EInvalidCast();
  return typed;
}

} // namespace halvyn
