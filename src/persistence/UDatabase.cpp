#include "persistence/UDatabase.h"

#include <sqlite3.h>

#include "persistence/UMemento.h"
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
std::string LoadSQL(int64_t guid) {
  return "SELECT * FROM Items WHERE GUID=" + std::to_string(guid) + " AND Active=1 LIMIT 1;";
}
std::string KindSQL(int64_t guid) {
  return "SELECT Kind FROM Items WHERE GUID=" + std::to_string(guid) + " LIMIT 1;";
}
// Name and kind are bound, so that no name can change the statement.
const char* const NameSQL = "SELECT GUID FROM Items WHERE Name=?1 AND Kind=?2 AND Active=1 LIMIT 1;";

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
  // The table has no index, so loads and saves scan it: keep up to 64 MiB of it
  // in the connection's page cache instead of rereading it from the file. This
  // tunes the connection only; nothing is stored.
  sqlite3_exec(Handle, "PRAGMA cache_size=-65536;", nullptr, nullptr, nullptr);
  if (!TableExists("Items"))
    Exec(ItemsStatement);
  if (!TableExists("Bibles"))
    Exec(BiblesStatement);
  InsertStatement = Prepare(InsertSQL);
}

TDatabase::~TDatabase() { Finalize(InsertStatement); }

std::string TDatabase::GetKind(int64_t guid) {
  TStatement statement = Prepare(KindSQL(guid));
  std::string kind = Step(statement) ? ColumnText(statement, 0) : std::string();
  Finalize(statement);
  return kind;
}

int64_t TDatabase::FindByName(const std::string& name, const std::string& kind) {
  TStatement statement = Prepare(NameSQL);
  BindText(statement, 1, name);
  BindText(statement, 2, kind);
  const int64_t guid = Step(statement) ? ColumnInt64(statement, 0) : -1;
  Finalize(statement);
  return guid;
}

void TDatabase::Delete(int64_t guid) {
  if (guid > 0)
    Exec(DeleteSQL(guid));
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

  // Without an insert statement a delete would only lose the stored row.
  if (!InsertStatement) {
    Log("Saving failed: " + what + ": " + ErrorText(SQLITE_ERROR));
    return false;
  }

  // The delete and the insert run under one savepoint (a transaction of its
  // own unless the caller has opened one), so a failed insert keeps the row.
  auto run = [this](const std::string& sql) {
    TStatement statement = Prepare(sql);
    const int code = ExecuteChecked(statement);
    Finalize(statement);
    return code;
  };
  auto fail = [&](int code, bool rollBack) {
    const std::string reason = code == SQLITE_MISUSE ? ErrorText(code) : LastErrorMessage();
    if (rollBack) {
      run("ROLLBACK TO SAVEPOINT HalvynSave;");
      run("RELEASE SAVEPOINT HalvynSave;");
    }
    Log("Saving failed: " + what + ": " + reason);
    return false;
  };

  int code = run("SAVEPOINT HalvynSave;");
  if (code != SQLITE_DONE)
    return fail(code, false);

  if (object->GUID > 0) {
    code = run(DeleteSQL(object->GUID));
    if (code != SQLITE_DONE)
      return fail(code, true);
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
    return fail(code, true);

  code = run("RELEASE SAVEPOINT HalvynSave;");
  if (code != SQLITE_DONE)
    return fail(code, true);
  if (OnSaved)
    OnSaved(object);
  return true;
}

TCacheable* TDatabase::Load(TCacheable* object, int64_t guid) {
  if (!object)
    return nullptr;
  if (guid <= 0) {
    object->Dispose();
    return nullptr;
  }
  const std::string what = std::to_string(guid) + " of class " + object->ClassName();

  TStatement statement = Prepare(LoadSQL(guid));
  if (!Step(statement)) {
    Finalize(statement);
    Log("Loading failed: " + what);
    object->Dispose();
    return nullptr;
  }
  TMemento memento;
  memento.Name = ColumnText(statement, 1);
  memento.Active = ColumnBool(statement, 2);
  memento.Updated = ColumnDouble(statement, 3);
  memento.Kind = ColumnText(statement, 4);
  memento.Tags = ColumnText(statement, 5);
  memento.Data = ColumnText(statement, 6);
  memento.Binary = ColumnBlob(statement, 7);
  if (memento.Binary)
    memento.Binary->SetPosition(0);
  Finalize(statement);

  object->GUID = guid;
  try {
    object->LoadFromMemento(memento);
  } catch (const std::exception& e) {
    // A malformed row yields nothing: the half-filled object goes, together
    // with whatever it had already taken hold of.
    Log("Loading failed: " + what + ": " + e.what());
    object->Dispose();
    return nullptr;
  }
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

  auto prepare = [&](const std::string& sql) {
    TStatement statement = Prepare(sql);
    for (size_t k = 0; k < list.size(); ++k)
      BindText(statement, static_cast<int>(k + 1), list[k]);
    return statement;
  };

  TSearchList result;
  TStatement first = prepare(nameSQL);
  while (Step(first))
    result.push_back({ColumnText(first, 1), std::make_unique<TDBRef>(nullptr, ColumnInt64(first, 0))});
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
  return TDatabase::Save(object);
}

TCacheable* TCachingDatabase::Load(TCacheable* object, int64_t guid) {
  if (!object)
    return nullptr;
  if (TCacheable* cached = Cached(guid)) {
    if (cached != object)
      object->Dispose();
    return cached;
  }
  TCacheable* loaded = TDatabase::Load(object, guid);
  if (loaded)
    FCache.Add(loaded);
  return loaded;
}

} // namespace halvyn
