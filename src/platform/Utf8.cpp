#include "platform/Utf8.h"

namespace halvyn {

char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  const unsigned char lead = bytes[pos++];
  if (lead < 0xC0)
    return lead; // ASCII, or a stray continuation byte taken as Latin-1
  int length = 0;
  char32_t code = 0;
  // The allowed range of the second byte excludes overlong forms, surrogates
  // and code points above U+10FFFF; later bytes are plain continuation bytes.
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0xC2) {
    return ReplacementChar; // 0xC0, 0xC1 only ever start overlong forms
  } else if (lead < 0xE0) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead < 0xF0) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead < 0xF5) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else {
    return ReplacementChar;
  }
  for (int i = 1; i < length; ++i) {
    if (pos >= size)
      return ReplacementChar;
    const unsigned char next = bytes[pos];
    if (next < low || next > high)
      return ReplacementChar; // the offending byte is decoded on its own next
    ++pos;
    code = (code << 6) | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return code;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string result;
  result.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size())
    result.push_back(NextCodePoint(text, pos));
  return result;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace halvyn
