/*
 * Asks fontconfig for the closest installed scalable face to a family name, weight and slant. It
 * reports the face's file, face index and family, and whether the caller must embolden or slant
 * the outlines itself. The configuration is loaded once in the constructor and reused by every
 * Find; if that load fails, every Find returns nothing.
 */
#include "platform/FontLookup.h"

#include <fontconfig/fontconfig.h>

namespace halvyn {

TFontLookup::TFontLookup() : Config(FcInitLoadConfigAndFonts()) {}

TFontLookup::~TFontLookup() {
  if (Config)
    FcConfigDestroy(Config);
}

std::optional<TFaceMatch> TFontLookup::Find(const std::string& family, bool bold,
                                            bool italic) const {
  if (!Config)
    return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern)
    return std::nullopt;
  // An empty name leaves the choice to the system: its default sans face.
  const std::string name = family.empty() ? std::string("sans-serif") : family;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Glyph outlines are needed for the outline step, so bitmap-only faces are no match.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Configured substitutions (such as aliases) and then default values must be applied before
  // FcFontMatch, which expects a fully prepared pattern.
  FcConfigSubstitute(Config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(Config, pattern, &result);
  // The query is no longer needed; the matched pattern is separate and is destroyed at the end.
  FcPatternDestroy(pattern);
  if (!found)
    return std::nullopt;

  std::optional<TFaceMatch> match;
  FcChar8* file = nullptr;
  // A match without a file path cannot be loaded, so it gives nothing. The strings are copied into
  // std::string before found is destroyed, because they point into it.
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
    match.emplace();
    match->File = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
      match->Index = index;
    FcChar8* foundFamily = nullptr;
    if (FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch && foundFamily)
      match->Family = reinterpret_cast<const char*>(foundFamily);
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcBool embolden = FcFalse;
    FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden);
    // Synthetic bold is needed only when bold was asked for and the face is lighter than demibold,
    // or when fontconfig itself marks it for emboldening.
    match->Embolden = bold && (embolden == FcTrue || weight < FC_WEIGHT_DEMIBOLD);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    // Only an upright face needs a synthetic slant; an oblique face counts as slanted already.
    match->Oblique = italic && slant == FC_SLANT_ROMAN;
  }
  FcPatternDestroy(found);
  return match;
}

} // namespace halvyn
