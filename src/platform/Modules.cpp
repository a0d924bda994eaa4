/*
 * Loads a module's shared library by name on first request and caches the table it answers, a null
 * result included, so later calls for that name neither search nor log again. Load tries each
 * folder in turn and skips files that are absent, fail to open, or whose entry rejects this
 * interface version; when none works it writes one log line naming the feature.
 */
#include "platform/Modules.h"

#include "platform/Log.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#ifndef HALVYN_BUILD_MODULEDIR
// Empty means no build-tree folder; Folders tests the first character.
#define HALVYN_BUILD_MODULEDIR ""
#endif
#ifndef HALVYN_INSTALL_LIBDIR
#define HALVYN_INSTALL_LIBDIR "lib"
#endif

namespace halvyn {
namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Each module's table, or nullptr when it could not be loaded.
std::map<std::string, const void*>& Loaded() {
  static std::map<std::string, const void*> loaded;
  return loaded;
}

std::vector<std::filesystem::path> Folders() {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  // The link names the running executable; if it cannot be read, only the build-tree folder is
  // searched.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    folders.push_back(program.parent_path() / "modules");
    // This resolves "..", e.g. /opt/x/bin/../lib/halvyn becomes /opt/x/lib/halvyn.
    folders.push_back((program.parent_path() / ".." / HALVYN_INSTALL_LIBDIR / "halvyn").lexically_normal());
  }
  if (*HALVYN_BUILD_MODULEDIR)
    folders.emplace_back(HALVYN_BUILD_MODULEDIR);
  return folders;
}

// The German name of what a module does, for the one log line when it is missing.
std::string Feature(const std::string& name) {
  if (name == "video")
    return "Videos können nicht abgespielt werden";
  if (name == "pdf")
    return "PDF-Dateien können nicht gezeigt werden";
  if (name == "sword")
    return "Installierte SWORD-Bibeln können nicht gelesen werden";
  if (name == "audio")
    return "Es gibt keine Tonausgabe";
  return "Ein Teil des Programms fehlt";
}

const void* Load(const std::string& name) {
  const std::string file = "halvyn-" + name + ".so";
  // why keeps only the last failure; this default stands when no folder holds the file.
  std::string why = "nicht gefunden";
  for (const auto& folder : Folders()) {
    const std::filesystem::path path = folder / file;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
      continue;
    // Loaded once and kept: objects the module made live until the program ends.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* message = dlerror();
      why = message ? message : "nicht ladbar";
      continue;
    }
    using TEntry = const void* (*)(int);
    auto entry = reinterpret_cast<TEntry>(dlsym(handle, "halvyn_module"));
    // A library without the entry symbol counts the same as one that answers nullptr.
    const void* table = entry ? entry(MODULE_INTERFACE_VERSION) : nullptr;
    if (table)
      return table;
    why = path.string() + " gehört zu einer anderen Programmversion";
    // Only rejected libraries are closed; an accepted handle stays open for the rest of the run.
    dlclose(handle);
  }
  Log(Feature(name) + ": Das Modul \xE2\x80\x9E" + file + "\xE2\x80\x9C fehlt oder ist unbrauchbar (" + why + ").");
  return nullptr;
}

} // namespace

const void* LoadModule(const char* name) {
  // The lock is held across Load, so concurrent first requests wait for one load instead of
  // loading twice.
  std::lock_guard lock(Lock());
  auto& loaded = Loaded();
  auto found = loaded.find(name);
  if (found == loaded.end())
    found = loaded.emplace(name, Load(name)).first;
  return found->second;
}

} // namespace halvyn
