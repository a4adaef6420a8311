/*
 * Runs CCapTaskMgr on a simulated machine with a scripted laser, power meter and camera. ReelLaser
 * puts in the laser and feeds meter readings from a queue; its subclasses change the hardware
 * number through HwConf.dat or add a camera that recognises what was marked. Tests set parameters
 * in the shared store, call the manager and compare what reached the devices. The simulated
 * machine and the interface language outlive a single test, so fixtures and tests put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <set>

#include "app/res/string_table.h"
#include "app/devices/laser_phony.h"
#include "app/lines/cap_task_mgr.h"
#include "app/motion/vision_device.h"
#include "platform/machine/machine.h"
#include "app/process/process_test_support.h"

namespace {

using process_test::SimulatedPanel;

// A laser that counts what it is given and reports a scripted status code.
class CountingLaser : public LASER_PHONY {
 public:
  // Each call is recorded, so a test can tell a command that was held back from one sent again
  // with the same value.
  int SetPower(double percent) override {
    powers.push_back(percent);
    return 1;
  }
  int SetFrequency(int hz) override {
    frequencies.push_back(hz);
    return 1;
  }
  int GetErrorCode() override { return code; }
  double GetPower() override { return reads; }
  std::vector<double> powers;
  double reads = 0;
  std::vector<int> frequencies;
  int code = 0;
};

// Base fixture: a manager wired to the simulated cutter, with the meter and the stored layer power
// replaced by containers the tests fill and read.
class ReelLaser : public SimulatedPanel {
 protected:
  void SetUp() override {
    SimulatedPanel::SetUp();
    auto owned = std::make_unique<CountingLaser>();
    // The cutter takes ownership, so this raw pointer is valid only as long as the cutter keeps
    // that laser.
    laser = owned.get();
    cutter->SetLaser(std::move(owned));
    // Mode 3 leads CheckPower to the single detector; another mode would measure two heads or
    // nothing.
    store->DevicePara.Info.AxisCtrlMode = 3;
    store->DevicePara.Info.LaserStabyTime = 10;
    store->ControlPara.Info.PowerTurnOver = 0;
    TReelServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.prompts = &prompts;
    // Readings are used up in order, one per measurement. An empty queue reads 0 W, so a test that
    // queues too few sees a low power and not a crash.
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
    // The manager holds raw pointers to the store, the cutter and the prompts, so it goes before
    // the panel is torn down.
    mgr.reset();
    SimulatedPanel::TearDown();
  }
  // The table is copied, changed and set back as a whole, which leaves the other layers and the
  // other fields of layer 1 as they were.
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

// The counts are running totals and each case builds on the one before, so the order of the table
// matters. The comparison is with the value last sent: 50021 is only 11 above the previous case
// but 21 above the 50000 the laser holds.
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
  // Power moves by 0.1 and frequency by 1, both below the thresholds, so only the force flag can
  // explain the third command.
  Layer1(40.7, 50022);
  mgr->PrepareLaser(1, 1);
  EXPECT_EQ(laser->powers.size(), 3u) << "force sends whatever changed";
  EXPECT_EQ(mgr->m_laserSetupDone.load(), 1);
}

// The same line on a machine whose HwConf.dat names another laser type.
class ReelLaserOfType : public ReelLaser {
 protected:
  explicit ReelLaserOfType(int type) : type_(type) {}
  void EditMachineFiles() override {
    // The file is cut to nothing and then holds just the number in decimal.
    std::ofstream(home / "HwConf.dat", std::ios::binary | std::ios::trunc) << type_;
  }

 private:
  int type_;
};

class ReelLaserType32 : public ReelLaserOfType {
 protected:
  // TEST_F builds its fixture without arguments, so each hardware number needs a class of its own.
  ReelLaserType32() : ReelLaserOfType(32) {}
};

class ReelLaserType38 : public ReelLaserOfType {
 protected:
  ReelLaserType38() : ReelLaserOfType(38) {}
};

// Codes 1 and 26 are faults, while 0, 15 and 30 let the line run. The number inside the text is
// not the code: code 26 yields the text numbered 30, yet code 30 itself passes. The arguments 0, 0
// send no settings and only run the status check.
TEST_F(ReelLaserType32, StatusCodesOfTheLaserStopTheLine) {
  ASSERT_EQ(cutter->Factory()->HardwareNumber(), 32);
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

TEST_F(ReelLaserType32, TheFaultSpeaksTheInterfaceLanguage) {
  // The language is global, so it is saved here and restored at the end. The loop uses EXPECT and
  // not ASSERT, which lets the restoring line run after a mismatch.
  const int saved = res::InterfaceLanguage();
  const struct {
    int language;
    const char* fault;
  } cases[] = {{1, "华快激光器：30 种子源频率失锁，不能加工"},
               {2, "華快雷射：30 種子源頻率失鎖，不能加工"},
               {3, "Huakuai laser: 30 seed source frequency lock lost; the job cannot be cut"}};
  laser->code = 26;
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    mgr->PrepareLaser(0, 0);
    EXPECT_EQ(mgr->m_laserReady.load(), 0);
    EXPECT_EQ(mgr->LaserFault(), c.fault) << c.language;
  }
  res::SetInterfaceLanguage(saved);
}

// The tolerance is 5 to either side of the set 50: 54.9 and 45.1 are off by 4.9 and pass, 55.2 is
// off by 5.2 and fails.
TEST_F(ReelLaserType38, ThePowerReadBackMustMatchTheSetPower) {
  // With InterfaceMode at 0 the expected power comes from ControlPara, not from layer 1.
  store->DevicePara.Info.InterfaceMode = 0;
  store->ControlPara.Info.Power = 50;
  struct Case {
    double read;
    int ready;
  } cases[] = {{50, 1}, {54.9, 1}, {45.1, 1}, {55.2, 0}, {30, 0}};
  for (const Case& c : cases) {
    laser->reads = c.read;
    mgr->PrepareLaser(0, 0);
    EXPECT_EQ(mgr->m_laserReady.load(), c.ready) << c.read;
    if (!c.ready) {
      EXPECT_EQ(mgr->LaserFault(), "国神激光器功率报警不能加工");
    }
  }
}

// GlobalPara.ini's LaserType is the cleaning pass's kind: it never selects a laser check.
TEST_F(ReelLaser, TheCleaningPassTypeSelectsNoLaserCheck) {
  ASSERT_EQ(cutter->Factory()->HardwareNumber(), 31);
  for (int type : {32, 38}) {
    store->GlobalPara.Info.LaserType = type;
    // Code 1 is a fault on hardware 32, so a ready result here shows that the code was not
    // consulted.
    laser->code = 1;
    laser->reads = 0;
    mgr->PrepareLaser(0, 0);
    EXPECT_EQ(mgr->m_laserReady.load(), 1) << type;
    EXPECT_EQ(mgr->LaserFault(), "") << type;
  }
}

// CheckPower comes before CompensatePower in both rounds because it sets the direction; the
// reading of 9 W against 10 W makes it step upwards.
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
  // Two readings suffice: 97.5 % and 100 % are measured, and the next step, 102.5 %, leaves the
  // range before the meter is asked.
  meter = {9.1, 9.2};
  EXPECT_FALSE(mgr->CompensatePower());
  EXPECT_TRUE(stored.empty());
  d.UsePowerAutoOffset = 0;
  EXPECT_FALSE(mgr->CompensatePower()) << "without automatic offset nothing is tried";
}

}  // namespace

namespace {

// The camera of the simulated machine sees fiducials only: this one first turns what
// the laser marked into a fiducial at the middle of the marked vectors, so it finds
// the test pattern exactly where the laser put it.
class PatternCamera : public IR_LMI_HEXSIGHT {
 public:
  // The circles lie about one centre, so the middle of their bounding box is that centre whatever
  // their number. The fiducial has to exist before the base class takes the picture.
  int SetRecoPictureData(int value) override {
    const auto marked = platform::machine::Machine::Instance().Marked();
    // With nothing marked no fiducial is added, which is how the case without repeats comes to
    // fail.
    if (!marked.empty()) {
      // The limits start inverted, far outside the field, so the first vector replaces them.
      double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
      for (const auto& v : marked) {
        minX = std::min({minX, v.x0, v.x1});
        maxX = std::max({maxX, v.x0, v.x1});
        minY = std::min({minY, v.y0, v.y1});
        maxY = std::max({maxY, v.y0, v.y1});
      }
      platform::machine::Machine::Instance().AddFiducial({(minX + maxX) / 2, (minY + maxY) / 2, "pattern"});
    }
    return IR_LMI_HEXSIGHT::SetRecoPictureData(value);
  }
  int SelectCamera(int camera) override {
    selected.push_back(camera);
    return IR_LMI_HEXSIGHT::SelectCamera(camera);
  }
  int LoadParaFile(const std::string& path, int a, int b) override {
    loaded.push_back(path);
    return IR_LMI_HEXSIGHT::LoadParaFile(path, a, b);
  }
  std::vector<int> selected;
  std::vector<std::string> loaded;
};

// Adds a pattern-finding camera to ReelLaser and gives the settings and the simulated machine the
// same camera offset, without which the pattern would not lie under the camera after the move.
class ReelCameraCheck : public ReelLaser {
 protected:
  void SetUp() override {
    ReelLaser::SetUp();
    auto owned = std::make_unique<PatternCamera>();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a camera
    // that did not open.
    ASSERT_EQ(owned->InitAndOpen(), 1);
    camera = owned.get();
    cutter->SetVision(std::move(owned));
    TDeviceParaInfo& d = store->DevicePara.Info;
    // With the mark at 50, 40 the platform has to go to 20, 60 for the camera to see it, less any
    // origin.
    d.OBSC_X = 30;
    d.OBSC_Y = -20;
    d.LeftCCDID = 0;
    d.RightCCDID = 1;
    store->GlobalPara.Info.RecognizeDelay = 0;
    TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
    c.MarkCodePosX = 50;
    c.MarkCodePosY = 40;
    c.MarkSize = 0.05;
    c.UseMarkFill = 0;
    c.RecogniseMode = std::string("Default");
    platform::machine::Machine& m = platform::machine::Machine::Instance();
    m.ClearFiducials();
    m.ClearMarked();
    // The camera sits where the settings say it does.
    m.SetCameraOffset(d.OBSC_X, d.OBSC_Y);
  }
  void TearDown() override {
    // The machine is a single shared instance, so fiducials and camera offset would otherwise
    // carry over into later tests.
    platform::machine::Machine::Instance().ClearFiducials();
    platform::machine::Machine::Instance().SetCameraOffset(0, 0);
    ReelLaser::TearDown();
  }
  void Repeats(int n) {
    TLayerCutTable layers = cutter->CutParameters();
    layers[1].RepeatCnt = n;
    cutter->SetCutParameters(layers);
  }
  PatternCamera* camera = nullptr;
};

// Checks the marked geometry, the cameras used and the result together. The last case runs in mode
// 2 but lists only camera 0, because the first failure ends the check.
TEST_F(ReelCameraCheck, ThePatternIsMarkedAtTheCodePositionAndFoundByEachCamera) {
  struct Case {
    const char* name;
    int fill, repeats, workMode;
    bool result;
    std::set<int> radii;  // hundredths of a mm
    std::vector<int> cameras;
  } cases[] = {
      {"outer circle only", 0, 1, 0, true, {5}, {0}},
      {"filled", 1, 1, 0, true, {1, 2, 3, 4, 5}, {0}},
      {"both heads", 0, 2, 2, true, {5}, {0, 1}},
      {"no repeats mark nothing", 0, 0, 2, false, {}, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    platform::machine::Machine& m = platform::machine::Machine::Instance();
    m.ClearFiducials();
    m.ClearMarked();
    camera->selected.clear();
    store->CoilAutoProc.Info.UseMarkFill = k.fill;
    // A diameter of 0.1 gives the outer radius 0.05, the 5 in the table; filling adds 1 to 4.
    store->CoilAutoProc.Info.MarkSize = 0.1;
    Repeats(k.repeats);
    mgr->SetRunWorkMode(k.workMode);
    CThreadRunner runner;
    EXPECT_EQ(mgr->CheckPowerByVision(&runner), k.result);
    EXPECT_EQ(camera->selected, k.cameras);
    // The parameter keeps the camera selected last, also after a failure.
    EXPECT_EQ(store->DevicePara.Info.UsingCCDID.Get(), k.cameras.back());
    std::set<int> radii;
    for (const auto& v : m.Marked()) {
      const double r = std::hypot(v.x0 - 50, v.y0 - 40);
      // Rounded to the nearest hundredth, since plain truncation could turn 0.04999 into 4. The
      // set folds the many vectors of a circle, and its repeats, into one entry.
      radii.insert(static_cast<int>(std::lround(r * 100)));
    }
    EXPECT_EQ(radii, k.radii) << "circles about the mark code position";
  }
  EXPECT_TRUE(prompts.Shown("Recognise direction faile")) << "nothing marked, nothing found";
}

// Maps each mode to the file that should be loaded; an empty file means that LoadParaFile must not
// be called at all. The default is recognised in either case, by its Chinese name and for an empty
// mode.
TEST_F(ReelCameraCheck, TheTemplateComesFromTheRecogniseMode) {
  const std::string dir = home.Path();
  struct Case {
    std::string mode, file;
  } cases[] = {{"Default", dir + "/HexSightPara.ini"},
               {"DEFAULT", dir + "/HexSightPara.ini"},
               {"默认", dir + "/HexSightPara.ini"},
               {"", dir + "/HexSightPara.ini"},
               {"Ring7", dir + "/VisionData/Ring7.ini"},
               {"../../etc/x", ""},
               {"a\\b", ""}};
  for (const Case& k : cases) {
    camera->loaded.clear();
    store->CoilAutoProc.Info.RecogniseMode = k.mode;
    // The return value is ignored because only the requested path matters here, not whether a
    // pattern was found.
    mgr->RecogniseDirection();
    if (k.file.empty()) {
      EXPECT_TRUE(camera->loaded.empty()) << k.mode << ": a name leaving the folder is not loaded";
    } else {
      ASSERT_EQ(camera->loaded.size(), 1u) << k.mode;
      // Both paths are normalised first, so differences in how they were joined do not count.
      EXPECT_EQ(std::filesystem::path(camera->loaded[0]).lexically_normal(), std::filesystem::path(k.file).lexically_normal())
          << k.mode;
    }
  }
}

}  // namespace
