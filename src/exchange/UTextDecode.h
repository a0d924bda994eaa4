// Text of song files from outside: the bytes of a file turned into UTF-8 with
// CR LF line ends. The encoding is found from the bytes alone: a UTF-8 byte
// order mark, a UTF-16 byte order mark (little or big endian), else UTF-8 when
// every sequence is well formed, else Windows-1252 (which every byte decodes).
// Bare LF and bare CR line ends both become CR LF.
#pragma once

#include <string>
#include <string_view>

namespace halvyn {

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

struct TDecodedText {
  std::string Text; // UTF-8, CR LF line ends, without byte order mark
  TTextEncoding Encoding = TTextEncoding::Utf8;
  // The text holds zero characters or many other control characters: it is
  // no text file (a picture, an archive) and no reader should try it.
  bool Binary = false;
};

// Decodes the file's bytes; never fails (odd UTF-16 ends become U+FFFD).
TDecodedText DecodeText(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The UTF-8 form of one Windows-1252 byte (its five unassigned codes give U+FFFD).
std::string Windows1252ToUtf8(std::string_view bytes);

} // namespace halvyn
