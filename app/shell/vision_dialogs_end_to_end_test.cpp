// The vision set-up windows as the operator reaches them: the focus search and the
// grid calibration from their ribbon commands, the camera tab of the device sheet,
// the locate-module selection window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <mutex>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/cam/layer.h"
#include "app/camfiles/job_data.h"
#include "app/devices/laser.h"
#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/factory/factory_services.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/motion/device_factory.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

class VisionDialogsEndToEnd : public shell::test::ProgramTest {
 protected:
  void TearDown() override {
    platform::machine::Machine::Instance().ClearFiducials();
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ProgramTest::TearDown();
  }
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  static void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static void Click(QWidget* root, int id) { QTest::mouseClick(Find<QPushButton>(root, id), Qt::LeftButton); }
  bool Asked(const std::string& text) const {
    for (const auto& p : prompts.Prompts())
      if (p.text == text) return true;
    return false;
  }
};

TEST_F(VisionDialogsEndToEnd, TheFocusSearchCountsItsLinesAndRefusesBadRanges) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(IDD_AUTOFOCUS));
  program.View().Dispatch(ID_BTN_AUTOFOCUS);
  auto* dialog = dynamic_cast<CAutoFocusDialog*>(program.View().Dialogs().Find("CAutoFocusDialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  Type(Find<QLineEdit>(dialog, 1104), "3");
  Click(dialog, 1128);
  EXPECT_EQ(Find<QLineEdit>(dialog, 1126)->text(), "3");
  Type(Find<QLineEdit>(dialog, 1104), "0");
  Click(dialog, 1128);
  EXPECT_EQ(dialog->Lines(), -1);
  EXPECT_TRUE(Asked("数据无效 确保 [END>START]"));
  Click(dialog, 1);
  EXPECT_TRUE(Asked("测试线数无效")) << "the run is refused until recalculated";
  EXPECT_FALSE(dialog->IsRunning());
  dialog->grab().save(QString::fromStdString((home / "auto_focus_dialog.png").string()));
}

TEST_F(VisionDialogsEndToEnd, TheGridCalibrationMeasuresTheSimulatedPlateAndWritesTheZoneTable) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  auto* home_ = program.Frame().Panel()->Control(1038);
  ASSERT_NE(home_, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(home_), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));

  program.View().Dispatch(ID_BTN_DISTRICTCALI);
  auto* dialog = dynamic_cast<CPlatTwoDimensionCaliDlg*>(program.View().Dialogs().Find("CPlatTwoDimensionCaliDlg"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  Type(Find<QLineEdit>(dialog, 1311), "3");
  Type(Find<QLineEdit>(dialog, 1309), "4");
  Type(Find<QLineEdit>(dialog, 1303), "5");
  Type(Find<QLineEdit>(dialog, 1305), "4");
  Type(Find<QLineEdit>(dialog, 3327), "60");
  Type(Find<QLineEdit>(dialog, 3328), "80");
  // The plate's marks where a slightly distorted platform shows them.
  const auto field = [](double x, double y) { return TPoint2d{0.0004 * (x - 60), -0.0003 * (y - 80) + 0.002}; };
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      const double x = 60 + 5 * c, y = 80 - 4 * r;
      const TPoint2d d = field(x, y);
      machine.AddFiducial({x + d.x, y + d.y, "grid"});
    }
  Click(dialog, 1294);
  const bool ended = shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 60000);
  if (!ended) {
    int measured = 0;
    for (const TGridPoint& p : dialog->Grid().Points()) measured += p.measured ? 1 : 0;
    ADD_FAILURE() << "measured " << measured << "\n" << Find<QTextEdit>(dialog, 1288)->toPlainText().toStdString();
    Click(dialog, 1009);
    ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 60000));
    return;
  }
  QCoreApplication::processEvents();
  ASSERT_TRUE(dialog->Grid().AllMeasured());
  for (const TGridPoint& p : dialog->Grid().Points()) {
    const TPoint2d d = field(p.nominalX, p.nominalY);
    EXPECT_NEAR(p.deviationX, d.x, 0.001) << p.row << "," << p.column;
    EXPECT_NEAR(p.deviationY, d.y, 0.001) << p.row << "," << p.column;
  }
  Click(dialog, 1314);
  CDistrictCaliTable table;
  ASSERT_TRUE(table.Load((home / "DistCaliPara.dat").string())) << table.LastError();
  EXPECT_EQ(table.Rows(), 3);
  EXPECT_EQ(table.Columns(), 4);
  dialog->grab().save(QString::fromStdString((home / "grid_calibration_dialog.png").string()));
  machine.ClearFiducials();

  // The next job: once the settings are read again with the grid correction on, a block's
  // platform target is moved by the deviation the calibration measured there.
  auto& dev = app.Params().DevicePara.Info;
  dev.UseTwoDimensionCali = 1;
  dev.DistCaliFile = std::string("DistCaliPara.dat");
  ASSERT_TRUE(app.Params().DevicePara.Save());
  app.Params().LoadAll();
  ASSERT_EQ(app.Params().DevicePara.Info.UseTwoDimensionCali.Get(), 1) << "the written table loads";
  ASSERT_EQ(app.Cutter().DistrictTable().Rows(), 3);
  app.Params().Settings.Info.BlockWidth = 1;
  app.Params().Settings.Info.BlockHeight = 1;
  double ox = 0, oy = 0;
  ASSERT_NE(app.Cutter().ServingMcc(), nullptr);
  app.Cutter().ServingMcc()->GetOrigin1(&ox, &oy);
  DVBlock block;
  block.m_fCenterX = 74 - ox;
  block.m_fCenterY = 73 - oy;
  const auto reach = [&] {
    app.Cutter().MoveToBlock(nullptr, block, 1);
    TPoint2d last{1e9, 1e9}, now{0, 0};
    shell::test::WaitUntil(
        [&] {
          QTest::qWait(150);
          app.Cutter().GetPlatformPosition(&now.x, &now.y);
          const bool still = std::fabs(now.x - last.x) < 1e-7 && std::fabs(now.y - last.y) < 1e-7;
          last = now;
          return still;
        },
        30000);
    return now;
  };
  app.Params().DevicePara.Info.UseTwoDimensionCali = 0;
  const TPoint2d plain = reach();
  app.Params().DevicePara.Info.UseTwoDimensionCali = 1;
  const TPoint2d corrected = reach();
  const TPoint2d d = field(74, 73);
  EXPECT_NEAR(plain.x - corrected.x, d.x, 0.001);
  EXPECT_NEAR(plain.y - corrected.y, d.y, 0.001);
  EXPECT_GT(std::fabs(plain.x - corrected.x), 0.004) << "the correction is there at all";
}

TEST_F(VisionDialogsEndToEnd, TheCameraTabIsLockedUntilThePasswordAndSavesTheOffsets) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  CCorvaneView& view = program.View();
  view.Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kCamera);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr) << "the camera page is installed in the sheet";
  ASSERT_TRUE(page->isVisible());
  EXPECT_FALSE(Find(page, 1179)->isEnabled());
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  ASSERT_TRUE(Find(page, 1179)->isEnabled());
  EXPECT_EQ(Find(page, 1587)->isEnabled(), Find<QCheckBox>(page, 1581)->isChecked())
      << "offsets 2 and 3 follow the dual-offset switch";
  Type(Find<QLineEdit>(page, 1179), "12.5");
  Click(page, 1773);
  EXPECT_DOUBLE_EQ(program.App().Params().DevicePara.Info.OBSC_X.Get(), 12.5);
  EXPECT_TRUE(Asked("保存成功"));
  // Light 1 at full level: the controller's PWM at 100 % (newer firmware only).
  if (program.App().Cutter().IsMccFirmwareAfter20200925()) {
    platform::varnel::SimController::Get(1).ClearLog();
    Find<QSlider>(page, 2095)->setValue(255);
    Find<QSlider>(page, 2095)->setValue(128);
    const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "EPWM 50000,100"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "EPWM 50000,50"), log.end());
  } else {
    ADD_FAILURE() << "the simulated controller's firmware is older than the PWM lights";
  }
  page->grab().save(QString::fromStdString((home / "camera_page.png").string()));
}

TEST_F(VisionDialogsEndToEnd, TheLocateModuleSelectionOpensFromItsCommand) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.View().Dispatch(ID_BTN_SELECT_CUT_DRILL);
  auto* dialog = dynamic_cast<CSelectLocatorModuleDlg*>(program.View().Dialogs().Find("CSelectLocatorModuleDlg"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  Click(dialog, 1400);
  EXPECT_TRUE(Asked("不是局部定位模式，此操作无效"));
  // In block mode the locate-module toggle offers "Add to module".
  program.Doc().m_jobData.m_nBlockMode = 2;
  program.View().Dispatch(ID_BTN_ENTEREXITLOCATEMODULE);
  program.View().Dispatch(ID_ADDTOLOCATEMODULE);
  auto* add = dynamic_cast<CAddToLocateModuleDlg*>(program.View().Dialogs().Find("CAddToLocateModuleDlg"));
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->isVisible());
  EXPECT_EQ(Find<QLineEdit>(add, 1358)->text(), "2");
}

}  // namespace

namespace {

TEST_F(VisionDialogsEndToEnd, TheRepeatWorkersPanelActionsReachThePanelAndTheController) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMarkLocator::TPanelHooks& hooks = program.App().Locator().Panel();
  for (bool installed : {static_cast<bool>(hooks.pressPause), static_cast<bool>(hooks.pressStop),
                         static_cast<bool>(hooks.processingStopped), static_cast<bool>(hooks.enableJogAndLocate),
                         static_cast<bool>(hooks.setOutputBit)})
    EXPECT_TRUE(installed);
  DVCutter& cutter = program.App().Cutter();
  ASSERT_NE(cutter.Factory(), nullptr);
  platform::varnel::SimController::Get(1).ClearLog();
  hooks.setOutputBit(2, true);
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), cutter.Factory()->GetOutputCmd(2, 1)), log.end());
  hooks.enableJogAndLocate(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(program.Frame().Panel()->Control(1003)->isEnabled());
  hooks.enableJogAndLocate(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(program.Frame().Panel()->Control(1003)->isEnabled());
}

}  // namespace

namespace {

TEST_F(VisionDialogsEndToEnd, ThePanelsAoiButtonOpensTheAoiWindowOnAnAoiMachine) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  app.Params().DevicePara.Info.HaveAoiCheck = 1;
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  auto* dialog = program.Frame().Panel()->findChild<CAoiParaDlg*>("CAoiParaDlg");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  double x = 0, y = 0;
  ASSERT_TRUE(app.Cutter().GetPlatformPosition(&x, &y));
  Click(dialog, 1584);
  EXPECT_EQ(Find<QLineEdit>(dialog, 2217)->text(), QString::number(-x, 'f', 3));
  EXPECT_EQ(Find<QLineEdit>(dialog, 2218)->text(), QString::number(-y, 'f', 3));
  Find<QCheckBox>(dialog, 2222)->setChecked(true);
  EXPECT_EQ(app.Locator().m_bUseAoiOffset, 1) << "the camera moves read the flag at once";
  Type(Find<QLineEdit>(dialog, 2219), "10");
  Click(dialog, 1612);
  EXPECT_DOUBLE_EQ(app.Params().DevicePara.Info.AoiImageWidth.Get(), 10);
  EXPECT_TRUE(Asked("保存成功"));
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  EXPECT_EQ(program.Frame().Panel()->findChildren<CAoiParaDlg*>().size(), 1) << "made once, shown again";
}

}  // namespace

namespace {

TEST_F(VisionDialogsEndToEnd, TheAoiWindowNumbersTheFramesOfABlockSplitJob) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  app.Params().DevicePara.Info.HaveAoiCheck = 1;
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  auto* dialog = program.Frame().Panel()->findChild<CAoiParaDlg*>("CAoiParaDlg");
  ASSERT_NE(dialog, nullptr);
  // Every text-mark request records the inputs it was handed.
  std::vector<std::tuple<std::string, double, double, double>> asked;
  auto& code = app.Params().QRCodePara.Info;
  program.Frame().Hub()->Hooks().makeCodeMarks = [&](int kind) {
    if (kind == 2) asked.emplace_back(code.QRCodeSourceData.Get(), code.MarkCodePosX.Get(), code.MarkCodePosY.Get(), code.RotAngle.Get());
  };
  DVJobData& job = program.Doc().m_jobData;
  job.m_nBlockMode = 1;
  Click(dialog, 2519);
  EXPECT_TRUE(Asked("未分块不能显示编号"));
  EXPECT_TRUE(asked.empty());

  // A 25 mm frame along X and a 60 mm frame along Y on the AOI layer, and a cut on
  // another layer that is no frame.
  Handle(DVLayer) layer = job.GetCurrentImage()->m_seqLayers.IsEmpty() ? nullptr : job.GetCurrentImage()->m_seqLayers.First();
  if (layer.IsNull()) {
    layer = new DVLayer;
    job.GetCurrentImage()->m_seqLayers.Append(layer);
  }
  const auto addDrill = [&](int layerId, std::initializer_list<TPoint2d> points) {
    Handle(DVDrill) d = new DVDrill;
    for (const TPoint2d& p : points) d->AddOutlineLineVertex(p);
    d->m_nLayerId = layerId;
    layer->m_seqDrill.Append(d);
  };
  addDrill(19, {{125, 101}, {100, 101}});
  addDrill(3, {{0, 0}, {0, 80}});
  addDrill(19, {{151, 50}, {151, -10}});
  job.m_nBlockMode = 2;
  Type(Find<QLineEdit>(dialog, 2219), "10");
  Type(Find<QLineEdit>(dialog, 2220), "10");
  Click(dialog, 2519);
  ASSERT_EQ(asked.size(), 9u);
  EXPECT_EQ(asked[0], std::make_tuple(std::string("1-1"), 105.0, 101.0, 90.0));
  EXPECT_EQ(asked[2], std::make_tuple(std::string("1-3"), 122.5, 101.0, 90.0));
  EXPECT_EQ(asked[3], std::make_tuple(std::string("1-4"), 151.0, -5.0, 0.0));
  EXPECT_EQ(asked[8], std::make_tuple(std::string("2-1"), 151.0, 45.0, 0.0));
}

TEST_F(VisionDialogsEndToEnd, TheAoiLabelsAreMarkedOnTheMarkLayer) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  app.Params().DevicePara.Info.HaveAoiCheck = 1;
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  auto* dialog = program.Frame().Panel()->findChild<CAoiParaDlg*>("CAoiParaDlg");
  ASSERT_NE(dialog, nullptr);
  DVJobData& job = program.Doc().m_jobData;
  Handle(DVLayer) layer = job.GetCurrentImage()->GetCurrentLayer();
  Handle(DVDrill) frame = new DVDrill;
  for (const TPoint2d& p : {TPoint2d{100, 101}, TPoint2d{125, 101}}) frame->AddOutlineLineVertex(p);
  frame->m_nLayerId = 19;
  layer->m_seqDrill.Append(frame);
  job.m_nBlockMode = 2;
  Type(Find<QLineEdit>(dialog, 2219), "10");
  Type(Find<QLineEdit>(dialog, 2220), "10");
  Click(dialog, 2519);

  // Three labels (1-1, 1-2, 1-3 at x 105, 115, 122.5 on y 101), each a few contours.
  std::vector<Handle(DVDrill)> marks;
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& l : image->m_seqLayers)
      for (const Handle(GxEntity)& e : l->m_seqDrill)
        if (Handle(DVDrill) d = Handle(DVDrill)::DownCast(e); !d.IsNull() && d->m_nLayerId == 7) marks.push_back(d);
  ASSERT_GE(marks.size(), 9u) << "the label texts' contours on the Mark layer";
  for (const Handle(DVDrill)& d : marks) EXPECT_NE(d->m_hEntity, nullptr) << "drawn";
  for (const double x : {105.0, 115.0, 122.5}) {
    bool near = false;
    for (const Handle(DVDrill)& d : marks) {
      const TBoundRect r = d->GetOutsideRect(1);
      near = near || (std::fabs((r.fMinX + r.fMaxX) / 2 - x) < 4 && std::fabs((r.fMinY + r.fMaxY) / 2 - 101) < 4);
    }
    EXPECT_TRUE(near) << "a label at " << x;
  }
}

}  // namespace

namespace {

// A fibre source that records what the focus search sets on it.
class CFocusRecordingFibre : public XILaser {
 public:
  explicit CFocusRecordingFibre(std::vector<std::string>* calls) : m_calls(calls) {}
  int Init() override { return 1; }
  int Open() override { return 1; }
  int Close() override { return 1; }
  void Attach(const TRS232Para&) override {}
  XIRS232* GetLink() override { return nullptr; }
  const char* GetName() override { return "LASER_JPT_FIBER"; }
  int SetFrequency(int hz) override { return Note("F" + std::to_string(hz)); }
  int SetPower(double percent) override { return Note("P" + std::to_string(static_cast<int>(percent))); }
  int SetBurst(int count) override { return Note("B" + std::to_string(count)); }

 private:
  int Note(const std::string& call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls->push_back(call);
    return 1;
  }
  std::mutex m_mutex;
  std::vector<std::string>* m_calls;
};

TEST_F(VisionDialogsEndToEnd, TheFocusSearchSetsUpAFibreLaserForEveryLine) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  CCorvaneApp& app = program.App();
  auto& c = app.Params().ControlPara.Info;
  c.Freq = 30;
  c.Power = 40;
  c.PowerTurnOver = 0;
  c.Pulse = 5;
  app.Params().DevicePara.Info.UseDoubleLaser = 0;
  std::vector<std::string> calls;
  app.Cutter().SetLaser(std::make_unique<CFocusRecordingFibre>(&calls));
  program.View().Dispatch(ID_BTN_AUTOFOCUS);
  auto* dialog = dynamic_cast<CAutoFocusDialog*>(program.View().Dialogs().Find("CAutoFocusDialog"));
  ASSERT_NE(dialog, nullptr);
  Type(Find<QLineEdit>(dialog, 1095), "2");
  Click(dialog, 1128);
  ASSERT_EQ(dialog->Lines(), 2);
  Click(dialog, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->IsRunning(); }, 60000));
  EXPECT_EQ(calls, (std::vector<std::string>{"B5", "F30000", "P40", "F30000", "P40"}))
      << "burst once, then frequency and power in each of the two lists";
}

}  // namespace

namespace {

TEST_F(VisionDialogsEndToEnd, TheCameraTabEngravesACircleAndFindsTheCameraOffset) {
  using platform::machine::Machine;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  CCorvaneApp& app = program.App();
  auto* homeButton = program.Frame().Panel()->Control(1038);
  ASSERT_NE(homeButton, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(homeButton), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  // The camera sits 3 mm right of and 2 mm below the scanner field's centre.
  Machine::Instance().SetCameraOffset(3, -2);
  Machine::Instance().ClearMarked();

  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  ASSERT_TRUE(Find(page, 2509)->isEnabled());
  Type(Find<QLineEdit>(page, 1165), "100");
  Type(Find<QLineEdit>(page, 1206), "1");
  Type(Find<QLineEdit>(page, 1233), "1");
  Type(Find<QLineEdit>(page, 1179), "0");
  Type(Find<QLineEdit>(page, 1186), "0");
  Find<QRadioButton>(page, 1238)->setChecked(true);

  // Automatic offset: a circle is engraved where the platform stands (the square is
  // turned into one) off the window thread, the camera goes over it and recognises it.
  // The simulated camera's mark goes there before the run: added once the engraving
  // was seen to end, it raced the page's own wait before the picture.
  double fx = 0, fy = 0;
  Machine::Instance().StagePosition(fx, fy);
  Machine::Instance().AddFiducial({fx, fy, "engraving"});
  Click(page, 2509);
  EXPECT_TRUE(page->IsWorking()) << "the engraving runs on the page's worker";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 60000)) << "the worker ends";
  const std::vector<platform::machine::MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_GT(marked.size(), 10u) << "the machine marks";
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const auto& v : marked) {
    x0 = std::min({x0, v.x0, v.x1});
    y0 = std::min({y0, v.y0, v.y1});
    x1 = std::max({x1, v.x0, v.x1});
    y1 = std::max({y1, v.y0, v.y1});
  }
  EXPECT_NEAR(x1 - x0, 1, 0.05) << "a circle of 1 mm";
  EXPECT_NEAR(y1 - y0, 1, 0.05);
  ASSERT_NEAR((x0 + x1) / 2, fx, 2e-3) << "the circle is engraved where the camera finds the mark";
  ASSERT_NEAR((y0 + y1) / 2, fy, 2e-3);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Find<QRadioButton>(page, 1239)->isChecked()) << "the shape stays a circle";
  EXPECT_TRUE(Find(page, 2509)->isEnabled()) << "the buttons come back";
  double ox = 0, oy = 0;
  app.Cutter().ServingMcc()->GetOrigin1(&ox, &oy);
  const double sx = page->EngraveX() + ox, sy = page->EngraveY() + oy;
  EXPECT_NEAR(Find<QLineEdit>(page, 1179)->text().toDouble(), 3 + sx - fx, 2e-3);
  EXPECT_NEAR(Find<QLineEdit>(page, 1186)->text().toDouble(), -2 + sy - fy, 2e-3);

  // Camera 1 over the engraving with the found offset: the camera's axis on the mark.
  Click(page, 1201);
  double cx = 0, cy = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Machine::Instance().StagePosition(cx, cy);
        return std::fabs(cx + 3 - fx) < 2e-3 && std::fabs(cy - 2 - fy) < 2e-3;
      },
      30000))
      << "the camera stands at " << cx + 3 << ", " << cy - 2 << " for a mark at " << fx << ", " << fy;
}

TEST_F(VisionDialogsEndToEnd, AutomaticScaleWithoutEngravingMeasuresTheMarkUnderTheCamera) {
  using platform::machine::Machine;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  CCorvaneApp& app = program.App();
  auto* homeButton = program.Frame().Panel()->Control(1038);
  ASSERT_NE(homeButton, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(homeButton), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);

  // Nothing under the camera: recognition gives no offset and says so.
  Type(Find<QLineEdit>(page, 1179), "1.5");
  Click(page, 1143);
  EXPECT_TRUE(Asked("识别失败，不能够获取偏移量"));
  EXPECT_EQ(Find<QLineEdit>(page, 1179)->text(), "1.5") << "the offset stays";

  // A mark right under the camera; the scale is measured 2 mm to each side of it.
  double sx = 0, sy = 0;
  Machine::Instance().StagePosition(sx, sy);
  Machine::Instance().AddFiducial({sx, sy, "mark"});
  Machine::Instance().ClearMarked();
  Type(Find<QLineEdit>(page, 1165), "0");
  Type(Find<QLineEdit>(page, 2104), "2");
  Find<QCheckBox>(page, 1954)->setChecked(true);
  Click(page, 2103);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 60000));
  QCoreApplication::processEvents();
  EXPECT_EQ(Find<QLineEdit>(page, 1165)->text(), "100.000") << "the simulated camera's 100 pixels per mm";
  EXPECT_TRUE(Machine::Instance().Marked().empty()) << "no laser without engraving";
}

TEST_F(VisionDialogsEndToEnd, TheEngraveTestRunsOffTheWindowThreadStopsAndVerifiesTheCentre) {
  using platform::machine::Machine;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  Type(Find<QLineEdit>(page, 1233), "0");
  Click(page, 1196);
  EXPECT_TRUE(Asked("重复次数要大于等于1"));
  EXPECT_FALSE(page->IsWorking());

  // A filled square engraved again and again: Start returns at once, Stop ends it early.
  Machine::Instance().ClearMarked();
  Type(Find<QLineEdit>(page, 1233), "20");
  Type(Find<QLineEdit>(page, 1206), "4");
  Type(Find<QLineEdit>(page, 1234), "0.05");
  Find<QCheckBox>(page, 1937)->setChecked(true);
  Find<QRadioButton>(page, 1238)->setChecked(true);
  Click(page, 1196);
  ASSERT_TRUE(page->IsWorking());
  ASSERT_TRUE(QTest::qWaitFor([] { return !Machine::Instance().Marked().empty(); }, 60000));
  Click(page, 1010);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 60000)) << "Stop ends the engraving";
  const size_t stopped = Machine::Instance().Marked().size();
  QTest::qWait(300);
  EXPECT_EQ(Machine::Instance().Marked().size(), stopped) << "nothing marks after the stop";
  EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen) << "the laser is off";

  // Verify centre: a cross whatever the shape, then camera 1 over it by offset 1.
  auto* homeButton = program.Frame().Panel()->Control(1038);
  QTest::mouseClick(static_cast<QAbstractButton*>(homeButton), Qt::LeftButton);
  CCorvaneApp& app = program.App();
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  Machine::Instance().SetCameraOffset(3, -2);
  Machine::Instance().ClearMarked();
  Type(Find<QLineEdit>(page, 1179), "3");
  Type(Find<QLineEdit>(page, 1186), "-2");
  Type(Find<QLineEdit>(page, 1206), "2");
  Click(page, 2067);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 120000));
  const auto cross = Machine::Instance().Marked();
  ASSERT_EQ(cross.size(), 2u) << "two strokes";
  const double fx = (cross[0].x0 + cross[0].x1) / 2, fy = (cross[1].y0 + cross[1].y1) / 2;
  EXPECT_NEAR(std::fabs(cross[0].x1 - cross[0].x0), 2, 1e-3);
  EXPECT_NEAR(std::fabs(cross[1].y1 - cross[1].y0), 2, 1e-3);
  double cx = 0, cy = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Machine::Instance().StagePosition(cx, cy);
        return std::fabs(cx + 3 - fx) < 2e-3 && std::fabs(cy - 2 - fy) < 2e-3;
      },
      30000))
      << "the camera stands at " << cx + 3 << ", " << cy - 2 << " for a cross at " << fx << ", " << fy;
}

TEST_F(VisionDialogsEndToEnd, TheCameraTabTakesAndMovesTheZValues) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  CCorvaneApp& app = program.App();
  app.Params().DevicePara.Info.HaveAxisZ = 1;
  app.Params().DevicePara.Info.AxisCtrlMode = 0;
  app.Params().GlobalPara.Info.NoUseAxisZ = 0;
  app.Params().GlobalPara.Info.IsCCDUseAxis6 = 0;
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Find(page, 1395)->isEnabled()) << "locked until the password";
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  ASSERT_TRUE(Find(page, 1395)->isEnabled());
  EXPECT_EQ(Find(page, 1138)->isEnabled(), Find<QCheckBox>(page, 2506)->isChecked()) << "safe Z follows its check";

  Type(Find<QLineEdit>(page, 1222), "2.5");
  Click(page, 1395);
  DVCutter& cutter = app.Cutter();
  const auto zNow = [&] {
    double x = 0, y = 0, z = 0;
    cutter.GetPlatformPosition(&x, &y, &z);
    return z;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(zNow() - 2.5) < 1e-3; }, 20000)) << "Z now " << zNow();
  Type(Find<QLineEdit>(page, 1162), "0");
  Click(page, 1134);
  EXPECT_EQ(Find<QLineEdit>(page, 1162)->text(), QString::number(zNow(), 'f', 3));
  EXPECT_EQ(Find<QLineEdit>(page, 1162)->text(), "2.500");

  // With the Z axis out of use the move does nothing.
  app.Params().GlobalPara.Info.NoUseAxisZ = 1;
  Type(Find<QLineEdit>(page, 1222), "4");
  Click(page, 1395);
  QTest::qWait(300);
  EXPECT_NEAR(zNow(), 2.5, 1e-3);

  // The camera types in the program's language, and the cameras bound to the offsets.
  auto* types = Find<QComboBox>(page, 1591);
  ASSERT_EQ(types->count(), 10);
  EXPECT_EQ(types->itemText(9), "9、Basler相机");
  auto* bound2 = Find<QComboBox>(page, 1583);
  ASSERT_EQ(bound2->count(), app.Cutter().Vision()->GetCameraCount());
  ASSERT_GE(bound2->count(), 2);
  app.Params().DevicePara.Info.UsingCCDID = 0;
  bound2->setCurrentIndex(1);
  Click(page, 1393);
  EXPECT_EQ(app.Params().DevicePara.Info.UsingCCDID.Get(), 1) << "the bound camera is the one in use";
  app.Params().GlobalPara.Info.NoUseAxisZ = 0;
  Click(page, 1773);
  EXPECT_EQ(app.Params().DevicePara.Info.RightCCDID.Get(), 1);
}

}  // namespace

namespace {

TEST_F(VisionDialogsEndToEnd, TheCameraTabOpensTheDisplacementSensorWindowOnce) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  program.App().Params().GlobalPara.Info.UseDisplacementSensor = 1;
  int made = 0;
  CDialogRegistry::Instance().Register(487, [&made](QWidget* parent) {
    ++made;
    auto* w = new QWidget(parent);
    w->setObjectName("487");
    return w;
  });
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Find(page, 2051)->isVisible()) << "shown on a machine with the sensor";
  EXPECT_FALSE(Find(page, 2051)->isEnabled()) << "locked with the other inputs";
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  Click(page, 2051);
  Click(page, 2051);
  CDialogRegistry::Instance().Unregister(487);
  EXPECT_EQ(made, 1) << "made on first use, shown again later";
  auto* sensor = page->findChild<QWidget*>("487");
  ASSERT_NE(sensor, nullptr);
  EXPECT_TRUE(sensor->isVisible());
}

}  // namespace
