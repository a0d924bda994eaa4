// The parts of the program that need large libraries live in modules of their
// own, loaded the first time they are needed: FFmpeg for videos (video), Poppler
// for PDF pages (pdf), SWORD for installed Bibles (sword) and Qt Multimedia for
// sound (audio). A service of songs never loads them; the program starts
// faster and keeps some 25 MB less in memory than with them linked in.
//
// A module is the shared library halvyn-NAME.so. It is looked for
//   - in the folder "modules" beside the running program (the build tree),
//   - in LIBDIR/halvyn relative to the program's folder (an installation),
//   - in the build tree's module folder (tests and benchmarks, which run from
//     folders of their own).
// It exports one function, halvyn_module(int version), that answers its table
// of functions for that interface version, or nullptr for any other; a module
// of another build that answers nullptr is passed over for the next place.
// The table's types are declared by the module's header in platform/ or
// content/; the program and its modules are one build (same compiler, same
// C++ and Qt libraries), so the tables use C++ types.
//
// Loading is thread-safe and happens once per module and run; a module that
// cannot be loaded is named once in the log, and its feature answers as for
// an unreadable file (a video or PDF that does not open, no installed Bible,
// no sound).
#pragma once

namespace halvyn {

// Raised whenever any module table changes.
constexpr int MODULE_INTERFACE_VERSION = 1;

// The module's table, or nullptr when it cannot be loaded. name: "video",
// "pdf", "sword" or "audio".
const void* LoadModule(const char* name);

template <class TTable>
const TTable* Module(const char* name) {
  return static_cast<const TTable*>(LoadModule(name));
}

} // namespace halvyn

// Every module defines its entry with this, e.g.
//   HALVYN_MODULE_ENTRY { static const TVideoModule table{...}; return &table; }
#define HALVYN_MODULE_ENTRY                                                                                       \
  static const void* HalvynModuleTable();                                                                         \
  extern "C" __attribute__((visibility("default"))) const void* halvyn_module(int version) {                     \
    return version == ::halvyn::MODULE_INTERFACE_VERSION ? HalvynModuleTable() : nullptr;                        \
  }                                                                                                               \
  static const void* HalvynModuleTable()
