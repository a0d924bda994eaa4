// The blob primitives, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "persistence/UMemento.h"

using namespace halvyn;

namespace {
// Copies the written bytes out, or gives an empty vector when no stream exists yet.
std::vector<uint8_t> Bytes(const TMemento& m) { return m.Binary ? m.Binary->Data() : std::vector<uint8_t>{}; }
// Moves back to the start so the values just written read back in order.
void Rewind(TMemento& m) { m.Binary->SetPosition(0); }
} // namespace

// Values are written back to back with no tags: 4 bytes for the integer, 8 for the int64 (-1 is
// all 0xFF), one byte per boolean, and the double as its IEEE 754 bits, so 1.0 ends in F0 3F.
TEST(Memento, NumbersAreLittleEndian) {
  TMemento m;
  m.WriteInteger(0x01020304);
  m.WriteInt64(-1);
  m.WriteBoolean(true);
  m.WriteBoolean(false);
  m.WriteDouble(1.0);
  const std::vector<uint8_t> expected = {4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0,
                                         0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(Bytes(m), expected);
  Rewind(m);
  EXPECT_EQ(m.ReadInteger(), 0x01020304);
  EXPECT_EQ(m.ReadInt64(), -1);
  EXPECT_TRUE(m.ReadBoolean());
  EXPECT_FALSE(m.ReadBoolean());
  EXPECT_EQ(m.ReadDouble(), 1.0);
}

TEST(Memento, AnyNonZeroByteReadsTrue) {
  TMemento m;
  m.Binary = std::make_unique<TMemoryStream>(std::vector<uint8_t>{2});
  EXPECT_TRUE(m.ReadBoolean());
}

// A string always takes 260 bytes: a 4-byte length, a length byte and 255 bytes of room, all zero
// for an empty string.
TEST(Memento, EmptyShortStringIs260Bytes) {
  TMemento m;
  m.WriteString("");
  std::vector<uint8_t> expected(260, 0);
  EXPECT_EQ(Bytes(m), expected);
}

TEST(Memento, ShortStringLayout) {
  TMemento m;
  m.WriteString("Gr\xC3\xBC\xC3\x9F Gott");
  const auto b = Bytes(m);
  ASSERT_EQ(b.size(), 260u);
  // Both lengths count bytes, 11, including the multi-byte UTF-8 letters.
  EXPECT_EQ((std::vector<uint8_t>(b.begin(), b.begin() + 5)), (std::vector<uint8_t>{11, 0, 0, 0, 11}));
  EXPECT_EQ(std::memcmp(b.data() + 5, "Gr\xC3\xBC\xC3\x9F Gott", 11), 0);
  Rewind(m);
  EXPECT_EQ(m.ReadString(), "Gr\xC3\xBC\xC3\x9F Gott");
}

TEST(Memento, LongStringIsCutTo255Bytes) {
  const std::string text(300, 'x');
  TMemento m;
  m.WriteString(text);
  const auto b = Bytes(m);
  ASSERT_EQ(b.size(), 260u);
  // After cutting, both the low byte of the 4-byte length and the length byte read 255.
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[4], 255);
  Rewind(m);
  EXPECT_EQ(m.ReadString(), std::string(255, 'x'));
}

TEST(Memento, ReaderTakesTheLengthByteAndIgnoresPadding) {
  std::vector<uint8_t> raw(260, 0xEE);
  raw[0] = 200; // the 4-byte length is not what the reader trusts
  raw[1] = raw[2] = raw[3] = 0;
  raw[4] = 2;
  raw[5] = 'o';
  raw[6] = 'k';
  TMemento m;
  m.Binary = std::make_unique<TMemoryStream>(raw);
  // Only the byte at offset 4 sets the length, and the read still consumes all 260 bytes.
  EXPECT_EQ(m.ReadString(), "ok");
  EXPECT_EQ(m.Binary->Position(), 260u);
}

// Three bytes are too few for any of these reads. Each must throw EStreamError with the same
// message.
TEST(Memento, ShortBlobRaisesStreamReadErrorForEveryRead) {
  using Reader = void (*)(TMemento&);
  const std::pair<const char*, Reader> reads[] = {
      {"string", [](TMemento& m) { m.ReadString(); }},
      {"int64", [](TMemento& m) { m.ReadInt64(); }},
      {"integer", [](TMemento& m) { m.ReadInteger(); }},
      {"double", [](TMemento& m) { m.ReadDouble(); }},
  };
  for (const auto& [name, read] : reads) {
    TMemento m;
    m.Binary = std::make_unique<TMemoryStream>(std::vector<uint8_t>(3, 0));
    try {
      read(m);
      ADD_FAILURE() << name << " read past the end";
    } catch (const EStreamError& e) {
      EXPECT_STREQ(e.what(), "Stream read error") << name;
    }
  }
  TMemento none; // no blob at all
  EXPECT_THROW(none.ReadBoolean(), EStreamError);
}
