// The power map dialog driven like the operator: a step acquisition that fits and saves,
// a refused save, a table acquisition, and closing the dialog while the worker runs.
#include "app/executor/dialogs/power_map_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <mutex>

#include "app/executor/executor_test_util.h"
#include "platform/core/profile.h"

namespace {

using executor_test::StoreFixture;
using namespace power_map_ids;

/// A machine whose meter reads twice the analog voltage; it can hold each reading
/// until released (a measurement in progress).
class MeterMachine : public IPowerMapMachine {
public:
    bool MoveToDetector(int) override { return true; }
    void SetLaser(int, double) override {}
    void SetAnalog(int, double volts) override {
        std::lock_guard<std::mutex> lock(mutex);
        last = volts;
    }
    void LaserOn() override { ++on; }
    void LaserOff() override { ++off; }
    // Counts the reading and wakes the test before it waits, so the test knows a measurement is in
    // progress. The wait gives up the mutex, which lets the test clear hold. At 2 V the result is
    // 4 W.
    double ReadPower() override {
        std::unique_lock<std::mutex> lock(mutex);
        ++readings;
        changed.notify_all();
        changed.wait(lock, [this] { return !hold; });
        return last * 2;
    }
    void AnalogOff() override { ++analogOff; }
    // Returns at once, so the steadying and cooling times add nothing to the test's duration.
    void SleepMs(int) override {}

    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    double last = 0;
    // Atomic because the worker thread counts while the test thread reads.
    std::atomic<int> on{0}, off{0}, analogOff{0}, readings{0};
};

// QApplication keeps references to these, so they must live as long as it does and cannot be
// locals.
int Argc = 1;
char Arg0[] = "power_map_dialog_test";
char* Argv[] = {Arg0, nullptr};

class PowerMapDialog : public ::testing::Test, public StoreFixture {
protected:
    static void SetUpTestSuite() {
        // Qt allows one application object per process, so an existing one is reused and it is not
        // deleted between suites.
        if (!QApplication::instance()) new QApplication(Argc, Argv);
    }
    void SetUp() override {
        params::test::WriteFile(dir / "PowerMapTables.ini", "");
        // Set before the dialog is built. With 5 V as the maximum, 3.5 V gives the 70 percent
        // expected below.
        Dev().MaxAnalogVolt = 5;
        dialog = std::make_unique<CPowerMapDialog>(*store, machine);
        dialog->SetMessageSink([this](const std::string& text, bool, int) { messages.push_back(text); });
        // isVisible is false for every child of a hidden window, so the visibility checks mean
        // something only once the dialog is shown.
        dialog->show();
    }
    void TearDown() override {
        // The dialog goes first: its destructor may still stop a worker, use the machine and write
        // to the log.
        dialog.reset();
        CLogger::DestroyInstance();
    }
    template <class T>
    T* Control(int id) {
        return dialog->findChild<T*>(QString::number(id));
    }
    void Type(int id, const QString& text) {
        auto* e = Control<QLineEdit>(id);
        // Without clearing, the keys would be added to the number ShowMembers put there.
        e->clear();
        QTest::keyClicks(e, text);
    }
    bool Shown(const std::string& text) const {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }

    MeterMachine machine;
    std::unique_ptr<CPowerMapDialog> dialog;
    std::vector<std::string> messages;
};

TEST_F(PowerMapDialog, OneKeyAcquisitionFitsTheTargetsAndSavesTheTable) {
    Type(kStep, "0.5");
    Type(kPowerFirst + 0, "4");   // 2 V gives 4 W
    Type(kPowerFirst + 1, "7.2"); // closest 7 W at 3.5 V
    QTest::mouseClick(Control<QPushButton>(kAcquire), Qt::LeftButton);
    ASSERT_TRUE(dialog->WaitForAcquisition(10000));
    // 5 V in steps of 0.5 V makes ten readings. For the 7.2 W target, 3.5 V gives 7 W (0.2 off)
    // and 4 V gives 8 W (0.8 off), so 3.5 V wins.
    EXPECT_EQ(machine.readings, 10);
    EXPECT_EQ(Control<QLineEdit>(kAnalogFirst + 0)->text(), "2");
    EXPECT_EQ(Control<QLineEdit>(kAnalogFirst + 1)->text(), "3.5");
    EXPECT_EQ(Control<QLineEdit>(kPercentFirst + 1)->text(), "70");
    EXPECT_TRUE(Shown("保存成功"));
    EXPECT_EQ(Control<QPushButton>(kAcquire)->text(), "一键获取");
    EXPECT_TRUE(Control<QPushButton>(kSave)->isEnabled());
    const auto path = store->PowerMapTables.Path();
    // Keys count rows from 0, so Analog1 is the second row. Voltages are stored with four
    // decimals, the step with three.
    EXPECT_EQ(platform::profile::GetString(path, "POWERMAP", "Analog1", ""), "3.5000");
    EXPECT_EQ(platform::profile::GetString(path, "POWERMAPWND", "Step", ""), "0.500");
}

TEST_F(PowerMapDialog, SaveRefusesAVoltageAboveTheMaximum) {
    Type(kAnalogFirst + 4, "5.5");
    Type(kAnalogFirst + 5, "1.25");
    QTest::mouseClick(Control<QPushButton>(kSave), Qt::LeftButton);
    EXPECT_TRUE(Shown("模拟量不能超过最大值！"));
    EXPECT_TRUE(Shown("保存失败"));
    EXPECT_FALSE(Shown("保存成功"));
    // The valid row reaches the store in memory although the save is refused; the next check shows
    // that its key was not written to the file.
    EXPECT_DOUBLE_EQ(store->PowerMapTables.Analog[5], 1.25);
    EXPECT_EQ(platform::profile::GetString(store->PowerMapTables.Path(), "POWERMAP", "Analog5", "none"), "none");
}

TEST_F(PowerMapDialog, TableModeHidesTheStepAndMeasuresTheRowsOfTheChosenOutput) {
    store->PowerMapTables.TestMode = 0;
    // The rules were loaded when the dialog was built, so changing the store alone would not reach
    // them.
    dialog->Rules().testMode = 0;
    dialog->ShowMembers();
    EXPECT_FALSE(Control<QLineEdit>(kStep)->isVisible());
    EXPECT_FALSE(Control<QLabel>(kStepLabel)->isVisible());
    EXPECT_FALSE(Control<QPushButton>(kLocalFit)->isVisible());
    QTest::mouseClick(Control<QWidget>(kOutput2), Qt::LeftButton);
    // Rows 15 to 29 belong to the second output. Each reads 1.5 V * 2 = 3 W, while row 2 of the
    // first output must stay at 0.
    for (int r = 15; r < 30; ++r) Type(kAnalogFirst + r, "1.5");
    QTest::mouseClick(Control<QPushButton>(kAcquire), Qt::LeftButton);
    ASSERT_TRUE(dialog->WaitForAcquisition(10000));
    EXPECT_EQ(machine.readings, 15);
    EXPECT_EQ(Control<QLineEdit>(kPowerFirst + 20)->text(), "3");
    EXPECT_EQ(Control<QLineEdit>(kPowerFirst + 2)->text(), "0");
}

TEST_F(PowerMapDialog, ClosingWhileTheWorkerRunsStopsItWithTheLaserOffAndNoVoltage) {
    Type(kStep, "0.5");
    {
        std::lock_guard<std::mutex> lock(machine.mutex);
        // Set before the click, so the very first reading blocks and the worker is certain to be
        // running when the dialog closes.
        machine.hold = true;
    }
    QTest::mouseClick(Control<QPushButton>(kAcquire), Qt::LeftButton);
    EXPECT_EQ(Control<QPushButton>(kAcquire)->text(), "停止");
    {
        std::unique_lock<std::mutex> lock(machine.mutex);
        machine.changed.wait(lock, [this] { return machine.readings > 0; });
    }
    // The meter answers while the dialog is already closing.
    std::thread meter([this] {
        // Gives reject time to start waiting. The release needs its own thread, because reject
        // blocks this one until the worker ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard<std::mutex> lock(machine.mutex);
        machine.hold = false;
        machine.changed.notify_all();
    });
    dialog->reject();
    meter.join();
    EXPECT_FALSE(dialog->Acquiring());
    EXPECT_EQ(machine.readings, 1) << "the worker ended after its current measurement";
    // The worker's single shot adds one on and one off, and StopAcquisition adds another off: 1 ==
    // 2 - 1.
    EXPECT_EQ(machine.on, machine.off - 1) << "every shot ended, and the laser switched off again on close";
    // One call comes from StopAcquisition, so at least one more must come from the worker's own
    // ending.
    EXPECT_GE(machine.analogOff, 2);
}

}  // namespace
