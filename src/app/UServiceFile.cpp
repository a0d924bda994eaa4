#include "app/UServiceFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <map>
#include <set>

#include "content/UEnvironment.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/UService.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "content/UBiblePassage.h"
#include "content/UMediaItem.h"
#include "content/UPdf.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "render/UEffect.h"

namespace halvyn {
namespace {

namespace fs = std::filesystem;

// Four tables make up a service file: Items holds object rows in the library's own layout, Service
// holds the single header row, Entries holds the ordered item list, and MediaFiles holds media
// bytes with their size and hash.
const char* const ItemsStatement =
    "CREATE TABLE Items([GUID] INTEGER, [Name] TEXT NOT NULL, [Active] INTEGER,[Updated] REAL, "
    "[Kind] TEXT, [Tags] TEXT, [Data] TEXT, [Binary] BLOB);";
const char* const ServiceStatement =
    "CREATE TABLE Service([Name] TEXT NOT NULL, [Design] INTEGER NOT NULL, [ItemEffect] TEXT NOT NULL, "
    "[StepEffect] TEXT NOT NULL, [Extra] TEXT NOT NULL);";
const char* const EntriesStatement =
    "CREATE TABLE Entries([Position] INTEGER NOT NULL, [GUID] INTEGER NOT NULL, [Kind] TEXT NOT NULL, "
    "[Name] TEXT NOT NULL, [LanguageMode] INTEGER NOT NULL, [State] TEXT NOT NULL);";
const char* const MediaFilesStatement =
    "CREATE TABLE MediaFiles([GUID] INTEGER NOT NULL, [Name] TEXT NOT NULL, [Size] INTEGER NOT NULL, "
    "[Hash] INTEGER NOT NULL, [Data] BLOB NOT NULL);";
// Column order here must match the indexes that ReadRow reads and BindRow binds.
const char* const RowColumns = "GUID, Name, Active, Updated, Kind, Tags, Data, Binary";

// Registry from stored class name to factory, built on first use and shared by every lookup;
// ReadServiceFile rejects any row whose Kind is not a key here.
std::map<std::string, std::function<TCacheable*()>>& Kinds() {
  static std::map<std::string, std::function<TCacheable*()>> kinds = {
      {"TSong", [] { return new TSong; }},       {"TTheme", [] { return new TTheme; }},
      {"TFont", [] { return new TFont; }},       {"TPicture", [] { return new TPicture; }},
      {"TVideo", [] { return new TVideo; }},     {"TGradient", [] { return new TGradient; }},
      {"TPdf", [] { return new TPdf; }},         {"TMediaItem", [] { return new TMediaItem; }},
      {"TBiblePassage", [] { return new TBiblePassage; }},
  };
  return kinds;
}

// 64-bit FNV-1a over a media file's bytes: a flipped byte of a file shows.
int64_t Hash(const std::vector<uint8_t>& data) {
  // Standard FNV-1a offset basis and prime; the unsigned result is cast to int64_t only so it fits
  // SQLite's INTEGER column, and ReadServiceFile compares it in the same signed form.
  uint64_t h = 1469598103934665603ULL;
  for (uint8_t byte : data) {
    h ^= byte;
    h *= 1099511628211ULL;
  }
  return static_cast<int64_t>(h);
}

// Only the file name goes into user messages, wrapped in German quotation marks, so a path such as
// /a/b/Ablauf.db appears as „Ablauf.db“.
std::string Quoted(const std::string& path) { return "„" + fs::path(path).filename().string() + "“"; }

// One SQLite connection of our own (the service file, or a second connection
// to the library for copying rows as stored).
class TConnection {
public:
  // Even when opening fails, SQLite may hand back a handle, so it is closed and nulled, and a null
  // Db makes the object false.
  TConnection(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &Db, flags, nullptr) != SQLITE_OK) {
      sqlite3_close(Db);
      Db = nullptr;
    } else {
      // Waits up to 2000 ms on a locked database instead of failing at once with SQLITE_BUSY.
      sqlite3_busy_timeout(Db, 2000);
    }
  }
  // sqlite3_close on a null handle is a no-op, so a connection that failed to open can still be
  // destroyed.
  ~TConnection() { sqlite3_close(Db); }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  explicit operator bool() const { return Db != nullptr; }
  // A connection that failed to open makes every Exec return false, so long && chains of Exec stop
  // at the first failure.
  bool Exec(const std::string& sql) { return Db && sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  std::string Error() const { return Db ? sqlite3_errmsg(Db) : "cannot open"; }
  sqlite3* Db = nullptr;
};

// RAII wrapper for one prepared statement; if the connection is closed or the SQL fails to
// prepare, S stays null and the query tests false.
class TQuery {
public:
  TQuery(TConnection& connection, const char* sql) {
    if (connection.Db)
      sqlite3_prepare_v2(connection.Db, sql, -1, &S, nullptr);
  }
  ~TQuery() { sqlite3_finalize(S); }
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;
  explicit operator bool() const { return S != nullptr; }
  // Without a statement it returns SQLITE_MISUSE, so the read loops below end on a code other than
  // SQLITE_DONE and report damage.
  int Step() { return S ? sqlite3_step(S) : SQLITE_MISUSE; }
  // Clears the bindings as well as resetting, so a value from one row can never leak into the
  // next.
  void Reset() { sqlite3_reset(S), sqlite3_clear_bindings(S); }
  void Int(int i, int64_t v) { sqlite3_bind_int64(S, i, v); }
  void Real(int i, double v) { sqlite3_bind_double(S, i, v); }
  void Text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as ClassName() results may
    // be bound.
    sqlite3_bind_text(S, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_STATIC keeps only the pointer, so the vector must stay alive and unchanged until the
  // statement is stepped. An empty vector is bound through "" because a null pointer would store
  // NULL instead of a zero-length blob.
  void Blob(int i, const std::vector<uint8_t>& v, bool null = false) {
    if (null)
      sqlite3_bind_null(S, i);
    else
      sqlite3_bind_blob64(S, i, v.empty() ? "" : static_cast<const void*>(v.data()), v.size(), SQLITE_STATIC);
  }
  int64_t ColInt(int c) { return sqlite3_column_int64(S, c); }
  double ColReal(int c) { return sqlite3_column_double(S, c); }
  int Type(int c) { return sqlite3_column_type(S, c); }
  // The length comes from sqlite3_column_bytes, so text with embedded NUL bytes survives; NULL
  // reads as an empty string.
  std::string ColText(int c) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(S, c));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(S, c))) : std::string();
  }
  // Returns an empty vector for both NULL and a zero-length blob; callers that must tell them
  // apart read Type first.
  std::vector<uint8_t> ColBlob(int c) {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(S, c));
    const int size = sqlite3_column_bytes(S, c);
    return data && size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
  }
  sqlite3_stmt* S = nullptr;
};

TStoredRow ReadRow(TQuery& q) {
  TStoredRow row;
  row.GUID = q.ColInt(0);
  row.Name = q.ColText(1);
  row.Active = q.ColInt(2);
  row.Updated = q.ColReal(3);
  row.Kind = q.ColText(4);
  row.Tags = q.ColText(5);
  row.Data = q.ColText(6);
  // The type is read before ColBlob because SQLite defines a column's type only before any
  // conversion; BinaryNull keeps NULL apart from an empty blob so rows round-trip exactly.
  row.BinaryNull = q.Type(7) == SQLITE_NULL;
  row.Binary = q.ColBlob(7);
  return row;
}

// Parameter indexes are 1-based and follow RowColumns; the blob is bound SQLITE_STATIC, so row
// must outlive the Step.
void BindRow(TQuery& q, const TStoredRow& row) {
  q.Int(1, row.GUID);
  q.Text(2, row.Name);
  q.Int(3, row.Active);
  q.Real(4, row.Updated);
  q.Text(5, row.Kind);
  q.Text(6, row.Tags);
  q.Text(7, row.Data);
  q.Blob(8, row.Binary, row.BinaryNull);
}

const char* const InsertRowSQL =
    "INSERT INTO Items (GUID, Name, Active, Updated, Kind, Tags,Data, Binary) VALUES (?,?,?,?,?,?,?,?);";

// The row as this object would be stored now (for an object the library no longer has).
TStoredRow RowOf(TCacheable& object) {
  TMemento memento;
  memento.Binary = std::make_unique<TMemoryStream>();
  object.SaveToMemento(memento);
  TStoredRow row;
  row.GUID = object.GUID;
  row.Name = memento.Name;
  row.Active = memento.Active ? 1 : 0;
  row.Updated = memento.Updated;
  row.Kind = memento.Kind;
  row.Tags = memento.Tags;
  row.Data = memento.Data;
  row.Binary = memento.Binary->Data();
  return row;
}

// Returns false if the file cannot be opened or a read error occurs; an empty file yields true
// with no bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// Writes the bytes under a temporary name in the same folder and renames it
// into place, so a kill never leaves half a file under the real name.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, bool sync) {
  // The process id in the temporary name keeps two running processes from writing the same
  // temporary file.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  // write may return fewer bytes than asked, so it loops until all are written; 0 or -1 aborts and
  // removes the temporary file.
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The conditions run in order (optional fsync, close, rename) and stop at the first failure,
  // which removes the temporary; after a successful rename the unlink would not run.
  if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Opens read-only just to fsync; errors are ignored. WriteServiceFile also passes a directory here
// so the rename itself is flushed.
void SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A name counts as safe exactly when MediaFilePath can map it to a path.
bool SafeMediaName(const std::string& name) { return MediaFilePath(name).has_value(); }

} // namespace

// Returns nullptr for an unknown kind; otherwise a new, unloaded object of that class.
TCacheable* NewStoredObject(const std::string& kind) {
  const auto it = Kinds().find(kind);
  return it == Kinds().end() ? nullptr : it->second();
}

// Adds or replaces a factory; a replaced kind then passes ReadServiceFile's Kind check with the
// new factory.
void RegisterStoredKind(const std::string& kind, std::function<TCacheable*()> factory) {
  Kinds()[kind] = std::move(factory);
}

// Five '|'-separated fields: kind, cross-fade 0/1, duration, amount, exponent, with %.17g so the
// doubles round-trip exactly, for example "3|1|0.5|1|2". A null effect gives an empty string.
std::string EffectText(const TEffect* effect) {
  if (!effect)
    return std::string();
  char text[160];
  std::snprintf(text, sizeof text, "%d|%d|%.17g|%.17g|%.17g", effect->EffectKind, effect->CrossFadeBackground ? 1 : 0,
                effect->Duration, effect->Amount, effect->Exponent);
  return text;
}

// Inverse of EffectText: empty text means no effect and succeeds with effect null. Each field must
// be consumed entirely by strtol/strtod (so "3x" fails), kind must lie in 0..100, fade must be 0
// or 1, and the doubles must be finite. On success the caller receives a new TEffect.
bool ParseEffect(const std::string& text, TEffect*& effect) {
  effect = nullptr;
  if (text.empty())
    return true;
  const TAoS parts = Split(text, "|");
  if (parts.size() != 5)
    return false;
  long kind = 0, fade = 0;
  double values[3] = {};
  char* end = nullptr;
  kind = std::strtol(parts[0].c_str(), &end, 10);
  if (parts[0].empty() || *end || kind < 0 || kind > 100)
    return false;
  fade = std::strtol(parts[1].c_str(), &end, 10);
  if (parts[1].empty() || *end || (fade != 0 && fade != 1))
    return false;
  for (int i = 0; i < 3; ++i) {
    values[i] = std::strtod(parts[2 + i].c_str(), &end);
    if (parts[2 + i].empty() || *end || !std::isfinite(values[i]))
      return false;
  }
  effect = new TEffect(static_cast<int32_t>(kind), fade == 1, values[0], values[1], values[2]);
  return true;
}

TServiceFileContent GatherService(const TService& service, TDatabase& library, std::vector<std::string>& warnings) {
  TServiceFileContent content;
  content.Name = service.Name;
  // A service without a design is stored as -1, which ReadServiceFile and BuildService treat as no
  // design.
  content.Design = service.Design() ? service.Design()->GUID : -1;
  content.ItemEffect = EffectText(service.ItemEffect.get());
  content.StepEffect = EffectText(service.StepEffect.get());
  content.Extra = "{}";

  // Every object the service needs, each once, in the order met.
  std::vector<TCacheable*> objects;
  std::set<int64_t> seen;
  // Deduplicates by GUID, so an object reached from several entries is stored once, at its first
  // position.
  auto visit = [&](TCacheable* object) {
    if (object && seen.insert(object->GUID).second)
      objects.push_back(object);
  };
  for (int i = 0; i < service.Count(); ++i) {
    TItemControl* control = service.Control(i);
    TServiceItem* item = control ? control->GetItem() : nullptr;
    if (!item)
      continue;
    // Entries keep the list order and may repeat a GUID; only the objects are deduplicated.
    content.Entries.push_back({item->GUID, item->ClassName(), item->Name, control->DefaultMode, control->StateText()});
    visit(item);
  }
  visit(service.Design());
  // Index loop on purpose: visit appends to objects during the loop, so dependencies of
  // dependencies are also walked until nothing new turns up.
  for (size_t i = 0; i < objects.size(); ++i) {
    std::vector<TCacheable*> needed;
    objects[i]->CollectDependencies(needed);
    for (TCacheable* object : needed)
      visit(object);
  }

  // Rows as the library stores them, read over a connection of our own.
  TConnection connection(library.FileName(), SQLITE_OPEN_READONLY);
  TQuery select(connection, "SELECT GUID, Name, Active, Updated, Kind, Tags, Data, Binary FROM Items "
                            "WHERE GUID=? AND Active=1 LIMIT 1;");
  for (TCacheable* object : objects) {
    bool found = false;
    if (select) {
      select.Int(1, object->GUID);
      // The stored row is used only if it is active and of the same class as the object in memory;
      // otherwise RowOf serialises the object's current state.
      if (select.Step() == SQLITE_ROW && select.ColText(4) == object->ClassName()) {
        content.Rows.push_back(ReadRow(select));
        found = true;
      }
      select.Reset();
    }
    if (!found)
      content.Rows.push_back(RowOf(*object));

    std::vector<std::string> names;
    object->CollectMediaFiles(names);
    for (const std::string& name : names) {
      TMediaFileRecord file{object->GUID, name, {}};
      const auto path = MediaFilePath(name);
      auto* medium = dynamic_cast<TMedia*>(object);
      // An empty read is accepted only if the path is a regular file, so a truly empty media file
      // is kept while an unreadable path falls back to the bytes held in memory.
      if (path && ReadWholeFile(*path, file.Data) && (!file.Data.empty() || fs::is_regular_file(*path)))
        content.Files.push_back(std::move(file));
      else if (medium && medium->FileData)
        content.Files.push_back({object->GUID, name, medium->FileData->Data()});
      else
        warnings.push_back("Die Mediendatei „" + name + "“ fehlt und wurde nicht mitgespeichert.");
    }
  }
  return content;
}

bool WriteServiceFile(const std::string& path, const TServiceFileContent& content, std::string& message) {
  // The temporary sits next to the target so the final rename stays in one file system; a leftover
  // from an earlier run is removed first so SQLite creates a fresh database.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  std::error_code ignored;
  fs::remove(temporary, ignored);
  bool ok = false;
  std::string reason;
  {
    // The connection lives in this block so it is closed before the file is synced and renamed,
    // while Error() can still be read inside it.
    TConnection file(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // No journal: the file is new and only renamed into place once complete.
    ok = file && file.Exec("PRAGMA journal_mode=OFF;") && file.Exec("PRAGMA synchronous=OFF;") &&
         file.Exec("PRAGMA application_id=" + std::to_string(ServiceFileApplicationId) + ";") &&
         file.Exec("PRAGMA user_version=" + std::to_string(ServiceFileVersion) + ";") && file.Exec("BEGIN;") &&
         file.Exec(ItemsStatement) && file.Exec(ServiceStatement) && file.Exec(EntriesStatement) &&
         file.Exec(MediaFilesStatement);
    if (ok) {
      TQuery service(file, "INSERT INTO Service VALUES (?,?,?,?,?);");
      service.Text(1, content.Name);
      service.Int(2, content.Design);
      service.Text(3, content.ItemEffect);
      service.Text(4, content.StepEffect);
      // Stores "{}" for empty Extra, because the column is NOT NULL and readers expect a JSON-like
      // object.
      service.Text(5, content.Extra.empty() ? "{}" : content.Extra);
      ok = service.Step() == SQLITE_DONE;
    }
    if (ok) {
      TQuery entry(file, "INSERT INTO Entries VALUES (?,?,?,?,?,?);");
      for (size_t i = 0; ok && i < content.Entries.size(); ++i) {
        const TServiceEntryRecord& e = content.Entries[i];
        // Position is the index in content.Entries, and ReadServiceFile orders by it to restore
        // the sequence.
        entry.Int(1, static_cast<int64_t>(i));
        entry.Int(2, e.GUID);
        entry.Text(3, e.Kind);
        entry.Text(4, e.Name);
        entry.Int(5, e.LanguageMode);
        entry.Text(6, e.State);
        ok = entry.Step() == SQLITE_DONE;
        entry.Reset();
      }
    }
    if (ok) {
      TQuery row(file, InsertRowSQL);
      for (size_t i = 0; ok && i < content.Rows.size(); ++i) {
        BindRow(row, content.Rows[i]);
        ok = row.Step() == SQLITE_DONE;
        row.Reset();
      }
    }
    if (ok) {
      TQuery media(file, "INSERT INTO MediaFiles VALUES (?,?,?,?,?);");
      for (size_t i = 0; ok && i < content.Files.size(); ++i) {
        const TMediaFileRecord& f = content.Files[i];
        media.Int(1, f.GUID);
        media.Text(2, f.Name);
        media.Int(3, static_cast<int64_t>(f.Data.size()));
        media.Int(4, Hash(f.Data));
        media.Blob(5, f.Data);
        ok = media.Step() == SQLITE_DONE;
        media.Reset();
      }
    }
    // COMMIT is reached only if every earlier step succeeded; the reason is read while the
    // connection is still open.
    ok = ok && file.Exec("COMMIT;");
    if (!ok)
      reason = file.Error();
  }
  if (ok) {
    // Flushes the file before the rename and then the parent directory after it (with "." for a
    // bare file name), so the new name points to complete data.
    SyncFile(temporary);
    ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
      reason = std::strerror(errno);
    else
      SyncFile(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string());
  }
  // On any failure the temporary is removed and the target keeps its earlier content, if it had
  // any.
  if (!ok) {
    fs::remove(temporary, ignored);
    message = "Der Gottesdienstablauf konnte nicht als " + Quoted(path) + " gespeichert werden:\r\n" + reason;
  }
  return ok;
}

std::optional<TServiceFileContent> ReadServiceFile(const std::string& path, std::string& message) {
  const std::string name = Quoted(path);
  const std::string damaged = name + " ist beschädigt oder unvollständig und kann nicht geöffnet werden.\r\n"
                                     "Es wurde nichts übernommen.";
  auto fail = [&](const std::string& text) -> std::optional<TServiceFileContent> {
    message = text;
    return std::nullopt;
  };
  std::error_code error;
  // Checks run from cheap to costly, and each failure sets message and returns nullopt, so a
  // caller never sees partial content.
  if (!fs::is_regular_file(path, error))
    return fail("Die Datei " + name + " gibt es nicht.");
  {
    std::ifstream file(path, std::ios::binary);
    char head[16] = {};
    file.read(head, sizeof head);
    // "SQLite format 3" plus its terminating NUL makes exactly the 16-byte SQLite header; a
    // shorter file fails on the read.
    if (!file || std::memcmp(head, "SQLite format 3", 16) != 0)
      return fail(name + " ist keine Gottesdienstablauf-Datei.");
  }
  TConnection file(path, SQLITE_OPEN_READONLY);
  if (!file)
    return fail(damaged);
  auto pragma = [&](const char* sql, int64_t& value) {
    TQuery q(file, sql);
    if (!q || q.Step() != SQLITE_ROW)
      return false;
    value = q.ColInt(0);
    return true;
  };
  int64_t applicationId = 0, version = 0;
  if (!pragma("PRAGMA application_id;", applicationId) || !pragma("PRAGMA user_version;", version))
    return fail(damaged);
  if (applicationId != ServiceFileApplicationId)
    return fail(name + " ist keine Gottesdienstablauf-Datei.");
  // Newer formats are refused with their own message; 0 means user_version was never set, so the
  // file counts as damaged.
  if (version > ServiceFileVersion)
    return fail(name + " wurde mit einer neueren Version von Halvyn gespeichert (Format " + std::to_string(version) +
                ") und kann hier nicht geöffnet werden.");
  if (version < 1)
    return fail(damaged);
  {
    // SQLite's own check finds cut-off files and broken pages.
    TQuery check(file, "PRAGMA integrity_check;");
    if (!check || check.Step() != SQLITE_ROW || check.ColText(0) != "ok")
      return fail(damaged);
  }

  TServiceFileContent content;
  {
    TQuery q(file, "SELECT Name, Design, ItemEffect, StepEffect, Extra FROM Service;");
    if (!q || q.Step() != SQLITE_ROW)
      return fail(damaged);
    content.Name = q.ColText(0);
    content.Design = q.ColInt(1);
    content.ItemEffect = q.ColText(2);
    content.StepEffect = q.ColText(3);
    content.Extra = q.ColText(4);
    // Exactly one Service row is allowed; a second row counts as damage.
    if (q.Step() != SQLITE_DONE)
      return fail(damaged);
  }
  {
    TQuery q(file, "SELECT GUID, Kind, Name, LanguageMode, State FROM Entries ORDER BY Position;");
    if (!q)
      return fail(damaged);
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
      const int64_t mode = q.ColInt(3);
      // Language modes outside 0..3 are rejected before they reach any TItemControl.
      if (mode < 0 || mode > 3)
        return fail(damaged);
      content.Entries.push_back({q.ColInt(0), q.ColText(1), q.ColText(2), static_cast<int32_t>(mode), q.ColText(4)});
    }
    if (code != SQLITE_DONE)
      return fail(damaged);
  }
  {
    const std::string sql = std::string("SELECT ") + RowColumns + " FROM Items ORDER BY rowid;";
    TQuery q(file, sql.c_str());
    if (!q)
      return fail(damaged);
    int code;
    while ((code = q.Step()) == SQLITE_ROW)
      content.Rows.push_back(ReadRow(q));
    if (code != SQLITE_DONE)
      return fail(damaged);
  }
  {
    TQuery q(file, "SELECT GUID, Name, Size, Hash, Data FROM MediaFiles ORDER BY rowid;");
    if (!q)
      return fail(damaged);
    int code;
    while ((code = q.Step()) == SQLITE_ROW) {
      TMediaFileRecord f{q.ColInt(0), q.ColText(1), q.ColBlob(4)};
      // Size and FNV hash must both match the stored columns, which catches truncated or altered
      // blobs that are still valid SQLite.
      if (static_cast<int64_t>(f.Data.size()) != q.ColInt(2) || Hash(f.Data) != q.ColInt(3))
        return fail(damaged);
      content.Files.push_back(std::move(f));
    }
    if (code != SQLITE_DONE)
      return fail(damaged);
  }

  // The parts must fit together: one row per GUID, every entry and the
  // design a row of their kind, every file a safe name of a medium row.
  std::map<int64_t, const TStoredRow*> rows;
  for (const TStoredRow& row : content.Rows)
    if (row.GUID <= 0 || !rows.emplace(row.GUID, &row).second || !Kinds().count(row.Kind))
      return fail(damaged);
  for (const TServiceEntryRecord& entry : content.Entries) {
    const auto it = rows.find(entry.GUID);
    if (it == rows.end() || it->second->Kind != entry.Kind)
      return fail(damaged);
  }
  if (content.Design != -1 && (!rows.count(content.Design) || rows[content.Design]->Kind != "TTheme"))
    return fail(damaged);
  // Each effect is parsed only to validate it and is freed at once; BuildService parses it again.
  TEffect* effect = nullptr;
  for (const std::string* text : {&content.ItemEffect, &content.StepEffect}) {
    if (!ParseEffect(*text, effect))
      return fail(damaged);
    delete effect;
  }
  std::set<std::string> fileNames;
  for (const TMediaFileRecord& f : content.Files) {
    const auto it = rows.find(f.GUID);
    // A media file must have a safe, unique name, belong to an existing row, and carry the same
    // name as that row.
    if (!SafeMediaName(f.Name) || it == rows.end() || it->second->Name != f.Name || !fileNames.insert(f.Name).second)
      return fail(damaged);
  }

  // Every row must load as its kind: in a scratch library, so nothing of the
  // real one is touched or cached.
  bool loadable = true;
  {
    // An in-memory database receives copies of the rows so that loading them touches neither the
    // real library's file nor its cache.
    TCachingDatabase scratch(":memory:");
    TStatement insert = scratch.Prepare(InsertRowSQL);
    for (const TStoredRow& row : content.Rows) {
      scratch.BindInt64(insert, 1, row.GUID);
      scratch.BindText(insert, 2, row.Name);
      scratch.BindInt64(insert, 3, row.Active);
      scratch.BindDouble(insert, 4, row.Updated);
      scratch.BindText(insert, 5, row.Kind);
      scratch.BindText(insert, 6, row.Tags);
      scratch.BindText(insert, 7, row.Data);
      TMemoryStream blob(row.Binary);
      scratch.BindBlob(insert, 8, row.BinaryNull ? nullptr : &blob);
      // Once any insert fails, loadable stays false and the loading loop below stops at its first
      // row.
      loadable = loadable && scratch.ExecuteChecked(insert) == SQLITE_DONE;
      scratch.ClearBindings(insert);
    }
    scratch.Finalize(insert);
    TEnvironmentScope environment(&scratch);
    // Swallows log output during the trial loads and restores the previous sink afterwards.
    const TLogSink previous = SetLogSink([](const std::string&) {});
    for (const TStoredRow& row : content.Rows) {
      // Only active rows load; the file carries no others.
      if (!loadable || row.Active != 1) {
        loadable = false;
        break;
      }
      TCacheable* loaded = nullptr;
      try {
        // Load failure, a wrong class, or any std::exception makes the whole file unreadable.
        loaded = scratch.Load(NewStoredObject(row.Kind), row.GUID);
      } catch (const std::exception&) {
        loaded = nullptr;
      }
      loadable = loaded && loaded->ClassName() == row.Kind;
    }
    // Each entry's object must, after the loads, be in the scratch cache as a TServiceItem.
    for (const TServiceEntryRecord& entry : content.Entries)
      loadable = loadable && dynamic_cast<TServiceItem*>(scratch.Cached(entry.GUID)) != nullptr;
    SetLogSink(previous);
  }
  if (!loadable)
    return fail(damaged);
  return content;
}

// Diagnostic pass that reports every faulty row and media file instead of stopping at the first.
// It returns -1 if Items cannot be read, otherwise the number of problems, and appends one
// tab-separated line per problem and a final summary to lines.
int CheckServiceFileRows(const std::string& path, std::vector<std::string>& lines) {
  TConnection file(path, SQLITE_OPEN_READONLY);
  std::vector<TStoredRow> rows;
  {
    const std::string sql = std::string("SELECT ") + RowColumns + " FROM Items ORDER BY rowid;";
    TQuery q(file, sql.c_str());
    if (!q)
      return -1;
    int code;
    while ((code = q.Step()) == SQLITE_ROW)
      rows.push_back(ReadRow(q));
    if (code != SQLITE_DONE)
      return -1;
  }
  int bad = 0;
  {
    TCachingDatabase scratch(":memory:");
    TStatement insert = scratch.Prepare(InsertRowSQL);
    for (const TStoredRow& row : rows) {
      scratch.BindInt64(insert, 1, row.GUID);
      scratch.BindText(insert, 2, row.Name);
      scratch.BindInt64(insert, 3, row.Active);
      scratch.BindDouble(insert, 4, row.Updated);
      scratch.BindText(insert, 5, row.Kind);
      scratch.BindText(insert, 6, row.Tags);
      scratch.BindText(insert, 7, row.Data);
      TMemoryStream blob(row.Binary);
      scratch.BindBlob(insert, 8, row.BinaryNull ? nullptr : &blob);
      // The insert result is ignored here; a row that failed to insert shows up as a load failure
      // below.
      scratch.ExecuteChecked(insert);
      scratch.ClearBindings(insert);
    }
    scratch.Finalize(insert);
    TEnvironmentScope environment(&scratch);
    std::vector<std::string> logged;
    // The log is captured per row (cleared at 613) so a load failure can be reported with its own
    // log line.
    const TLogSink previous = SetLogSink([&](const std::string& line) { logged.push_back(line); });
    for (const TStoredRow& row : rows) {
      logged.clear();
      std::string reason;
      TCacheable* fresh = NewStoredObject(row.Kind);
      if (!fresh) {
        reason = row.Kind.empty() ? "no kind" : "unknown kind";
      } else if (row.Active != 1) {
        // The unused fresh object is disposed, and the row is reported as not active.
        fresh->Dispose();
        reason = "not active";
      } else {
        try {
          if (!scratch.Load(fresh, row.GUID)) {
            const std::string own = "Loading failed: " + std::to_string(row.GUID) + " of class ";
            // rfind(own, 0) == 0 is a starts-with test; the last matching line of this row wins.
            for (const std::string& line : logged)
              if (line.rfind(own, 0) == 0)
                reason = line;
            if (reason.empty())
              reason = "cannot be loaded";
          }
        } catch (const std::exception& e) {
          reason = e.what();
        }
      }
      if (!reason.empty()) {
        ++bad;
        lines.push_back(std::to_string(row.GUID) + "\t" + row.Kind + "\t" + reason);
      }
    }
    SetLogSink(previous);
  }
  {
    TQuery q(file, "SELECT GUID, Name, Size, Hash, Data FROM MediaFiles ORDER BY rowid;");
    // An unreadable MediaFiles table is skipped without a line, so only Items problems can make
    // the result -1.
    while (q && q.Step() == SQLITE_ROW) {
      const std::vector<uint8_t> data = q.ColBlob(4);
      std::string reason;
      if (!SafeMediaName(q.ColText(1)))
        reason = "unsafe media file name";
      else if (static_cast<int64_t>(data.size()) != q.ColInt(2))
        reason = "media file " + q.ColText(1) + ": size " + std::to_string(data.size()) + " instead of " +
                 std::to_string(q.ColInt(2));
      else if (Hash(data) != q.ColInt(3))
        reason = "media file " + q.ColText(1) + ": bytes changed";
      if (!reason.empty()) {
        ++bad;
        lines.push_back(std::to_string(q.ColInt(0)) + "\tmedia file\t" + reason);
      }
    }
  }
  // The "unreadable" count also includes media file problems.
  lines.push_back("rows " + std::to_string(rows.size()) + ", unreadable " + std::to_string(bad));
  return bad;
}

// Lists the affected names one per line and returns the user's yes or no; a no keeps the library's
// versions.
bool AskTakeNewer(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names)
    list += "\r\n  " + name;
  return Confirm("Bestätigung", "Die Datei enthält neuere Fassungen von Elementen, die es in der Bibliothek schon gibt:" +
                                    list + "\r\n\r\nSollen die neueren Fassungen aus der Datei übernommen werden?\r\n"
                                           "(Bei Nein bleiben die Fassungen der Bibliothek.)");
}

bool ImportServiceRows(const TServiceFileContent& content, TCachingDatabase& library, const TAskTakeNewer& ask,
                       TImportReport& report, std::string& message) {
  const std::string failed = "Der Gottesdienstablauf konnte nicht in die Bibliothek übernommen werden:\r\n";
  // A separate read-write connection to the library file; all row changes go through it and not
  // through library's handle.
  TConnection db(library.FileName(), SQLITE_OPEN_READWRITE);
  if (!db) {
    message = failed + db.Error();
    return false;
  }

  // What the library has of each row.
  std::vector<const TStoredRow*> missing, newer;
  {
    // ORDER BY Active DESC prefers an active row when the library holds several rows for one GUID.
    TQuery select(db, "SELECT GUID, Name, Active, Updated, Kind, Tags, Data, Binary FROM Items WHERE GUID=? "
                      "ORDER BY Active DESC LIMIT 1;");
    if (!select) {
      message = failed + db.Error();
      return false;
    }
    for (const TStoredRow& row : content.Rows) {
      select.Int(1, row.GUID);
      const int code = select.Step();
      if (code == SQLITE_DONE) {
        missing.push_back(&row);
      } else if (code == SQLITE_ROW) {
        const TStoredRow have = ReadRow(select);
        // Identical rows are neither counted nor rewritten. A differing row replaces the library's
        // only if it is newer and the library row is active; every other differing row counts as
        // Kept.
        if (!(have == row)) {
          if (row.Updated > have.Updated && have.Active == 1)
            newer.push_back(&row);
          else
            ++report.Kept;
        }
      } else {
        message = failed + db.Error();
        return false;
      }
      select.Reset();
    }
  }
  if (!newer.empty()) {
    std::vector<std::string> names;
    for (const TStoredRow* row : newer)
      names.push_back(row->Name);
    // Without a callback, or when the answer is no, all newer rows are kept as they are in the
    // library and counted.
    if (!ask || !ask(names)) {
      report.Kept += static_cast<int>(newer.size());
      newer.clear();
    }
  }

  // Media files of the rows that go in, each under a name no other file has
  // (or the name of a file with the same bytes). Nothing is ever overwritten.
  std::map<int64_t, const TMediaFileRecord*> filesByGUID;
  // One file per GUID; if the file had two records for one GUID, the later one wins.
  for (const TMediaFileRecord& f : content.Files)
    filesByGUID[f.GUID] = &f;
  std::vector<TStoredRow> toWrite;
  std::vector<std::string> created;
  // Removes only files this call created; reused existing files are never in created.
  auto undoFiles = [&] {
    std::error_code ignored;
    for (const std::string& p : created)
      fs::remove(p, ignored);
  };
  const std::string folder = Settings().MediaFolder;
  // Missing rows go first, then accepted newer ones; rows with no media file are copied unchanged.
  for (const std::vector<const TStoredRow*>* group : {&missing, &newer})
    for (const TStoredRow* row : *group) {
      TStoredRow copy = *row;
      const auto it = filesByGUID.find(row->GUID);
      if (it != filesByGUID.end()) {
        const TMediaFileRecord& f = *it->second;
        std::error_code error;
        fs::create_directories(folder, error);
        const fs::path original(f.Name);
        std::string chosen;
        // Tries the name itself and then numbered variants up to 9999: "Bild.png", then "Bild
        // (2).png", "Bild (3).png" and so on. A free name is written; an existing file with
        // identical bytes is reused; any other file is skipped.
        for (int n = 1; n < 10000 && chosen.empty(); ++n) {
          const std::string candidate =
              n == 1 ? f.Name : original.stem().string() + " (" + std::to_string(n) + ")" + original.extension().string();
          const auto path = MediaFilePath(candidate);
          // A name MediaFilePath refuses ends the search with no name, which fails the import
          // below.
          if (!path)
            break;
          std::vector<uint8_t> existing;
          if (!fs::exists(*path, error)) {
            if (!WriteFileAtomically(*path, f.Data.data(), f.Data.size(), true)) {
              undoFiles();
              message = failed + "Die Mediendatei „" + candidate + "“ konnte nicht geschrieben werden.";
              return false;
            }
            created.push_back(*path);
            report.FilesWritten.push_back(candidate);
            chosen = candidate;
          } else if (ReadWholeFile(*path, existing) && existing == f.Data) {
            chosen = candidate;
          }
        }
        if (chosen.empty()) {
          undoFiles();
          message = failed + "Für die Mediendatei „" + f.Name + "“ fand sich kein freier Name.";
          return false;
        }
        // The row takes the chosen file name, keeping row Name equal to its media file name as
        // ReadServiceFile requires.
        copy.Name = chosen;
      }
      toWrite.push_back(std::move(copy));
    }

  // The rows, under one transaction.
  bool ok = db.Exec("BEGIN IMMEDIATE;");
  {
    TQuery remove(db, "DELETE FROM Items WHERE GUID=?;");
    TQuery insert(db, InsertRowSQL);
    ok = ok && remove && insert;
    for (size_t i = 0; ok && i < toWrite.size(); ++i) {
      // Deleting by GUID first removes every stored row of that GUID, inactive ones included, so
      // exactly the imported row remains.
      remove.Int(1, toWrite[i].GUID);
      ok = remove.Step() == SQLITE_DONE;
      remove.Reset();
      BindRow(insert, toWrite[i]);
      ok = ok && insert.Step() == SQLITE_DONE;
      insert.Reset();
    }
  }
  ok = ok && db.Exec("COMMIT;");
  if (!ok) {
    // The error text is read before ROLLBACK so it describes the failing statement; media files
    // written above are then removed.
    message = failed + db.Error();
    db.Exec("ROLLBACK;");
    undoFiles();
    return false;
  }
  // The counts are set only after a successful commit.
  report.Added = static_cast<int>(missing.size());
  report.Replaced = static_cast<int>(newer.size());

  // Instances of this run that show an old version go over to the new row.
  for (const TStoredRow& row : toWrite) {
    // Only objects already cached in this library are reloaded, through the explicitly called
    // TDatabase::Load, and saved into it; uncached GUIDs are left alone.
    TCacheable* old = library.Cached(row.GUID);
    if (!old)
      continue;
    TCacheable* fresh = library.TDatabase::Load(NewStoredObject(row.Kind), row.GUID);
    if (fresh)
      library.Save(fresh);
  }
  return true;
}

// An unparsable effect leaves the service's default effect in place. Entries that fail to load are
// skipped, and their names are added to missing.
TService* BuildService(const TServiceFileContent& content, TCachingDatabase& library,
                       std::vector<std::string>& missing) {
  auto* service = new TService;
  service->Name = content.Name;
  TEffect* effect = nullptr;
  if (ParseEffect(content.ItemEffect, effect))
    service->ItemEffect.reset(effect);
  if (ParseEffect(content.StepEffect, effect))
    service->StepEffect.reset(effect);
  if (content.Design != -1)
    service->SetDesign(TTheme::Load(library, content.Design));
  for (const TServiceEntryRecord& entry : content.Entries) {
    TServiceItem* item = nullptr;
    try {
      item = dynamic_cast<TServiceItem*>(library.Load(NewStoredObject(entry.Kind), entry.GUID));
    } catch (const std::exception&) {
      item = nullptr;
    }
    if (!item) {
      missing.push_back(entry.Name);
      continue;
    }
    auto* control = new TItemControl(item);
    control->DefaultMode = entry.LanguageMode;
    control->Reset();
    // The state text is applied after Reset, so it is the last thing set on the control.
    control->SetStateText(entry.State);
    service->AddControl(control);
  }
  return service;
}

// Warnings about media that could not be stored are appended only when writing succeeded, one per
// line after any earlier text.
bool SaveServiceFile(const std::string& path, const TService& service, TDatabase& library, std::string& message) {
  std::vector<std::string> warnings;
  const TServiceFileContent content = GatherService(service, library, warnings);
  if (!WriteServiceFile(path, content, message))
    return false;
  for (const std::string& warning : warnings)
    message += (message.empty() ? "" : "\r\n") + warning;
  return true;
}

// Read, import and build run in this order; on success message may still hold notes about items
// that could not be loaded.
TService* OpenServiceFile(const std::string& path, TCachingDatabase& library, const TAskTakeNewer& ask,
                          std::string& message) {
  std::optional<TServiceFileContent> content = ReadServiceFile(path, message);
  if (!content)
    return nullptr;
  TImportReport report;
  if (!ImportServiceRows(*content, library, ask, report, message))
    return nullptr;
  std::vector<std::string> missing;
  TService* service = BuildService(*content, library, missing);
  for (const std::string& name : missing)
    message += (message.empty() ? "" : "\r\n") + ("Das Element „" + name + "“ konnte nicht geladen werden.");
  return service;
}

// Newline-joined text of the name, design GUID, both effects and each entry's GUID, mode and
// state; two services with equal signatures agree in all of these.
std::string ServiceSignature(const TService& service) {
  std::string text = service.Name + "\n" + std::to_string(service.Design() ? service.Design()->GUID : -1) + "\n" +
                     EffectText(service.ItemEffect.get()) + "\n" + EffectText(service.StepEffect.get());
  for (int i = 0; i < service.Count(); ++i) {
    TItemControl* control = service.Control(i);
    TServiceItem* item = control ? control->GetItem() : nullptr;
    if (item)
      text += "\n" + std::to_string(item->GUID) + " " + std::to_string(control->DefaultMode) + " " +
              control->StateText();
  }
  return text;
}

} // namespace halvyn
