// The mark-point energy check window as the technician uses it: the template list from
// the vision folder, the lock that only right 310 and the settings password open (and
// every show or hide closes again), the mark position taught from the current platform,
// and a save that reaches CoilAutoProc.ini or refuses and changes nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/settings/energy_check_dialog.h"
#include "app/settings/settings_test_support.h"
#include "app/settings/settings_texts.h"
#include "platform/core/profile.h"

namespace {

namespace ec = settings::energy_check_ids;

// A stage that records the moves; platform p stands at (10p, 5p) with origin (100, 50).
class CEnergyStage : public settings::IWorkTableMachine {
 public:
  // A true result means a reading exists, and platform 2 reads as (20, 10). Giving platforms
  // different coordinates lets a test tell which one was asked.
  bool Position(int platform, double& x, double& y) override {
    x = 10.0 * platform, y = 5.0 * platform;
    return true;
  }
  // The platform is ignored, so a difference between two taught positions can come from Position
  // alone.
  bool Origin(int, double& x, double& y) override {
    x = 100, y = 50;
    return true;
  }
  bool Move(int platform, double x, double y) override {
    moves.push_back({platform, x, y});
    return true;
  }
  // Arguments exactly as the window passed them, after its own origin arithmetic. The defaulted
  // comparison lets EXPECT_EQ match a whole move at once, with exact doubles.
  struct TMove {
    int platform;
    double x, y;
    bool operator==(const TMove&) const = default;
  };
  std::vector<TMove> moves;
};

class EnergyCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { settings_test::SettingsApp(); }
  // The dialog takes over the stage, so the address of its move list is noted before the
  // std::move. That pointer dangles once the dialog is destroyed, and a second Make() redirects it
  // to the newer stage. Both lambdas capture this and read rightGiven and platform when called, so
  // a test can change either after the window exists.
  std::unique_ptr<CRcogniseCheckLaserPower> Make() {
    auto stage = std::make_unique<CEnergyStage>();
    moves = &stage->moves;
    return std::make_unique<CRcogniseCheckLaserPower>(
        boxes.Services(fx.store), [this](int right) { return right == ec::kRight && rightGiven; }, std::move(stage),
        [this] { return platform; }, fx.dir.Path());
  }
  // Entries in display order, with the default expected first. The static_cast is unchecked and
  // relies on kTemplate being a combo box.
  static QStringList Items(CRcogniseCheckLaserPower& d) {
    QStringList items;
    auto* list = static_cast<QComboBox*>(d.Control(ec::kTemplate));
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
  }
  std::string Stored(const char* key) const {
    return platform::profile::GetString(fx.store.CoilAutoProc.Path(), "COILAUTOPROC", key, "<none>");
  }
  // True when the whole kLocked list is enabled; one disabled control makes it false.
  // EXPECT_FALSE(Unlocked) therefore proves that at least one control is locked, not that the
  // whole list is.
  static bool Unlocked(CRcogniseCheckLaserPower& d) {
    for (int id : ec::kLocked)
      if (!d.Control(id)->isEnabled()) return false;
    return true;
  }

  // The store and its temporary folder, which Make() also passes as the program folder. Files put
  // under fx.dir / "VisionData" are thus the ones the template list finds.
  settings_test::TStoreFixture fx;
  settings_test::TBoxRecorder boxes;
  bool rightGiven = true;
  int platform = 1;
  std::vector<CEnergyStage::TMove>* moves = nullptr;
};

TEST_F(EnergyCheckTest, WithoutVisionFilesOnlyTheDefaultIsOfferedAndAMissingTemplateSavesAsDefault) {
  // Names a template with no file behind it. The list falls back to entry 0, and saving then
  // replaces "Gone" in the ini with the default name.
  fx.store.CoilAutoProc.Info.RecogniseMode = std::string("Gone");
  auto dialog = Make();
  EXPECT_EQ(Items(*dialog), QStringList{QString::fromUtf8("默认")});
  EXPECT_EQ(static_cast<QComboBox*>(dialog->Control(ec::kTemplate))->currentIndex(), 0);
  dialog->OnSave();
  EXPECT_EQ(Stored("RecogniseMode"), "默认");

  // Templates added later appear on Update mode; the saved one is chosen.
  std::filesystem::create_directories(fx.dir / "VisionData");
  // Each temporary stream closes at the end of its statement, so the files are complete before the
  // next window lists them. "Ring.v2.ini" must appear as "Ring", cut at the first dot, and
  // "notes.txt" must not appear: the default plus two names gives the expected 3.
  for (const char* name : {"Pad.ini", "Ring.v2.ini", "notes.txt"}) std::ofstream(fx.dir / "VisionData" / name) << "x";
  fx.store.CoilAutoProc.Info.RecogniseMode = std::string("Ring");
  auto again = Make();
  QStringList items = Items(*again);
  EXPECT_EQ(items.size(), 3);
  EXPECT_EQ(items.front(), QString::fromUtf8("默认"));
  EXPECT_TRUE(items.contains("Pad") && items.contains("Ring"));
  EXPECT_EQ(static_cast<QComboBox*>(again->Control(ec::kTemplate))->currentText(), "Ring");
}

TEST_F(EnergyCheckTest, OnlyRight310AndThePasswordUnlockAndShowingLocksAgain) {
  struct TCase {
    bool right;
    std::optional<std::string> typed;
    bool unlocked;
    int box;  // the string id of the notice, 0 for none
    int timeoutMs;
    bool prompted;
  };
  // In order: no right, so the correct password does not help; a password wrong in letter case
  // alone; a cancelled prompt (nullopt), which stays silent; and the one combination that unlocks.
  const TCase cases[] = {{false, std::string("mop947"), false, IDS_NO_PERMISSION, 1000, false},
                         {true, std::string("MOP947"), false, settings::kTextPasswordError, 500, true},
                         {true, std::nullopt, false, 0, 0, true},
                         {true, std::string("mop947"), true, 0, 0, true}};
  for (const TCase& c : cases) {
    rightGiven = c.right;
    boxes.boxes.clear();
    // Two answers are queued so that the number left shows whether the prompt ran: 1 after a
    // prompt, 2 when the window refused before asking.
    boxes.passwords = {c.typed, std::string("unused")};
    auto dialog = Make();
    dialog->show();
    // Checked before the click, so the later unlocked state can only come from the password
    // button.
    EXPECT_FALSE(Unlocked(*dialog));
    QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(ec::kPassword)), Qt::LeftButton);
    EXPECT_EQ(Unlocked(*dialog), c.unlocked);
    EXPECT_EQ(boxes.passwords.size(), c.prompted ? 1u : 2u) << "a user without the right is never asked";
    if (c.box) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      // The two notices come from different text sources: the permission text from the resource
      // strings, the password text from the settings texts.
      EXPECT_EQ(boxes.boxes[0].text,
                c.box == IDS_NO_PERMISSION ? res::LoadText(IDS_NO_PERMISSION) : settings::Text(c.box));
      EXPECT_EQ(boxes.boxes[0].timeoutMs, c.timeoutMs);
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
    }
    if (c.unlocked) {
      // Continues with the same dialog object, because the lock must return on a window that was
      // already unlocked, not just on a new one.
      dialog->hide();
      dialog->show();
      EXPECT_FALSE(Unlocked(*dialog)) << "locked again by hide and show";
    }
  }
}

TEST_F(EnergyCheckTest, GetAndMoveUseTheCurrentPlatform) {
  auto dialog = Make();
  boxes.passwords = {std::string("mop947")};
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(ec::kPassword)), Qt::LeftButton);
  ASSERT_TRUE(Unlocked(*dialog));
  // Changed after the window was built, which proves that the platform is asked for at the click
  // and not remembered from construction.
  platform = 2;
  auto* frequency = static_cast<QLineEdit*>(dialog->Control(ec::kFrequency));
  frequency->setText("9");
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(ec::kGet)), Qt::LeftButton);
  // Platform 2 stands at (20, 10); adding the origin (100, 50) gives (120, 60), shown with three
  // decimals.
  EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(ec::kX))->text(), "120.000");
  EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(ec::kY))->text(), "60.000");
  EXPECT_EQ(frequency->text(), "9") << "a typed value stays";
  static_cast<QLineEdit*>(dialog->Control(ec::kX))->setText("130");
  // Moving with another platform than the one taught from shows that the mark position does not
  // belong to a platform. X is the typed 130 and Y the taught 60, so less the origin the stage is
  // sent to (30, 10).
  platform = 1;
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(ec::kMove)), Qt::LeftButton);
  ASSERT_EQ(moves->size(), 1u);
  EXPECT_EQ(moves->front(), (CEnergyStage::TMove{1, 30, 10}));
}

TEST_F(EnergyCheckTest, SaveWritesTheSettingsOrRefusesAndChangesNothing) {
  std::filesystem::create_directories(fx.dir / "VisionData");
  std::ofstream(fx.dir / "VisionData" / "Pad.ini") << "x";
  auto dialog = Make();
  // Works on locked fields too, since Qt's setText ignores the enabled state. kSave is not in
  // kLocked either, so this test needs no password.
  const auto set = [&dialog](int id, const char* text) {
    static_cast<QLineEdit*>(dialog->Control(id))->setText(QString::fromUtf8(text));
  };
  set(ec::kX, "12.5"), set(ec::kY, "-3"), set(ec::kFrequency, "20"), set(ec::kSize, "0.4");
  static_cast<QCheckBox*>(dialog->Control(ec::kUse))->setChecked(true);
  static_cast<QComboBox*>(dialog->Control(ec::kTemplate))->setCurrentText("Pad");
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(ec::kSave)), Qt::LeftButton);
  const std::pair<const char*, double> numbers[] = {
      {"MarkCodePosX", 12.5}, {"MarkCodePosY", -3}, {"PowerCheckFreq", 20}, {"MarkSize", 0.4}};
  // Compared as numbers, so the decimals the ini is written with do not matter.
  for (const auto& [key, value] : numbers) EXPECT_DOUBLE_EQ(std::stod(Stored(key)), value) << key;
  EXPECT_EQ(Stored("RecogniseCheckPower"), "1");
  EXPECT_EQ(Stored("UseMarkFill"), "0");
  EXPECT_EQ(Stored("RecogniseMode"), "Pad");
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().timeoutMs, 500);

  set(ec::kFrequency, "often");
  dialog->OnSave();
  // The file and the parameters in memory are checked separately, because a refusal must leave
  // both at 20.
  EXPECT_EQ(Stored("PowerCheckFreq"), "20");
  EXPECT_EQ(fx.store.CoilAutoProc.Info.PowerCheckFreq.Get(), 20);
  EXPECT_EQ(boxes.boxes.back().timeoutMs, 0) << "a refusal, not the save notice";

  // A template name the settings cannot keep whole is refused.
  set(ec::kFrequency, "20");
  // Calls the rules directly, since the window's list offers no such long names. The stage may be
  // null here because saving moves nothing.
  settings::CEnergyCheckSettings rules(fx.store, nullptr, fx.dir.Path());
  // The check boxes are left out of the map, and the accepted saves below show that Save allows
  // this.
  const std::map<int, std::string> texts{{ec::kX, "1"}, {ec::kY, "1"}, {ec::kFrequency, "1"}, {ec::kSize, "1"}};
  EXPECT_EQ(rules.Save(texts, std::string(128, 'a')).refusedField, ec::kTemplate);
  std::string chinese;
  // The character takes 3 bytes in UTF-8 but 2 in GBK, so 64 of them make 128 bytes against a
  // limit of 127.
  for (int i = 0; i < 64; ++i) chinese += "测";
  EXPECT_EQ(rules.Save(texts, chinese).refusedField, ec::kTemplate) << "64 characters are 128 bytes in the file";
  EXPECT_EQ(Stored("RecogniseMode"), "Pad");
  // substr(3) drops one whole UTF-8 character. The remaining 63 are 126 GBK bytes and fit,
  // although the string is still 189 bytes in memory. The next line tests the limit itself, 127.
  EXPECT_TRUE(rules.Save(texts, chinese.substr(3)).saved);
  EXPECT_TRUE(rules.Save(texts, std::string(127, 'a')).saved);
}

// The refusals of Save speak the interface language.
TEST_F(EnergyCheckTest, SaveRefusalsSpeakTheInterfaceLanguage) {
  // The language is global to the process, so it is put back at the end for the tests that follow.
  // The loop uses EXPECT and not ASSERT, which would return before that.
  const int before = res::InterfaceLanguage();
  settings::CEnergyCheckSettings rules(fx.store, nullptr, fx.dir.Path());
  const std::map<int, std::string> notANumber{{ec::kX, "x"}, {ec::kY, "1"}, {ec::kFrequency, "1"}, {ec::kSize, "1"}};
  // 1.5 is a valid number but not a valid frequency, so it must get the integer message and not
  // the number message.
  const std::map<int, std::string> notAnInteger{{ec::kX, "1"}, {ec::kY, "1"}, {ec::kFrequency, "1.5"}, {ec::kSize, "1"}};
  const std::map<int, std::string> good{{ec::kX, "1"}, {ec::kY, "1"}, {ec::kFrequency, "1"}, {ec::kSize, "1"}};
  const struct {
    int language;
    const char* number;
    const char* integer;
    const char* name;
  } cases[] = {
      {1, "请输入一个数字!", "请输入一个整数。", "识别模板名称超过127字节："},
      {2, "請輸入一個數字!", "請輸入一個整數。", "識別範本名稱超過127位元組："},
      {0, "Please enter a number.", "Please enter an integer.", "The recognition template name is longer than 127 bytes: "},
  };
  for (const auto& c : cases) {
    // Switched after rules was built: the texts have to be chosen at each Save, not in the
    // constructor.
    res::SetInterfaceLanguage(c.language);
    EXPECT_EQ(rules.Save(notANumber, "Pad").message, c.number) << c.language;
    EXPECT_EQ(rules.Save(notAnInteger, "Pad").message, c.integer) << c.language;
    // The refused name is appended to the message, so the user sees which template was meant.
    EXPECT_EQ(rules.Save(good, std::string(128, 'a')).message, c.name + std::string(128, 'a')) << c.language;
  }
  res::SetInterfaceLanguage(before);
}

}  // namespace
