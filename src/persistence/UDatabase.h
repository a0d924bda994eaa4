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
//
// Columns are read by name, so a table with further columns (anywhere) is
// read and written as usual; a table lacking one of these columns is named to
// the operator once and never written.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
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
  // Opens the file, creates the missing tables and reads the layout of Items.
  // A library that does not answer (locked by another program, not a
  // database) is named in one message; it is asked again later (Probe).
  explicit TDatabase(const std::string& fileName);
  ~TDatabase() override;

  const std::string& FileName() const { return FFileName; }

  // How long a statement waits for another program's lock before it fails.
  static constexpr int BusyTimeoutMs = 3000;

  // The Kind of a row with that GUID (active or not), or the empty text.
  virtual std::string GetKind(int64_t guid);
  // The GUID of the first active row with exactly that name and kind, or -1.
  virtual int64_t FindByName(const std::string& name, const std::string& kind);
  // The GUIDs of every active row with exactly that name and kind, in stored
  // order; nothing when the library did not answer (which differs from "no row").
  virtual std::optional<std::vector<int64_t>> FindAllByName(const std::string& name, const std::string& kind);
  // Replaces the object's row: delete + insert in a transaction of its own
  // (or a savepoint inside the caller's), so a failed insert keeps the stored
  // row. Answers true only when the row is on the disk (or, inside a caller's
  // transaction, in it); a failure is logged and leaves no transaction of its
  // own open. Nothing given: false.
  virtual bool Save(TCacheable* object);
  // Saves the objects in this order in one transaction: every row reaches the
  // file, or none does. nullptr entries are skipped; an object named twice is
  // saved twice.
  bool SaveAll(const std::vector<TCacheable*>& objects);
  // Fills the fresh instance from the active row of that GUID and answers it,
  // or disposes it and answers nullptr (logging "Loading failed: ..." unless
  // the GUID is 0 or below). A row whose Kind is not the instance's class is
  // refused before anything is read.
  virtual TCacheable* Load(TCacheable* object, int64_t guid);

  // Called after every save that wrote its row (the views redraw what they show).
  std::function<void(TCacheable*)> OnSaved;

  // Deletes every row of that GUID (only for GUID > 0). The cache is untouched.
  // Answers whether the rows are gone from the file.
  bool Delete(int64_t guid);
  // The library search over a filter; see the unit for the matching rules.
  TSearchList Search(const std::string& words, const std::string& filter, bool includeTags);

  // False from a read that failed on another program's lock or an unreadable
  // file until the library answers again; meanwhile reads answer nothing at
  // once instead of waiting each time.
  bool Answers() const { return FAnswers && FSchemaRead; }
  // Asks the library again without waiting for locks; answers Answers().
  bool Probe();
  // True once after the library began to answer again; the call clears it.
  bool TakeAnsweredAgain();
  // False when Items lacks a column this program writes: nothing is written then.
  bool Writable() const { return FMissingColumns.empty(); }

  // The connection keeps up to 64 MiB of the table in its page cache, so that
  // searches, which scan the table, run from memory. When the library has not
  // been read or written for idleMs, this gives those pages back to the system
  // (the next search reads them from the file again); answers whether it did.
  bool ReleaseCacheWhenIdle(int idleMs);

protected:
  // How the last Load ended: no active row of that GUID (Missing), a row that
  // cannot become the object (another kind, damaged: Refused), or no answer
  // from the library (which may pass with the lock).
  enum class TLoadResult { Loaded, Missing, Refused, NoAnswer };
  TLoadResult FLastLoad = TLoadResult::Loaded;

private:
  // Reads the table names (creating the missing tables), the columns of Items,
  // and prepares the insert statement; each step only until it has worked.
  bool Ready();
  bool ReadSchema();
  // A read statement, shown in a message box on failure unless the operator has
  // already been told what is wrong with the library.
  TStatement PrepareRead(const std::string& sql);
  // Runs one statement to its end; answers the result code.
  int Run(const std::string& sql);
  // Notes the outcome of a read: a lock or an unreadable file makes the
  // library "not answering", a finished read makes it answer again.
  void NoteRead(int code);
  // Ends a failed save or batch: back to the savepoint inside a caller's
  // transaction, otherwise a full rollback; the connection ends in autocommit
  // unless a caller's transaction was open.
  void Abandon(bool own, const char* savepoint);
  // Opens the transaction (own) or the savepoint of a save; on failure logs
  // "Saving failed: <what>" and leaves no transaction of its own open.
  bool Begin(bool own, const char* savepoint, const std::string& what);
  void Reconnect();
  // The rowid at which the active row of that GUID was last seen, or 0. Only a
  // hint: a load takes the row there only if it still has that GUID and is
  // active, and scans the table otherwise (the table has no index).
  int64_t KnownRow(int64_t guid);

  std::string FFileName;
  TStatement InsertStatement = nullptr;
  bool FSchemaRead = false;
  bool FAnswers = true;
  bool FAnsweredAgain = false;
  bool FToldOperator = false;
  // The columns of Items that this program needs and the table lacks ("" = none).
  std::string FMissingColumns;
  // The select list of a load: Name, Active, Updated, Kind, Tags, Data, Binary
  // by name, NULL for a column the table lacks.
  std::string FLoadColumns;
  std::unordered_map<int64_t, int64_t> FRowOf; // GUID -> rowid, see KnownRow
  bool FRowsKnown = false;
  std::chrono::steady_clock::time_point FLastUse = std::chrono::steady_clock::now();
  bool FCacheReleased = false;
};

class TCachingDatabase : public TDatabase {
public:
  explicit TCachingDatabase(const std::string& fileName) : TDatabase(fileName) {}
  // Lets go of the cache before the connection closes: each cached object
  // whose only reference was the cache is disposed.
  ~TCachingDatabase() override;

  std::string GetKind(int64_t guid) override;
  int64_t FindByName(const std::string& name, const std::string& kind) override;
  std::optional<std::vector<int64_t>> FindAllByName(const std::string& name, const std::string& kind) override;
  // A save also forgets that the GUID failed to load.
  bool Save(TCacheable* object) override;
  // A cached instance of another class than the fresh one is refused, not
  // answered. A row that could not become an object of the class is
  // remembered for the run: it is not read again (nor logged again) until
  // something is saved under its GUID.
  TCacheable* Load(TCacheable* object, int64_t guid) override;

  // The cached instance of that GUID, or nullptr.
  TCacheable* Cached(int64_t guid) const;
  const TReferenceList& Cache() const { return FCache; }
  // Whether a row of that GUID exists but could not be read in this run
  // (another kind than asked for, damaged).
  bool Unreadable(int64_t guid) const;

private:
  TReferenceList FCache;
  // GUID and the class asked for, with whether a row was there (unreadable) or not.
  std::map<std::pair<int64_t, std::string>, bool> FFailed;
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
