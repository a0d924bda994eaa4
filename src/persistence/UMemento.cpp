/*
 * Encodes and decodes the blob primitives of a memento. Each Write appends fixed-width
 * little-endian bytes to the Binary stream, which is created on the first write. Each Read takes
 * bytes back in the same order from the stream's current position. Reading without a blob raises
 * EStreamError, so a class can only read what was loaded or written before.
 */
#include "persistence/UMemento.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace halvyn {
namespace {

template <typename T> void PutLE(TMemoryStream& s, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  // On a big-endian machine the bytes are reversed so the blob is little-endian everywhere;
  // Integer 1 is written 01 00 00 00.
  if constexpr (std::endian::native == std::endian::big)
    std::reverse(bytes, bytes + sizeof(T));
  s.Write(bytes, sizeof(T));
}

template <typename T> T GetLE(TMemoryStream& s) {
  uint8_t bytes[sizeof(T)];
  s.ReadBuffer(bytes, sizeof(T));
  if constexpr (std::endian::native == std::endian::big)
    std::reverse(bytes, bytes + sizeof(T));
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

} // namespace

TMemoryStream& TMemento::WriteStream() {
  if (!Binary)
    Binary = std::make_unique<TMemoryStream>();
  return *Binary;
}

TMemoryStream& TMemento::ReadStream() {
  if (!Binary)
    throw EStreamError("Stream read error");
  return *Binary;
}

void TMemento::WriteInt64(int64_t value) { PutLE(WriteStream(), value); }
void TMemento::WriteBoolean(bool value) { PutLE<uint8_t>(WriteStream(), value ? 1 : 0); }
void TMemento::WriteInteger(int32_t value) { PutLE(WriteStream(), value); }
void TMemento::WriteDouble(double value) { PutLE(WriteStream(), value); }

void TMemento::WriteString(const std::string& value) {
  // The length is capped at 255, so a 300-byte text writes n = 255 and keeps only its first 255
  // bytes.
  const size_t n = value.size() < ShortStringMax ? value.size() : ShortStringMax;
  // Zero-initialised, so the padding after the n bytes is written as zeros; all 256 bytes are
  // written whatever n is.
  uint8_t block[256] = {};
  block[0] = static_cast<uint8_t>(n);
  std::memcpy(block + 1, value.data(), n);
  PutLE(WriteStream(), static_cast<int32_t>(n));
  WriteStream().Write(block, sizeof block);
}

int64_t TMemento::ReadInt64() { return GetLE<int64_t>(ReadStream()); }
bool TMemento::ReadBoolean() { return GetLE<uint8_t>(ReadStream()) != 0; }
int32_t TMemento::ReadInteger() { return GetLE<int32_t>(ReadStream()); }
double TMemento::ReadDouble() { return GetLE<double>(ReadStream()); }

std::string TMemento::ReadString() {
  TMemoryStream& s = ReadStream();
  // Check the whole 260 bytes first so that a short blob consumes nothing.
  if (s.Remaining() < static_cast<size_t>(ShortStringBytes))
    throw EStreamError("Stream read error");
  GetLE<int32_t>(s); // the 4-byte length; the length byte of the block rules
  uint8_t block[256];
  s.ReadBuffer(block, sizeof block);
  // The byte count comes from block[0], at most 255, so the string never reaches past the block.
  return std::string(reinterpret_cast<const char*>(block + 1), block[0]);
}

void TMemento::WriteBytes(const void* data, size_t count) { WriteStream().Write(data, count); }

void TMemento::ReadBytes(void* data, size_t count) { ReadStream().ReadBuffer(data, count); }

} // namespace halvyn
