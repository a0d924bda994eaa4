// The thin layer over the SQLite C library: one connection, prepared
// statements, parameter binding, column reading, and the English texts of
// SQLite's result codes. Preparation errors are shown in a message box (through
// platform/Dialogs.h); every other failure is absorbed and callers see no
// statement, no row or an empty value.
//
// The same unit holds the program's small text toolkit over TAoS.
//
// Contract:
//  1. A statement handle is owned by whoever prepared it and is finalized by
//     that owner exactly once (Finalize nulls the variable).
//  2. The null handle passes through every operation without effect: Step
//     answers false, Column* answer empty values.
//  3. Parameter indexes are 1-based, column indexes 0-based.
//  4. Text is bound with its full byte length and copied by SQLite at once;
//     text read back is copied up to its first zero byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "persistence/MemoryStream.h"

struct sqlite3;
struct sqlite3_stmt;

namespace halvyn {

// A dynamic, 0-based array of strings with value semantics.
using TAoS = std::vector<std::string>;

// Splits at every occurrence of a non-empty separator: n separators give n+1
// elements, adjacent separators an empty element, the empty text one empty element.
TAoS Split(const std::string& text, const std::string& separator);
// The first element, then separator + element for each further one.
std::string Join(const std::string& separator, const TAoS& parts);
// Every non-overlapping occurrence, left to right; the replacement is not rescanned.
std::string Replace(const std::string& text, const std::string& find, const std::string& replacement);
void Append(TAoS& parts, const std::string& text);
// Removes leading and trailing spaces and control characters (bytes <= 0x20).
std::string Trim(const std::string& text);

// The message text of a SQLite result code.
std::string ErrorText(int code);

using TStatement = sqlite3_stmt*;

class TSQLiteDB {
public:
  // Opens (or creates) the file. The result is not examined: a file that
  // cannot be used shows itself through the statements that follow.
  explicit TSQLiteDB(const std::string& fileName);
  virtual ~TSQLiteDB();
  TSQLiteDB(const TSQLiteDB&) = delete;
  TSQLiteDB& operator=(const TSQLiteDB&) = delete;

  bool TableExists(const std::string& tableName);
  void Exec(const std::string& sql);
  // Prepares the whole text; on failure shows "<ErrorText>: <sql>" and returns null.
  TStatement Prepare(const std::string& sql);
  // Like Prepare but shows nothing, for callers that report a failure in their
  // own words (or have already told the operator); the result code goes to code.
  TStatement PrepareQuiet(const std::string& sql, int* code = nullptr);
  // Steps once and resets; the outcome is not reported.
  void Execute(TStatement statement);
  // Like Execute, but answers the step's result code (SQLITE_DONE, SQLITE_ROW
  // or an error), for the few callers that must know whether a write landed.
  int ExecuteChecked(TStatement statement);
  // True exactly when a row is ready. LastStepCode tells a finished statement
  // (SQLITE_DONE) from one that failed.
  bool Step(TStatement statement);
  int LastStepCode() const { return FLastStepCode; }
  void Finalize(TStatement& statement);
  void ClearBindings(TStatement statement);

  void BindInt(TStatement statement, int index, int32_t value);
  void BindInt64(TStatement statement, int index, int64_t value);
  void BindDouble(TStatement statement, int index, double value);
  void BindBool(TStatement statement, int index, bool value);
  void BindText(TStatement statement, int index, const std::string& value);
  // Binds the whole stream whatever its position (an empty stream gives a
  // zero-length blob); nullptr binds NULL. The stream's position ends at its end.
  void BindBlob(TStatement statement, int index, TMemoryStream* stream);

  int32_t ColumnInt(TStatement statement, int column);
  int64_t ColumnInt64(TStatement statement, int column);
  double ColumnDouble(TStatement statement, int column);
  bool ColumnBool(TStatement statement, int column);
  std::string ColumnText(TStatement statement, int column);
  // A new stream positioned at its end, or nullptr for NULL and zero-length blobs.
  std::unique_ptr<TMemoryStream> ColumnBlob(TStatement statement, int column);

  // SQLite's own description of the connection's last error.
  std::string LastErrorMessage() const;
  // Whether a transaction is open on the connection (it is not in autocommit).
  bool InTransaction() const;
  // How long a statement waits for another connection's lock before it fails
  // with "database is locked"; 0 fails at once.
  void SetBusyTimeout(int milliseconds);

protected:
  sqlite3* Handle = nullptr;
  int FLastStepCode = 0;
};

} // namespace halvyn
