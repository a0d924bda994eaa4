// The current service as a document: the file it was opened from or saved
// to, whether it has changes not yet saved, the list of recently used files,
// and the recovery file that brings the service and the live position back
// after a crash.
//
// Recovery file: a small JSON text beside the library file (DB.db ->
// DB.recovery.json), replaced atomically (written under a temporary name,
// then renamed) whenever the service or the live position changes, and
// removed at a clean exit. Its fields:
//   version      1
//   file         the service file's path, "" when never saved
//   modified     the service had unsaved changes
//   service      name, design (GUID as text, "-1" for none), itemEffect,
//                stepEffect (as in a service file), entries: [{guid, kind,
//                name, mode (the entry's language mode), state}]
//   live         {entry (index in the service, -1 when the live item is no
//                entry), guid, kind, mode, state}, or null when nothing is live
//   extra        a free object of text values for other parts (screen mode)
// GUIDs are written as decimal text: JSON numbers cannot hold 63 bits.
// The items themselves are not in the file: they are rows of the library.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/UServiceFile.h"

namespace halvyn {

class TSystem;
class TService;

// Unsaved changes are found by comparing ServiceSignature with the one taken
// at the last save, open or new, so every command that edits the service counts.
class TServiceSession {
public:
  std::string FilePath; // "" until saved or opened
  std::string SavedSignature;

  bool Modified(const TService* service) const;
  void MarkSaved(const TService* service);
  // The name the window title and the service list show.
  static std::string DisplayName(const TService* service);
};

// The recently used service files, newest first, at most five.
std::vector<std::string> AddRecentFile(std::vector<std::string> files, const std::string& path);

// The live position and the service, as the recovery file holds them.
struct TRecoveryLive {
  int Entry = -1;
  int64_t GUID = -1;
  std::string Kind;
  int32_t Mode = 0;
  std::string State;
};
struct TRecoveryData {
  std::string FilePath;
  bool Modified = false;
  TServiceFileContent Service; // only Name, Design, effects and Entries are used
  std::optional<TRecoveryLive> Live;
  std::map<std::string, std::string> Extra;
  // Written as the operating system ended the program (logout, shutdown)
  // with unsaved changes; such a file holds the service only, without the
  // live position and the extra values, which belonged to that run.
  bool Ended = false;
};

// Values other parts keep in the recovery file's extra object: each key's
// getter is asked at every capture, its setter called at a restore.
struct TRecoveryExtra {
  std::function<std::string()> Get;
  std::function<void(const std::string&)> Set;
};
std::map<std::string, TRecoveryExtra>& RecoveryExtras();

// The recovery file of a library file: beside it, "<stem>.recovery.json".
std::string RecoveryPathFor(const std::string& databaseFile);

TRecoveryData CaptureRecovery(const TSystem& system, const TServiceSession& session);
std::string RecoveryText(const TRecoveryData& data);
std::optional<TRecoveryData> ParseRecovery(const std::string& text);

// Writes the recovery file only when its text changed since the last write.
//
// Contract: the user interface thread only captures the state and hands the
// text over (well below a millisecond); a writer thread of this object
// replaces the file, always with the newest text handed over, so a kill can
// at most lose the last change before it. Remove waits for that thread.
class TRecoveryWriter {
public:
  // background: write on the writer thread (the program); otherwise at once.
  explicit TRecoveryWriter(std::string path, bool background = false);
  ~TRecoveryWriter();
  TRecoveryWriter(const TRecoveryWriter&) = delete;
  TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

  const std::string& Path() const { return FPath; }
  // Captures and hands over when changed; answers whether it did.
  bool Update(const TSystem& system, const TServiceSession& session);
  // Hands the text over when it differs from the last one.
  bool WriteIfChanged(const std::string& text);
  // Waits until everything handed over is written.
  void Flush();
  // A clean exit: the writer stops and the file goes.
  void Remove();

private:
  void Run();
  std::string FPath;
  std::string FLast;
  bool FBackground;
  std::mutex FMutex;
  std::condition_variable FWake, FIdle;
  std::optional<std::string> FPending; // newest text not yet written
  bool FWriting = false;
  bool FStop = false;
  std::thread FThread;
};

// Reads the recovery file; nullopt when there is none or it cannot be read.
std::optional<TRecoveryData> ReadRecoveryFile(const std::string& path);
// Makes the recovered service current and puts the live step back; answers
// the info box line. The session takes the recovered file and modified state.
std::string RestoreRecovery(TSystem& system, TServiceSession& session, const TRecoveryData& data);

// Replaces a file atomically: write under a temporary name, then rename.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

} // namespace halvyn
