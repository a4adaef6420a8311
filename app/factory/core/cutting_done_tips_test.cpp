/*
 * Checks the name and time texts on fixed values, then the two-step confirmation of an edited
 * time.
 */
#include "app/factory/core/cutting_done_tips.h"

#include <gtest/gtest.h>

namespace {

TEST(CuttingDoneTipsTest, NameAndTimeTexts) {
  EXPECT_EQ(CCuttingDoneTips::FileNameOf("D:\\jobs\\panel.cvn"), "panel.cvn");
  EXPECT_EQ(CCuttingDoneTips::FileNameOf("/home/op/jobs/panel.cvn"), "panel.cvn");
  EXPECT_EQ(CCuttingDoneTips::FileNameOf("panel.cvn"), "panel.cvn");
  // 3725 is 3600 + 2 * 60 + 5.
  EXPECT_EQ(CCuttingDoneTips::TimeText(3725, false, 1.0), "1:02:05");
  EXPECT_EQ(CCuttingDoneTips::TimeText(100, true, 1.25), " 125 s");
  // 101 * 0.5 is 50.5, and the fraction is dropped, not rounded.
  EXPECT_EQ(CCuttingDoneTips::TimeText(101, true, 0.5), " 50 s");  // cut to a whole number
}

TEST(CuttingDoneTipsTest, AnEditedTimeIsShownOnceBeforeClosing) {
  CCuttingDoneTips tips("D:\\a\\b.cvn", "0:01:00");
  EXPECT_EQ(tips.FileName(), "b.cvn");
  EXPECT_TRUE(tips.Confirm("0:01:00"));  // unchanged: closes at once

  CCuttingDoneTips edited("b.cvn", "0:01:00");
  edited.BeginEdit();
  EXPECT_TRUE(edited.Editing());
  EXPECT_FALSE(edited.Confirm("0:00:58"));
  EXPECT_EQ(edited.Time(), "0:00:58");
  EXPECT_FALSE(edited.Editing());
  // The refused text has become the stored time, so the same text now counts as unchanged.
  EXPECT_TRUE(edited.Confirm("0:00:58"));
}

}  // namespace
