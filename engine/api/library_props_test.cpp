/*
 * Puts and gets library properties through the public calls with a null handle, checking both the
 * put's answer and what a later get returns. The expected values include the starting defaults, so
 * changing a default breaks these tests even when the range checks still hold. The folder tests
 * use a fixture of their own: it builds a small directory tree in the temporary folder, resolves
 * paths against it, and resets the library settings to it before reading folder properties.
 */
#include "engine/api/library_props.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/api/api_test_fixture.h"
#include "engine/api/library_folders.h"
#include "engine/api/library_identity.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace gx::test {
namespace {

using LibraryPropsTest = ApiTest;

TEST_F(LibraryPropsTest, IntPropertiesRefuseValuesOutsideTheirRange) {
  struct Step {
    int id;
    int value;
    bool accepted;
    // The value read back after the step; for a refused put, the one left by the rows before it.
    int after;
  };
  // Rows run in order and share state. For id 64, 16 is refused and leaves 4, 15 is stored, 1 is
  // refused and leaves 15, and 2 is stored, which pins the range to 2 to 15. Id 85 takes 0 as a
  // special case, although 1 and 39 are refused.
  const Step steps[] = {
      {64, 16, false, 4}, {64, 15, true, 15}, {64, 1, false, 15}, {64, 2, true, 2},   // grip size
      {67, 0, false, 10}, {67, 50, true, 50}, {67, 51, false, 50},                    // grip entity limit
      {228, 20, false, 6}, {228, 15, true, 15}, {228, 3, true, 3},                    // snap marker size
      {51, 16, false, 4}, {51, 2, true, 2},                                            // pick box
      {41, 2, false, 7}, {41, 15, true, 15},                                           // low-detail text height
      {37, 9, false, 50}, {37, 100, true, 100},                                        // empty view text height
      {141, 13, false, 0}, {141, 12, true, 12},                                        // paint text alignment
      {166, 4, false, 1}, {166, 0, true, 0},                                           // barcode level
      {203, 149, false, 400}, {203, 150, true, 150},                                   // navigator width
      {201, -1, false, 0}, {201, 30, true, 30},                                        // navigator left
      {85, 39, false, 1000}, {85, 1, false, 1000}, {85, 40, true, 40}, {85, 0, true, 0},  // camera setting
      {32, 5, false, 23},                                                              // constant
  };
  for (const Step& s : steps) {
    EXPECT_EQ(gxPropPutInt(nullptr, s.id, s.value), s.accepted ? 1 : 0) << s.id << " = " << s.value;
    EXPECT_EQ(gxPropGetInt(nullptr, s.id), s.after) << s.id << " = " << s.value;
  }
}

TEST_F(LibraryPropsTest, DoublePropertiesRefuseValuesOutsideTheirRange) {
  EXPECT_EQ(gxPropPutFloat(nullptr, 146, 1.3), 0);  // above 70 degrees
  // 70 degrees is about 1.2217305 radians, so this value is barely over the limit and pins it
  // closely.
  EXPECT_EQ(gxPropPutFloat(nullptr, 146, 1.221731), 0);
  EXPECT_EQ(gxPropPutFloat(nullptr, 146, -1.2), 1);
  EXPECT_EQ(gxPropGetFloat(nullptr, 146), -1.2);
  EXPECT_EQ(gxPropPutFloat(nullptr, 142, 0.0), 0);
  // NaN compares false with both bounds, so a check that only looks for values outside the range
  // would let it in.
  EXPECT_EQ(gxPropPutFloat(nullptr, 142, NAN), 0);
  EXPECT_EQ(gxPropGetFloat(nullptr, 142), 3.0);
  EXPECT_EQ(gxPropPutFloat(nullptr, 143, 0.05), 0);
  EXPECT_EQ(gxPropPutFloat(nullptr, 168, 3.5), 0);
  EXPECT_EQ(gxPropPutFloat(nullptr, 163, 0.5), 1);
  // Angles are reduced to [0, 2 pi).
  EXPECT_EQ(gxPropPutFloat(nullptr, 145, -std::numbers::pi / 2), 1);
  // A quarter turn backwards becomes 2 pi - pi / 2 = 1.5 pi; the tolerance allows for rounding in
  // the reduction.
  EXPECT_NEAR(gxPropGetFloat(nullptr, 145), 1.5 * std::numbers::pi, 1e-12);
  EXPECT_EQ(gxPropPutFloat(nullptr, 162, 5 * std::numbers::pi), 1);
  // Two full turns come off: 5 pi - 4 pi = pi.
  EXPECT_NEAR(gxPropGetFloat(nullptr, 162), std::numbers::pi, 1e-12);
  // The uniform insertion scale sets both scales.
  EXPECT_EQ(gxPropPutFloat(nullptr, 5534, 2.0), 1);
  EXPECT_EQ(gxPropGetFloat(nullptr, 5536), 2.0);
  EXPECT_EQ(gxPropPutFloat(nullptr, 5535, -1.0), 0);
}

TEST_F(LibraryPropsTest, TextPropertiesAreCutToTheirLimits) {
  EXPECT_EQ(gxPropPutStr(nullptr, 35, u""), 1);
  // An empty extension is accepted but restores the default instead of being stored.
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 35)), u"vxl");
  EXPECT_EQ(gxPropPutStr(nullptr, 35, u"drawingfileextension"), 1);
  // The 20 characters are cut to 16, and the put still reports success.
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 35)), u"drawingfileexten");
  EXPECT_EQ(gxPropPutStr(nullptr, 3, u"Corvane drawing engine with a long caption"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 3)).size(), 31u);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 10)), u"Vextral.chm");
  EXPECT_EQ(gxPropPutStr(nullptr, 22, u"image.bmp"), 0);
  // Id 2 gives the version text, four numbers from the build, and sets the bool value.
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 2)), EngineVersionText());
  EXPECT_NE(std::u16string(gxPropGetStr(nullptr, 2)), u"?");
  EXPECT_EQ(PropRegister().boolValue, 1);
}

TEST_F(LibraryPropsTest, APutOfAnotherTypeIsRefusedRatherThanReadFromAStaleField) {
  // Leaves 7.0 in the register's double field. An int put to 143 that wrongly read that field
  // would store 7.0, so the get below must still give the default 1.0.
  gxPropPutFloat(nullptr, 142, 7.0);
  EXPECT_EQ(gxPropPutInt(nullptr, 143, 2), 0);  // double property, int put
  EXPECT_EQ(gxPropGetFloat(nullptr, 143), 1.0);
  EXPECT_EQ(gxPropPutStr(nullptr, 64, u"9"), 0);
  EXPECT_EQ(gxPropPutFloat(nullptr, 3, 1.0), 0);
  EXPECT_EQ(gxPropPutBool(nullptr, 52, 0), 1);  // bool and int puts both serve flags
  EXPECT_EQ(gxPropGetBool(nullptr, 52), 0);
  EXPECT_EQ(gxPropPutInt(nullptr, 52, 3), 1);
  // Any nonzero int counts as true: 3 went in and 1 comes back.
  EXPECT_EQ(gxPropGetBool(nullptr, 52), 1);
  // Property 26 is a flag as a bool and the file name as a text.
  EXPECT_EQ(gxPropPutBool(nullptr, 26, 1), 1);
  EXPECT_EQ(gxPropPutStr(nullptr, 26, u"/tmp/raster.bmp"), 1);
  // The text put must leave the flag alone, as the two values share only the id.
  EXPECT_EQ(gxPropGetBool(nullptr, 26), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 26)), u"/tmp/raster.bmp");
  EXPECT_EQ(gxPropPutFloat(nullptr, 26, 1.0), 0);
  // An int is neither: refused, the flag stays.
  EXPECT_EQ(gxPropPutBool(nullptr, 26, 0), 1);
  EXPECT_EQ(gxPropPutInt(nullptr, 26, 1), 0);
  // The flag was cleared first, so a wrongly accepted 1 would show here.
  EXPECT_EQ(gxPropGetBool(nullptr, 26), 0);
}

TEST_F(LibraryPropsTest, TheInsertBlockMustBeALiveBlock) {
  // A handle of the wrong kind is refused: neither a layer nor a circle can be inserted as a
  // block.
  EXPECT_EQ(gxPropPutHandle(nullptr, 5531, gx::HandleOf(layer)), 0);
  EXPECT_EQ(gxPropPutHandle(nullptr, 5531, gx::HandleOf(circle)), 0);
  EXPECT_EQ(gxPropPutInt(nullptr, 5531, 1), 0);
  EXPECT_EQ(gxPropPutHandle(nullptr, 5531, gx::HandleOf(model)), 1);
  EXPECT_EQ(gxPropGetHandle(nullptr, 5531), gx::HandleOf(model));
  UnregisterObject(ObjectKind::kTableRecord, model);  // the block is gone
  // The stored handle is checked again on every get, so a block that has left the registry reads
  // as null.
  EXPECT_EQ(gxPropGetHandle(nullptr, 5531), nullptr);
  RegisterObject(ObjectKind::kTableRecord, model);
}

TEST_F(LibraryPropsTest, SelectionOptionsAreTheEngineContextsOnes) {
  EXPECT_EQ(gxPropPutInt(nullptr, 59, 0x123456), 1);
  // Reads the context directly, because a get alone would also pass if the property kept a private
  // copy.
  EXPECT_EQ(EngineCtx().selOptions.colorLine1, 0x123456);
  EXPECT_EQ(gxPropPutBool(nullptr, 63, 0), 1);
  EXPECT_EQ(EngineCtx().selOptions.enableGrips, 0);
  // An unknown id reads as 0, which looks the same as a stored 0; only the refused put tells them
  // apart.
  EXPECT_EQ(gxPropGetInt(nullptr, 999), 0);
  EXPECT_EQ(gxPropPutInt(nullptr, 999, 1), 0);
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time from sharing, and deleting, one
    // tree.
    root = std::filesystem::temp_directory_path() / ("vextral-folders-" + std::to_string(::getpid()));
    program = root / "program";
    std::filesystem::create_directories(program / "Fonts");
    // This folder exists, so its refusal below comes from the leading dot in its name and not from
    // a missing folder.
    std::filesystem::create_directories(program / ".hidden");
    std::filesystem::create_directories(root / "Shared");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::u16string P(const std::filesystem::path& p) { return p.u16string(); }
  std::filesystem::path root, program;
};

TEST_F(FolderTest, RelativeFormsResolveAgainstTheProgramFolder) {
  const std::u16string prog = P(program);
  struct Case {
    std::u16string text;
    std::optional<std::u16string> result;
  };
  // Either slash is accepted and results come back with forward slashes, so .\Fonts gives the
  // program folder plus /Fonts. An absolute path passes through unchanged, even outside the
  // program folder.
  const Case cases[] = {
      {u".", prog},
      {u".\\Fonts", prog + u"/Fonts"},
      {u"./Fonts", prog + u"/Fonts"},
      {u"..", P(root)},
      {u"..\\Shared", P(root) + u"/Shared"},
      {u".Fonts", std::nullopt},
      {u"...", std::nullopt},
      {u"./Missing", std::nullopt},
      {u"./.hidden", std::nullopt},
      {u"", std::nullopt},
      {P(root / "Shared"), P(root / "Shared")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveFolder(c.text, prog, false), c.result) << platform::Utf16ToUtf8Lossy(c.text);
  }
  EXPECT_EQ(ResolveFolder(u"..", u"program", false), std::nullopt);  // no parent to go up to
}

TEST_F(FolderTest, FolderPropertiesKeepTheirValueWhenRefused) {
  // Replaces the process-wide settings, so the folder defaults are worked out again from the
  // temporary tree.
  ResetLibrarySettings(P(program));
  EXPECT_EQ(Library().fontsFolder, P(program / "Fonts"));
  EXPECT_EQ(Library().configFolder, P(program));  // no Config folder: the program folder
  EXPECT_EQ(gxPropPutStr(nullptr, 13, u"./Missing"), 0);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 13)), P(program / "Fonts"));
  EXPECT_EQ(gxPropPutStr(nullptr, 16, u".."), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 16)), P(root));
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 11)), P(program));
}

}  // namespace
}  // namespace gx::test
