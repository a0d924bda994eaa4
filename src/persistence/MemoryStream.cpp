/*
 * Reads and writes one byte vector at a shared position: writes grow or overwrite it, and reads
 * copy out no more than what remains.
 */
#include "persistence/MemoryStream.h"

#include <cstring>

namespace halvyn {

void TMemoryStream::Write(const void* data, size_t count) {
  if (count == 0)
    return;
  if (Pos + count > Bytes.size())
    Bytes.resize(Pos + count);
  std::memcpy(Bytes.data() + Pos, data, count);
  Pos += count;
}

size_t TMemoryStream::Read(void* data, size_t count) {
  const size_t n = count < Remaining() ? count : Remaining();
  if (n > 0)
    std::memcpy(data, Bytes.data() + Pos, n);
  Pos += n;
  return n;
}

void TMemoryStream::ReadBuffer(void* data, size_t count) {
  // Checked first, so a short stream throws without moving the position.
  if (count > Remaining())
    throw EStreamError("Stream read error");
  Read(data, count);
}

} // namespace halvyn
