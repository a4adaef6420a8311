#include <gtest/gtest.h>

#include <deque>

#include "app/devices/laser_phony.h"
#include "app/lines/cap_task_mgr.h"
#include "app/process/process_test_support.h"

namespace {

using process_test::SimulatedPanel;

// A laser that counts what it is given and reports a scripted status code.
class CountingLaser : public LASER_PHONY {
 public:
  int SetPower(double percent) override {
    powers.push_back(percent);
    return 1;
  }
  int SetFrequency(int hz) override {
    frequencies.push_back(hz);
    return 1;
  }
  int GetErrorCode() override { return code; }
  std::vector<double> powers;
  std::vector<int> frequencies;
  int code = 0;
};

class ReelLaser : public SimulatedPanel {
 protected:
  void SetUp() override {
    SimulatedPanel::SetUp();
    auto owned = std::make_unique<CountingLaser>();
    laser = owned.get();
    cutter->SetLaser(std::move(owned));
    store->DevicePara.Info.AxisCtrlMode = 3;
    store->DevicePara.Info.LaserStabyTime = 10;
    store->ControlPara.Info.PowerTurnOver = 0;
    TReelServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.prompts = &prompts;
    s.readPowerMeter = [this](int) {
      if (meter.empty()) return 0.0;
      const double w = meter.front();
      meter.pop_front();
      return w;
    };
    s.storeLayerPower = [this](int percent) { stored.push_back(percent); };
    mgr = std::make_unique<CCapTaskMgr>(s);
  }
  void TearDown() override {
    mgr.reset();
    SimulatedPanel::TearDown();
  }
  void Layer1(double power, int freq) {
    TLayerCutTable layers = cutter->CutParameters();
    layers[1].Power = power;
    layers[1].Freq = freq;
    cutter->SetCutParameters(layers);
  }

  CountingLaser* laser = nullptr;
  std::deque<double> meter;
  std::vector<int> stored;
  std::unique_ptr<CCapTaskMgr> mgr;
};

TEST_F(ReelLaser, SmallChangesAreNotResentBetweenSheets) {
  Layer1(40, 50000);
  mgr->PrepareLaser(1, 1);
  ASSERT_EQ(laser->powers, (std::vector<double>{40}));
  struct Case {
    double power;
    int freq;
    size_t powers, frequencies;
  } cases[] = {
      {40.5, 50010, 1, 1},  // within 0.5 % and 10 Hz: nothing sent
      {40.6, 50010, 2, 1},
      {40.6, 50021, 2, 2},
  };
  for (const Case& c : cases) {
    Layer1(c.power, c.freq);
    mgr->PrepareLaser(0, 1);
    EXPECT_EQ(laser->powers.size(), c.powers) << c.power;
    EXPECT_EQ(laser->frequencies.size(), c.frequencies) << c.freq;
  }
  Layer1(40.7, 50022);
  mgr->PrepareLaser(1, 1);
  EXPECT_EQ(laser->powers.size(), 3u) << "force sends whatever changed";
  EXPECT_EQ(mgr->m_laserSetupDone.load(), 1);
}

TEST_F(ReelLaser, TypeThirtyTwoStatusCodes) {
  store->GlobalPara.Info.LaserType = 32;
  struct Case {
    int code;
    int ready;
    std::string fault;
  } cases[] = {{0, 1, ""}, {30, 1, ""}, {15, 1, ""}, {1, 0, "华快激光器：1 FPGA 通信异常，不能加工"},
               {26, 0, "华快激光器：30 种子源频率失锁，不能加工"}};
  for (const Case& c : cases) {
    laser->code = c.code;
    mgr->PrepareLaser(0, 0);
    EXPECT_EQ(mgr->m_laserReady.load(), c.ready) << c.code;
    if (!c.ready) {
      EXPECT_EQ(mgr->LaserFault(), c.fault);
    }
  }
}

TEST_F(ReelLaser, CompensationStepsUntilThePowerPassesTheReference) {
  TDeviceParaInfo& d = store->DevicePara.Info;
  d.RefPower = 10;
  d.PowerMaxOffset = 0.5;
  d.UsePowerAutoOffset = 1;
  d.PowerAutoOffsetStep = 2.5;
  d.PowerAutoOffset = 0.5;
  Layer1(40, 50000);
  meter = {9.0};
  EXPECT_FALSE(mgr->CheckPower()) << "9 W against 10 W ± 0.5";
  // Low: 42.5 %, 45 % measured below the reference, 47.5 % above it.
  meter = {9.4, 9.8, 10.2};
  EXPECT_TRUE(mgr->CompensatePower());
  EXPECT_EQ(stored, (std::vector<int>{47})) << "kept as a whole percent";
  // Reaching 100 % without passing the reference fails and stores nothing.
  stored.clear();
  Layer1(95, 50000);
  meter = {9.0};
  EXPECT_FALSE(mgr->CheckPower());
  meter = {9.1, 9.2};
  EXPECT_FALSE(mgr->CompensatePower());
  EXPECT_TRUE(stored.empty());
  d.UsePowerAutoOffset = 0;
  EXPECT_FALSE(mgr->CompensatePower()) << "without automatic offset nothing is tried";
}

}  // namespace
