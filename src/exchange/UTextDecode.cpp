/*
 * Turns a file's bytes into UTF-8 text with CR LF line ends. DecodeText picks the encoding from a
 * byte order mark, else by checking that the bytes are well-formed UTF-8, else falls back to
 * Windows-1252. It then judges whether the text is binary and normalises the line ends. The
 * converters write through AppendUtf8 and never fail: any unit they cannot map becomes U+FFFD.
 */
#include "exchange/UTextDecode.h"

#include "platform/Utf8.h"

#include <cstdint>

namespace halvyn {
namespace {

// Windows-1252 codes 0x80..0x9F; 0 marks the five unassigned ones.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
  std::string out;
  out.reserve(bytes.size());
  // Combines two bytes into one 16-bit unit in the given byte order; callers keep i + 1 in range.
  auto unit = [&](size_t i) -> char16_t {
    const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return littleEndian ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    // A high surrogate is paired only when a whole unit follows it. For example, D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A lone high or low surrogate becomes U+FFFD.
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t(0xFFFD) : char32_t(u));
  }
  // An odd-length input leaves one trailing byte, which becomes a single U+FFFD.
  if (i < bytes.size())
    AppendUtf8(out, 0xFFFD);
  return out;
}

std::string NormaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // CR LF stays one line end because the LF is skipped. A bare CR or bare LF each become CR LF,
    // so "a\r\rb" yields two line ends.
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool LooksBinary(const std::string& text) {
  size_t controls = 0;
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == 0)
      return true;
    // Tab, form feed, CR and LF are normal in text; every other byte below 0x20 counts.
    if (c < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\f')
      ++controls;
  }
  // A song file may hold a stray control character, never many.
  return controls > 8 && controls * 100 > text.size();
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int length;
    char32_t min;
    char32_t value;
    // The lead byte fixes the sequence length, the smallest value that length may encode, and its
    // payload bits. A stray continuation byte or a lead for five or more bytes is refused.
    if ((c & 0xE0) == 0xC0)
      length = 2, min = 0x80, value = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
      length = 3, min = 0x800, value = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
      length = 4, min = 0x10000, value = c & 0x07;
    else
      return false;
    if (i + static_cast<size_t>(length) > n)
      return false;
    for (int k = 1; k < length; ++k) {
      const auto d = static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80)
        return false;
      value = (value << 6) | (d & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below the minimum 0x80), values past U+10FFFF,
    // and UTF-16 surrogates.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += static_cast<size_t>(length);
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x80)
      out += ch;
    else if (c < 0xA0)
      AppendUtf8(out, Cp1252High[c - 0x80] ? char32_t(Cp1252High[c - 0x80]) : char32_t(0xFFFD));
    else
      AppendUtf8(out, c);
  }
  return out;
}

TDecodedText DecodeText(std::string_view bytes) {
  TDecodedText result;
  std::string text;
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF")) {
    result.Encoding = TTextEncoding::Utf8Bom;
    const std::string_view rest = bytes.substr(3);
    // A mark that promises UTF-8 over bytes that are not is still read.
    text = IsValidUtf8(rest) ? std::string(rest) : Windows1252ToUtf8(rest);
  } else if (starts("\xFF\xFE")) {
    result.Encoding = TTextEncoding::Utf16LE;
    text = Utf16ToUtf8(bytes.substr(2), true);
  } else if (starts("\xFE\xFF")) {
    result.Encoding = TTextEncoding::Utf16BE;
    text = Utf16ToUtf8(bytes.substr(2), false);
  } else if (IsValidUtf8(bytes)) {
    result.Encoding = TTextEncoding::Utf8;
    text = std::string(bytes);
  } else {
    result.Encoding = TTextEncoding::Windows1252;
    text = Windows1252ToUtf8(bytes);
  }
  // Runs on the decoded text, so the zero high bytes of ASCII in UTF-16 are already gone and do
  // not mark the file as binary.
  result.Binary = LooksBinary(text);
  result.Text = NormaliseLineEnds(text);
  return result;
}

} // namespace halvyn
