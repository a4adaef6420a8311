// Camera, field-cut preview and stage moves on the simulated controllers.

#include "app/shell/view_preview.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstring>
#include <memory>

#include "app/cam/drill.h"
#include "app/executor/mark_locator.h"
#include "app/motion/mcc_test_basic.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/shell/corvane_app.h"
#include "app/shell/shell_test_support.h"
#include "platform/core/text.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::varnel::SimController;
using shell::test::TempDir;

// A camera that keeps what it was asked to draw.
class CRecordingCamera : public IR_LMI_HEXSIGHT {
 public:
  // Counts the attempt before it answers, so a window that refuses to open still adds to shows.
  // The answer 0 is how a test plays a camera window that does not come up.
  int Show(int, int) override {
    ++shows;
    return opens ? 1 : 0;
  }
  // Each stroke is kept as text with three decimals, so a test can look for a whole stroke by one
  // string, such as "line -1.000,-1.000 1.000,-1.000", without comparing floating-point numbers.
  int DrawLine(double a, double b, double c, double d) override {
    calls.push_back(platform::FormatC("line %.3f,%.3f %.3f,%.3f", a, b, c, d));
    return 1;
  }
  int DrawArc(double a, double b, double c, double d, double e, double f, int g) override {
    calls.push_back(platform::FormatC("arc %.3f,%.3f %.3f,%.3f c %.3f,%.3f %d", a, b, c, d, e, f, g));
    return 1;
  }
  // The clearing goes into the same list as the strokes, so a test can tell that the old overlay
  // went before the new drawing began.
  int RemoveArcAndLine() override {
    calls.push_back("clear");
    return 1;
  }
  int shows = 0;
  bool opens = true;
  std::vector<std::string> calls;
};

// A locator that moves every point by a fixed offset.
class CShiftingLocator : public IMarkLocator {
 public:
  // The shift is far larger than the test shapes and lies along X alone, so a stroke that went
  // through the locator cannot be mistaken for a plain one: a corner at (-1, -1) comes out at (99,
  // -1).
  bool MapPoint(double x, double y, double& outX, double& outY, const CProjection*) override {
    outX = x + 100;
    outY = y;
    ++maps;
    return true;
  }
  int maps = 0;
};

// Holds borrowed pointers and plain values that a test changes between two calls. The machine type
// is kept twice: type68 picks the controller here, while the preview reads AxisCtrlMode from the
// parameters, so a test for types 6 and 8 has to set both.
class CTestMachine : public IPreviewMachine {
 public:
  XIMCC* MainMcc() override { return main; }
  XIMCC* XyMcc() override { return type68 ? second : main; }
  XIIR* Vision() override { return camera; }
  int Platform() override { return platform; }
  int Head() override { return head; }
  bool FirmwareAfter20200925() override { return newFirmware; }
  // Answers the same value whatever motor is asked for and does not fail, so a test of the camera
  // axis sets cameraAxis and nothing else.
  bool AxisPosition(int, double* mm) override {
    *mm = cameraAxis;
    return true;
  }
  // The move is written down but not carried out: cameraAxis keeps its value, so a later position
  // read is not affected by it.
  void MoveAxisTo(int motor, double mm) override { axisMoves.push_back(platform::FormatC("%d %.3f", motor, mm)); }
  IMarkLocator* Locator() override { return locator; }

  XIMCC* main = nullptr;
  XIMCC* second = nullptr;
  XIIR* camera = nullptr;
  IMarkLocator* locator = nullptr;
  bool type68 = false;
  int platform = 1;
  int head = 1;
  bool newFirmware = true;
  double cameraAxis = 0;
  std::vector<std::string> axisMoves;
};

// Opens one simulated controller under its card number, by which SimController::Get finds its log.
// The checks are EXPECT rather than ASSERT because a fatal assertion of GoogleTest can stand only
// in a function that returns void.
std::unique_ptr<MCC_TEST_BASIC> OpenController(int card) {
  TTestMccPara para;
  // With 1000 counts per mm on each axis, a target of 17 mm shows in the log as 17000.0000.
  for (int i = 0; i < 8; ++i) para.scales[i] = 1000;
  para.controllerNumber = card;
  para.port = 5000;
  std::strcpy(para.address, "192.168.0.10");
  auto mcc = std::make_unique<MCC_TEST_BASIC>();
  EXPECT_EQ(mcc->SetPara(&para), 1);
  EXPECT_EQ(mcc->InitAndOpen(), 1);
  return mcc;
}

// The commands a controller received that are not position reads.
std::vector<std::string> Commands(int card) {
  std::vector<std::string> out;
  for (const std::string& c : SimController::Get(card).Log()) {
    // A position read begins with '#' and ends in p or P. How many of them are sent depends on how
    // often the position is asked for, so they are dropped and the tests compare moves and outputs
    // alone.
    if (c.size() > 1 && c[0] == '#' && (c.back() == 'p' || c.back() == 'P')) continue;
    out.push_back(c);
  }
  return out;
}

// Wires a preview to simulated controllers and a recording camera. The preview comes last among
// the members because it is built on params and its hooks write into cameraMoves and warnings;
// members are destroyed in reverse order, so it goes before what it refers to.
class Preview : public ::testing::Test {
 protected:
  // Asks the controller itself, which puts read commands into its log. Z and the fourth axis are
  // read along with X and Y and dropped.
  static std::pair<double, double> Stage(XIMCC& mcc) {
    double x = 0, y = 0, z = 0, w = 0;
    mcc.GetPosition1(&x, &y, &z, &w);
    return {x, y};
  }
  // The XY move commands of a platform-1 move to (x, y) mm (1000 counts per mm).
  static std::vector<std::string> Move(double x, double y) {
    return {platform::FormatC("#1j=%.4f", x * 1000), platform::FormatC("#2j=%.4f", y * 1000)};
  }
  // The simulators are reset before the controllers open, so nothing is left over from an earlier
  // test. Their logs are cleared after opening, so the commands of the opening itself do not count
  // as commands of the preview.
  void SetUp() override {
    SimController::ResetAll();
    main = OpenController(1);
    second = OpenController(2);
    SimController::Get(1).ClearLog();
    SimController::Get(2).ClearLog();
    machine.main = main.get();
    machine.second = second.get();
    machine.camera = &camera;
    preview.SetMachine(&machine);
  }
  // The controllers go before the simulators they talk to are reset. From here on the raw pointers
  // in machine no longer point to anything, so the preview must not be driven after this.
  void TearDown() override {
    main.reset();
    second.reset();
    SimController::ResetAll();
  }

  TempDir dir;
  CParaStore params{dir.Path()};
  std::unique_ptr<MCC_TEST_BASIC> main;
  std::unique_ptr<MCC_TEST_BASIC> second;
  CRecordingCamera camera;
  CTestMachine machine;
  std::vector<std::pair<double, double>> cameraMoves;
  std::vector<std::string> warnings;
  // Two of the four hooks stay empty, the local-locate question and the loading window, so the
  // tests also run the preview without them.
  CViewPreview preview{params, TPreviewHooks{nullptr,
                                             [this](double x, double y) { cameraMoves.emplace_back(x, y); },
                                             nullptr,
                                             [this](const std::string& text, int) { warnings.push_back(text); }}};
};

// Types 0 and 2 switch on both outputs, type 1 M46 alone, types 3 and 6 M45 alone. Whole command
// lists are compared, so a superfluous light command fails the test as much as a missing one.
TEST_F(Preview, CameraLightsByMachineType) {
  struct TCase {
    int type;
    std::vector<std::string> lights;
  };
  const TCase cases[] = {{0, {"M45=1", "M46=1"}}, {1, {"M46=1"}}, {2, {"M45=1", "M46=1"}}, {3, {"M45=1"}}, {6, {"M45=1"}}};
  // With older firmware no light levels are sent, which leaves just the two switching commands to
  // compare.
  machine.newFirmware = false;
  for (const TCase& c : cases) {
    params.DevicePara.Info.AxisCtrlMode = c.type;
    SimController::Get(1).ClearLog();
    preview.ShowCamera();
    EXPECT_EQ(Commands(1), c.lights) << "type " << c.type;
  }
  // One opening for each of the five cases: the window is asked to show again at each press, also
  // when it is already up.
  EXPECT_EQ(camera.shows, 5);
  EXPECT_EQ(preview.CameraShown(), 1);
}

// Levels of 0 to 255 become whole percents: 255 gives 100, and 128 * 100 / 255 = 50.2 gives 50.
// Type 3 keeps the list short, as it switches M45 alone.
TEST_F(Preview, LightLevelsGoToTheControllerAsPercent) {
  params.DevicePara.Info.AxisCtrlMode = 3;
  params.DevicePara.Info.PowerLightValue = 255;
  params.DevicePara.Info.PowerLightValue2 = 128;
  preview.ShowCamera();
  EXPECT_EQ(Commands(1), (std::vector<std::string>{"M45=1", "EPWM 50000,100", "EPWM2 50000,50"}));
}

// A camera window that does not open is told, and the lights go on all the same.
TEST_F(Preview, AWindowThatDidNotOpenStillGetsTheLights) {
  params.DevicePara.Info.AxisCtrlMode = 0;
  machine.newFirmware = false;
  camera.opens = false;
  preview.ShowCamera();
  EXPECT_EQ(Commands(1), (std::vector<std::string>{"M45=1", "M46=1"}));
  EXPECT_EQ(preview.CameraShown(), 0) << "the loading window comes again at the next press";
}

// With no camera the preview must stop before it touches the stage or the drawing, which is why a
// null window can be handed over here.
TEST_F(Preview, NoCameraNothingHappens) {
  machine.camera = nullptr;
  preview.ShowCamera();
  preview.DeletePreview();
  preview.PreviewFieldCuts(nullptr, 1, 2);
  EXPECT_TRUE(Commands(1).empty());
}

// Two limits of different size meet at the edge. A box that starts at 4.9996 reaches 4e-4 into the
// field, less than 5e-4, and is left out; one that starts at 4.999 reaches in by 1e-3 and is
// drawn.
TEST_F(Preview, FieldEdgeTolerances) {
  // Field [-5, 5] x [-5, 5].
  struct TCase {
    double minX, minY, maxX, maxY;
    bool drawn;
  };
  const TCase cases[] = {
      {-1, -1, 1, 1, true},                  // inside
      {-5.0000005, -1, 5.0000005, 1, true},  // inside within 1e-6
      {4, -1, 6, 1, true},                   // crosses the right edge by 1
      {4.9996, -1, 6, 1, false},             // starts within 5e-4 of the right edge
      {5.0002, -1, 6, 1, false},             // beyond the right edge
      {4.999, -1, 6, 1, true},               // crosses by more than 5e-4
      {-6, -1, -4.9996, 1, false},           // ends within 5e-4 of the left edge
      {-1, 4.9996, 1, 7, false},             // top
      {-1, -7, 1, -4.9996, false},           // bottom
      {-6, -6, 6, 6, true},                  // covers the field
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsDrawnInField(c.minX, c.minY, c.maxX, c.maxY, -5, -5, 5, 5), c.drawn)
        << c.minX << "," << c.minY << " " << c.maxX << "," << c.maxY;
  }
}

TEST_F(Preview, StageMovesGoToTheSecondControllerOnTypes6And8) {
  params.DevicePara.Info.OBSC_X = 10;
  params.DevicePara.Info.OBSC_Y = 20;
  for (int type : {6, 8}) {
    params.DevicePara.Info.AxisCtrlMode = type;
    machine.type68 = true;
    SimController::Get(1).ClearLog();
    SimController::Get(2).ClearLog();
    // The expected target is relative to where the stage stands, so the position is read before
    // the move. In the second round the stage is still on its way from the first, and this reading
    // no longer equals the one the move starts from.
    const auto [px, py] = Stage(*second);
    SimController::Get(2).ClearLog();
    preview.MoveScannerPointUnderCamera();
    EXPECT_TRUE(Commands(1).empty()) << type;
    const std::vector<std::string> sent = Commands(2);
    ASSERT_EQ(sent.size(), 2u) << type;
    EXPECT_EQ(sent[0].rfind("#1j=", 0), 0u);
    EXPECT_EQ(sent[1].rfind("#2j=", 0), 0u);
    // The stage stands still before the first move only.
    if (type == 6) {
      // Bringing the point under the scanner to the camera takes the stage back by the camera
      // offset, here 10 mm in X and 20 mm in Y.
      EXPECT_EQ(sent, Move(px - 10, py - 20));
    }
  }
  // Focus move: axis 3 of the second controller.
  params.DevicePara.Info.HaveAxisZ = 1;
  params.DevicePara.Info.HeadHeight = 5;
  params.DevicePara.Info.FocusOffset = 1;
  SimController::Get(2).ClearLog();
  // The loop has left the machine at type 8, so the focus move too has to go to the second
  // controller.
  preview.MoveZToFocus();
  EXPECT_EQ(Commands(1).size(), 0u);
  ASSERT_EQ(Commands(2).size(), 1u);
  EXPECT_EQ(Commands(2)[0].rfind("#3j=", 0), 0u) << Commands(2)[0];
}

// The three X offsets hold 1, 2 and 3, so the answer itself tells which was taken. Conditions are
// added without clearing earlier ones, which shows their rank: on platform 1 the composion light
// wins over the mirror (3, not 2), and on platform 2 neither counts, where MultiCCDLocation
// decides between 1 and 2.
TEST_F(Preview, CameraOffsetChoice) {
  TDeviceParaInfo& ccd = params.DevicePara.Info;
  ccd.OBSC_X = 1;
  ccd.OBSC_X2 = 2;
  ccd.OBSC_X3 = 3;
  double ox = 0, oy = 0;
  preview.CameraOffset(false, ox, oy);
  EXPECT_EQ(ox, 1);
  ccd.HighAndLowPowerMirror = 1;
  ccd.RightCCDID = 2;
  ccd.UsingCCDID = 2;
  preview.CameraOffset(false, ox, oy);
  EXPECT_EQ(ox, 2);
  preview.CameraOffset(true, ox, oy);
  EXPECT_EQ(ox, 1) << "the preview has no mirror branch";
  params.CoilAutoProc.Info.ComposionLight = 1;
  preview.CameraOffset(false, ox, oy);
  EXPECT_EQ(ox, 3);
  machine.platform = 2;
  preview.CameraOffset(false, ox, oy);
  EXPECT_EQ(ox, 1);
  ccd.MultiCCDLocation = 1;
  preview.CameraOffset(false, ox, oy);
  EXPECT_EQ(ox, 2);
}

// With a camera axis of its own the X part of the move goes to motor 8 and the stage moves in Y
// alone, which is why the controller receives one command rather than two.
TEST_F(Preview, CameraAxisMoves) {
  params.GlobalPara.Info.HaveCCDAxis = 1;
  params.DevicePara.Info.OBSC_X = 10;
  params.DevicePara.Info.OBSC_Y = 20;
  machine.cameraAxis = 7;
  const auto [px, py] = Stage(*main);
  SimController::Get(1).ClearLog();
  preview.MoveScannerPointUnderCamera();
  // Y axis 2 of platform 1 to y - 20, the camera axis to origin + x - 10.
  ASSERT_EQ(Commands(1).size(), 1u);
  EXPECT_EQ(Commands(1)[0].rfind("#2j=", 0), 0u);
  EXPECT_EQ(machine.axisMoves, (std::vector<std::string>{platform::FormatC("8 %.3f", px - 10)}));
  SimController::Get(1).ClearLog();
  preview.MoveCameraPointUnderScanner();
  // X from the camera axis alone: offset + axis 8 - origin; Y follows the stage.
  const std::vector<std::string> sent = Commands(1);
  ASSERT_EQ(sent.size(), 2u);
  // The origin of the fresh controller is 0, so X is the offset 10 plus the axis reading 7, sent
  // as 17000 counts. The stage's own X does not enter.
  EXPECT_EQ(sent[0], Move(10 + 7, 0)[0]);
  EXPECT_EQ(sent[1].rfind("#2j=", 0), 0u);
}

// The hook gets the design point itself, without the camera offset: the move behind the hook has
// to account for that.
TEST_F(Preview, MoveCameraHereWarnsThenMoves) {
  preview.MoveCameraHere(1.5, -2);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("1.500,-2.000"), std::string::npos) << warnings[0];
  EXPECT_EQ(cameraMoves, (std::vector<std::pair<double, double>>{{1.5, -2}}));
}

// The preview over the engine canvas.
class PreviewCanvas : public Preview {
 protected:
  // The canvas belongs to a whole application object, while the preview goes on using the
  // fixture's own parameters. MaxBlockWidth is therefore set on params; 10 mm makes a field that
  // reaches 5 mm to each side of its centre.
  void SetUp() override {
    Preview::SetUp();
    shell::test::App();
    host = std::make_unique<QWidget>();
    host->resize(300, 200);
    app = std::make_unique<CCorvaneApp>(dir.Path());
    app->RegisterProcessLayers();
    app->InstallCamServices();
    ASSERT_EQ(app->LayerTable().CreateEngineWindow(host.get(), 300, 200, nullptr), 1);
    app->LayerTable().NewDrawing();
    params.DevicePara.Info.MaxBlockWidth = 10;
  }
  // Taken down in the reverse order of building: the drills let go of their drawing objects while
  // the engine window still exists, and the host widget outlives the window made on it.
  void TearDown() override {
    drills.clear();
    app->LayerTable().ReleaseWindow();
    app.reset();
    host.reset();
    Preview::TearDown();
  }
  // The first corner is repeated at the end, so the contour is closed by its vertices and a drawn
  // square gives four lines. The default layer 8 is one that the preview draws.
  void Square(double x0, double y0, double x1, double y1, int layer = 8) {
    Handle(DVDrill) drill = new DVDrillDUZ();
    drill->SetLayer(layer);
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) {
      drill->m_seqVertex.Append(DVPolyVertex(x, y));
    }
    app->LayerTable().DrawDrill(*drill, 1);
    drills.push_back(drill);
  }
  int Lines() const {
    int n = 0;
    for (const std::string& c : camera.calls) n += c.rfind("line", 0) == 0 ? 1 : 0;
    return n;
  }

  std::unique_ptr<QWidget> host;
  std::unique_ptr<CCorvaneApp> app;
  std::vector<Handle(DVDrill)> drills;
};

// Two of the five squares count, four lines each. The third starts 2e-4 inside the right edge,
// below the limit of 5e-4, so it is treated as lying beyond the field.
TEST_F(PreviewCanvas, DrawsTheDrillsOfTheFieldAroundTheCursor) {
  Square(-1, -1, 1, 1);          // inside: 4 lines
  Square(4, -1, 6, 1);           // crosses the right edge: 4 lines
  Square(4.9998, 2, 7, 3);       // within 5e-4 of the edge: not drawn
  Square(-1, -1, 1, 1, 7);       // Mark layer: not drawn
  Square(20, 20, 21, 21);        // far away
  preview.CutPreview(app->LayerTable().Window(), 0, 0);
  ASSERT_FALSE(camera.calls.empty());
  EXPECT_EQ(camera.calls[0], "clear");
  EXPECT_EQ(Lines(), 8);
  EXPECT_EQ(preview.AnchorFlag(), 1);
  EXPECT_NE(std::find(camera.calls.begin(), camera.calls.end(), "line -1.000,-1.000 1.000,-1.000"), camera.calls.end());
  // The camera went to the cursor point minus its offset (none here).
  EXPECT_EQ(Commands(1).back(), "#2j=0.0000");
}

// The first call drives the stage and sets the anchor. The second gets a cursor point 50 mm away,
// and neither that point nor the camera offset may cause a move: the field now stays with the
// stage.
TEST_F(PreviewCanvas, AnchoredPreviewFollowsTheStageAndMapsThroughTheLocator) {
  Square(-1, -1, 1, 1);
  CShiftingLocator locator;
  machine.locator = &locator;
  preview.CutPreview(app->LayerTable().Window(), 0, 0);
  EXPECT_GT(locator.maps, 0);
  EXPECT_NE(std::find(camera.calls.begin(), camera.calls.end(), "line 99.000,-1.000 101.000,-1.000"), camera.calls.end());
  camera.calls.clear();
  SimController::Get(1).ClearLog();
  preview.PreviewFieldCuts(app->LayerTable().Window(), 50, 50);
  EXPECT_TRUE(Commands(1).empty()) << "anchored: no move";
  EXPECT_EQ(camera.calls.front(), "clear");
}

}  // namespace
