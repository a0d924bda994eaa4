// The carrier between a stored object and one row of the Items table: one value
// per column and a memory stream for the Binary column.
//
// Blob primitives (little-endian, no header, no alignment; a blob is the plain
// concatenation of what a class writes, in the order it writes it):
//
//   primitive   bytes  value
//   Int64         8    signed two's complement
//   Boolean       1    1 = true, 0 = false; any non-zero byte reads as true
//   Integer       4    signed 32-bit two's complement
//   Double        8    IEEE-754 binary64
//   String      260    short string, below
//
// Short string (always 260 bytes):
//   offset size content
//   0      4    n, the length in bytes, signed 32-bit (0..255)
//   4      1    n again, one unsigned byte; the reader takes the length from here
//   5      n    the bytes (UTF-8); a longer text is cut to its first 255 bytes
//   5+n    255-n padding, written as zeros, ignored on reading
//
// A reference to another stored object is its GUID as Int64, -1 for none.
//
// Every read that finds the blob too short raises EStreamError("Stream read
// error"); a load that meets it yields nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "persistence/MemoryStream.h"

namespace halvyn {

constexpr int ShortStringMax = 255;
constexpr int ShortStringBytes = 4 + 256;

class TMemento {
public:
  std::string Name;
  bool Active = false;
  double Updated = 0.0;
  std::string Kind;
  std::string Tags;
  std::string Data;
  // The Binary column; nullptr when the row's blob is NULL or empty.
  std::unique_ptr<TMemoryStream> Binary;

  void WriteInt64(int64_t value);
  void WriteBoolean(bool value);
  void WriteInteger(int32_t value);
  void WriteDouble(double value);
  void WriteString(const std::string& value);

  int64_t ReadInt64();
  bool ReadBoolean();
  int32_t ReadInteger();
  double ReadDouble();
  std::string ReadString();

  // Writes count raw bytes, for classes that embed data such as a file.
  void WriteBytes(const void* data, size_t count);
  // Reads exactly count raw bytes or raises "Stream read error".
  void ReadBytes(void* data, size_t count);
  // Bytes left to read in the blob (0 without one).
  size_t Remaining() const { return Binary ? Binary->Remaining() : 0; }

private:
  TMemoryStream& WriteStream();
  TMemoryStream& ReadStream();
};

} // namespace halvyn
