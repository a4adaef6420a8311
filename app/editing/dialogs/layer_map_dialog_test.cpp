/*
 * Tests the layer map window against a real parameter store in a temporary folder, with three
 * process layers supplied by lambdas. The first test adds, deletes, saves and recalls entries, and
 * compares the window with the settings before and after saving. The second makes the settings
 * file impossible to write and expects something other than the success message.
 */
#include "app/editing/dialogs/layer_map_dialog.h"

#include <gtest/gtest.h>

#include "app/editing/dialogs/editing_test_app.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/testing/temp_dir.h"

namespace {


class LayerMapDialogTest : public ::testing::Test {
 protected:
  // Language 3 selects the English texts the tests compare with. The settings file is written and
  // closed within the one statement, so it is complete before a window is opened.
  LayerMapDialogTest() {
    editing_test::App();
    res::SetInterfaceLanguage(3);
    std::ofstream(dir / "PrefSys.ini") << "[LAYERMAP]\n";
    services.params = &store;
    services.ask = [this](const editing::TEditNotice& n) {
      notices.push_back(n);
      return 0;
    };
    services.layers = [] {
      return std::vector<std::pair<int, std::string>>{{8, "Layer1"}, {9, "Layer2"}, {10, "Layer3"}};
    };
    // An id outside 8 to 10 has no name, which is what makes the table show "Unknown:42" for the
    // stale entry.
    services.layerName = [](int id) -> std::optional<std::string> {
      if (id >= 8 && id <= 10) return "Layer" + std::to_string(id - 7);
      return std::nullopt;
    };
  }
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  // The layer is given by its place in the list: 0 is id 8, 1 is id 9 and 2 is id 10.
  void Add(CLayerMapDialog& d, const char* name, int layerIndex) {
    auto* box = Find<QLineEdit>(&d, 1185);
    box->clear();
    QTest::keyClicks(box, QString::fromUtf8(name));
    Find<QComboBox>(&d, 1188)->setCurrentIndex(layerIndex);
    QTest::mouseClick(Find<QPushButton>(&d, 1048), Qt::LeftButton);
  }

  // The folder must be declared before the store, because members are built in this order and the
  // store needs its path.
  cv_testing::TempDir dir;
  CParaStore store{dir.Path()};
  editing::TEditingServices services;
  std::vector<editing::TEditNotice> notices;
};

TEST_F(LayerMapDialogTest, ManualMapIsEditedInTheWindowAndSavedToTheSettings) {
  store.Settings.Info.LayerMap = std::map<std::string, int>{{"Gone", 42}};
  CLayerMapDialog dialog(services);
  dialog.show();
  auto* list = Find<QTableWidget>(&dialog, 1182);
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->item(0, 2)->text(), "Unknown:42");
  Add(dialog, "TOP", 2);
  Add(dialog, "BOTTOM", 1);
  Add(dialog, "", 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Please enter the layer name");
  EXPECT_EQ(notices[0].timeoutMs, 1000);
  ASSERT_EQ(list->rowCount(), 3);
  // The rows are now BOTTOM, Gone and TOP, so row 1 is the stale entry deleted below and row 2 is
  // TOP with Layer3.
  EXPECT_EQ(list->item(0, 0)->text(), "1");
  EXPECT_EQ(list->item(0, 1)->text(), "BOTTOM") << "sorted by name";
  EXPECT_EQ(list->item(2, 2)->text(), "Layer3");

  list->selectRow(1);  // Gone
  QTest::mouseClick(Find<QPushButton>(&dialog, 1192), Qt::LeftButton);
  EXPECT_EQ(list->rowCount(), 2);
  EXPECT_EQ(store.Settings.Info.LayerMap.Get().count("Gone"), 1u) << "only the working copy changed";

  QTest::mouseClick(Find<QRadioButton>(&dialog, 1175), Qt::LeftButton);
  Find<QComboBox>(&dialog, 1199)->setCurrentIndex(2);
  notices.clear();
  QTest::mouseClick(Find<QPushButton>(&dialog, 1), Qt::LeftButton);
  EXPECT_EQ(store.Settings.Info.LayerMapMode, 1);
  EXPECT_EQ(store.Settings.Info.ManualMapDefLayerType, 10);
  // Only now does "Gone" leave the settings. BOTTOM was added with list index 1, hence 9, and TOP
  // with index 2, hence 10.
  EXPECT_EQ(store.Settings.Info.LayerMap.Get(), (std::map<std::string, int>{{"BOTTOM", 9}, {"TOP", 10}}));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Save successfully!");

  const QImage picture = dialog.grab().toImage();
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath(QStringLiteral("layer_map_dialog.png"))));

  // A double click puts the entry back into the boxes.
  list->selectRow(1);
  // With "Gone" deleted, row 1 is TOP. Calling the handler directly is enough, as it reads the
  // selection and not the mouse position.
  dialog.OnEntryDblClk();
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1185)->text(), "TOP");
  EXPECT_EQ(Find<QComboBox>(&dialog, 1188)->currentData().toInt(), 10);
}

TEST_F(LayerMapDialogTest, AFailedSaveIsReported) {
  CLayerMapDialog dialog(services);
  // A folder under the file's name cannot be opened for writing, so the save must fail. The file
  // has to go first, since a folder cannot be created over it.
  std::filesystem::remove(dir / "PrefSys.ini");
  std::filesystem::create_directory(dir / "PrefSys.ini");
  QTest::mouseClick(Find<QPushButton>(&dialog, 1), Qt::LeftButton);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].text, "Save successfully!");
}

}  // namespace
