// Shared fixtures of the unit tests: a scratch folder, captured message boxes
// and log lines, and a small stored class that uses every blob primitive.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

namespace halvyn::test {

// A connection of its own to a library file: raw access behind the database
// under test, as the sqlite3 shell or another program has it.
class TRawFile {
public:
  explicit TRawFile(const std::string& path) { sqlite3_open(path.c_str(), &Handle); }
  ~TRawFile() { sqlite3_close(Handle); }
  int Exec(const std::string& sql) { return sqlite3_exec(Handle, sql.c_str(), nullptr, nullptr, nullptr); }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(Handle, sql.c_str(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      values.push_back(t ? reinterpret_cast<const char*>(t) : "<null>");
    }
    sqlite3_finalize(s);
    return values;
  }
  std::string One(const std::string& sql) {
    auto values = Column(sql);
    return values.empty() ? "<none>" : values[0];
  }
  int Count(const std::string& where) { return std::stoi(One("SELECT count(*) FROM Items WHERE " + where + ";")); }
  sqlite3* Handle = nullptr;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TTempDir {
public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvyn-test-XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  std::filesystem::path Path;
};

// Records the message boxes and questions that would have been shown.
class TCapturedMessages : public TMessageHandler {
public:
  TCapturedMessages() { Previous = SetMessageHandler(this); }
  ~TCapturedMessages() override { SetMessageHandler(Previous); }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool Confirm(const std::string& caption, const std::string& text) override {
    Questions.push_back(caption + ": " + text);
    return Answer;
  }
  std::vector<std::string> Messages;
  std::vector<std::string> Questions;
  bool Answer = false;

private:
  TMessageHandler* Previous = nullptr;
};

// Records the log lines.
class TCapturedLog {
public:
  TCapturedLog() {
    Previous = SetLogSink([this](const std::string& line) { Lines.push_back(line); });
  }
  ~TCapturedLog() { SetLogSink(Previous); }
  std::vector<std::string> Lines;

private:
  TLogSink Previous;
};

// A stored class writing one of each primitive, for the database tests.
class TTestItem : public TCacheable {
public:
  std::string Text;
  std::string Caption = "caption";
  int32_t Number = 7;
  int64_t Big = -2;
  double Ratio = 0.25;
  bool Flag = true;
  int64_t Other = -1; // a reference to another stored object, -1 for none
  inline static int Alive = 0;

  TTestItem() { ++Alive; }
  std::string ClassName() const override { return "TSong"; }
  void SaveToMemento(TMemento& m) override {
    TCacheable::SaveToMemento(m);
    m.Tags = Text;
    m.WriteString(Caption);
    m.WriteInteger(Number);
    m.WriteInt64(Big);
    m.WriteDouble(Ratio);
    m.WriteBoolean(Flag);
    m.WriteInt64(Other);
  }
  void LoadFromMemento(TMemento& m) override {
    TCacheable::LoadFromMemento(m);
    Text = m.Tags;
    Caption = m.ReadString();
    Number = m.ReadInteger();
    Big = m.ReadInt64();
    Ratio = m.ReadDouble();
    Flag = m.ReadBoolean();
    Other = m.ReadInt64();
  }

protected:
  ~TTestItem() override { --Alive; }
};

// A second stored class, for kind look-ups and class checks.
class TTestFont : public TCacheable {
public:
  std::string ClassName() const override { return "TFont"; }
};

} // namespace halvyn::test

#include "content/UEnvironment.h"

namespace halvyn::test {

// A library in a scratch folder installed as the content classes'
// environment, with settings the test may change and an optional default design.
class TContentFixture {
public:
  TContentFixture() { Install(); }
  ~TContentFixture() {
    DefaultDesign.SetTarget(nullptr);
    Database.reset();
    SetEnvironment(nullptr, nullptr, nullptr);
  }
  void Install() { SetEnvironment(&Settings, Database.get(), &DefaultDesign); }
  // Closes and reopens the library, so that loads read the file again.
  void Reopen() {
    DefaultDesign.SetTarget(nullptr);
    Database = std::make_unique<TCachingDatabase>(Dir.File("DB.db"));
    Install();
  }

  TTempDir Dir;
  TCapturedMessages Messages;
  TCapturedLog LogLines;
  TSettings Settings;
  std::unique_ptr<TCachingDatabase> Database = std::make_unique<TCachingDatabase>(Dir.File("DB.db"));
  TReference DefaultDesign;
};

} // namespace halvyn::test
