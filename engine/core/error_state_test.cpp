/*
 * Checks how the error text is chosen from stored message and code, and where each length limit
 * cuts. The state is shared by the whole process, so the fixture resets it around each test; a
 * leftover message would hide the code texts.
 */
#include "engine/core/error_state.h"

#include <gtest/gtest.h>

namespace {

class ErrorStateTest : public ::testing::Test {
 protected:
  void SetUp() override { gx::ResetErrorState(); }
  void TearDown() override { gx::ResetErrorState(); }
};

TEST_F(ErrorStateTest, EachCodeHasItsText) {
  const struct {
    int code;
    const char16_t* text;
  } cases[] = {
      {0, u""},
      {1, u"Wrong type of object"},
      {2, u"String tag is not found"},
      {3, u"User cancelled operation"},
      {4, u"Wrong filename"},
      {5, u"Load error"},
      {6, u"Save error"},
      {7, u"Unresolved block reference"},
      {8, u"Unresolved view reference"},
      {9, u"Unresolved hatch assoc"},
      {10, u""},
      {11, u"Invalid argument"},
      {12, u"Not enough memory"},
      {13, u"Internal error"},
      {14, u""},
      {-1, u""},
  };
  for (const auto& c : cases) {
    gx::SetErrorCode(c.code);
    // No message is stored, so the code alone decides; 0, 10, 14 and -1 reach the empty default.
    EXPECT_EQ(gx::BuildErrorText(), std::u16string(c.text)) << c.code;
  }
}

TEST_F(ErrorStateTest, AStoredMessageWinsAndIsCutTo254Units) {
  gx::SetErrorCode(gx::kErrLoad);
  gx::SetErrorMessage(u"Invalid block object.");
  EXPECT_EQ(gx::BuildErrorText(), u"Invalid block object.");

  std::u16string longMessage;
  // 300 units fit the store's 319, so the cut to 254 happens in BuildErrorText.
  for (int i = 0; i < 300; ++i) longMessage.push_back(static_cast<char16_t>(u'A' + i % 26));
  gx::SetErrorMessage(longMessage);
  EXPECT_EQ(gx::BuildErrorText(), longMessage.substr(0, 254));

  // Storing a message left the code alone, so clearing it brings the code's text back.
  gx::ClearErrorMessage();
  EXPECT_EQ(gx::BuildErrorText(), u"Load error");
}

TEST_F(ErrorStateTest, TheStoredMessageKeepsAtMost319Units) {
  gx::SetErrorMessage(std::u16string(400, u'x'));
  EXPECT_EQ(gx::ErrorMessage().size(), 319u);
}

}  // namespace
