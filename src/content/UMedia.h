// Background media: the common bases, still pictures and computed gradients.
//
// A picture's or video's Name is its file name inside the media folder; the
// file is read into FileData on first use. Every medium becomes one square
// texture whose top-left Width x Height texels hold its picture; until the
// renderer uploads it, the picture waits in Image (24-bit, top row first).
//
// Stored form, after the base columns:
//   TMedia         Tags = the medium's tags; no blob data
//   TTextureMedia  Boolean: a thumbnail follows; then the thumbnail as one
//                  whole 24-bit BMP file whose header's file size is its length
//   TPicture       nothing more
//   TGradient      Integer GradientKind, Double StartPoint.X, Double StartPoint.Y,
//                  Double Vector.X, Double Vector.Y, String ColorA "$AARRGGBB",
//                  String ColorB
//   TVideo         (see UVideo.h)
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "persistence/MemoryStream.h"
#include "persistence/UReference.h"
#include "platform/Bitmap.h"
#include "render/UHelpers.h"

namespace halvyn {

class TDatabase;

// Uploads a picture of packed blue-green-red rows (top row first) into the
// top-left corner of the bound square texture, and repeats its last column
// and last row once just beyond it, so that linear filtering at the picture's
// right and bottom edges never mixes in texels nobody filled. Sets the bound
// texture to clamp at its edges for the left and top. Needs a current
// context; leaves GL_UNPACK_ALIGNMENT at 1.
void UploadPicture(int32_t textureSize, int32_t width, int32_t height, const uint8_t* pixels);

// The path of a media file: the media folder followed by the name. A name that
// could reach outside the folder (empty, ".", "..", a folder separator, or an
// absolute path) has no path.
std::optional<std::string> MediaFilePath(const std::string& name);

class TMedia : public TCacheable {
public:
  // The media loader: the class the row's kind names ("TPicture", "TVideo",
  // "TGradient") filled from the row, or nullptr for any other kind or no row.
  static TMedia* Load(TDatabase& database, int64_t guid);

  // When the file exists: Name := its name without folder, FileData := its
  // whole content. Answers whether it was read.
  bool LoadFromFile(const std::string& path);
  // Writes the whole of FileData to the file, keeping FileData's position.
  // Answers whether it was written; without FileData nothing is written.
  bool SaveToFile(const std::string& path) const;
  // SaveToFile into the media folder under Name; refused for an unsafe name.
  bool SaveToMediaFolder() const;

  // Makes the medium ready to draw; this first step reads the file.
  virtual void LoadTexture();
  virtual bool IsGradient() const { return false; }

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  // A picture's or video's file under its Name; a gradient needs none.
  void CollectMediaFiles(std::vector<std::string>& names) const override;
  std::string ClassName() const override { return "TMedia"; }

  std::unique_ptr<TMemoryStream> FileData; // the whole file, once read
  bool Loaded = false;                     // prepared: drawing no longer loads
  std::string Tags;
};

class TTextureMedia : public TMedia {
public:
  // Draws the picture over the rectangle with corner (x, y), width w and
  // height h of the item square into the current context, stretched, with
  // 1 % cropped at each edge; modulated by the current colour.
  void Draw(double x, double y, double w, double h);
  // Puts Image into the texture (creating it when needed); needs a current
  // context of the share group, and does nothing without one.
  void UploadTexture();
  // Frees the texture (a context of the group is made current when needed).
  void DeleteTexture();
  void Dispose() override;

  // The thumbnail, made first when there is none; nullptr when none can be made.
  const TBitmap* GetThumbnail();
  // Builds the thumbnail from the picture: its top-left (Width-1) x (Height-1)
  // pixels stretched to ThumbnailWidth x trunc(ThumbnailWidth * 0.75). Without
  // a picture the old thumbnail stays. A video first copies its last decoded
  // frame into Image.
  virtual void MakeThumbnail();

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  std::string ClassName() const override { return "TTextureMedia"; }

  std::unique_ptr<TBitmap> Thumbnail; // small picture for lists, stored with the row
  int32_t Width = 0;                  // picture width in pixels
  int32_t Height = 0;                 // picture height in pixels
  int32_t Texture = -1;               // OpenGL texture name; -1 = none
  int32_t TextureSize = 0;            // side of the square texture: NextPow2(max(Width, Height))
  TBitmap Image;                      // the picture, first row on top
  bool ImagePending = false;          // Image is newer than the texture
};

class TPicture : public TTextureMedia {
public:
  // Reads the file and decodes it (BMP, PNG or JPEG by its first two bytes).
  // Without a file, or with another type or an undecodable file, the picture
  // stays not Loaded.
  void LoadTexture() override;
  std::string ClassName() const override { return "TPicture"; }
};

class TGradient : public TTextureMedia {
public:
  TGradient();

  // Computes the picture pixel by pixel.
  void LoadTexture() override;
  bool IsGradient() const override { return true; }
  // The colour of pixel (px, py) by the gradient's formula, before it is
  // turned into bytes.
  TRGBA PixelColor(int32_t px, int32_t py) const;

  void SaveToMemento(TMemento& memento) override;
  void LoadFromMemento(TMemento& memento) override;
  std::string ClassName() const override { return "TGradient"; }

  int32_t GradientKind = 2;                  // 2 linear, any other value radial
  TVec2 StartPoint{0.5, 0.0};                // start (linear) or centre (radial), in fractions of width and height
  TRGBA ColorA = RGBA(0.9f, 0.8f, 0.7f, 1);  // at the start point
  TRGBA ColorB = RGBA(0.5f, 0.5f, 0.4f, 1);  // at the end of the vector and beyond
  TVec2 Vector{0.0, 1.0};                    // direction and length, in the same fractions
};

} // namespace halvyn
