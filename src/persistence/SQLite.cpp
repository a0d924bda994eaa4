/*
 * Wraps one SQLite connection and the statements prepared on it, next to small string helpers for
 * splitting and joining text. A statement goes through Prepare, the Bind calls, then Step for rows
 * or Execute for a single run, and ends with Finalize. All statement-taking methods accept a null
 * statement, binding nothing and reading zero or empty. Prepare shows a failed compile to the user
 * with ErrorText and the SQL, while PrepareQuiet only hands back the code. Step keeps its code in
 * FLastStepCode, so after it answers false the caller can tell completion from an error.
 */
#include "persistence/SQLite.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

#include "platform/Dialogs.h"

namespace halvyn {

// Empty pieces are kept: Split("a,,b", ",") gives "a", "", "b"; an empty text gives one empty
// piece, and an empty separator gives the text whole.
TAoS Split(const std::string& text, const std::string& separator) {
  TAoS parts;
  if (separator.empty()) {
    parts.push_back(text);
    return parts;
  }
  size_t start = 0;
  for (;;) {
    const size_t p = text.find(separator, start);
    if (p == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, p - start));
    start = p + separator.size();
  }
}

std::string Join(const std::string& separator, const TAoS& parts) {
  std::string result;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      result += separator;
    result += parts[i];
  }
  return result;
}

// An empty find returns the text unchanged, since Split then yields one piece; Replace("a.b", ".",
// "::") gives "a::b".
std::string Replace(const std::string& text, const std::string& find, const std::string& replacement) {
  return Join(replacement, Split(text, find));
}

void Append(TAoS& parts, const std::string& text) { parts.push_back(text); }

std::string Trim(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  // Every byte up to the space, control characters included, is trimmed, while bytes above 127
  // stay, so UTF-8 letters survive; "\t ab\n" gives "ab".
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
    ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
    --last;
  return text.substr(first, last - first);
}

std::string ErrorText(int code) {
  static const char* const Texts[] = {
      "Successful result",
      "SQL error or missing database",
      "An internal logic error in SQLite",
      "Access permission denied",
      "Callback routine requested an abort",
      "The database file is locked",
      "A table in the database is locked",
      "A malloc() failed",
      "Attempt to write a readonly database",
      "Operation terminated by sqlite3_interrupt()",
      "Some kind of disk I/O error occurred",
      "The database disk image is malformed",
      "(Internal Only) Table or record not found",
      "Insertion failed because database is full",
      "Unable to open the database file",
      "Database lock protocol error",
      "Database is empty",
      "The database schema changed",
      "Too much data for one row of a table",
      "Abort due to contraint violation",
      "Data type mismatch",
      "Library used incorrectly",
      "Uses OS features not supported on host",
      "Authorization denied",
      "Auxiliary database format error",
      "2nd parameter to sqlite3_bind out of range",
      "File opened that is not a database file",
  };
  // The table is indexed by the primary result code, so 5 gives the locked-database text; any
  // other code past the table but 100 and 101, extended codes included, gets the unknown text.
  if (code >= 0 && code < static_cast<int>(std::size(Texts)))
    return Texts[code];
  if (code == 100)
    return "sqlite3_step() has another row ready";
  if (code == 101)
    return "sqlite3_step() has finished executing";
  return "Unknown SQLite Error Code \"" + std::to_string(code) + "\"";
}

TSQLiteDB::TSQLiteDB(const std::string& fileName) {
  sqlite3_open(fileName.c_str(), &Handle);
}

TSQLiteDB::~TSQLiteDB() {
  if (Handle)
    sqlite3_close(Handle);
}

bool TSQLiteDB::TableExists(const std::string& tableName) {
  TStatement statement =
      Prepare("SELECT sql FROM sqlite_master WHERE type=\"table\" AND name=\"" + tableName + "\";");
  const bool exists = Step(statement);
  Finalize(statement);
  return exists;
}

void TSQLiteDB::Exec(const std::string& sql) {
  TStatement statement = Prepare(sql);
  Execute(statement);
  Finalize(statement);
}

TStatement TSQLiteDB::Prepare(const std::string& sql) {
  int code = SQLITE_OK;
  TStatement statement = PrepareQuiet(sql, &code);
  if (code != SQLITE_OK)
    ShowMessage(ErrorText(code) + ": " + sql);
  return statement;
}

TStatement TSQLiteDB::PrepareQuiet(const std::string& sql, int* code) {
  TStatement statement = nullptr;
  // On failure the statement comes back null; text holding no SQL also yields null, with
  // SQLITE_OK.
  const int result = sqlite3_prepare_v2(Handle, sql.c_str(), -1, &statement, nullptr);
  if (code)
    *code = result;
  if (result != SQLITE_OK)
    Finalize(statement);
  return statement;
}

void TSQLiteDB::Execute(TStatement statement) { ExecuteChecked(statement); }

int TSQLiteDB::ExecuteChecked(TStatement statement) {
  if (!statement)
    return SQLITE_MISUSE;
  // One step and then a reset, so the statement can be rebound and run again; the step's code is
  // returned (SQLITE_DONE for a finished write), and a query gives only its first row.
  const int code = sqlite3_step(statement);
  sqlite3_reset(statement);
  return code;
}

bool TSQLiteDB::Step(TStatement statement) {
  // No reset here: the caller steps until false, then checks FLastStepCode for SQLITE_DONE or an
  // error.
  FLastStepCode = statement ? sqlite3_step(statement) : SQLITE_MISUSE;
  return FLastStepCode == SQLITE_ROW;
}

void TSQLiteDB::Finalize(TStatement& statement) {
  if (statement)
    sqlite3_finalize(statement);
  // Clearing the caller's handle makes a second Finalize do nothing.
  statement = nullptr;
}

void TSQLiteDB::ClearBindings(TStatement statement) {
  if (statement)
    sqlite3_clear_bindings(statement);
}

void TSQLiteDB::BindInt(TStatement statement, int index, int32_t value) {
  if (statement)
    sqlite3_bind_int(statement, index, value);
}

void TSQLiteDB::BindInt64(TStatement statement, int index, int64_t value) {
  if (statement)
    sqlite3_bind_int64(statement, index, value);
}

void TSQLiteDB::BindDouble(TStatement statement, int index, double value) {
  if (statement)
    sqlite3_bind_double(statement, index, value);
}

void TSQLiteDB::BindBool(TStatement statement, int index, bool value) {
  BindInt(statement, index, value ? 1 : 0);
}

void TSQLiteDB::BindText(TStatement statement, int index, const std::string& value) {
  // data() of an empty string is a valid pointer, so the column gets an empty
  // text rather than NULL.
  if (statement)
    sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void TSQLiteDB::BindBlob(TStatement statement, int index, TMemoryStream* stream) {
  if (!statement)
    return;
  if (!stream) {
    // A null pointer binds SQL NULL.
    sqlite3_bind_blob(statement, index, nullptr, 0, SQLITE_STATIC);
    return;
  }
  const size_t size = stream->Size();
  // At least one byte, so that the pointer is never null and an empty stream
  // stores a zero-length blob instead of NULL. SQLite frees the buffer.
  void* buffer = std::malloc(size > 0 ? size : 1);
  if (!buffer)
    return;
  // The copy always starts at the stream's beginning, whatever its position, and leaves the
  // position at its end.
  stream->SetPosition(0);
  stream->Read(buffer, size);
  sqlite3_bind_blob64(statement, index, buffer, size, std::free);
}

int32_t TSQLiteDB::ColumnInt(TStatement statement, int column) {
  return statement ? sqlite3_column_int(statement, column) : 0;
}

int64_t TSQLiteDB::ColumnInt64(TStatement statement, int column) {
  return statement ? sqlite3_column_int64(statement, column) : 0;
}

double TSQLiteDB::ColumnDouble(TStatement statement, int column) {
  return statement ? sqlite3_column_double(statement, column) : 0.0;
}

bool TSQLiteDB::ColumnBool(TStatement statement, int column) {
  // BindBool stores 1 or 0; this answers true only for exactly 1, so a stored 2 reads as false.
  return ColumnInt(statement, column) == 1;
}

std::string TSQLiteDB::ColumnText(TStatement statement, int column) {
  if (!statement)
    return {};
  const unsigned char* text = sqlite3_column_text(statement, column);
  // A NULL column gives a null pointer and so an empty string; the copy stops at the first zero
  // byte.
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

std::unique_ptr<TMemoryStream> TSQLiteDB::ColumnBlob(TStatement statement, int column) {
  if (!statement)
    return nullptr;
  const int size = sqlite3_column_bytes(statement, column);
  // A zero-length blob and NULL both come back as nullptr.
  if (size <= 0)
    return nullptr;
  const void* data = sqlite3_column_blob(statement, column);
  if (!data)
    return nullptr;
  auto stream = std::make_unique<TMemoryStream>();
  // Write leaves the position at the end, so a reader must call SetPosition(0) first.
  stream->Write(data, static_cast<size_t>(size));
  return stream;
}

std::string TSQLiteDB::LastErrorMessage() const {
  return Handle ? sqlite3_errmsg(Handle) : "no connection";
}

// Autocommit is off only inside an explicit transaction.
bool TSQLiteDB::InTransaction() const { return Handle && sqlite3_get_autocommit(Handle) == 0; }

void TSQLiteDB::SetBusyTimeout(int milliseconds) {
  if (Handle)
    sqlite3_busy_timeout(Handle, milliseconds);
}

} // namespace halvyn
