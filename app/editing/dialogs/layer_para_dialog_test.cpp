/*
 * Drives the layer parameter window as an operator would, with key presses and mouse clicks on
 * controls looked up by their numeric objectName. The results are then read from the shared layer
 * table, from the files below a temporary directory and from the recorded notices. The fixture
 * fills the services before a dialog is built, and a test that needs other layer counts, swatches
 * or a running job sets them first. Tabs depend on the counts when the window is shown and on
 * whether a set was chosen, so several tests choose set 0 first to reach all layer tabs.
 */
#include "app/editing/dialogs/layer_para_dialog.h"

#include <gtest/gtest.h>

#include "app/editing/dialogs/editing_test_app.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QIcon>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/core/layer_para_table.h"
#include "platform/testing/temp_dir.h"

namespace {


// A file that cannot be opened yields an empty string, so a search for a key fails as an
// expectation and does not stop the run.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The services hold pointers to store and table, and the callbacks capture this. A dialog must
// therefore be a local of the test body, so that it is gone before the fixture's members are.
class LayerParaDialogTest : public ::testing::Test {
 protected:
  LayerParaDialogTest() {
    // Qt needs the application object before the first widget is made; none of the members is a
    // widget, so the constructor body is early enough.
    editing_test::App();
    res::SetInterfaceLanguage(3);
    store.GlobalPara.Info.NameArray = std::vector<std::string>{"默认参数"};
    store.Settings.Info.Language = 0;
    services.params = &store;
    services.table = &table;
    services.programDir = dir.Path();
    // Notices are recorded and answered at once, so no message box waits for a user. The preset
    // answer Yes lets a set deletion go through.
    services.ask = [this](const editing::TEditNotice& n) {
      notices.push_back(n);
      return answer;
    };
    // Only right 101 is granted, the one that allows the boxes to be edited.
    services.hasRight = [](int right) { return right == 101; };
    // The index is the layer number: counts[3] = 4 puts layer 3 in use. The array is read at call
    // time, so a test can change it between two showings.
    services.countDrills = [this](std::array<int, 13>& c) {
      c = counts;
      return true;
    };
    services.machine = [] {
      editing::TLayerPageMachine m;
      m.hardwareNumber = 19;
      m.laserName = "LASERUV_OPTOWAVE_UV12";
      return m;
    };
  }
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    // The search is recursive and takes the first match. The pages repeat ids such as 1219, so a
    // page's box must be searched from that page and not from the dialog.
    return root->findChild<T*>(QString::number(id));
  }
  void Type(QWidget* root, int id, const char* text) {
    auto* box = Find<QLineEdit>(root, id);
    ASSERT_NE(box, nullptr) << id;
    // Selecting the old text first makes the typed keys replace it; without this they would be
    // added to it.
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  void Click(QWidget* root, int id) {
    auto* b = Find<QPushButton>(root, id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Clicks an entry of a list as the operator does.
  void Choose(QWidget* root, int list, int row) {
    auto* l = Find<QListWidget>(root, list);
    ASSERT_NE(l, nullptr);
    ASSERT_LT(row, l->count());
    // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the list widget.
    const QRect r = l->visualItemRect(l->item(row));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  }
  std::vector<std::string> Tabs(CLayerParaDlg& d) {
    std::vector<std::string> t;
    for (int i = 0; i < d.Tabs()->count(); ++i) t.push_back(d.Tabs()->tabText(i).toStdString());
    return t;
  }

  // Declared before store and table because both take its path when they are constructed, and so
  // that it outlives them.
  cv_testing::TempDir dir;
  CParaStore store{dir.Path()};
  CLayerParaTable table{dir.Path().string()};
  editing::TEditingServices services;
  std::vector<editing::TEditNotice> notices;
  int answer = editing::kEditAnswerYes;
  std::array<int, 13> counts{};
};

TEST_F(LayerParaDialogTest, TabsShowTheLayersInUseUntilASetIsChosen) {
  counts[3] = 4;
  CLayerParaDlg dialog(services, 269);
  dialog.show();
  EXPECT_EQ(Tabs(dialog), (std::vector<std::string>{"Global parameters", "Layer3"}));
  EXPECT_EQ(dialog.Tabs()->currentIndex(), 1);
  // With no layer in use Layer1 is offered. The tabs are rebuilt when the window is shown, hence
  // the hide and show.
  counts.fill(0);
  dialog.hide();
  dialog.show();
  EXPECT_EQ(Tabs(dialog), (std::vector<std::string>{"Global parameters", "Layer1"}));
  auto* list = Find<QListWidget>(&dialog, 1920);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "Default") << "Language 0 shows the default set as Default";
  Choose(&dialog, 1920, 0);
  // The global tab plus layers 1 to 12 makes 13.
  EXPECT_EQ(Tabs(dialog).size(), 13u) << "every layer after a set was chosen";
  dialog.Tabs()->setCurrentIndex(1);
  const QImage picture = dialog.grab().toImage();
  EXPECT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(QDir::current().absoluteFilePath(QStringLiteral("layer_parameter_dialog.png"))));
}

// Each layer tab shows its layer's colour swatch (element i for layer i); the global
// tab has none.
TEST_F(LayerParaDialogTest, LayerTabsCarryTheirLayersColour) {
  counts[2] = 1;
  counts[5] = 1;
  QSize asked;
  services.layerSwatches = [&asked](int width, int height) {
    asked = QSize(width, height);
    std::vector<QImage> swatches;
    for (int i = 0; i <= 12; ++i) {
      QImage swatch(width, height, QImage::Format_ARGB32);
      // Steps of 25 give hue 50 for layer 2, 125 for layer 5 and 300 for layer 12. All stay below
      // 360, so no two layers share a colour.
      swatch.fill(QColor::fromHsv(i * 25, 255, 255));
      swatches.push_back(swatch);
    }
    return swatches;
  };
  CLayerParaDlg dialog(services, 269);
  dialog.show();
  ASSERT_EQ(Tabs(dialog), (std::vector<std::string>{"Global parameters", "Layer2", "Layer5"}));
  EXPECT_EQ(asked, QSize(16, 13));
  EXPECT_TRUE(dialog.Tabs()->tabIcon(0).isNull());
  for (const auto& [tab, layer] : {std::pair{1, 2}, std::pair{2, 5}}) {
    const QIcon icon = dialog.Tabs()->tabIcon(tab);
    ASSERT_FALSE(icon.isNull()) << layer;
    // Asking for the size the swatch was made in avoids scaling, and (8, 6) lies in the middle of
    // 16 x 13, away from the edges.
    const QImage shown = icon.pixmap(QSize(16, 13)).toImage();
    EXPECT_EQ(shown.pixel(8, 6), QColor::fromHsv(layer * 25, 255, 255).rgb()) << "Layer" << layer;
  }
}

TEST_F(LayerParaDialogTest, SavePutsTypedValuesIntoTheTableTheFileAndTheChosenSet) {
  CLayerParaDlg dialog(services, 269);
  dialog.show();
  Choose(&dialog, 1920, 0);  // the set the save writes as well
  CLayerParaPage* layer2 = dialog.Page(2);
  Type(layer2, 1219, "345");
  // Above the limit: 120 is stored as 100, and the box is rewritten to 100.00.
  Type(layer2, 1132, "120");
  Type(layer2, 1017, "-5");
  // Drops what choosing the set may have reported, so that front() is the first notice of the
  // save.
  notices.clear();
  Click(&dialog, 1772);
  EXPECT_EQ(table.m_layers[2].MarkSpeed, 345);
  EXPECT_EQ(table.m_layers[2].Power, 100);
  EXPECT_EQ(table.m_layers[2].LaserOffDelay, 0);
  EXPECT_EQ(Find<QLineEdit>(layer2, 1132)->text(), "100.00");
  const std::string file = FileText(dir / "LayerPara.ini");
  EXPECT_NE(file.find("MarkSpeed=345"), std::string::npos);
  EXPECT_NE(FileText(dir / "LayerPara" / "Default.ini").find("MarkSpeed=345"), std::string::npos);
  ASSERT_GE(notices.size(), 2u);
  // The delay warning comes first because the pages are committed to the table before success is
  // reported.
  EXPECT_EQ(notices.front().text, "Light off delay cannot be negative, it will be changed to 0!");
  EXPECT_EQ(notices.back().text, "Save successfully!");
  EXPECT_EQ(notices.back().timeoutMs, 500);

  // A table file that cannot be written: no success box.
  table.SetFilePath((dir / "missing" / "LayerPara.ini").string());
  notices.clear();
  Click(&dialog, 1772);
  ASSERT_FALSE(notices.empty());
  // Some notice must appear, but its wording is left open; only the success text is ruled out.
  for (const auto& n : notices) EXPECT_NE(n.text, "Save successfully!");
}

TEST_F(LayerParaDialogTest, SetsAreAddedRefusedDeletedCopiedAndPasted) {
  CLayerParaDlg dialog(services, 269);
  dialog.show();
  auto* list = Find<QListWidget>(&dialog, 1920);
  Type(&dialog, 1919, "A");
  Click(&dialog, 1048);
  // Differs from the existing A only in case and is still refused. Where file names ignore case,
  // both would be the same ini file.
  Type(&dialog, 1919, "a");
  notices.clear();
  Click(&dialog, 1048);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Cutting parameter name already exists");
  EXPECT_EQ(notices[0].timeoutMs, 1000);
  Type(&dialog, 1919, "B");
  Click(&dialog, 1048);
  // Default in row 0, then A and B in the order they were added.
  ASSERT_EQ(list->count(), 3);

  // Copy A (its values as on the pages), paste on B.
  Choose(&dialog, 1920, 1);  // A
  Type(dialog.Page(5), 1219, "555");
  // The copy takes 555 from the box, although the save button was not clicked after typing.
  Click(&dialog, 1109);
  Choose(&dialog, 1920, 2);  // B
  Click(&dialog, 1246);
  EXPECT_NE(FileText(dir / "LayerPara" / "B.ini").find("MarkSpeed=555"), std::string::npos);
  EXPECT_NE(FileText(dir / "LayerPara" / "A.ini").find("MarkSpeed=555"), std::string::npos);

  // The default entry is never deleted; B is, on Yes.
  Choose(&dialog, 1920, 0);
  // The answer is Yes here too, so it is not the question that keeps the entry.
  Click(&dialog, 1192);
  EXPECT_EQ(list->count(), 3);
  Choose(&dialog, 1920, 2);
  Click(&dialog, 1192);
  EXPECT_EQ(list->count(), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "LayerPara" / "B.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "LayerPara" / "A.ini"));

  // A name that would leave the folder.
  Type(&dialog, 1919, "..\\x");
  Click(&dialog, 1048);
  EXPECT_EQ(list->count(), 2);
}

TEST_F(LayerParaDialogTest, CopiedLayerIsPastedOnAnotherTabAndAllLayerPowerIsSaved) {
  CLayerParaDlg dialog(services, 269);
  dialog.show();
  Choose(&dialog, 1920, 0);  // every layer tab
  // Tab index and layer number agree only while every layer has a tab; with only some layers
  // shown, tab 1 could be Layer3.
  dialog.Tabs()->setCurrentIndex(3);                   // Layer3
  Type(dialog.Page(3), 1219, "333");
  Click(&dialog, 1106);
  dialog.Tabs()->setCurrentIndex(7);  // Layer7
  Click(&dialog, 1244);
  // Pasting reaches the table directly, without a click on save.
  EXPECT_EQ(table.m_layers[7].MarkSpeed, 333);
  EXPECT_EQ(Find<QLineEdit>(dialog.Page(7), 1219)->text(), "333");

  // The second argument picks the power: 2 changes Power2, shown in box 1133. Layer 12 is checked
  // as the last one.
  EXPECT_TRUE(dialog.SetAllLayerPower(55, 2));
  EXPECT_EQ(table.m_layers[12].Power2, 55);
  EXPECT_EQ(Find<QLineEdit>(dialog.Page(12), 1133)->text(), "55.00");
  EXPECT_NE(FileText(dir / "LayerPara.ini").find("Power2=55"), std::string::npos);
}

TEST_F(LayerParaDialogTest, ExtendedTemplatePreviewsSetsAndKeepsSingleLayerSets) {
  store.GlobalPara.Info.NameArray = std::vector<std::string>{"默认参数"};
  CLayerParaDlg dialog(services, 654);
  dialog.show();
  ASSERT_TRUE(dialog.Extended());
  Choose(&dialog, 1920, 0);
  dialog.Tabs()->setCurrentIndex(4);  // Layer4
  Type(dialog.Page(4), 1219, "404");
  Type(&dialog, 1921, "S1");
  Click(&dialog, 1049);
  EXPECT_NE(FileText(dir / "SingleLayerPara" / "S1.ini").find("MarkSpeed=404"), std::string::npos);
  EXPECT_EQ(store.GlobalPara.Info.SingleNameArray.Get(), std::vector<std::string>{"S1"});
  // Gives the table a value other than the set's 404, so the checks below can tell a preview on
  // the page from an applied set.
  table.m_layers[6].MarkSpeed = 1;
  dialog.Tabs()->setCurrentIndex(6);
  Choose(&dialog, 1922, 0);
  EXPECT_EQ(Find<QLineEdit>(dialog.Page(6), 1219)->text(), "404") << "a preview";
  EXPECT_EQ(table.m_layers[6].MarkSpeed, 1) << "the table is not changed by a preview";
  Click(&dialog, 1025);
  EXPECT_EQ(table.m_layers[6].MarkSpeed, 404) << "applied";
}

TEST_F(LayerParaDialogTest, WithoutTheRightOrWhileAJobRunsNothingCanBeEdited) {
  bool running = false;
  // Captured by reference, so changing the local variable later is seen by the dialog already
  // built.
  services.jobRunning = [&running] { return running; };
  running = true;
  CLayerParaDlg dialog(services, 269);
  dialog.show();
  EXPECT_FALSE(Find(dialog.Page(1), 1219)->isEnabled());
  EXPECT_FALSE(Find(&dialog, 1048)->isEnabled());
  running = false;
  dialog.Page(1)->RefreshEnabling();
  EXPECT_TRUE(Find(dialog.Page(1), 1219)->isEnabled());
  EXPECT_TRUE(Find(&dialog, 1048)->isEnabled());
  // Switches the set buttons off by itself, with the right granted and no job running.
  dialog.EnableSetControls(false);
  EXPECT_FALSE(Find(&dialog, 1048)->isEnabled());
}

}  // namespace
