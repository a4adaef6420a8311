// The global parameter page and its cleaning pass window, driven as the technician does:
// the stored values shown, code marking off without a code-marking machine, the data
// zero point saved at once, every control following right 101 and the run state, refused
// numbers that change nothing, and a save that reaches both files and the panel.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>

#include "app/res/string_table.h"
#include "app/settings/global_para_page.h"
#include "app/settings/settings_test_support.h"
#include "platform/core/profile.h"

namespace {

namespace gp = settings::global_page_ids;

std::string Stored(const std::filesystem::path& file, const char* section, const char* key) {
  return platform::profile::GetString(file, section, key, "<none>");
}

// Binary mode keeps line endings as they are, so two calls compare the file byte for byte. A file
// that can't be opened gives an empty string.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GlobalParaPageTest : public ::testing::Test {
 protected:
  void SetUp() override { settings_test::SettingsApp(); }

  // A page as the layer window holds it: a tab's content inside a dialog.
  CGlobalParaPage* MakePage() {
    // A second call replaces host and so deletes the earlier dialog with its page; page pointers
    // from before must not be used afterwards. The store in fx stays, so the new page starts from
    // whatever the last one left there.
    host = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(host.get());
    // The hooks capture the fixture and read rightGiven and running when they are called, so a
    // test only sets the flags. A question about a right other than 101 is answered with false.
    hooks.hasRight = [this](int right) { return right == gp::kRightEditParameters && rightGiven; };
    hooks.jobRunning = [this] { return running; };
    hooks.openSkyWriting = [this](QWidget* page) { opened.push_back({"sky", page}); };
    hooks.openSpiral = [this](QWidget* page) { opened.push_back({"spiral", page}); };
    hooks.panelSwitchesChanged = [this] { ++panelRefreshes; };
    auto* page = new CGlobalParaPage(boxes.Services(fx.store), hooks, host.get());
    layout->addWidget(page);
    return page;
  }
  template <class T = QWidget>
  static T* At(CGlobalParaPage* page, int id) {
    // The cast gives null when the control is of another class than T, so a test that names the
    // wrong type fails on its first use of the pointer.
    return qobject_cast<T*>(page->Control(id));
  }
  std::filesystem::path GlobalFile() const { return fx.store.GlobalPara.Path(); }
  std::filesystem::path ControlFile() const { return fx.store.ControlPara.Path(); }

  // Members are destroyed in reverse order, so host and the page in it go before the hooks, the
  // box recorder and the store that the page was built on. Keep host declared after them.
  settings_test::TStoreFixture fx;
  settings_test::TBoxRecorder boxes;
  settings::TGlobalPageHooks hooks;
  std::unique_ptr<QDialog> host;
  bool rightGiven = true;
  bool running = false;
  // Kept in call order, with the widget the hook was handed, so a test can check both which window
  // was asked for and for which page.
  std::vector<std::pair<std::string, QWidget*>> opened;
  int panelRefreshes = 0;
};

TEST_F(GlobalParaPageTest, WithoutACodeMarkingMachineCodeMarkingIsOffAndTheNextSaveWritesIt) {
  fx.store.GlobalPara.Info.UseQrcodeMode = 1;
  // The 1 has to be in the file first; otherwise the later check that the file still holds "1"
  // before a save would prove nothing.
  ASSERT_TRUE(fx.store.GlobalPara.Save());
  fx.store.DevicePara.Info.HaveQRCode = 0;
  CGlobalParaPage* page = MakePage();
  // isVisible() is false for every child of a window that isn't shown, so without this call the
  // hidden box would pass the next check for the wrong reason.
  host->show();
  EXPECT_FALSE(At(page, gp::kQrCode)->isVisible());
  EXPECT_EQ(fx.store.GlobalPara.Info.UseQrcodeMode.Get(), 0) << "off in the global parameters as well";
  EXPECT_EQ(Stored(GlobalFile(), "SYSTEM", "UseQrcodeMode"), "1") << "nothing is written before a save";
  ASSERT_TRUE(page->SavePage());
  EXPECT_EQ(Stored(GlobalFile(), "SYSTEM", "UseQrcodeMode"), "0");

  // With the machine the box is there and keeps the stored value.
  fx.store.GlobalPara.Info.UseQrcodeMode = 1;
  // Both values are set in memory before the page is made, because the page copies its values
  // then. The file still holds the "0" of the save above, so the ticked box shows that the page
  // reads the store.
  fx.store.DevicePara.Info.HaveQRCode = 1;
  CGlobalParaPage* second = MakePage();
  host->show();
  EXPECT_TRUE(At(second, gp::kQrCode)->isVisible());
  EXPECT_TRUE(At<QCheckBox>(second, gp::kQrCode)->isChecked());
}

TEST_F(GlobalParaPageTest, TheStoredValuesAreShownInTheirFormats) {
  TGlobalParaInfo& g = fx.store.GlobalPara.Info;
  // Values are set in the store only. Each control has its own format: 250.5 is shown with three
  // decimals as "250.500" and 0.12 as "0.120", while Rotate 1.5 stays "1.5" and whole numbers such
  // as 1500 get no decimals.
  g.RecognizeDelay = 250.5, g.MarkLocFailBeepTime = 1500, g.MaxPermitScale = 0.12, g.MarkLocAllowance = 20;
  g.BlockRepeatCount = 3, g.NoAllProcess = 1, g.Rotate = 1.5, g.DataZeroPos = 4;
  fx.store.ControlPara.Info.SearchRadius = 3;
  CGlobalParaPage* page = MakePage();
  const std::pair<int, const char*> shown[] = {{1224, "250.500"}, {1756, "1500"}, {1543, "0.120"}, {1854, "20"},
                                              {2092, "3"},        {2150, "1.5"},  {1337, "3"}};
  for (const auto& [id, text] : shown) EXPECT_EQ(At<QLineEdit>(page, id)->text().toStdString(), text) << id;
  EXPECT_TRUE(At<QCheckBox>(page, gp::kNoAllProcess)->isChecked());
  EXPECT_EQ(At<QComboBox>(page, gp::kDataZero)->currentIndex(), 4);
  EXPECT_EQ(At<QComboBox>(page, gp::kDataZero)->count(), 6);
  host->show();
  // The picture is for looking at; the result of the save isn't checked, so a failed write doesn't
  // fail the test.
  host->grab().save(QString::fromStdString(settings_test::PicturePath("global_para_page.png")));
}

TEST_F(GlobalParaPageTest, ChangingTheDataZeroPointSavesAtOnce) {
  CGlobalParaPage* page = MakePage();
  host->show();
  auto* list = At<QComboBox>(page, gp::kDataZero);
  // A combo box signals a change only when the index really differs, so this step needs a page
  // that starts on an item other than 3.
  list->setCurrentIndex(3);
  EXPECT_EQ(Stored(GlobalFile(), "SYSTEM", "DataZeroPos"), "3") << "before any Save";
  EXPECT_EQ(fx.store.GlobalPara.Info.DataZeroPos.Get(), 3);
}

TEST_F(GlobalParaPageTest, EveryControlButTheSyncPauseFollowsTheRightAndTheRunState) {
  struct TCase {
    bool right, running, enabled;
  };
  // Editing needs the right and a standing machine together: the first case has both, and each of
  // the others takes one of them away.
  for (const TCase c : {TCase{true, false, true}, TCase{true, true, false}, TCase{false, false, false}}) {
    rightGiven = c.right, running = c.running;
    CGlobalParaPage* page = MakePage();
    page->EnablePage();
    for (const settings::TGlobalField& f : settings::GlobalPageFields()) {
      // The sync pause is expected to stay enabled in all three cases, even while a job runs or
      // without the right.
      const bool expected = f.id == gp::kSyncLocatorFailePause ? true : c.enabled;
      EXPECT_EQ(page->Control(f.id)->isEnabled(), expected) << f.id << " right " << c.right << " running " << c.running;
    }
    // The two buttons and the data zero list are checked by id in addition to the loop over the
    // value fields.
    for (int id : {gp::kSkyMark, gp::kSpiral, gp::kDataZero}) EXPECT_EQ(page->Control(id)->isEnabled(), c.enabled) << id;
  }
}

TEST_F(GlobalParaPageTest, ARefusedNumberChangesNothingAndKeepsWhatWasTyped) {
  // Taken once before the loop: no round may alter the file, so each round is compared with the
  // same starting text.
  const std::string before = FileText(GlobalFile());
  // Two numbers below their minimum and one text that is no number, so both kinds of refusal are
  // covered.
  for (const auto& [id, text] : {std::pair{gp::kRecognizeDelay, "-1"}, std::pair{gp::kMaxPermitScale, "-0.5"},
                                 std::pair{gp::kBlockRepeatCount, "two"}}) {
    CGlobalParaPage* page = MakePage();
    host->show();
    // A valid change on the same page as the refused number. HaveEmergencyStop must still be 0
    // afterwards, which shows that all numbers are checked before the first value is written to
    // the store.
    At<QCheckBox>(page, 1855)->setChecked(true);
    auto* edit = At<QLineEdit>(page, id);
    edit->setText(QString::fromUtf8(text));
    // Drops boxes recorded earlier, so the count of one below belongs to this save alone.
    boxes.boxes.clear();
    EXPECT_FALSE(page->SavePage()) << id;
    ASSERT_EQ(boxes.boxes.size(), 1u) << id;
    EXPECT_FALSE(boxes.boxes[0].text.empty());
    EXPECT_EQ(edit->text().toStdString(), text) << "the typed text stays for correction";
    EXPECT_EQ(edit->selectedText().toStdString(), text) << "selected for correction";
    EXPECT_EQ(fx.store.GlobalPara.Info.HaveEmergencyStop.Get(), 0) << "no value was kept";
    EXPECT_EQ(FileText(GlobalFile()), before) << id;
    EXPECT_EQ(panelRefreshes, 0);
  }
}

// The refusals speak the interface language.
TEST_F(GlobalParaPageTest, TheRefusalsSpeakTheInterfaceLanguage) {
  const int before = res::InterfaceLanguage();
  // One case for each reason of refusal: no real number, no integer, and a number below the
  // minimum of 0.
  const struct {
    int id;
    const char* text;
    const char* simplified;
    const char* traditional;
    const char* english;
  } cases[] = {
      {gp::kMaxPermitScale, "abc", "请输入一个数字!", "請輸入一個數字!", "Please enter a number."},
      {gp::kBlockRepeatCount, "two", "请输入一个整数。", "請輸入一個整數。", "Please enter an integer."},
      {gp::kRecognizeDelay, "-1", "请输入一个不小于 0 的数字。", "請輸入一個不小於 0 的數字。",
       "Please enter a number not below 0."},
  };
  // 1 is simplified and 2 traditional Chinese; 0 takes the English text. The page is made anew in
  // each round, after the language is set.
  for (int language : {1, 2, 0}) {
    res::SetInterfaceLanguage(language);
    for (const auto& c : cases) {
      CGlobalParaPage* page = MakePage();
      host->show();
      At<QCheckBox>(page, 1855)->setChecked(true);
      At<QLineEdit>(page, c.id)->setText(QString::fromUtf8(c.text));
      boxes.boxes.clear();
      EXPECT_FALSE(page->SavePage()) << c.id;
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.id;
      EXPECT_EQ(boxes.boxes[0].text, language == 1 ? c.simplified : language == 2 ? c.traditional : c.english)
          << c.id << " in " << language;
    }
  }
  // The language is set outside the fixture, so it is put back for tests that run later in the
  // same process.
  res::SetInterfaceLanguage(before);
}

TEST_F(GlobalParaPageTest, SaveWritesBothFilesCarriesTheHiddenValuesAndRefreshesThePanel) {
  // These two are not edited below. They are set before the page is made because a save writes
  // back the page's own copies; a value set in the store afterwards would be overwritten with the
  // older one.
  fx.store.GlobalPara.Info.AddTurnCount = 7;
  fx.store.GlobalPara.Info.BlockDrillLessAddDelay = 1;
  CGlobalParaPage* page = MakePage();
  host->show();
  At<QCheckBox>(page, gp::kNoAllProcess)->setChecked(false);
  At<QCheckBox>(page, gp::kNoAutoLocate)->setChecked(true);
  At<QCheckBox>(page, 1333)->setChecked(true);
  At<QLineEdit>(page, 1337)->setText("4.5");
  At<QLineEdit>(page, gp::kRecognizeDelay)->setText("750");
  At<QLineEdit>(page, gp::kBlockRepeatCount)->setText("5");
  ASSERT_TRUE(page->SavePage());
  EXPECT_EQ(panelRefreshes, 1);
  const std::pair<const char*, const char*> global[] = {{"NoAllProcess", "0"},     {"NoAutoLocAsRepeatCut", "1"},
                                                        {"BlockRepeatCount", "5"}, {"AddTurnCount", "7"},
                                                        {"BlockDrillLessAddDelay", "1"}};
  for (const auto& [key, value] : global) EXPECT_EQ(Stored(GlobalFile(), "SYSTEM", key), value) << key;
  // Reals are compared as numbers in the store, so the test doesn't depend on how many decimals
  // the file gets.
  EXPECT_DOUBLE_EQ(fx.store.GlobalPara.Info.RecognizeDelay.Get(), 750);
  EXPECT_EQ(Stored(ControlFile(), "CONTROLPARA", "ExpandSearchAround"), "1");
  EXPECT_DOUBLE_EQ(fx.store.ControlPara.Info.SearchRadius.Get(), 4.5);
  // After a save the field shows the value in its own format again: the typed "750" becomes
  // "750.000".
  EXPECT_EQ(At<QLineEdit>(page, gp::kRecognizeDelay)->text(), "750.000");

  // The panel changed NoAutoLocAsRepeatCut meanwhile: the tab change shows it.
  fx.store.GlobalPara.Info.NoAutoLocAsRepeatCut = 0;
  // A change in the store doesn't reach an open page by itself. The box is still ticked from the
  // save above until this call copies the 0 into it.
  page->TakeNoAutoLocate();
  EXPECT_FALSE(At<QCheckBox>(page, gp::kNoAutoLocate)->isChecked());
}

TEST_F(GlobalParaPageTest, ButtonsOpenTheSkyWritingSpiralAndCleaningWindows) {
  fx.store.GlobalPara.Info.UseSpiralCut = 0;
  CGlobalParaPage* hiddenSpiral = MakePage();
  host->show();
  EXPECT_FALSE(At(hiddenSpiral, gp::kSpiral)->isVisible());

  // Set before the next page is made; that page replaces the first one, so hiddenSpiral is no
  // longer valid from there on.
  fx.store.GlobalPara.Info.UseSpiralCut = 1;
  CGlobalParaPage* page = MakePage();
  host->show();
  ASSERT_TRUE(At(page, gp::kSpiral)->isVisible());
  EXPECT_FALSE(At(page, gp::kClean)->isVisible()) << "the cleaning button is always hidden";
  QTest::mouseClick(At<QPushButton>(page, gp::kSkyMark), Qt::LeftButton);
  QTest::mouseClick(At<QPushButton>(page, gp::kSpiral), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], (std::pair<std::string, QWidget*>{"sky", page}));
  EXPECT_EQ(opened[1], (std::pair<std::string, QWidget*>{"spiral", page}));

  // The hidden button still answers a click: made once as a child of the page.
  At<QPushButton>(page, gp::kClean)->click();
  // click() triggers the button without a mouse event and so works while it is hidden. The second
  // click must show the same window again, hence exactly one CCleanCutDlg among the page's
  // children.
  At<QPushButton>(page, gp::kClean)->click();
  const auto cleaners = page->findChildren<CCleanCutDlg*>();
  ASSERT_EQ(cleaners.size(), 1u);
  CCleanCutDlg* clean = cleaners.front();
  EXPECT_TRUE(clean->isVisible());
  EXPECT_FALSE(clean->isModal());
}

TEST_F(GlobalParaPageTest, TheCleaningPassSavesItsFiveValuesAndShowsThemNextTime) {
  auto dialog = std::make_unique<CCleanCutDlg>(boxes.Services(fx.store));
  const auto edit = [&dialog](int id) { return static_cast<QLineEdit*>(dialog->Control(id)); };
  // Radio button 2574 stands for LaserType 1, the nanosecond laser, as the stored values below
  // confirm.
  QTest::mouseClick(static_cast<QRadioButton*>(dialog->Control(2574)), Qt::LeftButton);
  edit(1217)->setText("35");
  edit(1218)->setText("2");
  edit(1220)->setText("800");
  static_cast<QCheckBox*>(dialog->Control(1937))->setChecked(true);
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1612)), Qt::LeftButton);
  const std::pair<const char*, const char*> stored[] = {
      {"LaserType", "1"}, {"ClearPower", "35"}, {"ClearRepeatCount", "2"}, {"ClearMarkSpeed", "800"}, {"UseCleanCut", "1"}};
  for (const auto& [key, value] : stored) EXPECT_EQ(Stored(GlobalFile(), "SYSTEM", key), value) << key;
  ASSERT_FALSE(boxes.boxes.empty());
  // The last box is the save notice, which closes by itself after 500 ms; a refusal has timeout 0
  // and waits for the operator. The check at the end tells the two apart by this number.
  EXPECT_EQ(boxes.boxes.back().timeoutMs, 500);

  // A new window on the same store has to start with the saved values, not with defaults.
  auto again = std::make_unique<CCleanCutDlg>(boxes.Services(fx.store));
  EXPECT_TRUE(static_cast<QRadioButton*>(again->Control(2574))->isChecked());
  EXPECT_EQ(static_cast<QLineEdit*>(again->Control(1220))->text(), "800");

  // Text in a number field is refused; the stored value stays.
  static_cast<QLineEdit*>(again->Control(1218))->setText("x");
  // Calls the save directly instead of clicking its button. The "x" must be refused before
  // anything is written, so the file keeps the earlier "2".
  again->OnSave();
  EXPECT_EQ(Stored(GlobalFile(), "SYSTEM", "ClearRepeatCount"), "2");
  EXPECT_EQ(boxes.boxes.back().timeoutMs, 0) << "a refusal, not the save notice";
}

TEST_F(GlobalParaPageTest, EnterInTheHostDialogClosesNothing) {
  CGlobalParaPage* page = MakePage();
  auto* ok = new QPushButton("OK", host.get());
  // In a QDialog, Return in a line edit normally presses the default button. With one present, a
  // count of 0 proves that the page keeps the key from reaching the dialog.
  ok->setDefault(true);
  host->layout()->addWidget(ok);
  int pressed = 0;
  QObject::connect(ok, &QPushButton::clicked, [&pressed] { ++pressed; });
  host->show();
  auto* edit = At<QLineEdit>(page, gp::kRecognizeDelay);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(pressed, 0);
  EXPECT_TRUE(host->isVisible());
}

}  // namespace
