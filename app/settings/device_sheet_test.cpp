/*
 * Drives the sheet as an operator would, clicking and typing into widgets found by their numeric
 * object names, and checks what reaches the parameter store, PrefDev.ini and the message boxes.
 * The fixture supplies the store and a recorder that feeds password entries and collects the
 * boxes; the tests build their sheets from the services made out of these two. Settings that shape
 * a sheet are therefore changed before it is constructed. The last test swaps in two counting
 * pages and follows the page pointers through head and platform switches and past the end of the
 * sheet.
 */
#include "app/settings/device_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "app/settings/device_pages.h"
#include "app/settings/scanner_directions.h"
#include "app/settings/scanner_page.h"
#include "app/settings/settings_test_support.h"

namespace {

using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

class DeviceSheetTest : public ::testing::Test, public TStoreFixture {
 protected:
  // Runs before a test body creates its first widget; Qt aborts when a widget is made without an
  // application object.
  DeviceSheetTest() { settings_test::SettingsApp(); }

  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    // Gives null when the id is absent or belongs to a widget of another type, so the calls that
    // dereference the result directly depend on the widget being there.
    return root->findChild<T*>(QString::number(id));
  }
  void Type(QWidget* root, int id, const QString& text) {
    auto* edit = Find<QLineEdit>(root, id);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(edit, nullptr) << id;
    // With everything selected, the first key replaces the old value. Key clicks also emit
    // textEdited, which setText would not.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  void Click(QWidget* root, int id) {
    auto* button = Find<QPushButton>(root, id);
    ASSERT_NE(button, nullptr) << id;
    // A click on a disabled button does nothing, so without this check the test would fail later
    // and less clearly.
    ASSERT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  TBoxRecorder boxes;
  // Must stay below boxes: members are initialised in declaration order, and this one is made from
  // the recorder. The store belongs to a base class and is ready before both.
  settings::TSettingsServices services = boxes.Services(store);
};

TEST_F(DeviceSheetTest, TabsFollowTheLanguageSetting) {
  EXPECT_EQ(CDeviceParameterDlg::TabTexts(2), (std::array<std::string, 5>{"振鏡", "相機", "平臺", "鐳射", "電機"}));
  EXPECT_EQ(CDeviceParameterDlg::TabTexts(1)[0], "振镜");
  EXPECT_EQ(CDeviceParameterDlg::TabTexts(0)[4], "Motor");
  store.Settings.Info.Language = 2;
  CDeviceParameterDlg sheet(services);
  auto* tabs = Find<QTabWidget>(&sheet, 2123);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 5);
  EXPECT_EQ(tabs->tabText(3), QString::fromUtf8("鐳射"));
}

TEST_F(DeviceSheetTest, ShowPageSelectsOnlyThatPage) {
  CDeviceParameterDlg sheet(services);
  sheet.show();
  sheet.ShowPage(CDeviceParameterDlg::kMotor);
  EXPECT_EQ(sheet.CurrentPage(), 4);
  EXPECT_TRUE(sheet.Page(4)->isVisible());
  EXPECT_FALSE(sheet.Page(0)->isVisible());
  // 7 lies outside 0 to 4, so ShowPage returns before it touches m_current.
  sheet.ShowPage(7);
  EXPECT_EQ(sheet.CurrentPage(), 4);
  // Goes past ShowPage to the tab control itself, so m_current can only follow through the
  // currentChanged connection.
  Find<QTabWidget>(&sheet, 2123)->setCurrentIndex(0);
  EXPECT_EQ(sheet.CurrentPage(), 0);
  EXPECT_TRUE(sheet.Page(0)->isVisible());
}

TEST_F(DeviceSheetTest, ScannerPageSavesTypedDelaysAndShowsTheStoredValue) {
  CDeviceParameterDlg sheet(services);
  sheet.show();
  sheet.ShowPage(CDeviceParameterDlg::kScanner);
  QWidget* page = sheet.ScannerPage();
  EXPECT_EQ(page->objectName(), "279");
  Type(page, 1006, "1235");
  Click(page, 1773);
  // The stored number is a tenth of the typed one: 1235 / 10 = 123.5 is kept as 124, and the field
  // then shows 124 * 10 = 1240.
  EXPECT_EQ(store.DevicePara.Info.MarkDelay.Get(), 124);
  EXPECT_EQ(Find<QLineEdit>(page, 1006)->text(), "1240");
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text, "Save successfully!");
  QImage picture = sheet.grab().toImage();
  // Only the writing of the picture is checked; its content is compared with nothing.
  EXPECT_TRUE(picture.save(QString::fromStdString(settings_test::PicturePath("scanner_page.png"))));
}

TEST_F(DeviceSheetTest, RefusedEntryKeepsTheFileAndFocusesTheField) {
  CDeviceParameterDlg sheet(services);
  sheet.show();
  QWidget* page = sheet.ScannerPage();
  Type(page, 1005, "100");
  // Equal delays are the edge case: the off delay must be strictly greater than the on delay, so
  // 100 against 100 is refused.
  Type(page, 1017, "100");
  Click(page, 1773);
  ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{"关光延时必须大于开光延时!"})) << "one text in every language";
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini"));
  // The last two characters are letters O, not zeros, so the entry is no number and a second box
  // appears.
  Type(page, 1017, "2OO");
  Click(page, 1773);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini"));
}

TEST_F(DeviceSheetTest, PasswordUnlocksUntilThePageIsShownAgain) {
  CDeviceParameterDlg sheet(services);
  sheet.show();
  QWidget* page = sheet.ScannerPage();
  EXPECT_FALSE(Find(page, 1310)->isEnabled());
  EXPECT_TRUE(Find(page, 1006)->isEnabled());
  // Differs from the entry accepted further down only in its capitals, which shows that case
  // counts.
  boxes.passwords = {std::string("MOP947")};
  Click(page, 1377);
  EXPECT_FALSE(Find(page, 1310)->isEnabled());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Password error, cannot modify related parameters");
  EXPECT_EQ(boxes.boxes[0].timeoutMs, 500);
  // No entry at all is not a wrong entry: the page stays locked, but the box count remains 1.
  boxes.passwords = {std::nullopt};
  Click(page, 1377);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  boxes.passwords = {std::string("mop947")};
  Click(page, 1377);
  EXPECT_TRUE(Find(page, 1310)->isEnabled());
  EXPECT_FALSE(Find(page, 1327)->isEnabled()) << "single-head machine";
  // Leaving the tab hides the page and coming back shows it, which is what locks it again.
  sheet.ShowPage(CDeviceParameterDlg::kLaser);
  sheet.ShowPage(CDeviceParameterDlg::kScanner);
  EXPECT_FALSE(Find(page, 1310)->isEnabled());
  // An empty password setting unlocks nothing, not even an empty entry.
  services.password.clear();
  // The sheet keeps its own copy of the services, so the cleared password reaches only a sheet
  // built afterwards.
  CDeviceParameterDlg open(services);
  open.show();
  boxes.passwords = {std::string()};
  Click(open.ScannerPage(), 1377);
  EXPECT_FALSE(Find(open.ScannerPage(), 1310)->isEnabled());
}

TEST_F(DeviceSheetTest, DirectionPickersShowAndWriteTheHeadMatrix) {
  TDeviceParaInfo& p = store.DevicePara.Info;
  p.LinearTransM11 = 0.0, p.LinearTransM12 = 1.0, p.LinearTransM21 = -1.0, p.LinearTransM22 = 0.0;
  // 0.5, 0, 0, 1 is not the matrix that entry 8 writes below (1, 0, 0, -1), yet the picker shows
  // that entry. The 0.5 must survive until the operator makes a choice.
  p.LinearTransM11_2 = 0.5, p.LinearTransM12_2 = 0.0, p.LinearTransM21_2 = 0.0, p.LinearTransM22_2 = 1.0;
  CDeviceParameterDlg sheet(services);
  sheet.show();
  auto* head1 = Find<QComboBox>(sheet.ScannerPage(), 1061);
  auto* head2 = Find<QComboBox>(sheet.ScannerPage(), 1062);
  EXPECT_EQ(head1->currentText(), "2:");
  EXPECT_EQ(head2->currentText(), "8:");
  EXPECT_DOUBLE_EQ(p.LinearTransM11_2.Get(), 0.5) << "showing changes nothing";
  // The picker already stands on index 7, and setting the same index again signals no change.
  // Going through 0 makes the next call a real selection.
  head2->setCurrentIndex(0);
  head2->setCurrentIndex(7);
  EXPECT_EQ(settings::HeadMatrix(store.DevicePara, 2), (std::array<double, 4>{1, 0, 0, -1}));
  // The file is checked without a click on the save button: a choice in the picker is stored at
  // once.
  EXPECT_NE(cv_testing::ReadFile(dir / "PrefDev.ini").find("LinearTransM22_2=-1"), std::string::npos);
}

TEST_F(DeviceSheetTest, SgcpMachinesGetTheAdjustmentTemplateWithoutPickers) {
  store.DevicePara.Info.SGCP = 1;
  CDeviceParameterDlg sheet(services);
  sheet.show();
  QWidget* page = sheet.ScannerPage();
  EXPECT_EQ(page->objectName(), "661");
  EXPECT_FALSE(Find(page, 1061)->isVisible());
  ASSERT_NE(Find<QCheckBox>(page, 1456), nullptr);
  Find<QCheckBox>(page, 1457)->setChecked(true);
  Type(page, 1372, "1.1");
  Click(page, 1773);
  // Both entries land in the fields ending in 0, the ones UploadCorrectionAtStart reads unless
  // head 2 is current.
  EXPECT_EQ(store.DevicePara.Info.RVX0.Get(), 1);
  EXPECT_DOUBLE_EQ(store.DevicePara.Info.Knx0.Get(), 1.1);
}

TEST_F(DeviceSheetTest, DirectionTestButtonTogglesBetweenStartAndStop) {
  CDeviceParameterDlg sheet(services);
  sheet.show();
  auto* page = sheet.ScannerPage();
  settings_test::CRecordingCard card;
  // Keeps the card busy, so the worker stays in its polling loop; otherwise the figure could be
  // finished before the second click.
  card.holdBusy = true;
  page->SetDirectionCard(&card);
  auto* button = Find<QPushButton>(page, 1084);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Test direction");
  Click(page, 1084);
  EXPECT_EQ(button->text(), "Stop");
  EXPECT_TRUE(page->DirectionTest()->Running());
  Click(page, 1084);
  EXPECT_EQ(button->text(), "Test direction");
  ASSERT_TRUE(page->DirectionTest()->WaitFinished(5000));
  const auto calls = card.Calls();
  // The button only sets the runner's stop flag; the worker sees it between two polls and then
  // stops the card, which is the call looked for here.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "stop"), calls.end());
  // onDone runs on the worker's thread, so whatever it queued for the page is delivered here and
  // must leave the caption as it is.
  QCoreApplication::processEvents();
  EXPECT_EQ(button->text(), "Test direction");
  // The card is declared after the sheet and is destroyed before it, so the page must let go of
  // the pointer first.
  page->SetDirectionCard(nullptr);
}

}  // namespace

namespace {

// A camera or work-table page that counts the executor's switches it was told about.
class CCountingPage : public QWidget, public settings::IDevicePage {
 public:
  using QWidget::QWidget;
  void ReloadForHead() override { ++heads; }
  void ReloadForPlatform() override { ++platforms; }
  int heads = 0, platforms = 0;
};

TEST_F(DeviceSheetTest, PagesReachTheViewAndReloadShownOrNot) {
  CCountingPage* camera = nullptr;
  CCountingPage* table = nullptr;
  // Keeps a pointer to the page while handing it over; the sheet owns the page, so camera and
  // table must not be used after the reset below.
  services.makeCameraPage = [&camera](QWidget* parent) { return camera = new CCountingPage(parent); };
  services.makeWorkTablePage = [&table](QWidget* parent) { return table = new CCountingPage(parent); };
  settings::CDevicePages pages;
  int calls = 0;
  services.pagesCreated = [&](const std::array<QWidget*, 5>& made) {
    ++calls;
    pages.Set(made);
  };
  auto sheet = std::make_unique<CDeviceParameterDlg>(services);
  ASSERT_EQ(calls, 1);
  for (int i = 0; i < CDeviceParameterDlg::kPageCount; ++i) EXPECT_EQ(pages.Page(i), sheet->Page(i)) << i;
  EXPECT_EQ(pages.Page(CDeviceParameterDlg::kCamera), camera);
  EXPECT_EQ(pages.Page(CDeviceParameterDlg::kWorkTable), table);

  // Hidden sheet: the pages reload all the same, so a page shown later holds the new
  // head's and platform's values.
  pages.HeadSelected();
  pages.PlatformSelected();
  EXPECT_EQ(camera->heads, 1);
  EXPECT_EQ(camera->platforms, 1);
  EXPECT_EQ(table->heads, 1);
  EXPECT_EQ(table->platforms, 1);

  sheet->show();
  sheet->ShowPage(CDeviceParameterDlg::kWorkTable);
  pages.PlatformSelected();
  pages.HeadSelected();
  EXPECT_EQ(table->platforms, 2);
  EXPECT_EQ(table->heads, 2);
  // Two head and two platform switches so far: 2 + 2 = 4.
  EXPECT_EQ(camera->platforms + camera->heads, 4) << "the hidden camera page too";

  // The sheet gone: the view's pointers are empty, and a switch touches nothing.
  sheet.reset();
  // A QPointer becomes null when its widget is deleted, so both switches below find no live page
  // to call.
  EXPECT_EQ(pages.Page(CDeviceParameterDlg::kScanner), nullptr);
  pages.HeadSelected();
  pages.PlatformSelected();
}

}  // namespace
