// Process-layer pickers over the start-up layers.

#include "app/shell/layer_pickers.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "app/shell/app_layer_table.h"
#include "app/shell/shell_test_support.h"
#include "engine/api/vextral64.h"

namespace {

// The layers as start-up registers them (Mark, twelve working layers, hidden ones).
void AddStartupLayers(CAppLayerTable& table, int firstWorkingVisible = 1) {
  table.AddLayer(7, "Mark", 1, 1);
  // k runs from 0 to 11, giving ids 8 to 19, names Layer1 to Layer12 and colour indices 3 to 14.
  // Only Layer1 takes its visibility from the parameter, so a test can hide a layer in the middle
  // of the table.
  for (int k = 0; k < 12; ++k) table.AddLayer(8 + k, "Layer" + std::to_string(k + 1), 3 + k, k == 0 ? firstWorkingVisible : 1);
  table.AddLayer(20, "BlockBorder", 9, 0);
  table.AddLayer(43, "Other", 9, 1);
  table.AddLayer(47, "Marker_Layer", 2, 0);
}

// Samples the middle of the swatch, since the pixels at the edge belong to the frame and say
// nothing of the fill.
QRgb Centre(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

QRgb Palette(int index) {
  int r = 0, g = 0, b = 0;
  gxColorGetPalette(index, &r, &g, &b);
  return qRgb(r, g, b);
}

TEST(LayerPickers, FirstThreeWorkingLayersAreGreenCyanYellowAndMarkItsPaletteColour) {
  shell::test::App();
  gxInitialize();
  CAppLayerTable table;
  AddStartupLayers(table);
  CLayerImageList list;
  ASSERT_EQ(BuildLayerColorImageList(table, nullptr, list, 16, 12), 1);
  ASSERT_EQ(list.images.size(), 14u) << "Mark, twelve working layers, Other";
  EXPECT_EQ(Centre(list.images[0]), Palette(1));
  EXPECT_EQ(Centre(list.images[1]), qRgb(34, 177, 76));
  EXPECT_EQ(Centre(list.images[2]), qRgb(0, 234, 234));
  EXPECT_EQ(Centre(list.images[3]), qRgb(221, 210, 0));
  // Swatch 4 is Layer4, the first working layer past the three fixed colours; it was added with k
  // = 3, hence colour index 3 + 3 = 6.
  EXPECT_EQ(Centre(list.images[4]), Palette(6));
  EXPECT_EQ(qAlpha(list.images[1].pixel(0, 0)), 0) << "the black frame is the mask";
  EXPECT_EQ(table.CountVisibleLayers(), 14);

  QComboBox combo;
  EXPECT_EQ(FillLayerCombo(table, combo, &list), nullptr);
  ASSERT_EQ(combo.count(), 14);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(combo.itemText(1), "Layer1");
  EXPECT_EQ(combo.itemData(1).toInt(), 8);
  // Item and table positions part after the hidden BlockBorder: Other is at table position 14 but
  // item 13, so the layer must be read from the item data, not from the index.
  EXPECT_EQ(combo.itemData(13).toInt(), 43);
  EXPECT_FALSE(combo.itemIcon(2).isNull());
  CLayerImageList other;
  QComboBox again;
  // A new combo box has no list to give back, so this first call installs one for the second call
  // to return.
  FillLayerCombo(table, again, &other);
  EXPECT_EQ(FillLayerCombo(table, again, &list), &other) << "the previous list is handed back";
}

TEST(LayerPickers, HiddenRecordKeepsItsPosition) {
  shell::test::App();
  CAppLayerTable table;
  AddStartupLayers(table, 0);
  CLayerImageList list;
  ASSERT_EQ(BuildLayerColorImageList(table, nullptr, list, 8, 8), 1);
  ASSERT_EQ(list.images.size(), 13u);
  // With Layer1 hidden, Layer2 becomes item 1 but keeps table position 2. The fixed colours go by
  // table position, so it is cyan and not green.
  EXPECT_EQ(Centre(list.images[1]), qRgb(0, 234, 234)) << "Layer2 stays cyan";
  QComboBox combo;
  FillLayerCombo(table, combo, &list);
  EXPECT_EQ(combo.itemText(1), "Layer2");
  EXPECT_EQ(table.CountVisibleLayers(), 13);
}

TEST(LayerPickers, EmptyTableAndBadSize) {
  shell::test::App();
  CAppLayerTable table;
  CLayerImageList list;
  // A table without layers is no failure: the result is 1 with an empty list, unlike the zero
  // width below.
  EXPECT_EQ(BuildLayerColorImageList(table, nullptr, list, 8, 8), 1);
  EXPECT_TRUE(list.images.empty());
  QComboBox combo;
  FillLayerCombo(table, combo, &list);
  EXPECT_EQ(combo.count(), 0);
  EXPECT_EQ(table.CountVisibleLayers(), 0);
  EXPECT_EQ(BuildLayerColorImageList(table, nullptr, list, 0, 8), 0);
}

}  // namespace
