// Decoding of drawn text: UTF-8, with stray Latin-1 bytes and malformed input.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "platform/Utf8.h"

using namespace halvyn;

namespace {

struct Utf8Case {
  std::string Bytes;
  std::u32string Expected;
};

std::string Encode(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

} // namespace

TEST(Utf8, WellFormedStrayAndMalformedBytes) {
  const char32_t R = ReplacementChar;
  const Utf8Case cases[] = {
      {"", U""},
      {"Gott", U"Gott"},
      {"\xC3\xA4", U"\u00E4"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      // Bytes that cannot start a sequence are Latin-1.
      {"\xA9", U"\u00A9"},
      {"(c)\xA9 2024", U"(c)\u00A9 2024"},
      {"a\x80\xBF", U"a\u0080\u00BF"},
      // Cut-off sequences: one replacement for the bytes that were well formed so far.
      {"\xC3", {R}},
      {"\xC3(", {R, U'('}},
      {"\xE2\x82", {R}},
      {"\xE2\x82(", {R, U'('}},
      {"\xF0\x9F\x98", {R}},
      // Overlong forms, surrogates, beyond U+10FFFF, bytes never used: the
      // lead byte is replaced and what follows is read on its own.
      {"\xC0\xAF", {R, 0xAF}},
      {"\xE0\x80\xAF", {R, 0x80, 0xAF}},
      {"\xED\xA0\x80", {R, 0xA0, 0x80}},
      {"\xF4\x90\x80\x80", {R, 0x90, 0x80, 0x80}},
      {"\xF5\x80", {R, 0x80}},
      {"\xFF\xFE", {R, R}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeUtf8(c.Bytes), c.Expected) << "bytes \"" << c.Bytes << "\"";
}

// Every prefix of a text full of multi-byte sequences is decoded from a
// buffer of exactly its length, so a read past the end is an error under the
// address sanitizer; each step advances by one to four bytes and stops at the end.
TEST(Utf8, NeverReadsPastTheEnd) {
  const std::string text = "\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA4\xA9\xF4\x8F\xBF\xBF";
  for (size_t length = 0; length <= text.size(); ++length) {
    std::unique_ptr<char[]> exact(new char[length == 0 ? 1 : length]);
    std::copy_n(text.data(), length, exact.get());
    const std::string_view view(exact.get(), length);
    size_t pos = 0;
    while (pos < view.size()) {
      const size_t before = pos;
      NextCodePoint(view, pos);
      ASSERT_GE(pos, before + 1);
      ASSERT_LE(pos, before + 4);
    }
    EXPECT_EQ(pos, length);
  }
}

// Encoded code points come back unchanged; random bytes give only code points
// that exist (no surrogates, nothing above U+10FFFF).
TEST(Utf8, RoundTripAndRandomBytes) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<uint32_t> anyCode(0, 0x10FFFF);
  for (int round = 0; round < 200; ++round) {
    std::u32string codes;
    std::string bytes;
    while (codes.size() < 20) {
      const char32_t c = anyCode(random);
      if (c >= 0xD800 && c <= 0xDFFF)
        continue;
      codes += c;
      bytes += Encode(c);
    }
    ASSERT_EQ(DecodeUtf8(bytes), codes);
  }
  std::uniform_int_distribution<int> anyByte(0, 255);
  for (int round = 0; round < 500; ++round) {
    std::string bytes(32, '\0');
    for (char& b : bytes)
      b = static_cast<char>(anyByte(random));
    for (char32_t c : DecodeUtf8(bytes)) {
      ASSERT_LE(c, 0x10FFFFu);
      ASSERT_FALSE(c >= 0xD800 && c <= 0xDFFF);
    }
  }
}
