#include "engine/api/xref_exports.h"

#include <gtest/gtest.h>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/string_table.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/raster/xref.h"

namespace {

using namespace gx;

TEST(XrefsAfterDrawingLoad, TwoMissingFilesAreReportedAsTwoOfTwo) {
  ResetEngineContext();
  InitDefaultStrings();
  RegisterXrefEntity();
  GxHeadlessDialogs dialogs;
  SetDrawingDialogs(&dialogs);
  {
    GxDrawing d;
    d.InitNew();
    AddXref(d.ModelSpace(), u"/nonexistent/one.vxl", {0, 0}, 1, 1, 0);
    AddXref(d.ModelSpace(), u"/nonexistent/two.vxl", {0, 0}, 1, 1, 0);
    // Without a window nothing is read and nothing is said.
    XrefsAfterDrawingLoad(&d, nullptr, nullptr);
    EXPECT_TRUE(dialogs.boxes.empty());
    int window = 0;
    XrefsAfterDrawingLoad(&d, &window, nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.substr(0, 38), u"2 of 2 Xref objects are not loaded\nRed");
  }
  GxXrefDrw::PurgeUnused();
  EXPECT_EQ(GxXrefDrw::List().Count(), 0u) << "a freed drawing leaves no record behind";
  SetDrawingDialogs(nullptr);
}

}  // namespace
