/*
 * Checks the string table through its public calls: lookup with duplicate and missing keys,
 * replacing against appending, clearing, and the length limit of the language name.
 */
#include "shared/util/qv_lang_str.h"

#include <gtest/gtest.h>

namespace {

TEST(QvLangTable, UnknownKeyShowsItselfAndTheFirstEqualKeyWins) {
  CQvLangTable table;
  table.Add(u"PROP_ARC", u"Arc");
  table.Add(u"PROP_ARC", u"Second");  // Add does not look for the key
  EXPECT_EQ(table.GetText(u"PROP_ARC"), u"Arc");
  EXPECT_EQ(table.GetText(u"prop_arc"), u"prop_arc");  // keys are case-sensitive
  EXPECT_EQ(table.GetText(u"RECT_MENU_HEIGHT"), u"RECT_MENU_HEIGHT");
  EXPECT_EQ(table.GetText(u""), u"");
  EXPECT_EQ(table.Count(), 2u);
}

TEST(QvLangTable, SetReplacesOrAppendsAndClearForgetsTheFile) {
  CQvLangTable table;
  table.Add(u"K", u"old");
  table.Set(u"K", u"new");
  table.Set(u"N", u"added");
  EXPECT_EQ(table.GetText(u"K"), u"new");
  EXPECT_EQ(table.GetText(u"N"), u"added");
  EXPECT_EQ(table.Count(), 2u);
  // Find returns the stored entry itself, so a change made through the pointer shows in the next
  // lookup.
  table.Find(u"K")->SetText(u"again");
  EXPECT_EQ(table.GetText(u"K"), u"again");
  table.SetFileName(u"GX_original.lng");
  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_TRUE(table.FileName().empty());
  // With its entry gone the key shows itself again, as an unknown one does.
  EXPECT_EQ(table.GetText(u"K"), u"K");
}

TEST(QvLangTable, LanguageNameKeepsAtMost31Units) {
  CQvLangTable table;
  // 40 units exceed the limit, so the last 9 are dropped.
  table.SetName(std::u16string(40, u'x'));
  EXPECT_EQ(table.Name().size(), 31u);
  table.SetName(u"English");
  EXPECT_EQ(table.Name(), u"English");
}

}  // namespace
