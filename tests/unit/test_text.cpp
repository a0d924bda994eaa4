// The text toolkit: Split, Join, Replace, Trim.
#include <gtest/gtest.h>

#include "persistence/SQLite.h"

using namespace halvyn;

// One row of the table: splitting Text at Separator must give exactly Parts.
struct SplitCase {
  std::string Text, Separator;
  TAoS Parts;
};

// Split keeps empty fields: each leading, trailing or doubled separator gives an empty part, and
// empty input gives one empty part. Matches are taken left to right without overlap, so "aaa"
// split at "aa" gives "" and "a".
TEST(Split, CasesFromTheTable) {
  const SplitCase cases[] = {
      {"a b", " ", {"a", "b"}},
      {"a  b", " ", {"a", "", "b"}},
      {"", " ", {""}},
      {"a ", " ", {"a", ""}},
      {" a", " ", {"", "a"}},
      {"x|y|z", "|", {"x", "y", "z"}},
      {"1\r\n2\r\n", "\r\n", {"1", "2", ""}},
      {"aaa", "aa", {"", "a"}},
      {"Lied", "|", {"Lied"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Split(c.Text, c.Separator), c.Parts) << "text \"" << c.Text << "\"";
}

// The separator goes only between items: none for zero or one item, so two empty items give just
// "-".
TEST(Join, SingleAndEmpty) {
  EXPECT_EQ(Join(", ", {}), "");
  EXPECT_EQ(Join(", ", {"one"}), "one");
  EXPECT_EQ(Join(")AND(", {"a", "b", "c"}), "a)AND(b)AND(c");
  EXPECT_EQ(Join("-", {"", ""}), "-");
}

TEST(Replace, EveryOccurrenceOnceAndNotRescanned) {
  EXPECT_EQ(Replace("Name LIKE \"%?%\" OR \"%?%\"", "?", "x"), "Name LIKE \"%x%\" OR \"%x%\"");
  EXPECT_EQ(Replace("a?b", "?", "??"), "a??b");
  EXPECT_EQ(Replace("abc", "z", "y"), "abc");
  EXPECT_EQ(Replace("", "a", "b"), "");
  EXPECT_EQ(Replace("aaaa", "aa", "b"), "bb");
}

// Empty strings are kept as entries.
TEST(Append, AddsAtTheEnd) {
  TAoS parts;
  Append(parts, "x");
  Append(parts, "");
  EXPECT_EQ(parts, (TAoS{"x", ""}));
}

// Trim strips spaces and control characters only at the ends and keeps those inside.
TEST(Trim, SpacesAndControlCharacters) {
  EXPECT_EQ(Trim("  Gott \t\r\n"), "Gott");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a  b"), "a  b");
  EXPECT_EQ(Trim("\xC3\xA4"), "\xC3\xA4"); // bytes above 0x7F stay
}
