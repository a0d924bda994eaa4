/*
 * Imports picture, video and PDF files into the media folder and the database, and removes media
 * from both. An import picks a medium class from the lowercased extension, checks that the file
 * decodes and builds its thumbnail, turns the path into a folder-local name, copies the file
 * unless source and target are the same file, and saves the row, taking over the GUID of a row
 * with the same name and class. Removal first collects, for every GUID, the designs that use it as
 * their background and refuses the whole request if any are found. Only then, after a
 * confirmation, are rows deleted, along with any file that no row of any media kind still names.
 */
#include "app/UMediaLibrary.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "content/UMedia.h"
#include "content/UPdf.h"
#include "content/UTheme.h"
#include "content/UVideo.h"
#include "content/UVideoPlayback.h"
#include "content/UEnvironment.h"
#include "persistence/UDatabase.h"
#include "platform/Dialogs.h"

namespace halvyn {

namespace {

const char* const Confirmation = "Bestätigung";
// The class names checked before a file is deleted; a name still found under any of these keeps
// its file.
const char* const MediaKinds[] = {"TPicture", "TVideo", "TGradient", "TPdf"};

// Lowercases so that ".JPG" and ".jpg" match the same list entry; the lambda goes through unsigned
// char because std::tolower on a negative char is undefined. A name without a dot gives an empty
// string, e.g. "README" gives "".
std::string LowerExtension(const std::string& fileName) {
  std::string extension = std::filesystem::path(fileName).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Exact comparison with each entry, so the entries must carry the dot, as
// std::filesystem::path::extension returns it.
bool OneOf(const std::string& extension, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&](const char* e) { return extension == e; });
}

// Makes the thumbnail of a new medium from its file; false when the file
// does not decode.
bool Prepare(TMedia& medium, const std::string& path) {
  if (auto* video = dynamic_cast<TVideo*>(&medium)) {
    // Read from disk for the first frame; the whole file is not kept in memory.
    TRef<TVideoPlayback> playback(new TVideoPlayback(path));
    const TBitmap frame = playback->FrameImage();
    // A playback error or an empty first frame rejects the file, so a video the player cannot open
    // never reaches the library.
    if (!playback->Error.empty() || frame.Empty())
      return false;
    video->Width = frame.Width;
    video->Height = frame.Height;
    const int32_t width = Settings().ThumbnailWidth;
    // The thumbnail is always 4:3 at ThumbnailWidth, whatever the frame's aspect: a width of 200
    // gives 200 by 150 (integer division).
    video->Thumbnail =
        std::make_unique<TBitmap>(Stretch(Crop(frame, frame.Width - 1, frame.Height - 1), width, width * 3 / 4));
    return true;
  }
  // Anything that is neither a video nor a texture medium fails here.
  auto* texture = dynamic_cast<TTextureMedia*>(&medium);
  if (!texture || !texture->LoadFromFile(path))
    return false;
  texture->LoadTexture();
  // A PDF counts as decoded when it reports no error and has at least one page; it skips the size
  // check and MakeThumbnail below.
  if (auto* pdf = dynamic_cast<TPdf*>(texture))
    return pdf->Error.empty() && pdf->PageCount() > 0;
  if (!texture->Loaded || texture->Width <= 0 || texture->Height <= 0)
    return false;
  texture->MakeThumbnail();
  return true;
}

} // namespace

// A fresh object for the caller; unknown or missing extensions give nullptr, e.g. "clip.txt" or
// "notes".
TMedia* NewMediumFor(const std::string& fileName) {
  const std::string extension = LowerExtension(fileName);
  if (OneOf(extension, {".bmp", ".png", ".jpg", ".jpeg"}))
    return new TPicture;
  if (OneOf(extension, {".avi", ".wmv", ".flv", ".mpg", ".mpeg", ".mp4", ".m4v", ".mov", ".mkv", ".webm"}))
    return new TVideo;
  if (extension == ".pdf")
    return new TPdf;
  return nullptr;
}

std::string SafeMediaName(const std::string& fileName) {
  // Only the last part of a path counts, whichever separator it uses.
  std::string name = fileName;
  // Either separator is cut, so "C:\\a\\b.png" becomes "b.png" on any system.
  const size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos)
    name = name.substr(cut + 1);
  std::string safe;
  // Works byte by byte: bytes of 0x80 and above are kept so multibyte UTF-8 sequences stay whole,
  // and every other byte not listed becomes '_', e.g. "Lied: 1*.png" becomes "Lied_ 1_.png".
  for (unsigned char c : name) {
    const bool plain = std::isalnum(c) || c == ' ' || c == '-' || c == '_' || c == '.' || c == '(' || c == ')' ||
                       c == '+' || c >= 0x80; // UTF-8 letters stay
    safe += plain ? static_cast<char>(c) : '_';
  }
  // No hidden files and no "." or "..": leading dots and blanks go.
  const size_t first = safe.find_first_not_of(". ");
  safe = first == std::string::npos ? std::string() : safe.substr(first);
  // Trailing blanks and dots go as well: "bild. " becomes "bild".
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.'))
    safe.pop_back();
  std::string extension = LowerExtension(safe);
  // Reached when trimming left nothing, i.e. the name held only dots and blanks; the result is
  // "Medium" plus the untrimmed name's extension unless that is just ".", so "..." gives "Medium".
  if (safe.empty() || safe == extension) {
    extension = extension.empty() ? LowerExtension(name) : extension;
    safe = "Medium" + (extension == "." ? std::string() : extension);
  }
  return safe;
}

// Each path is handled on its own; a refused or failed file is skipped with a message and the loop
// goes on, so the answer holds only the GUIDs that were saved, in path order.
std::vector<int64_t> ImportMediaFiles(TDatabase& database, const std::vector<std::string>& paths) {
  std::vector<int64_t> imported;
  for (const std::string& source : paths) {
    const std::string shown = std::filesystem::path(source).filename().string();
    TRef<TMedia> medium(NewMediumFor(source));
    if (!medium) {
      ShowMessage("Die Datei \"" + shown + "\" ist kein Bild, Video oder PDF-Dokument und wird nicht importiert.");
      continue;
    }
    if (!Prepare(*medium.Get(), source)) {
      ShowMessage("Die Datei \"" + shown + "\" kann nicht gelesen werden oder ist beschädigt und wird nicht importiert.");
      continue;
    }
    const std::string name = SafeMediaName(source);
    const auto target = MediaFilePath(name);
    if (!target)
      continue; // SafeMediaName never gives such a name
    std::error_code error;
    // True when the source already is the target file (importing from the media folder itself);
    // then neither the overwrite question nor the copy happens.
    const bool same = std::filesystem::equivalent(source, *target, error);
    if (!same && std::filesystem::exists(*target, error) &&
        !Confirm(Confirmation, "Im Medienordner gibt es schon eine Datei \"" + name + "\".\r\nSoll sie überschrieben werden?"))
      continue;
    if (!same) {
      std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), error);
      // A failure to create the folder is dropped here because copy_file reports it through its
      // own error.
      error.clear();
      // Overwriting is allowed because the question above has already been answered.
      std::filesystem::copy_file(source, *target, std::filesystem::copy_options::overwrite_existing, error);
      if (error) {
        ShowMessage("Die Datei \"" + *target + "\" kann nicht geschrieben werden.");
        continue;
      }
    }
    medium->Name = name;
    // A file replaced under its name keeps its library row.
    // Asked of the table, not the cache: the cache still knows removed media.
    const int64_t existing = database.TDatabase::FindByName(name, medium->ClassName());
    if (existing >= 0) {
      // The new medium takes the old GUID so that Save below updates that row instead of adding a
      // second one; when Load gives nothing or the same object, the GUID stays as it was.
      if (auto* old = TMedia::Load(database, existing); old && old != medium.Get()) {
        medium->GUID = existing;
        old->ReplaceWith(medium.Get()); // whoever holds the old one now holds the new
        old->Dispose();
      }
    }
    if (database.Save(medium.Get()))
      imported.push_back(medium->GUID);
  }
  return imported;
}

// Designs without a reference, and rows that do not load as a TTheme, are skipped; a medium no
// design uses gives an empty list.
std::vector<std::string> DesignsUsingMedium(TDatabase& database, int64_t guid) {
  std::vector<std::string> names;
  const TSearchList designs = database.Search("", Filters::Designs, false);
  for (const TSearchEntry& entry : designs) {
    if (!entry.Ref)
      continue;
    TTheme* design = nullptr;
    try {
      design = TTheme::Load(database, entry.Ref->GUID);
    } catch (const EInvalidCast&) {
      continue;
    }
    TTextureMedia* background = design ? design->GetBackground() : nullptr;
    if (background && background->GUID == guid)
      names.push_back(design->Name);
  }
  return names;
}

// An empty request answers false without asking. One used medium stops the removal of all of them;
// the message names each used medium (its GUID when it does not load) with its designs, e.g. "A",
// "B".
bool RemoveMedia(TDatabase& database, const std::vector<int64_t>& guids) {
  if (guids.empty())
    return false;
  std::string refusal;
  for (int64_t guid : guids) {
    const std::vector<std::string> designs = DesignsUsingMedium(database, guid);
    if (designs.empty())
      continue;
    TMedia* medium = TMedia::Load(database, guid);
    std::string list;
    for (const std::string& design : designs)
      list += (list.empty() ? "\"" : ", \"") + design + "\"";
    refusal += "Das Medium \"" + (medium ? medium->Name : std::to_string(guid)) + "\" wird noch von " +
               (designs.size() == 1 ? "dem Design " : "den Designs ") + list + " verwendet.\r\n";
  }
  if (!refusal.empty()) {
    ShowMessage(refusal + "Es wurde nichts entfernt. Bitte zuerst in den genannten Designs einen anderen Hintergrund wählen.");
    return false;
  }
  if (!Confirm(Confirmation, "Wollen Sie die " + std::to_string(guids.size()) +
                                 " ausgewählten Medien\r\nwirklich entfernen?"))
    return false;
  // Name and kind are read before Delete because the row is gone afterwards; gradients have no
  // file, and a medium that does not load is removed as a row only.
  for (int64_t guid : guids) {
    TMedia* medium = TMedia::Load(database, guid);
    const std::string name = medium ? medium->Name : std::string();
    const bool hasFile = medium && !medium->IsGradient();
    database.Delete(guid);
    if (!hasFile)
      continue;
    // The file goes unless another medium still names it.
    bool named = false;
    for (const char* kind : MediaKinds)
      named = named || database.TDatabase::FindByName(name, kind) >= 0; // the table, not the cache
    if (!named)
      if (const auto path = MediaFilePath(name)) {
        std::error_code error;
        // A file that cannot be removed stays silently; the rows are deleted all the same and the
        // answer is still true.
        std::filesystem::remove(*path, error);
      }
  }
  return true;
}

} // namespace halvyn
