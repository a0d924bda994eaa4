// Fuzz target for the text kit's reading of drawn text: any bytes, in any
// block geometry and alignment, must decode and lay out without reading
// outside the text, and every quad must sample inside an existing page.
// The first six bytes choose the block; the rest is the text, given in two
// TextOut calls so that sequences and CR LF pairs are split between them.
//
// Build with clang (see tests/CMakeLists.txt, option HALVYN_FUZZ) and run
//   build-fuzz/tests/fuzz_textkit -max_total_time=60
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/TextKit.h"
#include "platform/Utf8.h"

using namespace halvyn;

namespace {

class TCheckingSink : public TGlyphSink {
public:
  explicit TCheckingSink(const TTextKit& kit) : Kit(kit) {}
  void UploadPage(int page, const uint8_t*, int x, int y, int width, int height, int) override {
    if (page < 0 || x < 0 || y < 0 || x + width > 1024 || y + height > 1024)
      std::abort();
  }
  void DrawQuad(int page, float x0, float y0, float x1, float y1, float s0, float t0, float s1,
                float t1) override {
    if (page < 0 || page >= Kit.PageCount() || x1 < x0 || y1 < y0 || s0 < 0 || t0 < 0 || s1 > 1 ||
        t1 > 1 || s1 < s0 || t1 < t0)
      std::abort();
  }

private:
  const TTextKit& Kit;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTextKit kit;
  static TCheckingSink sink(kit);
  static TKitFontId font = [] {
    kit.SetSink(&sink);
    TKitFontDesc desc;
    desc.Size = 24;
    desc.BorderWidth = 2;
    return kit.CreateFont(desc);
  }();
  if (size < 6)
    return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 6, size - 6);

  size_t pos = 0;
  while (pos < text.size()) {
    const size_t before = pos;
    const char32_t c = NextCodePoint(text, pos);
    if (pos <= before || pos > text.size() || pos - before > 4 || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
      std::abort();
  }

  kit.BindFont(font);
  kit.SetHAlign(data[0] % 5);
  kit.SetVAlign(data[1] % 4);
  kit.SetLineSpacing(static_cast<int8_t>(data[2]));
  kit.BeginBlock(-100, -100, data[3] * 2, data[4] * 2, data[5] & 1);
  kit.TextOut(text.substr(0, text.size() / 2));
  kit.TextOut(text.substr(text.size() / 2));
  kit.EndBlock();
  return 0;
}
