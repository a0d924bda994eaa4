// Background media: BMP thumbnails, gradient pixels, pictures from the media
// folder, the media loader, names that must stay inside the media folder, and
// the stored forms of gradients and videos.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "content/UMedia.h"
#include "content/UVideo.h"
#include "platform/Bitmap.h"

using namespace halvyn;
using namespace halvyn::test;

namespace {

// Pixel (x, y) gets bytes x*10, y*20 and 0 or 255 by the parity of x+y. For the sizes used here no
// two pixels are alike, so swapped rows or shifted padding show up.
TBitmap Checker(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each pixel takes three bytes in the row, so pixel x starts at x*3.
      uint8_t* p = b.Row(y) + x * 3;
      p[0] = static_cast<uint8_t>(x * 10);
      p[1] = static_cast<uint8_t>(y * 20);
      p[2] = static_cast<uint8_t>((x + y) % 2 ? 255 : 0);
    }
  return b;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The image is encoded in memory with quality 95. The bytes then come from the QByteArray behind
  // the buffer.
  image.save(&buffer, format, 95);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A media folder inside the fixture's scratch folder.
struct MediaFixture : TContentFixture {
  MediaFixture() {
    // The folder path ends in '/', so MediaFile only appends the name.
    Settings.MediaFolder = (Dir.Path / "Media").string() + "/";
    std::filesystem::create_directory(Dir.Path / "Media");
  }
  std::string MediaFile(const std::string& name) { return Settings.MediaFolder + name; }
};

} // namespace

TEST(BMP, FileLayoutAndRoundTrip) {
  const TBitmap b = Checker(5, 3);
  const std::vector<uint8_t> file = EncodeBMP(b);
  const size_t rowBytes = 16; // 5 * 3 = 15, padded to 4
  // The file is the 54-byte header plus 3 rows of 16 bytes: 102 bytes.
  ASSERT_EQ(file.size(), 54 + rowBytes * 3);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // BMPFileSize reads the size from the header, and it must match the actual length.
  EXPECT_EQ(BMPFileSize(file.data(), file.size()), file.size());
  EXPECT_EQ(file[28], 24) << "bits per pixel";
  EXPECT_EQ(file[22], 3) << "positive height: rows bottom-up";
  // The first stored row is the bottom one.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 54 + 15),
            std::vector<uint8_t>(b.Row(2), b.Row(2) + 15));
  const auto back = DecodeBMP(file.data(), file.size());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Width, 5);
  EXPECT_EQ(back->Height, 3);
  EXPECT_EQ(back->Pixels, b.Pixels);

  std::vector<uint8_t> lying = file;
  // The header now claims 200 rows, more than the data holds, so the decode must fail.
  lying[22] = 200; // more rows than the file holds
  EXPECT_FALSE(DecodeBMP(lying.data(), lying.size()).has_value());
  // At 40 bytes the file is cut inside its 54-byte header.
  EXPECT_FALSE(DecodeBMP(file.data(), 40).has_value());
  // A six-byte buffer that starts with "BM" is still shorter than a header, so its size reads as
  // 0.
  EXPECT_EQ(BMPFileSize(reinterpret_cast<const uint8_t*>("BM\x10\0\0\0"), 6), 0u);
}

TEST(BMP, StretchAndCrop) {
  TBitmap solid(4, 4);
  std::fill(solid.Pixels.begin(), solid.Pixels.end(), 200);
  // Stretching a uniform 4x4 image to 120x90 keeps the value 200 in the first and last byte.
  const TBitmap big = Stretch(solid, 120, 90);
  EXPECT_EQ(big.Width, 120);
  EXPECT_EQ(big.Height, 90);
  EXPECT_EQ(big.Pixels.front(), 200);
  EXPECT_EQ(big.Pixels.back(), 200);
  const TBitmap cropped = Crop(Checker(5, 3), 4, 2);
  EXPECT_EQ(cropped.Width, 4);
  EXPECT_EQ(cropped.Height, 2);
  // Row 1's byte 3 is the first byte of pixel x=1, which is x*10 = 10. The crop's columns
  // therefore start at x = 0.
  EXPECT_EQ(cropped.Row(1)[3], 10);
}

TEST(Gradient, PixelsOfTheWorkedExamples) {
  TRef<TGradient> g(new TGradient);
  // A new gradient renders to 128x128.
  g->LoadTexture();
  ASSERT_EQ(g->Image.Width, 128);
  EXPECT_EQ(g->TextureSize, 128);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = g->Image.Row(y) + x * 3;
    // Each pixel is stored blue, green, red, so the lambda reverses the bytes.
    return std::vector<int>{p[2], p[1], p[0]}; // red, green, blue
  };
  // A channel becomes a byte by truncating 255 * value.
  const auto byteOf = [](double channel) { return static_cast<int>(255.0 * channel); };
  const TRGBA a = g->ColorA, b = g->ColorB;
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{byteOf(a.R), byteOf(a.G), byteOf(a.B)}));
  EXPECT_EQ(pixel(77, 0), pixel(0, 0)) << "a vertical gradient is the same along a row";
  // Row y sits at y/128 of the way from ColorA to ColorB: row 64 is halfway, and row 127 stops at
  // 127/128, not 1.
  EXPECT_EQ(pixel(5, 64), (std::vector<int>{byteOf(0.5 * a.R + 0.5 * b.R), byteOf(0.5 * a.G + 0.5 * b.G),
                                            byteOf(0.5 * a.B + 0.5 * b.B)}));
  const double t = 127.0 / 128.0;
  EXPECT_EQ(pixel(0, 127), (std::vector<int>{byteOf((1 - t) * a.R + t * b.R), byteOf((1 - t) * a.G + t * b.G),
                                             byteOf((1 - t) * a.B + t * b.B)}));
  // These are the default ColorA bytes at the top row.
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{229, 204, 178})) << "warm light beige at the top";

  // Kind 1 starts at the centre with a vector of length 0.5. The centre gets ColorA. All four
  // corners lie about 0.71 away, beyond 0.5, so each gets ColorB.
  g->GradientKind = 1;
  g->StartPoint = Vec2(0.5, 0.5);
  g->Vector = Vec2(0.5, 0);
  g->LoadTexture();
  EXPECT_EQ(pixel(64, 64), (std::vector<int>{229, 204, 178}));
  for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}})
    EXPECT_EQ(pixel(x, y), (std::vector<int>{byteOf(b.R), byteOf(b.G), byteOf(b.B)}));
}

// A zero vector must still give defined colours. Kind 2 gives ColorA everywhere. Kind 1 gives
// ColorA at the start point and ColorB elsewhere.
TEST(Gradient, AVectorOfLengthZeroNeverFails) {
  TRef<TGradient> g(new TGradient);
  g->Vector = Vec2(0, 0);
  g->StartPoint = Vec2(0.5, 0.5);
  const TRGBA a = g->ColorA, b = g->ColorB;
  g->GradientKind = 2;
  for (auto [x, y] : {std::pair{0, 0}, {64, 64}, {127, 3}})
    EXPECT_EQ(RGBAToText(g->PixelColor(x, y)), RGBAToText(a));
  g->GradientKind = 1;
  EXPECT_EQ(RGBAToText(g->PixelColor(64, 64)), RGBAToText(a));
  EXPECT_EQ(RGBAToText(g->PixelColor(10, 64)), RGBAToText(b));
}

TEST(Gradient, StoredWithThumbnailAndReadBackExactly) {
  TContentFixture env;
  auto* g = new TGradient;
  g->GUID = 31;
  g->Name = "Abend";
  g->Tags = "warm";
  g->GradientKind = 1;
  g->StartPoint = Vec2(0.25, 0.75);
  g->Vector = Vec2(-0.5, 0.125);
  g->ColorA = TextToRGBA("$FF102030");
  g->ColorB = TextToRGBA("$80405060");
  // The thumbnail is 120x90.
  g->MakeThumbnail();
  ASSERT_NE(g->Thumbnail, nullptr);
  EXPECT_EQ(g->Thumbnail->Width, 120);
  EXPECT_EQ(g->Thumbnail->Height, 90);
  const std::vector<uint8_t> thumbnail = g->Thumbnail->Pixels;
  env.Database->Save(g);
  // The thumbnail BMP is 54 header bytes plus 90 rows of 360 bytes (120 * 3, already a multiple of
  // 4): 32454 bytes.
  const size_t bmpSize = 54 + 360 * 90;
  TStatement s = env.Database->Prepare("SELECT length(Binary), Tags FROM Items;");
  ASSERT_TRUE(env.Database->Step(s));
  // The stored blob is one flag byte, the BMP, 4 bytes, four 8-byte values and two 260-byte
  // blocks: 1 + 32454 + 4 + 32 + 520 = 33011 bytes.
  EXPECT_EQ(static_cast<size_t>(env.Database->ColumnInt(s, 0)), 1 + bmpSize + 4 + 4 * 8 + 2 * 260);
  EXPECT_EQ(env.Database->ColumnText(s, 1), "warm");
  env.Database->Finalize(s);
  env.Reopen();

  auto* loaded = dynamic_cast<TGradient*>(TMedia::Load(*env.Database, 31));
  TReference hold(loaded);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Name, "Abend");
  EXPECT_EQ(loaded->Tags, "warm");
  EXPECT_EQ(loaded->GradientKind, 1);
  EXPECT_EQ(loaded->StartPoint.X, 0.25);
  EXPECT_EQ(loaded->StartPoint.Y, 0.75);
  EXPECT_EQ(loaded->Vector.X, -0.5);
  EXPECT_EQ(loaded->Vector.Y, 0.125);
  EXPECT_EQ(RGBAToText(loaded->ColorA), "$FF102030");
  EXPECT_EQ(RGBAToText(loaded->ColorB), "$80405060");
  ASSERT_NE(loaded->Thumbnail, nullptr);
  EXPECT_EQ(loaded->Thumbnail->Pixels, thumbnail);
  EXPECT_TRUE(loaded->Loaded) << "a gradient read from the library is generated at once";
  EXPECT_EQ(loaded->Image.Width, 128);
}

TEST(Gradient, ALyingThumbnailSizeFailsTheLoad) {
  TContentFixture env;
  auto* g = new TGradient;
  g->GUID = 32;
  g->MakeThumbnail();
  env.Database->Save(g);
  // The file size field (bytes 2..5 of the BMP, after the flag byte) claims more than there is.
  env.Database->Exec("UPDATE Items SET Binary=substr(Binary,1,3)||X'FFFFFF7F'||substr(Binary,8);");
  env.Reopen();
  EXPECT_EQ(TMedia::Load(*env.Database, 32), nullptr);
  ASSERT_EQ(env.LogLines.Lines.size(), 1u);
  // The read error comes out as exactly one log line, naming the GUID and the class.
  EXPECT_EQ(env.LogLines.Lines[0], "Loading failed: 32 of class TGradient: Stream read error");
}

TEST(MediaLoader, PicksTheClassByKind) {
  TContentFixture env;
  auto* picture = new TPicture;
  picture->GUID = 41;
  auto* video = new TVideo;
  video->GUID = 42;
  // A TCacheable row is neither a picture nor a video, so TMedia::Load returns null for it. It
  // also returns null for GUID 44, which was never stored, and for -1. None of these log a line.
  auto* font = new TCacheable;
  font->GUID = 43;
  env.Database->Save(picture);
  env.Database->Save(video);
  env.Database->Save(font);
  env.Reopen();
  TMedia* p = TMedia::Load(*env.Database, 41);
  TMedia* v = TMedia::Load(*env.Database, 42);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(p->ClassName(), "TPicture");
  EXPECT_EQ(v->ClassName(), "TVideo");
  EXPECT_EQ(TMedia::Load(*env.Database, 43), nullptr);
  EXPECT_EQ(TMedia::Load(*env.Database, 44), nullptr);
  EXPECT_EQ(TMedia::Load(*env.Database, -1), nullptr);
  EXPECT_TRUE(env.LogLines.Lines.empty()) << "an unknown kind loads nothing, without a message";
}

TEST(Picture, ReadsBmpPngAndJpegFromTheMediaFolder) {
  MediaFixture env;
  const QImage wide = [] {
    QImage image(192, 108, QImage::Format_RGB888);
    image.fill(QColor(200, 40, 10));
    return image;
  }();
  WriteFile(env.MediaFile("a.bmp"), EncodeBMP(Checker(20, 10)));
  WriteFile(env.MediaFile("b.png"), Encoded(wide, "PNG"));
  WriteFile(env.MediaFile("c.jpg"), Encoded(wide, "JPEG"));
  WriteFile(env.MediaFile("d.gif"), {'G', 'I', 'F', '8', '9', 'a'});

  TRef<TPicture> bmp(new TPicture);
  bmp->Name = "a.bmp";
  bmp->LoadTexture();
  EXPECT_TRUE(bmp->Loaded);
  EXPECT_EQ(bmp->Width, 20);
  EXPECT_EQ(bmp->Height, 10);
  // TextureSize is NextPow2 of the width: 20 gives the minimum of 32, and 192 gives 256.
  EXPECT_EQ(bmp->TextureSize, 32);
  EXPECT_EQ(bmp->Image.Pixels, Checker(20, 10).Pixels);

  for (const char* name : {"b.png", "c.jpg"}) {
    TRef<TPicture> p(new TPicture);
    p->Name = name;
    p->LoadTexture();
    ASSERT_TRUE(p->Loaded) << name;
    EXPECT_EQ(p->Width, 192);
    EXPECT_EQ(p->TextureSize, 256);
    // This is pixel 100 of row 50, stored blue, green, red. The tolerance of 3 allows for JPEG
    // loss.
    const uint8_t* px = p->Image.Row(50) + 3 * 100;
    EXPECT_NEAR(px[2], 200, 3) << name;
    EXPECT_NEAR(px[1], 40, 3) << name;
    EXPECT_NEAR(px[0], 10, 3) << name;
    const TBitmap* thumb = p->GetThumbnail();
    ASSERT_NE(thumb, nullptr);
    // The thumbnail is 120x90 even for a 192x108 source.
    EXPECT_EQ(thumb->Width, 120);
    EXPECT_EQ(thumb->Height, 90);
  }

  TRef<TPicture> gif(new TPicture);
  gif->Name = "d.gif";
  gif->LoadTexture();
  // A file with only a GIF header does not load. A missing file neither loads nor yields a
  // thumbnail.
  EXPECT_FALSE(gif->Loaded);
  TRef<TPicture> missing(new TPicture);
  missing->Name = "none.jpg";
  missing->LoadTexture();
  EXPECT_FALSE(missing->Loaded);
  EXPECT_EQ(missing->GetThumbnail(), nullptr);
}

TEST(MediaFolder, NamesNeverReachOutside) {
  MediaFixture env;
  WriteFile((env.Dir.Path / "secret.bmp").string(), EncodeBMP(Checker(4, 4)));
  // These names must all be refused by MediaFilePath: parent references with either slash, the
  // folder itself, the empty name, an absolute path and a subfolder. Loading and saving under them
  // must fail too.
  for (const char* name : {"../secret.bmp", "..", ".", "", "/etc/passwd", "sub/x.bmp", "..\\secret.bmp"}) {
    EXPECT_FALSE(MediaFilePath(name).has_value()) << name;
    TRef<TPicture> p(new TPicture);
    p->Name = name;
    p->LoadTexture();
    EXPECT_FALSE(p->Loaded) << name;
    // FileData is given bytes so that a refused save can only be due to the name.
    p->FileData = std::make_unique<TMemoryStream>(std::vector<uint8_t>{1, 2, 3});
    EXPECT_FALSE(p->SaveToMediaFolder()) << name;
  }
  // Spaces and non-ASCII letters are allowed. The name is simply joined onto the folder path.
  EXPECT_EQ(MediaFilePath("Sonnenuntergang über dem Meer.jpg"), env.MediaFile("Sonnenuntergang über dem Meer.jpg"));
  // None of the refused saves wrote into the media folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.Dir.Path / "Media"), {}), 0);
}

TEST(MediaFile, LoadAndSaveKeepBytesAndPosition) {
  MediaFixture env;
  const std::string source = (env.Dir.Path / "import.bin").string();
  WriteFile(source, {9, 8, 7, 6});
  TRef<TPicture> p(new TPicture);
  // A load from a path that does not exist fails and leaves FileData null.
  EXPECT_FALSE(p->LoadFromFile((env.Dir.Path / "nothing").string()));
  EXPECT_EQ(p->FileData, nullptr);
  ASSERT_TRUE(p->LoadFromFile(source));
  EXPECT_EQ(p->Name, "import.bin");
  // The save writes all four bytes from the start and leaves the stream at position 2.
  p->FileData->SetPosition(2);
  ASSERT_TRUE(p->SaveToMediaFolder());
  EXPECT_EQ(p->FileData->Position(), 2u);
  std::ifstream in(env.MediaFile("import.bin"), std::ios::binary);
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), (std::vector<char>{9, 8, 7, 6}));
  TRef<TPicture> empty(new TPicture);
  // A picture without FileData refuses to save and creates no file.
  EXPECT_FALSE(empty->SaveToFile(env.MediaFile("empty")));
  EXPECT_FALSE(std::filesystem::exists(env.MediaFile("empty")));
}

TEST(Video, StoredFormAndAContinuousClock) {
  TContentFixture env;
  auto* v = new TVideo;
  v->GUID = 51;
  EXPECT_EQ(v->Rate, 1.0);
  EXPECT_TRUE(v->Loop);
  EXPECT_EQ(v->FrameRate, 25.0);
  EXPECT_EQ(v->Duration, 0.0);
  EXPECT_EQ(v->Texture, -1);
  EXPECT_FALSE(v->Loaded);
  EXPECT_FALSE(v->IsPlaying());
  EXPECT_EQ(v->CurrentTime(), 0.0);
  v->Rate = 0.5;
  v->Loop = false;
  env.Database->Save(v);
  TStatement s = env.Database->Prepare("SELECT hex(Binary) FROM Items;");
  ASSERT_TRUE(env.Database->Step(s));
  // Without a thumbnail the blob is flag 00, then Rate 0.5 as a little-endian IEEE double, then
  // Loop as 00.
  EXPECT_EQ(env.Database->ColumnText(s, 0), "00" "000000000000E03F" "00");
  env.Database->Finalize(s);
  env.Reopen();
  auto* loaded = dynamic_cast<TVideo*>(TMedia::Load(*env.Database, 51));
  TReference hold(loaded);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Rate, 0.5);
  EXPECT_FALSE(loaded->Loop);

  // Position sets the clock while the video is not playing, and SetRate does not move a paused
  // clock.
  loaded->Position = 10;
  EXPECT_EQ(loaded->CurrentTime(), 10);
  loaded->SetRate(2);
  EXPECT_EQ(loaded->CurrentTime(), 10) << "paused: the clock stands";

  // Rate and loop follow the thumbnail and are read from behind it.
  loaded->Thumbnail = std::make_unique<TBitmap>(Checker(4, 3));
  loaded->Rate = 2.5;
  loaded->Loop = true;
  env.Database->Save(loaded);
  s = env.Database->Prepare("SELECT hex(Binary) FROM Items;");
  ASSERT_TRUE(env.Database->Step(s));
  const std::string blob = env.Database->ColumnText(s, 0);
  env.Database->Finalize(s);
  // The BMP is hex-encoded in upper case to match SQLite's hex().
  const std::string bmp = [] {
    std::string hex;
    for (const uint8_t b : EncodeBMP(Checker(4, 3)))
      hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
    return hex;
  }();
  // With a thumbnail the blob is flag 01, the BMP, Rate 2.5 as a double and Loop as 01, so both
  // are read from behind the image.
  EXPECT_EQ(blob, "01" + bmp + "0000000000000440" "01");
  env.Reopen();
  auto* again = dynamic_cast<TVideo*>(TMedia::Load(*env.Database, 51));
  TReference holdAgain(again);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Rate, 2.5);
  EXPECT_TRUE(again->Loop);
  ASSERT_NE(again->Thumbnail, nullptr);
  EXPECT_EQ(again->Thumbnail->Pixels, Checker(4, 3).Pixels);
}
