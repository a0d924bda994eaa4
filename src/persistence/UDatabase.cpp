#include "persistence/UDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "persistence/UMemento.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

namespace halvyn {
namespace {

const char* const ItemsStatement =
    "CREATE TABLE Items([GUID] INTEGER, [Name] TEXT NOT NULL, [Active] INTEGER,[Updated] REAL, "
    "[Kind] TEXT, [Tags] TEXT, [Data] TEXT, [Binary] BLOB);";
const char* const BiblesStatement = "CREATE TABLE Bibles([Bible] TEXT, [Book] INTEGER, [Verse] TEXT, [Text] TEXT);";
const char* const InsertSQL =
    "INSERT INTO Items (GUID, Name, Active, Updated, Kind, Tags,Data, Binary) VALUES (?,?,?,?,?,?,?,?);";

std::string DeleteSQL(int64_t guid) { return "DELETE FROM Items WHERE GUID=" + std::to_string(guid); }
// The columns are named, so that a table with further columns is read right;
// the row's rowid follows them.
std::string LoadSQL(const std::string& columns, int64_t guid, int64_t row = 0) {
  return "SELECT " + columns + ", rowid FROM Items WHERE " +
         (row > 0 ? "rowid=" + std::to_string(row) + " AND " : std::string()) + "GUID=" + std::to_string(guid) +
         " AND Active=1 LIMIT 1;";
}
const char* const RowsSQL = "SELECT GUID, rowid FROM Items WHERE Active=1 ORDER BY rowid;";
std::string KindSQL(int64_t guid) {
  return "SELECT Kind FROM Items WHERE GUID=" + std::to_string(guid) + " LIMIT 1;";
}
// Name and kind are bound, so that no name can change the statement.
const char* const NameSQL = "SELECT GUID FROM Items WHERE Name=?1 AND Kind=?2 AND Active=1 ORDER BY rowid;";

std::string SearchSQL(const std::string& condition) {
  return "Select GUID, Name FROM Items WHERE (" + condition + ") ORDER BY Name;";
}

// One condition per search word, word k bound as parameter ?k. Matching is
// that of a word pasted between percent signs: % and _ in a word stay
// wildcards, every other character (a double quote too) matches itself.
std::string WordConditions(const std::string& pattern, size_t wordCount) {
  TAoS pieces;
  for (size_t k = 1; k <= wordCount; ++k)
    Append(pieces, Replace(pattern, "?", "?" + std::to_string(k)));
  return "AND(" + Join(")AND(", pieces) + ")";
}
const char* const NamePattern = "Name LIKE '%' || ? || '%'";
const char* const TagPattern = "(Tags LIKE '%' || ? || '%') AND NOT (Name LIKE '%' || ? || '%')";

} // namespace

TDatabase::TDatabase(const std::string& fileName) : TSQLiteDB(fileName), FFileName(fileName) {
  // Another program reading the file (the sqlite3 shell, halvyn-tool, a
  // second instance) holds it only briefly: wait for it rather than fail.
  SetBusyTimeout(BusyTimeoutMs);
  // The table has no index, so loads and saves scan it: keep up to 64 MiB of it
  // in the connection's page cache instead of rereading it from the file. This
  // tunes the connection only; nothing is stored.
  sqlite3_exec(Handle, "PRAGMA cache_size=-65536;", nullptr, nullptr, nullptr);
  Ready();
}

TDatabase::~TDatabase() { Finalize(InsertStatement); }

namespace {
const char* const SchemaSQL = "SELECT name FROM sqlite_master WHERE type=\"table\";";
const char* const ColumnsSQL = "PRAGMA table_info(Items);";
// The columns of Items in the order of a load's memento.
const char* const MementoColumns[] = {"Name", "Active", "Updated", "Kind", "Tags", "Data", "Binary"};

// Failures that say nothing about the library's content: another program's
// lock, the disk, a file that is not (yet) a database. They may pass.
bool NoAnswer(int code) {
  switch (code & 0xff) {
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
  case SQLITE_IOERR:
  case SQLITE_CANTOPEN:
  case SQLITE_PROTOCOL:
  case SQLITE_NOTADB:
  case SQLITE_NOMEM:
    return true;
  default:
    return false;
  }
}
} // namespace

bool TDatabase::ReadSchema() {
  int code = SQLITE_OK;
  std::set<std::string> tables;
  TStatement statement = PrepareQuiet(SchemaSQL, &code);
  if (statement) {
    while (Step(statement))
      tables.insert(ColumnText(statement, 0));
    code = LastStepCode();
    Finalize(statement);
  }
  if (code != SQLITE_DONE) {
    NoteRead(code);
    if (!FToldOperator) {
      FToldOperator = true;
      ShowMessage(ErrorText(code & 0xff) + ": " + SchemaSQL +
                  "\r\n\r\nDie Bibliothek \"" + FFileName + "\" kann gerade nicht gelesen werden. "
                  "Halvyn versucht es weiter; die Listen füllen sich, sobald sie antwortet.");
    }
    return false;
  }
  NoteRead(SQLITE_DONE);
  if (!tables.count("Items")) {
    code = Run(ItemsStatement);
    if (code != SQLITE_DONE) {
      NoteRead(code);
      if (!FToldOperator) {
        FToldOperator = true;
        ShowMessage(ErrorText(code & 0xff) + ": " + ItemsStatement);
      }
      return false;
    }
  }
  if (!tables.count("Bibles"))
    Run(BiblesStatement); // no operation reads or writes it

  std::set<std::string> columns;
  statement = PrepareQuiet(ColumnsSQL, &code);
  while (Step(statement))
    columns.insert(ColumnText(statement, 1));
  code = statement ? LastStepCode() : code;
  Finalize(statement);
  if (code != SQLITE_DONE) {
    NoteRead(code);
    return false;
  }
  FMissingColumns.clear();
  FLoadColumns.clear();
  for (const char* column : {"GUID", "Name", "Active", "Updated", "Kind", "Tags", "Data", "Binary"})
    if (!columns.count(column))
      FMissingColumns += std::string(FMissingColumns.empty() ? "" : ", ") + column;
  for (const char* column : MementoColumns)
    FLoadColumns += std::string(FLoadColumns.empty() ? "" : ", ") + (columns.count(column) ? column : "NULL");
  if (!FMissingColumns.empty() && !FToldOperator) {
    FToldOperator = true;
    ShowMessage("Die Tabelle \"Items\" in der Bibliothek \"" + FFileName + "\" hat nicht die erwartete Form: " +
                (FMissingColumns.find(',') == std::string::npos ? "es fehlt die Spalte " : "es fehlen die Spalten ") +
                FMissingColumns +
                ".\r\nHalvyn liest aus ihr, was es kann, speichert aber nichts darin. "
                "Bitte die Bibliothek mit der passenden Tabelle wiederherstellen.");
  }
  FSchemaRead = true;
  return true;
}

bool TDatabase::Ready() {
  if (!FSchemaRead && !ReadSchema())
    return false;
  // An insert statement that failed to prepare (a locked file at start) is
  // prepared again before the next save.
  if (!InsertStatement && Writable())
    InsertStatement = PrepareQuiet(InsertSQL);
  return true;
}

TStatement TDatabase::PrepareRead(const std::string& sql) {
  int code = SQLITE_OK;
  TStatement statement = FToldOperator ? PrepareQuiet(sql, &code) : Prepare(sql);
  if (!statement)
    NoteRead(code == SQLITE_OK ? sqlite3_errcode(Handle) : code);
  return statement;
}

int TDatabase::Run(const std::string& sql) {
  int code = SQLITE_OK;
  TStatement statement = PrepareQuiet(sql, &code);
  if (!statement)
    return code == SQLITE_OK ? SQLITE_MISUSE : code;
  code = ExecuteChecked(statement);
  Finalize(statement);
  return code;
}

int64_t TDatabase::KnownRow(int64_t guid) {
  if (!FRowsKnown) {
    // One scan learns where every active row stands, the first row of a GUID
    // as a scan by GUID finds it.
    int code = SQLITE_OK;
    TStatement statement = PrepareQuiet(RowsSQL, &code);
    std::unordered_map<int64_t, int64_t> rows;
    while (Step(statement))
      rows.emplace(ColumnInt64(statement, 0), ColumnInt64(statement, 1));
    code = statement ? LastStepCode() : code;
    Finalize(statement);
    if (code != SQLITE_DONE)
      return 0; // scanned by GUID this time; learnt at the next load
    for (const auto& [known, row] : FRowOf)
      rows[known] = row; // saved since
    FRowOf = std::move(rows);
    FRowsKnown = true;
  }
  const auto it = FRowOf.find(guid);
  return it == FRowOf.end() ? 0 : it->second;
}

bool TDatabase::ReleaseCacheWhenIdle(int idleMs) {
  if (FCacheReleased || !Handle || std::chrono::steady_clock::now() - FLastUse < std::chrono::milliseconds(idleMs))
    return false;
  sqlite3_db_release_memory(Handle);
#ifdef __GLIBC__
  malloc_trim(0); // the pages were small blocks: hand the freed ones back
#endif
  FCacheReleased = true;
  return true;
}

void TDatabase::NoteRead(int code) {
  FLastUse = std::chrono::steady_clock::now();
  FCacheReleased = false;
  if (code == SQLITE_DONE || code == SQLITE_ROW || code == SQLITE_OK) {
    if (!FAnswers) {
      FAnswers = true;
      FAnsweredAgain = true;
      Log("Die Bibliothek antwortet wieder.");
    }
    return;
  }
  if (NoAnswer(code) && FAnswers) {
    FAnswers = false;
    Log("Die Bibliothek antwortet nicht: " + ErrorText(code & 0xff));
  }
}

bool TDatabase::Probe() {
  if (Answers())
    return true;
  SetBusyTimeout(0);
  if (!FSchemaRead) {
    Ready();
  } else {
    TStatement statement = PrepareQuiet("SELECT count(*) FROM sqlite_master;");
    Step(statement);
    NoteRead(statement ? LastStepCode() : sqlite3_errcode(Handle));
    Finalize(statement);
  }
  SetBusyTimeout(BusyTimeoutMs);
  return Answers();
}

bool TDatabase::TakeAnsweredAgain() {
  const bool again = FAnsweredAgain;
  FAnsweredAgain = false;
  return again;
}

std::string TDatabase::GetKind(int64_t guid) {
  if (!Answers() && !Probe())
    return {};
  TStatement statement = PrepareRead(KindSQL(guid));
  std::string kind = Step(statement) ? ColumnText(statement, 0) : std::string();
  if (statement)
    NoteRead(LastStepCode());
  Finalize(statement);
  return kind;
}

int64_t TDatabase::FindByName(const std::string& name, const std::string& kind) {
  // The table only: a caching database looks into its cache itself first,
  // and a caller that names this function asks the table alone.
  const auto guids = TDatabase::FindAllByName(name, kind);
  return guids && !guids->empty() ? guids->front() : -1;
}

std::optional<std::vector<int64_t>> TDatabase::FindAllByName(const std::string& name, const std::string& kind) {
  if (!Answers() && !Probe())
    return std::nullopt;
  TStatement statement = PrepareRead(NameSQL);
  if (!statement)
    return std::nullopt;
  BindText(statement, 1, name);
  BindText(statement, 2, kind);
  std::vector<int64_t> guids;
  while (Step(statement))
    guids.push_back(ColumnInt64(statement, 0));
  const int code = LastStepCode();
  Finalize(statement);
  NoteRead(code);
  if (code != SQLITE_DONE)
    return std::nullopt;
  return guids;
}

bool TDatabase::Delete(int64_t guid) {
  if (guid <= 0)
    return false;
  if (!Writable() || !Ready()) {
    Log("Deleting failed: " + std::to_string(guid) + ": " +
        (Writable() ? ErrorText(SQLITE_BUSY) : "Items lacks " + FMissingColumns));
    return false;
  }
  FRowOf.erase(guid);
  const int code = Run(DeleteSQL(guid));
  if (code != SQLITE_DONE) {
    Log("Deleting failed: " + std::to_string(guid) + ": " + ErrorText(code & 0xff));
    return false;
  }
  return true;
}

void TDatabase::Reconnect() {
  Finalize(InsertStatement);
  sqlite3_close_v2(Handle);
  Handle = nullptr;
  sqlite3_open(FFileName.c_str(), &Handle);
  SetBusyTimeout(BusyTimeoutMs);
  FSchemaRead = false;
  Ready();
}

void TDatabase::Abandon(bool own, const char* savepoint) {
  if (!own) {
    // Inside a caller's transaction only this part goes; when even that
    // fails, the whole transaction goes, and the caller's commit reports it.
    const std::string name = savepoint;
    if (Run("ROLLBACK TO SAVEPOINT " + name + ";") == SQLITE_DONE && Run("RELEASE SAVEPOINT " + name + ";") == SQLITE_DONE)
      return;
  }
  // Some failures (a full disk, an I/O error) end the transaction themselves.
  if (InTransaction())
    Run("ROLLBACK;");
  if (InTransaction()) {
    // Never carry an open transaction into the next save: every later save
    // would nest in it and be lost. Closing the connection rolls it back.
    Log("Die Verbindung zur Bibliothek wird neu geöffnet.");
    Reconnect();
  }
}

bool TDatabase::Begin(bool own, const char* savepoint, const std::string& what) {
  // IMMEDIATE takes the write lock at once, waiting for writers through the busy timeout.
  if (Run(own ? "BEGIN IMMEDIATE;" : "SAVEPOINT " + std::string(savepoint) + ";") == SQLITE_DONE)
    return true;
  const std::string reason = LastErrorMessage();
  if (own && InTransaction())
    Abandon(true, nullptr);
  Log("Saving failed: " + what + ": " + reason);
  return false;
}

bool TDatabase::Save(TCacheable* object) {
  if (!object)
    return false;
  const std::string what = std::to_string(object->GUID) + " of class " + object->ClassName();

  TMemento memento;
  memento.Binary = std::make_unique<TMemoryStream>();
  try {
    object->SaveToMemento(memento);
  } catch (const std::exception& e) {
    Log("Saving failed: " + what + ": " + e.what());
    return false;
  }

  if (!Writable()) {
    Log("Saving failed: " + what + ": Items lacks " + FMissingColumns);
    return false;
  }
  // Without an insert statement a delete would only lose the stored row.
  if (!Ready() || !InsertStatement) {
    Log("Saving failed: " + what + ": " + LastErrorMessage());
    return false;
  }

  // A transaction of its own, or a savepoint inside the caller's.
  const bool own = !InTransaction();
  auto fail = [&](int code) {
    const std::string reason = code == SQLITE_MISUSE ? ErrorText(code) : LastErrorMessage();
    Abandon(own, "HalvynSave");
    Log("Saving failed: " + what + ": " + reason);
    return false;
  };
  if (!Begin(own, "HalvynSave", what))
    return false;
  int code = SQLITE_DONE;

  if (object->GUID > 0) {
    code = Run(DeleteSQL(object->GUID));
    if (code != SQLITE_DONE)
      return fail(code);
  }

  BindInt64(InsertStatement, 1, object->GUID);
  BindText(InsertStatement, 2, memento.Name);
  BindBool(InsertStatement, 3, memento.Active);
  BindDouble(InsertStatement, 4, memento.Updated);
  BindText(InsertStatement, 5, memento.Kind);
  BindText(InsertStatement, 6, memento.Tags);
  BindText(InsertStatement, 7, memento.Data);
  BindBlob(InsertStatement, 8, memento.Binary.get());
  code = ExecuteChecked(InsertStatement);
  ClearBindings(InsertStatement);
  if (code != SQLITE_DONE)
    return fail(code);
  // A rollback later leaves a place that the next load finds empty.
  if (object->GUID > 0)
    FRowOf[object->GUID] = sqlite3_last_insert_rowid(Handle);

  code = Run(own ? "COMMIT;" : "RELEASE SAVEPOINT HalvynSave;");
  if (code != SQLITE_DONE)
    return fail(code);
  NoteRead(code);
  if (OnSaved)
    OnSaved(object);
  return true;
}

bool TDatabase::SaveAll(const std::vector<TCacheable*>& objects) {
  const std::string what = std::to_string(objects.size()) + " objects together";
  if (!Writable() || !Ready()) {
    Log("Saving failed: " + what + ": " + (Writable() ? LastErrorMessage() : "Items lacks " + FMissingColumns));
    return false;
  }
  const bool own = !InTransaction();
  if (!Begin(own, "HalvynBatch", what))
    return false;
  for (TCacheable* object : objects) {
    if (object && !Save(object)) { // the save has logged why
      Abandon(own, "HalvynBatch");
      return false;
    }
  }
  const int code = Run(own ? "COMMIT;" : "RELEASE SAVEPOINT HalvynBatch;");
  if (code != SQLITE_DONE) {
    const std::string reason = LastErrorMessage();
    Abandon(own, "HalvynBatch");
    Log("Saving failed: " + what + ": " + reason);
    return false;
  }
  return true;
}

TCacheable* TDatabase::Load(TCacheable* object, int64_t guid) {
  if (!object)
    return nullptr;
  if (guid <= 0) {
    object->Dispose();
    FLastLoad = TLoadResult::Missing;
    return nullptr;
  }
  const std::string what = std::to_string(guid) + " of class " + object->ClassName();
  // While the library does not answer, loads give nothing at once; the log
  // has said so once.
  if (!Answers() && !Probe()) {
    object->Dispose();
    FLastLoad = TLoadResult::NoAnswer;
    return nullptr;
  }

  // The row where it stood last time first; only when it is not there (any
  // more) is the whole table scanned.
  TStatement statement = nullptr;
  bool found = false;
  if (const int64_t row = KnownRow(guid); row > 0) {
    statement = PrepareRead(LoadSQL(FLoadColumns, guid, row));
    found = Step(statement);
    if (!found && statement && LastStepCode() == SQLITE_DONE) {
      Finalize(statement);
      statement = nullptr;
      FRowOf.erase(guid);
    }
  }
  if (!statement) {
    statement = PrepareRead(LoadSQL(FLoadColumns, guid));
    found = Step(statement);
  }
  if (!found) {
    const int code = statement ? LastStepCode() : sqlite3_errcode(Handle);
    Finalize(statement);
    NoteRead(code);
    const bool noAnswer = code != SQLITE_DONE && NoAnswer(code);
    FLastLoad = code == SQLITE_DONE ? TLoadResult::Missing : noAnswer ? TLoadResult::NoAnswer : TLoadResult::Refused;
    Log("Loading failed: " + what + (code == SQLITE_DONE ? std::string() : ": " + ErrorText(code & 0xff)));
    object->Dispose();
    return nullptr;
  }
  NoteRead(SQLITE_ROW);
  TMemento memento;
  memento.Name = ColumnText(statement, 0);
  memento.Active = ColumnBool(statement, 1);
  memento.Updated = ColumnDouble(statement, 2);
  memento.Kind = ColumnText(statement, 3);
  memento.Tags = ColumnText(statement, 4);
  memento.Data = ColumnText(statement, 5);
  memento.Binary = ColumnBlob(statement, 6);
  if (memento.Binary)
    memento.Binary->SetPosition(0);
  FRowOf[guid] = ColumnInt64(statement, 7);
  Finalize(statement);

  // A row of another kind would be decoded as this class: refused before the
  // object reads anything (and so before it loads what the row refers to).
  if (memento.Kind != object->ClassName()) {
    Log("Loading failed: " + what + ": the row is of kind " + memento.Kind);
    FLastLoad = TLoadResult::Refused;
    object->Dispose();
    return nullptr;
  }

  object->GUID = guid;
  try {
    object->LoadFromMemento(memento);
  } catch (const std::exception& e) {
    // A malformed row yields nothing: the half-filled object goes, together
    // with whatever it had already taken hold of.
    Log("Loading failed: " + what + ": " + e.what());
    FLastLoad = TLoadResult::Refused;
    object->Dispose();
    return nullptr;
  }
  FLastLoad = TLoadResult::Loaded;
  return object;
}

TSearchList TDatabase::Search(const std::string& words, const std::string& filter, bool includeTags) {
  TAoS list;
  const std::string trimmed = Trim(words);
  std::string nameSQL;
  std::string tagSQL;
  if (!trimmed.empty()) {
    for (const std::string& word : Split(trimmed, " "))
      Append(list, Trim(word));
    nameSQL = SearchSQL(filter + WordConditions(NamePattern, list.size()));
    if (includeTags)
      tagSQL = SearchSQL(filter + WordConditions(TagPattern, list.size()));
  } else {
    nameSQL = SearchSQL(filter);
  }
  TSearchList result;
  if (!Answers() && !Probe())
    return result;

  auto prepare = [&](const std::string& sql) {
    TStatement statement = PrepareRead(sql);
    for (size_t k = 0; k < list.size(); ++k)
      BindText(statement, static_cast<int>(k + 1), list[k]);
    return statement;
  };

  TStatement first = prepare(nameSQL);
  while (Step(first))
    result.push_back({ColumnText(first, 1), std::make_unique<TDBRef>(nullptr, ColumnInt64(first, 0))});
  if (first)
    NoteRead(LastStepCode());
  Finalize(first);

  if (!tagSQL.empty()) {
    TStatement second = prepare(tagSQL);
    if (Step(second)) {
      if (!result.empty())
        result.push_back({std::string(), nullptr});
      do
        result.push_back({ColumnText(second, 1), std::make_unique<TDBRef>(nullptr, ColumnInt64(second, 0))});
      while (Step(second));
    }
    if (second)
      NoteRead(LastStepCode());
    Finalize(second);
  }
  return result;
}

TCachingDatabase::~TCachingDatabase() { FCache.Clear(false); }

TCacheable* TCachingDatabase::Cached(int64_t guid) const {
  for (int i = 0; i < FCache.Count(); ++i) {
    auto* object = static_cast<TCacheable*>(FCache.ItemAt(i));
    if (object && object->GUID == guid)
      return object;
  }
  return nullptr;
}

std::string TCachingDatabase::GetKind(int64_t guid) {
  if (TCacheable* object = Cached(guid))
    return object->ClassName();
  return TDatabase::GetKind(guid);
}

int64_t TCachingDatabase::FindByName(const std::string& name, const std::string& kind) {
  for (int i = 0; i < FCache.Count(); ++i) {
    auto* object = static_cast<TCacheable*>(FCache.ItemAt(i));
    if (object && object->Name == name && object->ClassName() == kind)
      return object->GUID;
  }
  return TDatabase::FindByName(name, kind);
}

std::optional<std::vector<int64_t>> TCachingDatabase::FindAllByName(const std::string& name,
                                                                    const std::string& kind) {
  std::vector<int64_t> guids;
  for (int i = 0; i < FCache.Count(); ++i) {
    auto* object = static_cast<TCacheable*>(FCache.ItemAt(i));
    if (object && object->Name == name && object->ClassName() == kind)
      guids.push_back(object->GUID);
  }
  const auto stored = TDatabase::FindAllByName(name, kind);
  if (!stored)
    return std::nullopt;
  for (int64_t guid : *stored)
    if (std::find(guids.begin(), guids.end(), guid) == guids.end())
      guids.push_back(guid);
  return guids;
}

bool TCachingDatabase::Unreadable(int64_t guid) const {
  for (auto it = FFailed.lower_bound({guid, std::string()}); it != FFailed.end() && it->first.first == guid; ++it)
    if (it->second)
      return true;
  return false;
}

bool TCachingDatabase::Save(TCacheable* object) {
  if (!object)
    return false;
  for (int i = 0; i < FCache.Count(); ++i) {
    auto* old = static_cast<TCacheable*>(FCache.ItemAt(i));
    if (!old || old == object || old->GUID != object->GUID)
      continue;
    // Every holder of the old instance goes over to the saved one.
    const bool onlyCached = old->ReferenceCount() == 1;
    FCache.Delete(i);
    if (!onlyCached) {
      old->ReplaceWith(object);
      old->Dispose();
    }
    break;
  }
  FCache.Add(object);
  for (auto it = FFailed.lower_bound({object->GUID, std::string()});
       it != FFailed.end() && it->first.first == object->GUID;)
    it = FFailed.erase(it);
  return TDatabase::Save(object);
}

TCacheable* TCachingDatabase::Load(TCacheable* object, int64_t guid) {
  if (!object)
    return nullptr;
  const std::pair<int64_t, std::string> key{guid, object->ClassName()};
  if (TCacheable* cached = Cached(guid)) {
    if (cached == object)
      return cached;
    object->Dispose();
    if (cached->ClassName() == key.second)
      return cached;
    // Another kind under this GUID: nothing, and the cached object stays intact.
    if (FFailed.emplace(key, true).second)
      Log("Loading failed: " + std::to_string(guid) + " of class " + key.second + ": the row is of kind " +
          cached->ClassName());
    return nullptr;
  }
  if (FFailed.count(key)) {
    object->Dispose();
    return nullptr;
  }
  TCacheable* loaded = TDatabase::Load(object, guid);
  if (loaded)
    FCache.Add(loaded);
  else if ((FLastLoad == TLoadResult::Refused || FLastLoad == TLoadResult::Missing) && guid > 0)
    FFailed.emplace(key, FLastLoad == TLoadResult::Refused);
  return loaded;
}

} // namespace halvyn
