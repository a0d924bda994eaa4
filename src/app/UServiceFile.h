// Service files (".gdablauf"): a service carried to another computer. The file
// is an SQLite database of its own holding the entries, the service's name,
// design and transition effects, a copy of every Items row the service needs
// (items, designs, font styles, media) in the library's exact stored form, and
// the bytes of every media file those rows use. The format, with its version
// number, is documented in docs/SERVICE_FILE.md.
//
// Contract:
//  1. Writing never touches an existing file until the new one is complete:
//     the file is built under a temporary name beside it and renamed over it.
//  2. Reading checks the whole file (SQLite's own check, the format version,
//     every table, every row loaded as its kind, every media file's size and
//     hash, every media name) before anything of the library changes; a file
//     that fails gives one German message and changes nothing.
//  3. Importing only adds: a missing row is inserted as stored, a media file
//     lands in the media folder under a name that no other file has (or one
//     with the same bytes); a row the library already has keeps the library's
//     version unless the operator takes the file's newer one when asked.
//     Rows go in under one transaction.
//  No widgets: questions go through platform/Dialogs.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvyn {

class TCacheable;
class TCachingDatabase;
class TDatabase;
class TService;
class TServiceItem;
class TEffect;

constexpr int ServiceFileVersion = 1;
// SQLite's application id of a service file ("HvSA" as a big-endian int).
constexpr int32_t ServiceFileApplicationId = 0x48765341;
inline const char* const ServiceFileExtension = ".gdablauf";

// A fresh, empty object of a stored kind ("TSong", "TTheme", ...), or nullptr
// for a kind this program does not know. New kinds join with RegisterStoredKind.
TCacheable* NewStoredObject(const std::string& kind);
void RegisterStoredKind(const std::string& kind, std::function<TCacheable*()> factory);

// One row of the Items table, column by column as stored.
struct TStoredRow {
  int64_t GUID = -1;
  std::string Name;
  int64_t Active = 1;
  double Updated = 0;
  std::string Kind, Tags, Data;
  std::vector<uint8_t> Binary;
  bool BinaryNull = false;
  bool operator==(const TStoredRow&) const = default;
};

struct TServiceEntryRecord {
  int64_t GUID = -1;
  std::string Kind, Name;
  int32_t LanguageMode = 0; // the mode the entry returns to at its start
  std::string State;        // "Mode|OrderPos|DaCapo|Label|Verse"
};

struct TMediaFileRecord {
  int64_t GUID = -1; // the medium row that names the file
  std::string Name;  // its name in the media folder
  std::vector<uint8_t> Data;
};

// What a service file holds.
struct TServiceFileContent {
  std::string Name;
  int64_t Design = -1;
  std::string ItemEffect, StepEffect; // "kind|crossfade|duration|amount|exponent", empty for none
  std::string Extra;                  // free JSON object for later additions, "{}" when unused
  std::vector<TServiceEntryRecord> Entries;
  std::vector<TStoredRow> Rows;
  std::vector<TMediaFileRecord> Files;
};

std::string EffectText(const TEffect* effect);
// The effect a text names, or nullptr for the empty text; false for a malformed text.
bool ParseEffect(const std::string& text, TEffect*& effect);

// Everything the service needs, from the library (rows as stored; an object
// without a row, such as a song deleted while in the service, as it would be
// stored now) and the media folder. Missing media files are named in warnings.
TServiceFileContent GatherService(const TService& service, TDatabase& library, std::vector<std::string>& warnings);
// Writes the content as a service file; false with a German message on failure
// (an existing file at the path is then unchanged).
bool WriteServiceFile(const std::string& path, const TServiceFileContent& content, std::string& message);
// Reads and checks a whole service file (contract point 2); nullopt with a
// German message for a file that cannot be used.
std::optional<TServiceFileContent> ReadServiceFile(const std::string& path, std::string& message);

// Checks every embedded row on its own, as the library check does: one line
// per row or media file that cannot be used ("GUID<TAB>kind<TAB>reason"),
// then "rows N, unreadable M". Answers M (plus bad media files), or -1 when
// the rows cannot be read at all.
int CheckServiceFileRows(const std::string& path, std::vector<std::string>& lines);

// The rows of the file that the library has in another, newer form: asked
// about by name. Answers whether the file's versions are taken.
using TAskTakeNewer = std::function<bool(const std::vector<std::string>& names)>;
// The German question of TAskTakeNewer's default, asked through Confirm.
bool AskTakeNewer(const std::vector<std::string>& names);

struct TImportReport {
  int Added = 0;    // rows the library did not have
  int Replaced = 0; // rows whose newer version the operator took
  int Kept = 0;     // rows that differ but kept the library's version
  std::vector<std::string> FilesWritten; // media file names written into the media folder
};
// Adds the file's rows to the library (contract point 3); false with a German
// message when the library could not be written (it is then unchanged).
bool ImportServiceRows(const TServiceFileContent& content, TCachingDatabase& library, const TAskTakeNewer& ask,
                       TImportReport& report, std::string& message);
// The service the content describes, its items loaded through the library
// (after ImportServiceRows). An entry whose item cannot be loaded is left out
// and named in missing. The caller owns the new service.
TService* BuildService(const TServiceFileContent& content, TCachingDatabase& library,
                       std::vector<std::string>& missing);

// Save and open as the program does them.
bool SaveServiceFile(const std::string& path, const TService& service, TDatabase& library, std::string& message);
// nullptr with a German message when the file cannot be used; then the
// library is unchanged.
TService* OpenServiceFile(const std::string& path, TCachingDatabase& library, const TAskTakeNewer& ask,
                          std::string& message);

// A text that names the service's content (name, design, effects, entries
// with their states): equal texts mean nothing to save.
std::string ServiceSignature(const TService& service);

} // namespace halvyn
