// Null, freed, foreign and wrong-kind handles given to the exports of a host built
// only against vextral64.h and libVextral64.so: each export refuses them without
// touching memory (the program runs under AddressSanitizer), and the reporting
// families leave error code 1. Further families add their rows to the tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

struct Row {
  const char* name;
  bool reports;  // sets the error code
  std::function<bool(GXHANDLE)> refused;
};

// Exports that take a drawing handle first.
std::vector<Row> DrawingRows() {
  return {
      {"gxDeleteDrawing", true, [](GXHANDLE h) { return gxDeleteDrawing(h) == 0; }},
      {"gxDrwNew", true, [](GXHANDLE h) { return gxDrwNew(h, u"x", nullptr) == 0; }},
      {"gxDrwLoad", true, [](GXHANDLE h) { return gxDrwLoad(h, u"x.vxl", nullptr) == 0; }},
      {"gxDrwInsert", true, [](GXHANDLE h) { return gxDrwInsert(h, u"x.vxl", 0, nullptr) == 0; }},
      {"gxDrwSave", true, [](GXHANDLE h) { return gxDrwSave(h, u"x.vxl", 0, nullptr) == 0; }},
      {"gxDrwLoadMem", true, [](GXHANDLE h) { return gxDrwLoadMem(h, "x", 1, nullptr) == 0; }},
      {"gxDrwSaveMem", true, [](GXHANDLE h) { return gxDrwSaveMem(h, nullptr, 0) == 0; }},
      {"gxDrwCopy (source)", true, [](GXHANDLE h) { return gxDrwCopy(h, h) == 0; }},
      {"gxDrwGetFirstObject", true, [](GXHANDLE h) { return gxDrwGetFirstObject(h, 1) == nullptr; }},
      {"gxDrwGetNextObject", true, [](GXHANDLE h) { return gxDrwGetNextObject(h, h) == nullptr; }},
      {"gxDrwCountObjects", true, [](GXHANDLE h) { return gxDrwCountObjects(h, 1) == 0; }},
      {"gxDrwGetObjectByName", true, [](GXHANDLE h) { return gxDrwGetObjectByName(h, 1, u"0") == nullptr; }},
      {"gxDrwGetObjectByID", true, [](GXHANDLE h) { return gxDrwGetObjectByID(h, 1, 1) == nullptr; }},
      {"gxDrwGetObjectByIDH", true, [](GXHANDLE h) { return gxDrwGetObjectByIDH(h, 1, u"1") == nullptr; }},
      {"gxDrwDeleteObject", true, [](GXHANDLE h) { return gxDrwDeleteObject(h, h) == 0; }},
      {"gxDrwSortObjects", true, [](GXHANDLE h) { return gxDrwSortObjects(h, 1) == 0; }},
      {"gxDrwClearXData", true, [](GXHANDLE h) { return gxDrwClearXData(h, 0) == 0; }},
      {"gxDrwAddLayer", true, [](GXHANDLE h) { return gxDrwAddLayer(h, u"L", nullptr, nullptr, 0) == nullptr; }},
      {"gxDrwAddLayer2", true, [](GXHANDLE h) { return gxDrwAddLayer2(h, u"L", h) == nullptr; }},
      {"gxDrwAddLinetype", true, [](GXHANDLE h) { return gxDrwAddLinetype(h, u"T", u"A,1,-1") == nullptr; }},
      {"gxDrwAddTextStyle", true, [](GXHANDLE h) { return gxDrwAddTextStyle(h, u"S", u"simplex", 0) == nullptr; }},
      {"gxDrwAddDimStyle", true, [](GXHANDLE h) { return gxDrwAddDimStyle(h, u"D") == nullptr; }},
      {"gxDrwAddMlineStyle", true, [](GXHANDLE h) { return gxDrwAddMlineStyle(h, u"M") == nullptr; }},
      {"gxDrwAddPntStyle", true,
       [](GXHANDLE h) { return gxDrwAddPntStyle(h, u"P", nullptr, 1, nullptr, 1, 1) == nullptr; }},
      {"gxDrwAddFilling", true, [](GXHANDLE h) { return gxDrwAddFilling(h, u"F") == nullptr; }},
      {"gxDrwAddBlock", true, [](GXHANDLE h) { return gxDrwAddBlock(h, u"B", 0, 0) == nullptr; }},
      {"gxDrwAddBlockPaper", true, [](GXHANDLE h) { return gxDrwAddBlockPaper(h, u"P", 4, 0, 0, 0) == nullptr; }},
      {"gxDrwAddBlockFromDrw", true,
       [](GXHANDLE h) { return gxDrwAddBlockFromDrw(h, u"", h, 0, nullptr) == nullptr; }},
      {"gxDrwGetEntByID", true, [](GXHANDLE h) { return gxDrwGetEntByID(h, 1) == nullptr; }},
      {"gxDrwGetEntByKey", true, [](GXHANDLE h) { return gxDrwGetEntByKey(h, 0) == nullptr; }},
      {"gxDrwSetLimits", true, [](GXHANDLE h) { return gxDrwSetLimits(h, 0, 0, 1, 1) == 0; }},
      {"gxDrwExplode", true, [](GXHANDLE h) { return gxDrwExplode(h, 0) == 0; }},
      {"gxDrwPurge", true, [](GXHANDLE h) { return gxDrwPurge(h) == 0; }},
      {"gxDrwUpdateBlkRefs", true, [](GXHANDLE h) { return gxDrwUpdateBlkRefs(h, h) == 0; }},
      {"gxDrwUpdateWinFonts", true, [](GXHANDLE h) { return gxDrwUpdateWinFonts(h, nullptr) == 0; }},
      {"gxDrwUndoRecord", false, [](GXHANDLE h) { return gxDrwUndoRecord(h, 0) == 0; }},
      {"gxDrwUndo", false, [](GXHANDLE h) { return gxDrwUndo(h, 0) == 0; }},
  };
}

// Exports that take a layer, filling or multi-line-style handle; they never report.
std::vector<Row> RecordRows() {
  return {
      {"gxLayerCopyProps", false, [](GXHANDLE h) { return gxLayerCopyProps(h, h) == 0; }},
      {"gxLayerClear", false, [](GXHANDLE h) { return gxLayerClear(h, nullptr) == 0; }},
      {"gxFillSetLine", false, [](GXHANDLE h) { return gxFillSetLine(h, 0, 1, 0, 0) == 0; }},
      {"gxFillGetLine", false,
       [](GXHANDLE h) {
         double a = 7, b = 7, c = 7;
         return gxFillGetLine(h, 0, &a, &b, &c) == 0 && a == 7;
       }},
      {"gxMLStyleAddLine", false, [](GXHANDLE h) { return gxMLStyleAddLine(h, 0.2, nullptr, nullptr) == 0; }},
      {"gxMLStyleDelLine", false, [](GXHANDLE h) { return gxMLStyleDelLine(h, 0) == 0; }},
      {"gxMLStyleSortLines", false, [](GXHANDLE h) { return gxMLStyleSortLines(h) == 0; }},
  };
}

class BadHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    gxInitialize();
    drawing = gxCreateDrawing();
    freed = gxCreateDrawing();
    gxDeleteDrawing(freed);
    layer = gxDrwGetFirstObject(drawing, 1);
    filling = gxDrwAddFilling(drawing, u"Fill");
  }
  void TearDown() override {
    gxDeleteDrawing(drawing);
    gxUninitialize(0);
  }

  void ExpectRefused(const std::vector<Row>& rows, GXHANDLE bad, const char* what) {
    for (const Row& row : rows) {
      gxStrSet(u"NO_SUCH_KEY", u"");  // error code 2, so a report of 1 shows
      EXPECT_TRUE(row.refused(bad)) << row.name << " took " << what;
      if (row.reports) {
        EXPECT_EQ(gxGetErrorCode(), 1) << row.name << " with " << what;
      }
    }
  }

  GXHANDLE drawing = nullptr;
  GXHANDLE freed = nullptr;
  GXHANDLE layer = nullptr;
  GXHANDLE filling = nullptr;
  // Memory that looks like a drawing and a record to a careless check.
  alignas(8) std::int64_t foreign[8] = {0, 20090213, 0x07D90001, 0x3BF5, 0, 0, 0, 0};
};

TEST_F(BadHandles, DrawingExportsRefuseWhatIsNoLiveDrawing) {
  ASSERT_NE(layer, nullptr);
  ExpectRefused(DrawingRows(), nullptr, "null");
  ExpectRefused(DrawingRows(), freed, "a deleted drawing");
  ExpectRefused(DrawingRows(), layer, "a layer");
  ExpectRefused(DrawingRows(), foreign, "foreign memory");
  // The good drawing is untouched.
  EXPECT_EQ(gxDrwCountObjects(drawing, 1), 1);
}

TEST_F(BadHandles, RecordExportsRefuseWhatIsNoLiveRecordOfTheirKind) {
  ASSERT_NE(filling, nullptr);
  ExpectRefused(RecordRows(), nullptr, "null");
  ExpectRefused(RecordRows(), freed, "a deleted drawing");
  ExpectRefused(RecordRows(), drawing, "a drawing");
  ExpectRefused(RecordRows(), foreign, "foreign memory");
  // Each one with a record of another kind.
  EXPECT_EQ(gxLayerCopyProps(layer, filling), 0);
  EXPECT_EQ(gxLayerClear(filling, nullptr), 0);
  EXPECT_EQ(gxFillSetLine(layer, 0, 1, 0, 0), 0);
  EXPECT_EQ(gxMLStyleAddLine(layer, 0.2, nullptr, nullptr), 0);
  EXPECT_EQ(gxMLStyleAddLine(filling, 0.2, nullptr, nullptr), 0);
}

TEST_F(BadHandles, ARecordOfADeletedDrawingIsRefused) {
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE otherLayer = gxDrwAddLayer(other, u"Gone", nullptr, nullptr, 0);
  ASSERT_NE(otherLayer, nullptr);
  ASSERT_EQ(gxDeleteDrawing(other), 1);
  EXPECT_EQ(gxLayerCopyProps(layer, otherLayer), 0);
  EXPECT_EQ(gxLayerClear(otherLayer, nullptr), 0);
  EXPECT_EQ(gxDrwAddLayer2(drawing, u"Copy", otherLayer), nullptr);
  EXPECT_EQ(gxPropGetStr(otherLayer, 4002)[0], 0);
}

TEST_F(BadHandles, RecentFileAndPluginExportsTakeNullTexts) {
  EXPECT_EQ(gxMru_Load(nullptr), 0);
  EXPECT_EQ(gxMru_AddFile(nullptr, 0), 0);
  EXPECT_EQ(gxMru_SetImage(nullptr, nullptr, 10), 0);
  EXPECT_EQ(gxMru_HasImage(nullptr), 0);
  double v[4] = {1, 1, 1, 1};
  EXPECT_EQ(gxMru_GetViewRect(nullptr, &v[0], &v[1], &v[2], &v[3]), 0);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(gxMru_GetViewRect(u"x", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(gxPlugSetOption(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(gxPlugGetOption2(nullptr, nullptr), 0);
  EXPECT_EQ(gxPlugGetOption(nullptr, nullptr)[0], 0);
}

}  // namespace
