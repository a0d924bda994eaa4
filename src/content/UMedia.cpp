/*
 * Loads, draws and stores background media. TMedia::Load creates the class that the database row's
 * kind names, then fills it. A medium's file is read into FileData on demand from the media folder
 * through MediaFilePath, which refuses names that could leave that folder. Each class's
 * LoadTexture turns FileData, or a gradient's fields, into Image, sets TextureSize and
 * ImagePending, and calls UploadTexture; that creates the square texture once and copies Image
 * into its top-left corner with UploadPicture. Draw and MakeThumbnail both call LoadTexture first
 * while Loaded is false, and the memento methods chain to their base so each class's fields follow
 * its base's.
 */
#include "content/UMedia.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "content/UEnvironment.h"
#include "content/UPdf.h"
#include "content/UVideo.h"
#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"
#include "platform/GLContext.h"
#include "platform/ImageCodec.h"
#include "render/UGL.h"
#include "render/URenderer.h"

namespace halvyn {

// Rejects a name that is empty, a dot entry, or holds a separator or NUL, so the concatenation
// below cannot point outside MediaFolder; e.g. "a/b.png" or ".." give nullopt, while "b.png" gives
// MediaFolder + "b.png".
std::optional<std::string> MediaFilePath(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return std::nullopt;
  return Settings().MediaFolder + name;
}

// The row's kind is read first to choose the class, and database.Load fills the new object from
// the row. An unknown kind answers nullptr before anything is allocated. A loaded object that is
// not a TMedia throws EInvalidCast rather than being returned as the wrong type.
TMedia* TMedia::Load(TDatabase& database, int64_t guid) {
  const std::string kind = database.GetKind(guid);
  TMedia* fresh = nullptr;
  if (kind == "TPicture")
    fresh = new TPicture;
  else if (kind == "TVideo")
    fresh = new TVideo;
  else if (kind == "TGradient")
    fresh = new TGradient;
  else if (kind == "TPdf")
    fresh = new TPdf;
  else
    return nullptr;
  TCacheable* loaded = database.Load(fresh, guid);
  if (!loaded)
    return nullptr;
  auto* media = dynamic_cast<TMedia*>(loaded);
  if (!media)
    throw EInvalidCast();
  return media;
}

// A folder or missing path answers false with Name and FileData unchanged. After the regular-file
// check, only a hard read error (bad) fails the read.
bool TMedia::LoadFromFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return false;
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  // The extra parentheses keep this a vector built from two stream iterators rather than a
  // function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad())
    return false;
  // Name and FileData change together, and only after the whole read succeeded.
  Name = std::filesystem::path(path).filename().string();
  FileData = std::make_unique<TMemoryStream>(std::move(bytes));
  return true;
}

bool TMedia::SaveToFile(const std::string& path) const {
  if (!FileData)
    return false;
  // trunc replaces any older, longer file. The answer is the stream's state after the single
  // write, so a short write answers false.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file)
    return false;
  file.write(reinterpret_cast<const char*>(FileData->Data().data()), static_cast<std::streamsize>(FileData->Size()));
  return static_cast<bool>(file);
}

bool TMedia::SaveToMediaFolder() const {
  // An unsafe Name gives no path, and the save is refused without touching the disk.
  const auto path = MediaFilePath(Name);
  return path && SaveToFile(*path);
}

// Only reads the file: a gradient has nothing to read, and FileData that is already present is
// kept. Loaded becomes true whenever bytes exist, even if a subclass later finds them unusable;
// TPicture then clears it again.
void TMedia::LoadTexture() {
  if (!IsGradient() && !FileData) {
    // A name that could reach outside the media folder counts as a missing file.
    if (const auto path = MediaFilePath(Name))
      LoadFromFile(*path);
  }
  if (FileData || IsGradient())
    Loaded = true;
}

// Tags is the only field this level adds; the base's fields go first, and LoadFromMemento reads in
// the same order.
void TMedia::SaveToMemento(TMemento& memento) {
  TCacheable::SaveToMemento(memento);
  memento.Tags = Tags;
}

void TMedia::LoadFromMemento(TMemento& memento) {
  TCacheable::LoadFromMemento(memento);
  Tags = memento.Tags;
}

// The guard drops a picture without pixels or larger than the texture, so nothing is written
// beyond the square. Rows are width * 3 bytes with no padding, hence unpack alignment 1. Example:
// a 200 x 150 picture in a 256 texture gets column 200 filled with each row's last pixel, row 150
// with the last row, and texel (200, 150) with the bottom-right pixel.
void UploadPicture(int32_t textureSize, int32_t width, int32_t height, const uint8_t* pixels) {
  if (!pixels || width <= 0 || height <= 0 || width > textureSize || height > textureSize)
    return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels);
  const size_t stride = static_cast<size_t>(width) * 3;
  if (width < textureSize) {
    // The last column gets its own buffer because its pixels lie a whole stride apart in the
    // source.
    std::vector<uint8_t> column(static_cast<size_t>(height) * 3);
    for (int32_t y = 0; y < height; ++y)
      std::copy_n(pixels + static_cast<size_t>(y) * stride + stride - 3, 3, column.data() + static_cast<size_t>(y) * 3);
    glTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, 1, height, GL_BGR, GL_UNSIGNED_BYTE, column.data());
  }
  if (height < textureSize) {
    // The last row is already contiguous, so it is uploaded straight from pixels.
    const uint8_t* last = pixels + static_cast<size_t>(height - 1) * stride;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, width, 1, GL_BGR, GL_UNSIGNED_BYTE, last);
    if (width < textureSize)
      glTexSubImage2D(GL_TEXTURE_2D, 0, width, height, 1, 1, GL_BGR, GL_UNSIGNED_BYTE, last + stride - 3);
  }
}

// Returns early without pixels or without a current context of the share group; ImagePending then
// stays set, so the next Draw tries again. A Texture below 0 means none yet, so one is generated
// and allocated at TextureSize squared; later calls only rebind it and overwrite its content.
void TTextureMedia::UploadTexture() {
  if (Image.Empty() || !TGLShareGroup::AnyCurrent())
    return;
  if (Texture < 0) {
    GLuint name = 0;
    glGenTextures(1, &name);
    Texture = static_cast<int32_t>(name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The square texture is made once; beyond the picture's border texels
    // (repeated by UploadPicture) its content stays undefined and unseen.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TextureSize, TextureSize, 0, GL_BGR, GL_UNSIGNED_BYTE, nullptr);
  } else {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Texture));
  }
  UploadPicture(TextureSize, Image.Width, Image.Height, Image.Pixels.data());
  ImagePending = false;
  RequestRedraw();
}

// The GL name is freed only when a context of the group can be made current. Texture becomes -1
// either way, so a second call does nothing.
void TTextureMedia::DeleteTexture() {
  if (Texture < 0)
    return;
  if (TGLShareGroup::EnsureCurrent()) {
    const GLuint name = static_cast<GLuint>(Texture);
    glDeleteTextures(1, &name);
  }
  Texture = -1;
}

// The texture and the thumbnail are released before the base disposes the rest.
void TTextureMedia::Dispose() {
  DeleteTexture();
  Thumbnail.reset();
  TMedia::Dispose();
}

// Loading and uploading happen lazily, so the first draw may read and decode the file. The texture
// matrix scales coordinates by Width/TextureSize and Height/TextureSize, so 0..1 covers just the
// picture's corner of the square: for Width 200 in a 256 texture, 0.99 becomes about 0.773.
void TTextureMedia::Draw(double x, double y, double w, double h) {
  if (!Loaded)
    LoadTexture();
  if (ImagePending)
    UploadTexture();
  // A medium without a texture (missing or unreadable file) draws nothing.
  if (Texture < 0 || TextureSize <= 0)
    return;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScaled(static_cast<double>(Width) / TextureSize, static_cast<double>(Height) / TextureSize, 1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(Texture));
  glBegin(GL_QUADS);
  glTexCoord2d(0.01, 0.01);
  glVertex3d(x, y, 0);
  glTexCoord2d(0.99, 0.01);
  glVertex3d(x + w, y, 0);
  glTexCoord2d(0.99, 0.99);
  glVertex3d(x + w, y + h, 0);
  glTexCoord2d(0.01, 0.99);
  glVertex3d(x, y + h, 0);
  glEnd();
  // Resets the texture matrix and returns to modelview mode so later drawing is not scaled.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

// Built on first request. It stays null when MakeThumbnail finds no picture, and the build is then
// tried again on the next call.
const TBitmap* TTextureMedia::GetThumbnail() {
  if (!Thumbnail)
    MakeThumbnail();
  return Thumbnail.get();
}

void TTextureMedia::MakeThumbnail() {
  if (!Loaded)
    LoadTexture();
  if (Image.Empty())
    return;
  // Crop drops the last column and row before stretching. The thumbnail is ThumbnailWidth wide and
  // three quarters of that high (160 gives 120), whatever the picture's proportions.
  const TBitmap cropped = Crop(Image, Width - 1, Height - 1);
  const int32_t width = Settings().ThumbnailWidth;
  const auto height = static_cast<int32_t>(width * 0.75);
  Thumbnail = std::make_unique<TBitmap>(Stretch(cropped, width, height));
}

// Writes a flag and then a whole BMP file, so a reader can find the thumbnail's end from the BMP
// header alone.
void TTextureMedia::SaveToMemento(TMemento& memento) {
  TMedia::SaveToMemento(memento);
  memento.WriteBoolean(Thumbnail != nullptr);
  if (Thumbnail) {
    const std::vector<uint8_t> file = EncodeBMP(*Thumbnail);
    memento.WriteBytes(file.data(), file.size());
  }
}

// Thumbnail is cleared first, so a stored form without one never keeps an older thumbnail.
void TTextureMedia::LoadFromMemento(TMemento& memento) {
  TMedia::LoadFromMemento(memento);
  Thumbnail.reset();
  if (!memento.ReadBoolean())
    return;
  // The file header tells the length; exactly those bytes are consumed, so the
  // fields behind the thumbnail are read from the right place.
  uint8_t header[14];
  memento.ReadBytes(header, sizeof header);
  const uint32_t size = BMPFileSize(header, sizeof header);
  // A size the blob cannot hold is a lie: fail before allocating anything.
  if (size == 0 || size - sizeof header > memento.Remaining())
    throw EStreamError("Stream read error");
  // The first 14 bytes were already consumed, so they are copied to the front and only the rest is
  // read from the memento.
  std::vector<uint8_t> file(size);
  std::copy(header, header + sizeof header, file.begin());
  memento.ReadBytes(file.data() + sizeof header, size - sizeof header);
  // A thumbnail in a form we do not read is simply made again when needed.
  if (auto bitmap = DecodeBMP(file.data(), file.size()))
    Thumbnail = std::make_unique<TBitmap>(std::move(*bitmap));
}

// After the base has read the file, a failed decode sets Loaded back to false so the item can
// report it. On success the sizes come from the decoded picture and TextureSize from the larger
// side. The upload is tried at once; ImagePending keeps it for Draw when no context is current.
void TPicture::LoadTexture() {
  TMedia::LoadTexture();
  if (!FileData)
    return;
  const auto& bytes = FileData->Data();
  auto picture = DecodeImage(bytes.data(), bytes.size());
  if (!picture) {
    Loaded = false;
    return;
  }
  Width = picture->Width;
  Height = picture->Height;
  TextureSize = NextPow2(Max(Width, Height));
  Image = std::move(*picture);
  ImagePending = true;
  UploadTexture();
}

// A gradient's picture is 128 x 128 pixels; PixelColor maps each pixel to fractions of these
// sizes.
TGradient::TGradient() {
  Width = 128;
  Height = 128;
}

// Pixel coordinates become fractions of Width and Height, measured from StartPoint. Linear (kind
// 2): t is d projected on Vector, divided by Vector's squared length. Radial: t is |d| / |Vector|.
// With the defaults, pixel (64, 64) gives d = (0, 0.5), length2 = 1 and t = 0.5, an even mix; t
// below 0 is clamped to ColorA.
TRGBA TGradient::PixelColor(int32_t px, int32_t py) const {
  const TVec2 d = Vec2(static_cast<double>(px) / Width - StartPoint.X, static_cast<double>(py) / Height - StartPoint.Y);
  const double length2 = Dot(Vector, Vector);
  double t = GradientKind == 2 ? Dot(Vector, d) / length2 : std::sqrt((d.X * d.X + d.Y * d.Y) / length2);
  // Not a number (a vector of length 0) counts as the start.
  if (!(t >= 0))
    t = 0;
  else if (t > 1)
    t = 1;
  // ColorA is weighted 1 - t and ColorB t, so t = 0 gives pure ColorA.
  return Blend(ColorA, ColorB, 1 - t, t);
}

// For a gradient TMedia::LoadTexture reads nothing but sets Loaded. The picture is recomputed from
// the current fields on each call, which is why LoadFromMemento calls it after reading them.
void TGradient::LoadTexture() {
  TMedia::LoadTexture();
  TextureSize = NextPow2(Max(Width, Height));
  TBitmap image(Width, Height);
  for (int32_t py = 0; py < Height; ++py) {
    uint8_t* row = image.Row(py);
    for (int32_t px = 0; px < Width; ++px, row += 3) {
      const TColor color = RGBAToColor(PixelColor(px, py));
      row[0] = static_cast<uint8_t>(color >> 16); // blue
      row[1] = static_cast<uint8_t>(color >> 8);  // green
      row[2] = static_cast<uint8_t>(color);       // red
    }
  }
  Image = std::move(image);
  ImagePending = true;
  // Regenerating replaces the whole texture (its size never changes).
  UploadTexture();
}

// These fields follow the thumbnail in this exact order, with colours stored as text;
// LoadFromMemento reads them back in the same order.
void TGradient::SaveToMemento(TMemento& memento) {
  TTextureMedia::SaveToMemento(memento);
  memento.WriteInteger(GradientKind);
  memento.WriteDouble(StartPoint.X);
  memento.WriteDouble(StartPoint.Y);
  memento.WriteDouble(Vector.X);
  memento.WriteDouble(Vector.Y);
  memento.WriteString(RGBAToText(ColorA));
  memento.WriteString(RGBAToText(ColorB));
}

void TGradient::LoadFromMemento(TMemento& memento) {
  TTextureMedia::LoadFromMemento(memento);
  GradientKind = memento.ReadInteger();
  StartPoint.X = memento.ReadDouble();
  StartPoint.Y = memento.ReadDouble();
  Vector.X = memento.ReadDouble();
  Vector.Y = memento.ReadDouble();
  ColorA = TextToRGBA(memento.ReadString());
  ColorB = TextToRGBA(memento.ReadString());
  // Recomputes the picture from the fields just read; without a current context the upload waits
  // in ImagePending.
  LoadTexture();
}

} // namespace halvyn

namespace halvyn {

// Gradients are computed and have no file, so only other media add their Name; duplicates are not
// filtered here.
void TMedia::CollectMediaFiles(std::vector<std::string>& names) const {
  if (!IsGradient())
    names.push_back(Name);
}

} // namespace halvyn
