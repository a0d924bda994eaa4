// Decoding of the UTF-8 text the program draws. Text from the library is not
// always clean UTF-8: older entries carry single Latin-1 bytes. A byte
// 0x80..0xBF that cannot start a sequence is therefore taken as the Latin-1
// character of that code (0xA9 is "©"). Any other malformed sequence (a bad
// lead byte, a missing or wrong continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF) becomes one U+FFFD for its longest
// well-formed start. Decoding never reads past the end of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace halvyn {

constexpr char32_t ReplacementChar = 0xFFFD;

// Decodes the character that starts at byte `pos` of `text` (pos < size) and
// advances `pos` past it, by at least one byte and never beyond the end.
char32_t NextCodePoint(std::string_view text, size_t& pos);

// The whole text as code points.
std::u32string DecodeUtf8(std::string_view text);

// Appends the code point's UTF-8 bytes (1 to 4) to `out`.
void AppendUtf8(std::string& out, char32_t c);

} // namespace halvyn
