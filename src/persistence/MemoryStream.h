// A growable in-memory byte buffer with one read/write position. It carries
// blobs between objects and the database, and whole media files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvyn {

// Raised when a read needs more bytes than the stream has left.
class EStreamError : public std::runtime_error {
public:
  explicit EStreamError(const std::string& what) : std::runtime_error(what) {}
};

class TMemoryStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}

  size_t Size() const { return Bytes.size(); }
  size_t Position() const { return Pos; }
  // Positions beyond the end are allowed; a later write fills the gap with zeros.
  void SetPosition(size_t position) { Pos = position; }
  size_t Remaining() const { return Pos < Bytes.size() ? Bytes.size() - Pos : 0; }

  // Writes at the position, growing the stream as needed; the position
  // advances past the written bytes.
  void Write(const void* data, size_t count);
  // Reads up to count bytes and returns how many were read.
  size_t Read(void* data, size_t count);
  // Reads exactly count bytes or raises "Stream read error" without consuming any.
  void ReadBuffer(void* data, size_t count);

  void Clear() { Bytes.clear(); Pos = 0; }
  const std::vector<uint8_t>& Data() const { return Bytes; }
  std::vector<uint8_t>& Data() { return Bytes; }

private:
  std::vector<uint8_t> Bytes;
  size_t Pos = 0;
};

} // namespace halvyn
