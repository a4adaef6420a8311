// The fly-cutting parameter dialog driven like the operator: one tab on a controller
// without the two-dimensional board, unlock by password, apply into FlyCutPara.ini,
// the refusals of a wrong password and a missing right, and a cancelled prompt.
#include "app/executor/dialogs/fly_cut_dialog.h"

#include <QApplication>
#include <filesystem>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/executor/executor_test_util.h"
#include "platform/core/profile.h"

namespace {

using executor_test::ScriptedMcc;
using executor_test::StoreFixture;
using namespace fly_cut_ids;

// QApplication keeps references to argc and argv, so they must outlive it and cannot be locals of
// SetUpTestSuite.
int FlyArgc = 1;
char FlyArg0[] = "fly_cut_dialog_test";
char* FlyArgv[] = {FlyArg0, nullptr};

class FlyCutDialog : public ::testing::Test, public StoreFixture {
protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process, so one that already exists is reused.
        if (!QApplication::instance()) new QApplication(FlyArgc, FlyArgv);
    }
    void SetUp() override {
        params::test::WriteFile(dir / "FlyCutPara.ini", "");
        store->FlyCutPara.Load();
        // A known start value of 1 lets a test tell an applied distance from the original.
        store->FlyCutPara.Info.FlyDist = 1;
        // This version text lacks the "5-S]" part, so the dialog gets one tab unless a test
        // changes the reply.
        mcc.Reply("VER", {"MCC:20220315"});
    }
    void TearDown() override {
        // The dialog works on the store and the scripted controller, so it goes first, while both
        // still exist.
        dialog.reset();
        CLogger::DestroyInstance();
    }
    void Open() {
        TUnlockServices services;
        // The lambda reads typed at the moment of the click, so a test can change the answer after
        // Open. An empty optional stands for a cancelled prompt.
        services.askPassword = [this]() -> std::optional<std::string> { return typed; };
        // Grants only right 310, and only while hasRight is set; a request for another number is
        // refused.
        services.hasRight = [this](int right) { return right == 310 && hasRight; };
        dialog = std::make_unique<CFlyCutParameterDlg>(*store, &mcc, services);
        // Set after the constructor has built the page, yet the page's messages still arrive here
        // through the container's forwarder.
        dialog->SetMessageSink(
            [this](const std::string& text, int ms, EDeviceNoticeIcon) { messages.push_back({text, ms}); });
        dialog->show();
        dialog->ShowFirstTab();
    }
    // Both type and number must match. Of several matches findChild returns the one nearest to w,
    // which matters for 1937, used by the container and the page alike.
    template <class T>
    T* In(QWidget* w, int id) {
        return w->findChild<T*>(QString::number(id));
    }
    QLineEdit* Edit(int id) { return In<QLineEdit>(dialog->Page(), id); }

    ScriptedMcc mcc;
    std::unique_ptr<CFlyCutParameterDlg> dialog;
    std::optional<std::string> typed;
    bool hasRight = false;
    std::vector<std::pair<std::string, int>> messages;
};

TEST_F(FlyCutDialog, ControllerWithoutTheTwoDimensionalBoardGetsOneTabAndForcesOneDimensionalFly) {
    // Starts from the two-dimensional type, so the 0 expected below proves that opening changed
    // it.
    Dev().FlyCutType = 1;
    Open();
    EXPECT_EQ(In<QTabWidget>(dialog.get(), kTabs)->count(), 1);
    EXPECT_EQ(Dev().FlyCutType, 0);
    EXPECT_FALSE(In<QCheckBox>(dialog.get(), kUseOnTheFly)->isVisible());
    // The added "5-S]" is the only difference in the reply, and a second dialog on the same store
    // and controller now gets both tabs.
    mcc.Reply("VER", {"MCC:20220315 5-S]"});
    CFlyCutParameterDlg both(*store, &mcc, {});
    EXPECT_EQ(In<QTabWidget>(&both, kTabs)->count(), 2);
}

TEST_F(FlyCutDialog, UnlockWithThePasswordThenApplyStoresTheFlyDistance) {
    Open();
    EXPECT_FALSE(Edit(2071)->isEnabled()) << "locked until unlocked";
    // hasRight is still false here, so this also shows that the one-dimensional page opens with
    // the password alone.
    typed = "mop947";
    QTest::mouseClick(In<QPushButton>(dialog->Page(), kUnlock), Qt::LeftButton);
    ASSERT_TRUE(Edit(2071)->isEnabled());
    // The field holds "1" from SetUp with the cursor at its end; without clear the keys would make
    // it "12.5".
    Edit(2071)->clear();
    QTest::keyClicks(Edit(2071), "2.5");
    QTest::mouseClick(In<QPushButton>(dialog->Page(), kApply), Qt::LeftButton);
    // The file holds the distance with four decimals, although the field shows it as 2.5.
    EXPECT_EQ(platform::profile::GetString(store->FlyCutPara.Path(), "PLATFLY", "FlyDist", ""), "2.5000");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first, "保存成功");
    // Shown again through its command, the page starts locked.
    dialog->ShowFirstTab();
    EXPECT_FALSE(Edit(2071)->isEnabled());
}

TEST_F(FlyCutDialog, WrongPasswordMissingRightAndCancelledPromptLeaveThePagesLocked) {
    Open();
    typed = "guess";
    QTest::mouseClick(In<QPushButton>(dialog->Page(), kUnlock), Qt::LeftButton);
    EXPECT_FALSE(Edit(2071)->isEnabled());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(std::string("密码错误不能修改相关参数"), 500));

    // An empty optional plays the cancelled prompt: the page stays locked and the message count
    // stays at 1.
    typed.reset();
    QTest::mouseClick(In<QPushButton>(dialog->Page(), kUnlock), Qt::LeftButton);
    EXPECT_FALSE(Edit(2071)->isEnabled());
    EXPECT_EQ(messages.size(), 1u) << "a cancelled prompt says nothing";

    typed = "mop947";
    // The Advanced button works while the page is locked. The advanced page is created by this
    // click, so Advance() is null before it.
    QTest::mouseClick(In<QPushButton>(dialog->Page(), kAdvanceButton), Qt::LeftButton);
    CFlyAdvanceParaDlg* advance = dialog->Page()->Advance();
    ASSERT_NE(advance, nullptr);
    QTest::mouseClick(In<QPushButton>(advance, kUnlock), Qt::LeftButton);
    EXPECT_FALSE(In<QLineEdit>(advance, 2072)->isEnabled());
    EXPECT_EQ(messages.back(), std::make_pair(std::string("当前用户没有操作权限"), 1000));
    // Only the right changes between the two clicks, which pins the earlier refusal on it and not
    // on the password.
    hasRight = true;
    QTest::mouseClick(In<QPushButton>(advance, kUnlock), Qt::LeftButton);
    EXPECT_TRUE(In<QLineEdit>(advance, 2072)->isEnabled());
}

TEST_F(FlyCutDialog, FailedSaveSaysSoAndNeverThatItSaved) {
    Open();
    typed = "mop947";
    QTest::mouseClick(In<QPushButton>(dialog->Page(), kUnlock), Qt::LeftButton);
    // A folder where the file should be: the save cannot write.
    std::filesystem::remove(store->FlyCutPara.Path());
    // The file is removed first because a directory cannot be created over it. Writing to a path
    // that is a directory then fails.
    std::filesystem::create_directory(store->FlyCutPara.Path());
    QTest::mouseClick(In<QPushButton>(dialog->Page(), kApply), Qt::LeftButton);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first, "保存失败");
    // Goes through all messages and not just the last, so a success notice sent before the failure
    // would be caught too.
    for (const auto& m : messages) EXPECT_NE(m.first, "保存成功");
}

TEST_F(FlyCutDialog, EnhancedFlyNeedsANewControllerAndACapableBoard) {
    // An empty message marks an accepted switch, and stays is the state expected afterwards. The
    // first case is one day short of 20231012 and is refused despite a capable board; the second
    // has a new enough controller but a board that is not capable.
    struct Case {
        const char* version;
        bool capable, on;
        const char* message;
        bool stays;
    } cases[] = {{"MCC:20231011", true, true, "升级MCC到20231012以上版本", false},
                 {"MCC:20240101", false, true, "需要升级FPGA版本，此板卡FPGA-1", false},
                 {"MCC:20240101", true, true, "", true},
                 {"MCC:20240101", true, false, "", false}};
    for (const Case& c : cases) {
        mcc.Reply("VER", {c.version});
        // Drops the commands of the previous case, so the count below covers this case alone.
        mcc.ClearCommands();
        CFlyCutRules rules(*store, &mcc);
        TUnlockServices services;
        services.boardCapable = [&c] { return c.capable; };
        services.boardText = "FPGA-1";
        std::string message;
        // message[0] == 0 is true for an empty text, so the call must return true exactly when no
        // refusal is expected.
        EXPECT_EQ(rules.ToggleEnhancedFly(c.on, services, &message), c.message[0] == 0) << c.version;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(rules.page.EnhancedFly, c.stays ? 1 : 0);
        // Switching on sends I10=500 and switching off I10=100, once each; a refused switch must
        // send nothing to the controller.
        const int sent = mcc.CountOf(c.on ? "I10=500" : "I10=100");
        EXPECT_EQ(sent, c.message[0] == 0 ? 1 : 0) << c.version;
    }
}

// The refusals of the enhanced fly speak the interface language.
TEST_F(FlyCutDialog, EnhancedFlyRefusalsComeInTheInterfaceLanguage) {
    struct Case {
        int language;
        const char* oldController;
        const char* oldBoard;
    } cases[] = {{1, "升级MCC到20231012以上版本", "需要升级FPGA版本，此板卡FPGA-1"},
                 {2, "升級MCC到20231012以上版本", "需要升級FPGA版本，此板卡FPGA-1"},
                 {0, "Upgrade the MCC to a version of 20231012 or later", "An FPGA upgrade is needed on this board: FPGA-1"}};
    for (const Case& c : cases) {
        store->Settings.Info.Language = c.language;
        CFlyCutRules rules(*store, &mcc);
        TUnlockServices services;
        // The board is incapable for both calls, so getting the controller's message first shows
        // that the version is checked before the board.
        services.boardCapable = [] { return false; };
        services.boardText = "FPGA-1";
        std::string message;
        mcc.Reply("VER", {"MCC:20231011"});
        EXPECT_FALSE(rules.ToggleEnhancedFly(true, services, &message));
        EXPECT_EQ(message, c.oldController) << c.language;
        // The rules object is the same as for the first call, so the switch must pick up the new
        // version and not hold on to an earlier one.
        mcc.Reply("VER", {"MCC:20240101"});
        EXPECT_FALSE(rules.ToggleEnhancedFly(true, services, &message));
        EXPECT_EQ(message, c.oldBoard) << c.language;
    }
}

TEST_F(FlyCutDialog, PasswordIsASettingWithItsDefault) {
    // No password has been set yet, so the default comes back. The second call, after the file is
    // written, must return the new value, which rules out caching the first result.
    EXPECT_EQ(CFlyCutRules::LoadPassword(), "mop947");
    params::test::WriteFile(dir / "ProcessPanel.ini", "[SETTINGS]\r\nFlyParaPassword=own123\r\n");
    EXPECT_EQ(CFlyCutRules::LoadPassword(), "own123");
}

}  // namespace
