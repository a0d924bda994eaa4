/*
 * Keeps the current service as a document and keeps its crash recovery file. The session tells
 * unsaved changes by comparing ServiceSignature with the one it stored at the last save.
 * CaptureRecovery gathers the service, the live view's item and the registered extra values into a
 * TRecoveryData. RecoveryText turns that into compact JSON and ParseRecovery reads it back.
 * TRecoveryWriter hands new text either to its own thread or straight to ReplaceFileAtomically.
 * RestoreRecovery rebuilds the service through the library and puts it, the live item and the
 * extras back.
 */
#include "app/UServiceSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/USystem.h"
#include "content/UService.h"
#include "content/UTheme.h"

namespace halvyn {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QJsonValue& value) { return value.toString().toStdString(); }

// The text must be a JSON string that strtoll uses up completely without a range error: "42" gives
// 42, while "42x", a JSON number or a too-large value fail. The empty check is needed because
// strtoll leaves end at the terminating zero for "".
bool ParseGUIDText(const QJsonValue& value, int64_t& guid) {
  if (!value.isString())
    return false;
  const std::string text = S(value);
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end || errno)
    return false;
  guid = parsed;
  return true;
}

} // namespace

// A null service never counts as modified.
bool TServiceSession::Modified(const TService* service) const {
  return service && ServiceSignature(*service) != SavedSignature;
}

void TServiceSession::MarkSaved(const TService* service) {
  SavedSignature = service ? ServiceSignature(*service) : std::string();
}

std::string TServiceSession::DisplayName(const TService* service) {
  return service ? service->Name : std::string();
}

// Any earlier copy is removed first, so each path appears once. Adding c to [a,b,c,d,e] gives
// [c,a,b,d,e]; adding f gives six entries, cut to [f,a,b,c,d].
std::vector<std::string> AddRecentFile(std::vector<std::string> files, const std::string& path) {
  files.erase(std::remove(files.begin(), files.end(), path), files.end());
  files.insert(files.begin(), path);
  if (files.size() > 5)
    files.resize(5);
  return files;
}

std::map<std::string, TRecoveryExtra>& RecoveryExtras() {
  static std::map<std::string, TRecoveryExtra> extras;
  return extras;
}

// The stem drops only the last extension: "/data/DB.db" becomes "/data/DB.recovery.json" and
// "lib.v2.db" becomes "lib.v2.recovery.json".
std::string RecoveryPathFor(const std::string& databaseFile) {
  const std::filesystem::path db(databaseFile);
  return (db.parent_path() / (db.stem().string() + ".recovery.json")).string();
}

TRecoveryData CaptureRecovery(const TSystem& system, const TServiceSession& session) {
  TRecoveryData data;
  auto* service = system.Service.As<TService>();
  data.FilePath = session.FilePath;
  data.Modified = session.Modified(service);
  if (service) {
    data.Service.Name = service->Name;
    data.Service.Design = service->Design() ? service->Design()->GUID : -1;
    data.Service.ItemEffect = EffectText(service->ItemEffect.get());
    data.Service.StepEffect = EffectText(service->StepEffect.get());
    // Positions without a control or item are skipped, so entry indices count only the kept
    // entries.
    for (int i = 0; i < service->Count(); ++i) {
      TItemControl* control = service->Control(i);
      TServiceItem* item = control ? control->GetItem() : nullptr;
      if (item)
        data.Service.Entries.push_back(
            {item->GUID, item->ClassName(), item->Name, control->DefaultMode, control->StateText()});
    }
  }
  if (system.LiveView) {
    if (TItemControl* live = system.LiveView->Current(); live && live->GetItem()) {
      TRecoveryLive position;
      position.GUID = live->GetItem()->GUID;
      position.Kind = live->GetItem()->ClassName();
      position.Mode = live->DefaultMode;
      position.State = live->StateText();
      // The live item's index is the first kept entry with the same GUID; it stays -1 when the
      // item is not in the service.
      for (size_t i = 0; i < data.Service.Entries.size(); ++i)
        if (data.Service.Entries[i].GUID == position.GUID) {
          position.Entry = static_cast<int>(i);
          break;
        }
      data.Live = position;
    }
  }
  // Every registered key with a getter is asked at each capture; keys without one are left out.
  for (const auto& [key, extra] : RecoveryExtras())
    if (extra.Get)
      data.Extra[key] = extra.Get();
  return data;
}

std::string RecoveryText(const TRecoveryData& data) {
  // GUIDs, including the design's, go out as decimal text so that 64-bit values survive JSON's
  // double numbers.
  QJsonObject service{{"name", Q(data.Service.Name)},
                      {"design", Q(std::to_string(data.Service.Design))},
                      {"itemEffect", Q(data.Service.ItemEffect)},
                      {"stepEffect", Q(data.Service.StepEffect)}};
  QJsonArray entries;
  for (const TServiceEntryRecord& e : data.Service.Entries)
    entries.append(QJsonObject{{"guid", Q(std::to_string(e.GUID))},
                               {"kind", Q(e.Kind)},
                               {"name", Q(e.Name)},
                               {"mode", e.LanguageMode},
                               {"state", Q(e.State)}});
  service["entries"] = entries;
  QJsonObject root{{"version", 1}, {"file", Q(data.FilePath)}, {"modified", data.Modified}, {"service", service}};
  if (data.Ended)
    root["ended"] = true;
  // "live" is always written, as null when nothing is live, while "ended" appears only when set.
  if (data.Live)
    root["live"] = QJsonObject{{"entry", data.Live->Entry},
                               {"guid", Q(std::to_string(data.Live->GUID))},
                               {"kind", Q(data.Live->Kind)},
                               {"mode", data.Live->Mode},
                               {"state", Q(data.Live->State)}};
  else
    root["live"] = QJsonValue::Null;
  QJsonObject extra;
  for (const auto& [key, value] : data.Extra)
    extra[Q(key)] = Q(value);
  root["extra"] = extra;
  return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<TRecoveryData> ParseRecovery(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return std::nullopt;
  const QJsonObject root = document.object();
  // Only version 1 exactly is read; a missing version reads as 0 and fails.
  if (root["version"].toInt() != 1 || !root["service"].isObject())
    return std::nullopt;
  TRecoveryData data;
  data.FilePath = S(root["file"]);
  data.Modified = root["modified"].toBool();
  data.Ended = root["ended"].toBool();
  const QJsonObject service = root["service"].toObject();
  data.Service.Name = S(service["name"]);
  if (!ParseGUIDText(service["design"], data.Service.Design))
    return std::nullopt;
  data.Service.ItemEffect = S(service["itemEffect"]);
  data.Service.StepEffect = S(service["stepEffect"]);
  // A missing or non-string GUID in any entry makes the whole text unusable rather than dropping
  // that entry.
  for (const QJsonValue& value : service["entries"].toArray()) {
    const QJsonObject e = value.toObject();
    TServiceEntryRecord entry;
    if (!ParseGUIDText(e["guid"], entry.GUID))
      return std::nullopt;
    entry.Kind = S(e["kind"]);
    entry.Name = S(e["name"]);
    // Modes are clamped to 0..3, so 7 reads as 3 and a missing mode as 0.
    entry.LanguageMode = std::clamp(e["mode"].toInt(), 0, 3);
    entry.State = S(e["state"]);
    data.Service.Entries.push_back(entry);
  }
  if (root["live"].isObject()) {
    const QJsonObject l = root["live"].toObject();
    TRecoveryLive live;
    if (!ParseGUIDText(l["guid"], live.GUID))
      return std::nullopt;
    // A missing entry index reads as -1, the value for a live item outside the service.
    live.Entry = l["entry"].toInt(-1);
    live.Kind = S(l["kind"]);
    live.Mode = std::clamp(l["mode"].toInt(), 0, 3);
    live.State = S(l["state"]);
    data.Live = live;
  }
  const QJsonObject extra = root["extra"].toObject();
  for (auto it = extra.begin(); it != extra.end(); ++it)
    data.Extra[it.key().toStdString()] = S(it.value());
  return data;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  // The temporary file sits beside the target, so the rename stays within one directory.
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  size_t done = 0;
  // Short writes are continued; a zero or negative answer ends the loop and the write counts as
  // failed.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  // No fsync: the file must survive the program being killed, which the
  // page cache guarantees; the rename makes the switch all or nothing.
  const bool written = done == bytes.size();
  // The close result is checked before the rename, so a failed close never replaces the old file;
  // on any failure the temporary goes and the old file stays.
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

TRecoveryWriter::TRecoveryWriter(std::string path, bool background) : FPath(std::move(path)), FBackground(background) {
  // FThread is declared last, so every member the thread uses is initialized before it starts.
  if (FBackground)
    FThread = std::thread([this] { Run(); });
}

TRecoveryWriter::~TRecoveryWriter() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    // Run leaves only when nothing is pending, so the last text handed over is still written
    // before the join.
    FStop = true;
  }
  FWake.notify_all();
  if (FThread.joinable())
    FThread.join();
}

void TRecoveryWriter::Run() {
  // The lock is released during the write so Update can hand over newer text meanwhile. FPending
  // holds only the newest text, so intermediate ones are never written.
  std::unique_lock<std::mutex> lock(FMutex);
  while (true) {
    FWake.wait(lock, [this] { return FStop || FPending; });
    if (!FPending) // stopping with nothing left to write
      break;
    const std::string text = std::move(*FPending);
    FPending.reset();
    // FWriting lets Flush tell a write in progress from an empty queue.
    FWriting = true;
    lock.unlock();
    ReplaceFileAtomically(FPath, text);
    lock.lock();
    FWriting = false;
    FIdle.notify_all();
  }
}

bool TRecoveryWriter::Update(const TSystem& system, const TServiceSession& session) {
  return WriteIfChanged(RecoveryText(CaptureRecovery(system, session)));
}

bool TRecoveryWriter::WriteIfChanged(const std::string& text) {
  // FLast is the last text handed over. In immediate mode a failed write leaves FLast unchanged,
  // so the same text is tried again next time.
  if (text == FLast)
    return false;
  if (!FBackground) {
    if (!ReplaceFileAtomically(FPath, text))
      return false;
  } else {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FPending = text;
    }
    FWake.notify_one();
  }
  FLast = text;
  return true;
}

void TRecoveryWriter::Flush() {
  std::unique_lock<std::mutex> lock(FMutex);
  // Only Run notifies FIdle. Without a writer thread FPending is never set, so this returns at
  // once.
  FIdle.wait(lock, [this] { return !FPending && !FWriting; });
}

void TRecoveryWriter::Remove() {
  // Flushing first keeps a pending write from recreating the file after it is removed. Clearing
  // FLast makes the next Update write again.
  if (FBackground)
    Flush();
  std::error_code ignored;
  std::filesystem::remove(FPath, ignored);
  FLast.clear();
}

std::optional<TRecoveryData> ReadRecoveryFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return ParseRecovery(text.str());
}

std::string RestoreRecovery(TSystem& system, TServiceSession& session, const TRecoveryData& data) {
  std::vector<std::string> missing;
  // Entries whose items no longer load are left out and their names collected in missing.
  TService* service = BuildService(data.Service, *system.Database, missing);
  // Without effects in the file the start-up service's stay.
  if (auto* current = system.Service.As<TService>()) {
    if (!service->ItemEffect && current->ItemEffect)
      service->ItemEffect = std::make_unique<TEffect>(*current->ItemEffect);
    if (!service->StepEffect && current->StepEffect)
      service->StepEffect = std::make_unique<TEffect>(*current->StepEffect);
  }
  system.Service.SetTarget(service);
  session.FilePath = data.FilePath;
  // A cleared signature differs from the service's, so the restored service shows as modified.
  if (data.Modified)
    session.SavedSignature.clear();
  else
    session.MarkSaved(service);

  std::string line = (data.Ended ? "Ungespeicherte Änderungen vom letzten Beenden wiederhergestellt: "
                                  : "Nach einem Absturz wiederhergestellt: ") +
                     std::string("Gottesdienstablauf „") + service->Name + "“";
  if (data.Live && system.LiveView) {
    TServiceItem* item = nullptr;
    try {
      // The live item is loaded afresh as the recorded kind; a load that throws or is not a
      // service item leaves the live view unchanged.
      item = dynamic_cast<TServiceItem*>(system.Database->Load(NewStoredObject(data.Live->Kind), data.Live->GUID));
    } catch (const std::exception&) {
      item = nullptr;
    }
    if (item) {
      auto* control = new TItemControl(item);
      control->DefaultMode = data.Live->Mode;
      // Reset comes before SetStateText so the recorded step is applied to a fresh control.
      control->Reset();
      control->SetStateText(data.Live->State);
      system.LiveView->SetControl(control);
      line += ", live „" + item->Name + "“ bei Schritt " + data.Live->State;
    }
  }
  // Only keys registered with a setter are restored; other keys in the file are dropped.
  for (const auto& [key, value] : data.Extra) {
    const auto it = RecoveryExtras().find(key);
    if (it != RecoveryExtras().end() && it->second.Set)
      it->second.Set(value);
  }
  if (!missing.empty()) {
    line += "; nicht mehr in der Bibliothek:";
    for (const std::string& name : missing)
      line += " „" + name + "“";
  }
  return line + ".";
}

} // namespace halvyn
