// Finding an installed font file for a typeface name, through fontconfig.
// The name is passed to fontconfig as a family name, unchanged and unchecked;
// fontconfig's own rules then pick the closest installed face, so a name that
// is not installed (or an empty one) gives the system's default sans face,
// and a metric-compatible substitute stands in where one is configured
// ("Arial" gives Liberation Sans when that is installed).
#pragma once

#include <optional>
#include <string>

struct _FcConfig;

namespace halvyn {

struct TFaceMatch {
  std::string File;    // path of the font file
  int Index = 0;       // face index inside the file (collections hold several)
  std::string Family;  // the family that was found, e.g. "Liberation Sans"
  bool Embolden = false; // bold was asked for but the face is lighter: thicken the outlines
  bool Oblique = false;  // italic was asked for but the face is upright: slant the outlines
};

class TFontLookup {
public:
  // Loads the system's font configuration and font list once.
  TFontLookup();
  ~TFontLookup();
  TFontLookup(const TFontLookup&) = delete;
  TFontLookup& operator=(const TFontLookup&) = delete;

  bool Ready() const { return Config != nullptr; }

  // The best installed face for the family name, bold (weight 700 rather
  // than 400) and italic as asked. Nothing only when no font is installed.
  std::optional<TFaceMatch> Find(const std::string& family, bool bold, bool italic) const;

private:
  _FcConfig* Config = nullptr;
};

} // namespace halvyn
