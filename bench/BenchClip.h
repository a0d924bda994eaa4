// The clip the video benchmarks decode: three seconds of a 1920 x 1080 test
// picture at 25 frames per second, H.264 when the ffmpeg command has the
// encoder (else MPEG-4), made once per run in a scratch folder.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halvyn::bench {

struct TClip {
  std::vector<uint8_t> Bytes;
  std::string Codec;
};

inline const TClip& Clip() {
  static const TClip clip = [] {
    TClip made;
    std::string pattern = (std::filesystem::temp_directory_path() / "halvyn-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      return made;
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / "clip.mp4").string();
    const bool x264 =
        std::system("ffmpeg -hide_banner -h encoder=libx264 2> /dev/null | grep -q '^Encoder '") == 0;
    made.Codec = x264 ? "h264" : "mpeg4";
    const std::string codec = x264 ? "-c:v libx264 -preset veryfast -pix_fmt yuv420p" : "-c:v mpeg4 -q:v 4";
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                                "testsrc2=s=1920x1080:r=25:d=3 " +
                                codec + " '" + path + "'";
    if (std::system(command.c_str()) == 0) {
      std::ifstream in(path, std::ios::binary);
      made.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return made;
  }();
  return clip;
}

} // namespace halvyn::bench
