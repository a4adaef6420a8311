/*
 * Checks the grid, polar and selection settings through their public calls. The grid test hooks
 * RecordCode to event 118, so each reported field adds a code to the shared g_codes; the list must
 * be cleared before each copy that is checked. The selection test saves options to text, parses it
 * into a map and loads from that.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/database/engine_context.h"
#include "engine/database/sel_options.h"
#include "engine/database/view_settings.h"
#include "shared/geometry/ge_constants.h"

namespace {

std::vector<int> g_codes;
void RecordCode(GxEvent* ev) { g_codes.push_back(ev->ints[0]); }

TEST(ViewSettingsTest, GridCopyReportsEachChangedFieldInOrder) {
  ResetEngineContext();
  g_codes.clear();
  GetEventRec(118)->proc = &RecordCode;
  GxGridPrm grid;
  GxGridPrm src = grid;
  src.snapOn = 1;
  src.gridOn = 1;
  src.stepX = -5;  // refused
  src.stepY = 2.5;
  src.boldX = 200;  // refused
  src.boldY = 5;
  src.boldDotted = 1;
  grid.CopyFrom(src);
  // Seven fields are set but two are refused, so five codes arrive.
  EXPECT_EQ(g_codes, (std::vector<int>{371, 370, 373, 377, 381}));
  EXPECT_EQ(grid.stepX, 10.0);
  EXPECT_EQ(grid.stepY, 2.5);
  EXPECT_EQ(grid.boldX, 10);
  g_codes.clear();
  grid.CopyFrom(grid);
  EXPECT_TRUE(g_codes.empty());
  ResetEngineContext();
}

TEST(ViewSettingsTest, PolarAnglesAreSortedWithoutDuplicates) {
  GxPolarPrm polar;
  polar.increment = ge::kPi / 2;
  polar.extraOn = 1;
  polar.extra[0] = ge::kPi;  // already a multiple
  polar.extra[1] = 0.3;
  polar.extraCount = 2;
  polar.BuildAngles();
  // A step of π/2 gives 0, π/2, π and 3π/2; the extra π adds nothing, and 0.3 sorts in at index 1.
  ASSERT_EQ(polar.angles.size(), 5u);
  EXPECT_EQ(polar.angles[1], 0.3);
  EXPECT_TRUE(polar.RemoveAngle(0));
  EXPECT_EQ(polar.extraCount, 1);
  // Removal shifts 0.3 down to slot 0, so index 1 is now out of range.
  EXPECT_EQ(polar.extra[0], 0.3);
  EXPECT_FALSE(polar.RemoveAngle(1));
  polar.extraOn = 0;
  polar.BuildAngles();
  EXPECT_EQ(polar.angles.size(), 4u);
}

}  // namespace

namespace {

TEST(SelOptionsTest, SavedLinesLoadBackAndMissingKeysKeepTheirValues) {
  GxSelOptions o;
  o.gripSize = 7;
  o.pickAdd = 1;
  const std::string text = SaveSelOptions(o);
  EXPECT_EQ(text.substr(0, 18), "SEL_PICKBOXSIZE=4\n");
  EXPECT_NE(text.find("SEL_GRIPCOLORF=16727808\n"), std::string::npos);  // 0xFF3F00
  std::map<std::string, std::int32_t> file;
  std::size_t at = 0;
  int lines = 0;
  while (at < text.size()) {
    // Relies on each line ending in a newline, as nl + 1 starts the next.
    const std::size_t eq = text.find('=', at);
    const std::size_t nl = text.find('\n', at);
    file[text.substr(at, eq - at)] = std::stoi(text.substr(eq + 1, nl - eq - 1));
    at = nl + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 18);
  file.erase("SEL_PICKBYLAYER");
  GxSelOptions loaded;
  loaded.pickByLayer = 1;
  // For a missing key the callback hands back def, here the 1 set above.
  LoadSelOptions(loaded, [&](const char* key, std::int32_t def) {
    auto it = file.find(key);
    return it == file.end() ? def : it->second;
  });
  EXPECT_EQ(loaded.gripSize, 7);
  EXPECT_EQ(loaded.pickAdd, 1);
  EXPECT_EQ(loaded.pickByLayer, 1);  // missing: current value kept
}

}  // namespace
