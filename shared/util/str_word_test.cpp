/*
 * Checks the running index of a word list, the splitting of lines and a key overwritten by the
 * caller. Words copies the list in order, so a whole split is compared in one step.
 */
#include "shared/util/str_word.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> Words(const CStrWordList& list) {
  std::vector<std::u16string> out;
  for (CStrWord* w = list.First(); w; w = CStrWordList::Next(w)) out.push_back(w->word);
  return out;
}

TEST(StrWordList, AddGivesRunningIndexesAndClearResetsThem) {
  CStrWordList list;
  EXPECT_EQ(list.Add(u"a")->key, 0);
  EXPECT_EQ(list.Add(u"b")->key, 1);
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  // Without the reset this key would be 2.
  EXPECT_EQ(list.Add(u"c")->key, 0);
}

TEST(StrWordList, SplitBlanksSeparatesAtEveryControlOrSpace) {
  struct Case {
    std::u16string line;
    std::size_t maxLength;
    std::vector<std::u16string> expected;
  };
  // In the fourth line \x01 parts x from y as a blank would. With a limit of 3, abcdef gives abc,
  // and def is dropped instead of starting another word.
  const std::vector<Case> cases = {
      {u"", 512, {}},
      {u"   \t\r\n", 512, {}},
      {u"1 0 0 1 0 0 cm", 512, {u"1", u"0", u"0", u"1", u"0", u"0", u"cm"}},
      {u"\tx\x01y  z\n", 512, {u"x", u"y", u"z"}},
      {u"(默认)  Tj", 512, {u"(默认)", u"Tj"}},
      {u"abcdef gh", 3, {u"abc", u"gh"}},  // long words keep their start
  };
  for (const Case& tc : cases) {
    CStrWordList list;
    EXPECT_EQ(list.SplitBlanks(tc.line, tc.maxLength), static_cast<int>(tc.expected.size()));
    EXPECT_EQ(Words(list), tc.expected);
  }
}

TEST(StrWordList, WordKindCanBeSetByTheCaller) {
  CStrWordList list;
  CStrWord* w = list.Add(u"12.5");
  w->key = 1;  // a number word
  EXPECT_EQ(list.First()->key, 1);
}

}  // namespace
