/*
 * Exercises the font properties through the dispatcher rather than by calling a handler directly.
 * A get that is answered returns 1 and leaves its value in the property register, where the tests
 * pick it up; a refused one returns 0. The font registry is shared state, so the fixture empties
 * and refills it before a test and empties it again afterwards.
 */
#include "engine/api/font_props.h"

#include <gtest/gtest.h>

#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/core/object_registry.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/text/text_services.h"

namespace {

class FontPropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gx::InstallFontProps();
    GxFontReg::Get().Clear();
    gx::text::AddBuiltInFonts();
  }
  void TearDown() override { GxFontReg::Get().Clear(); }
  // A refused get yields a marker text, so it cannot be mistaken for a font whose property is
  // empty.
  static std::u16string Text(void* h, int id) {
    return gx::DispatchGet(h, id, gx::kPropString) ? std::u16string(gx::PropRegister().Text()) : u"<none>";
  }
};

TEST_F(FontPropsTest, BuiltInFontAnswersItsFields) {
  void* simplex = gx::HandleOf(GxFontReg::Get().BuiltIn(0));
  EXPECT_EQ(Text(simplex, 602), u"simplex");
  EXPECT_EQ(Text(simplex, 601), u"<embedded>");
  ASSERT_EQ(gx::DispatchGet(simplex, 603, gx::kPropBool), 1);
  EXPECT_EQ(gx::PropRegister().boolValue, 1);
  ASSERT_EQ(gx::DispatchGet(simplex, 604, gx::kPropDouble), 1);
  EXPECT_EQ(gx::PropRegister().doubleValue, 10000.0);
  ASSERT_EQ(gx::DispatchGet(simplex, 607, gx::kPropInt), 1);
  EXPECT_GT(gx::PropRegister().intValue, 95);
  EXPECT_EQ(gx::DispatchGet(simplex, 608, gx::kPropInt), 0);
  EXPECT_EQ(gx::DispatchPut(simplex, 602, gx::kPropString), 0);  // read only
}

TEST_F(FontPropsTest, AvailableFontsAnswerAndStrangersDoNot) {
  GxFontReg::Get().Init(u"");
  GxAvaFont* f = GxFontReg::Get().First();
  ASSERT_NE(f, nullptr);
  void* handle = gx::HandleOf(f);
  EXPECT_EQ(Text(handle, 602), f->name);
  ASSERT_EQ(gx::DispatchGet(handle, 606, gx::kPropBool), 1);
  EXPECT_EQ(gx::PropRegister().boolValue, f->trueType ? 1 : 0);
  // The address of a plain int is readable memory but no font, so it must be refused just as null
  // is.
  int notAFont = 0;
  EXPECT_EQ(gx::DispatchGet(&notAFont, 602, gx::kPropString), 0);
  EXPECT_EQ(gx::DispatchGet(nullptr, 602, gx::kPropString), 0);
}

}  // namespace
