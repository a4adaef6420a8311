// The TIN surface drawn in an engine window embedded in a host's Qt widget, known
// only through vextral64.h and libVextral64.so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vextral64.h"

namespace {

QApplication& HostApp() {
  static int argc = 1;
  static char name[] = "tin_window_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Triangle outlines (0x0000FF) and the boundary (0xFFFF00) in the default colours.
const QRgb kTriangleBlue = qRgb(0, 0, 255);
const QRgb kBoundaryYellow = qRgb(255, 255, 0);

int CountPixels(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == colour;
  return n;
}

class TinWindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostApp();
    gxInitialize();
    host = std::make_unique<QWidget>();
    host->resize(400, 400);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    window = gxCreateWindow(host.get(), 0);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gxWndResize(window, 0, 0, 400, 400), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    ASSERT_EQ(gxPropPutInt(window, 332, 0), 1);  // black background
    gxTIN_Clear();
    gxTIN_BndClear();
    // Square corners and a raised centre.
    const double xy[5][3] = {{10, 10, 0}, {10, 90, 0}, {90, 90, 0}, {90, 10, 0}, {50, 50, 10}};
    for (const auto& p : xy) ASSERT_NE(gxTIN_AddPoint(p[0], p[1], p[2]), nullptr);
    ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
    ASSERT_EQ(gxTIN_Triangulate(), 1);
    ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 100), 1);
  }
  void TearDown() override {
    gxEventSetProc(102, nullptr, 0, nullptr);
    gxTIN_Clear();
    if (window) gxDeleteWindow(window);
    host.reset();
  }
  QImage Shot() {
    EXPECT_EQ(gxWndRedraw(window), 1);
    QCoreApplication::processEvents();
    return host->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<QWidget> host;
  GXHANDLE drawing = nullptr;
  GXHANDLE window = nullptr;
};

TEST_F(TinWindowHostTest, PropertyFourTwentyEightShowsTheSurfaceInTheView) {
  EXPECT_EQ(CountPixels(Shot(), kTriangleBlue), 0);
  ASSERT_EQ(gxPropPutBool(window, 428, 1), 1);
  const QImage shot = Shot();
  // The boundary covers the square's sides; the two diagonals of the triangles stay
  // visible, some hundreds of pixels long.
  EXPECT_GT(CountPixels(shot, kTriangleBlue), 300);
  EXPECT_GT(CountPixels(shot, kBoundaryYellow), 1000);
}

TEST_F(TinWindowHostTest, TheSurfaceShowsInAWindowThatShowsNoDrawing) {
  ASSERT_EQ(gxPropPutBool(window, 428, 1), 1);
  ASSERT_EQ(gxWndSetBlock(window, nullptr), 1);
  ASSERT_EQ(gxPropGetHandle(window, 323), nullptr);
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 100), 1);
  EXPECT_GT(CountPixels(Shot(), kTriangleBlue), 300);
}

int CountChangedPixels(const QImage& before, const QImage& after) {
  int n = 0;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x) n += before.pixel(x, y) != after.pixel(x, y);
  return n;
}

TEST_F(TinWindowHostTest, TheColourFillIsBuiltAndDrawnUnderTheSurface) {
  ASSERT_EQ(gxPropPutBool(window, 428, 1), 1);
  const QImage before = Shot();
  EXPECT_EQ(gxTIN_GenFill(window, 0, 0.25), 0) << "no band step";
  EXPECT_EQ(CountChangedPixels(before, Shot()), 0);
  ASSERT_EQ(gxTIN_GenFill(window, 2, 0.25), 1);
  const QImage shot = Shot();
  // The square is 320 pixels wide on screen; the fill covers most of it.
  EXPECT_GT(CountChangedPixels(before, shot), 80000);
  // The raised centre is in the top band (red), the corners in the lowest (blue).
  const QRgb centre = shot.pixel(200 - 12, 200 + 12);
  EXPECT_GT(qRed(centre), 2 * qBlue(centre));
  const QRgb corner = shot.pixel(4 * 12, 400 - 4 * 14);
  EXPECT_GT(qBlue(corner), 2 * qRed(corner));
  EXPECT_EQ(shot.pixel(4 * 5, 200), before.pixel(4 * 5, 200)) << "off the surface the background shows";
  // Switched off, the view is as before.
  ASSERT_EQ(gxPropPutBool(window, 428, 0), 1);
  const QImage hidden = Shot();
  ASSERT_EQ(gxPropPutBool(window, 428, 1), 1);
  EXPECT_EQ(hidden.pixel(200 - 12, 200 + 12), hidden.pixel(4 * 5, 200));

  // A surface with a file keeps its fill beside it.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tin-fill-" + std::to_string(QCoreApplication::applicationPid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(gxTIN_FileSave((dir / "ground.tin").u16string().c_str(), nullptr), 1);
  ASSERT_EQ(gxTIN_FileLoad((dir / "ground.tin").u16string().c_str(), nullptr), 1);
  ASSERT_EQ(gxTIN_GenFill(window, 2, 0.25), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "ground.bri"));
  std::filesystem::remove_all(dir);
}

int g_drawResult = -1;
int g_foreignResult = -1;

void DrawTinInPaint(GXHANDLE rec) {
  if (gxPropGetInt(rec, 12021) != 1) return;
  GXHANDLE w = gxPropGetHandle(rec, 12004);
  int notAModel = 0;
  g_foreignResult = gxPaint_DrawTIN(w, &notAModel);
  g_drawResult = gxPaint_DrawTIN(w, nullptr);
}

TEST_F(TinWindowHostTest, TheHostDrawsTheSurfaceFromItsPaintCallbackOnly) {
  EXPECT_EQ(gxPaint_DrawTIN(window, nullptr), 0);  // outside a paint
  ASSERT_NE(gxEventSetProc(102, [](GXHANDLE rec) { DrawTinInPaint(rec); }, 0, nullptr), nullptr);
  const QImage shot = Shot();
  EXPECT_EQ(g_drawResult, 1);
  EXPECT_EQ(g_foreignResult, 0);
  EXPECT_GT(CountPixels(shot, kTriangleBlue), 300);
  int notAWindow = 0;
  EXPECT_EQ(gxPaint_DrawTIN(&notAWindow, nullptr), 0);
}

// Notes every top-level window shown while it is installed: its title and size.
class ShownWindows : public QObject {
 public:
  ShownWindows() { qApp->installEventFilter(this); }
  ~ShownWindows() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (e->type() == QEvent::Show && w && w->isWindow()) shown.push_back({w->windowTitle(), w->size()});
    return false;
  }
  std::vector<std::pair<QString, QSize>> shown;
};

TEST_F(TinWindowHostTest, BuildingTheFillShowsItsProgressBox) {
  ShownWindows windows;
  ASSERT_EQ(gxTIN_GenFill(window, 2, 0.25), 1);
  ASSERT_EQ(windows.shown.size(), 1u);
  EXPECT_EQ(windows.shown[0].first, QStringLiteral("TIN filling"));
  EXPECT_EQ(windows.shown[0].second, QSize(300, 100));
}

// The window draws its colour fill under the surface; a host drawing the surface
// from its paint callback gets it without the fill.
TEST_F(TinWindowHostTest, AHostPaintingTheSurfaceGetsNoFill) {
  ASSERT_EQ(gxTIN_GenFill(window, 2, 0.25), 1);
  ASSERT_EQ(gxPropPutBool(window, 428, 1), 1);
  ASSERT_EQ(gxPropPutBool(nullptr, 1828, 1), 1);  // show the colour fill
  const QImage filled = Shot();
  ASSERT_EQ(gxPropPutBool(nullptr, 1828, 0), 1);
  const QImage unfilled = Shot();
  EXPECT_GT(CountChangedPixels(unfilled, filled), 80000);
  ASSERT_EQ(gxPropPutBool(nullptr, 1828, 1), 1);
  ASSERT_EQ(gxPropPutBool(window, 428, 0), 1);
  ASSERT_NE(gxEventSetProc(102, [](GXHANDLE rec) { DrawTinInPaint(rec); }, 0, nullptr), nullptr);
  const QImage hosted = Shot();
  EXPECT_EQ(g_drawResult, 1);
  EXPECT_LT(CountChangedPixels(unfilled, hosted), 100) << "the host's surface has no fill under it";
}

}  // namespace
