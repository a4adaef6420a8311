// A host program as the operator program is one: it knows the engine only through
// vextral64.h and libVextral64.so, embeds engine windows in its own Qt widgets and
// draws a drawing in them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <cmath>
#include <QMenu>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "vextral64.h"

namespace {

QApplication& HostApp() {
  static int argc = 1;
  static char name[] = "window_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HostApp();
    host = std::make_unique<QWidget>();
    host->resize(640, 480);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  }

  // A new drawing shown in a new window over the whole canvas; its model space.
  void ShowNewDrawing(GXHANDLE& drawing, GXHANDLE& window, GXHANDLE& model) {
    gxInitialize();
    drawing = gxCreateDrawing();
    window = gxCreateWindow(host.get(), 3);
    ASSERT_TRUE(drawing && window);
    ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    model = gxPropGetHandle(window, 323);
    ASSERT_NE(model, nullptr);
  }

  // What the host sees on its canvas.
  QImage Grab() {
    QCoreApplication::processEvents();
    return host->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  std::unique_ptr<QWidget> host;
};

// The colours of a picture, counted.
int DistinctColours(const QImage& img) {
  std::vector<QRgb> seen;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2)
      if (std::find(seen.begin(), seen.end(), img.pixel(x, y)) == seen.end()) seen.push_back(img.pixel(x, y));
  return static_cast<int>(seen.size());
}

TEST_F(HostTest, WindowsLiveInTheHostsWidgetsAndGoAwayCleanly) {
  GXHANDLE first = gxCreateWindow(host.get(), 0x207);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(gxWndResize(first, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxPropPutBool(first, 321, 1), 1);
  ASSERT_EQ(gxWndSetFocus(first), 1);
  EXPECT_EQ(gxPropGetInt(first, 320), 1);  // rulers from the creation flags
  GXHANDLE second = gxCreateWindow(host.get(), 3);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(gxWndResize(second, 320, 0, 320, 240), 1);
  EXPECT_EQ(gxDeleteWindow(second), 1);
  EXPECT_EQ(gxWndRedraw(first), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gxPropPutInt(first, 332, 0x203040), 1);
  const QImage shot = Grab();
  // The view's background fills the window right of and below its rulers.
  EXPECT_EQ(shot.pixelColor(300, 300), QColor(0x40, 0x30, 0x20));
  EXPECT_EQ(gxDeleteWindow(first), 1);
}

// The host's progress box over one of its widgets or over an engine window: when it
// closes, the widget that had the focus gets it back first and the box's parent then
// takes it.
TEST_F(HostTest, ClosingTheProgressBoxGivesTheFocusToItsParent) {
  gxInitialize();
  auto* edit = new QLineEdit(host.get());
  edit->setGeometry(0, 0, 200, 24);
  auto* panel = new QWidget(host.get());
  panel->setGeometry(0, 30, 200, 100);
  panel->setFocusPolicy(Qt::StrongFocus);
  edit->show();
  panel->show();
  GXHANDLE window = gxCreateWindow(host.get(), 0);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(gxWndResize(window, 220, 0, 400, 400), 1);
  host->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
  QWidget* view = host->childAt(400, 200);
  ASSERT_NE(view, nullptr);

  struct Case {
    GXHANDLE parent;
    QWidget* focusedAfter;
  };
  for (const Case& c : {Case{panel, panel}, Case{window, view}}) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    ASSERT_EQ(gxProgressCreate(c.parent, 300, 90, u"Working"), 1);
    ASSERT_EQ(gxProgressInc(), 1);
    ASSERT_EQ(gxProgressDelete(), 1);
    QCoreApplication::processEvents();
    // The focus inside the host's window (which may wait to be active again).
    EXPECT_EQ(host->focusWidget(), c.focusedAfter);
    EXPECT_EQ(gxProgressDelete(), 0) << "the box is gone";
  }
  EXPECT_EQ(gxDeleteWindow(window), 1);
}

TEST_F(HostTest, DrawingShownZoomedAndRenderedWithThePointMark) {
  gxInitialize();
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE window = gxCreateWindow(host.get(), 3);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  ASSERT_EQ(gxGetErrorCode(), 0);
  GXHANDLE model = gxPropGetHandle(window, 323);
  ASSERT_NE(model, nullptr);

  for (const auto& v : {std::pair{0.0, 0.0}, {200.0, 0.0}, {200.0, 100.0}, {0.0, 100.0}})
    gxPlineAddVer(nullptr, nullptr, v.first, v.second);
  ASSERT_NE(gxBlockAddPolyline(model, 0, 1, 0), nullptr);
  ASSERT_NE(gxBlockAddCircle(model, 60, 50, 30, 0), nullptr);
  // Its own display mode, not the point style: a circle (0x20) round a plus (2),
  // 10 units across.
  GXHANDLE point = gxBlockAddPoint2(model, 150, 50, 34, 10);
  ASSERT_NE(point, nullptr);

  ASSERT_EQ(gxWndSetBlock(window, model), 1);  // model space
  ASSERT_EQ(gxWndExeCommand(window, 403, 0), 1);  // zoom to the extents
  ASSERT_EQ(gxWndRedraw(window), 1);
  const QImage shot = Grab();
  QTemporaryDir dir;
  ASSERT_TRUE(shot.save(dir.filePath("view.png")));
  ASSERT_FALSE(QImage(dir.filePath("view.png")).isNull());
  EXPECT_GT(DistinctColours(shot), 1) << "the picture is blank";

  // The window's own mapping says where the point is; the view fills the canvas
  // from its top left corner.
  int px = 0, py = 0;
  ASSERT_EQ(gxCoordDrwToWnd(window, 150, 50, &px, &py), 1);
  const double unitsPerPixel = gxPropGetFloat(window, 304);
  const int half = static_cast<int>(10 / unitsPerPixel + 0.5) / 2;
  ASSERT_GE(half, 3);
  const QColor background = shot.pixelColor(2, 2);
  auto inked = [&](int x, int y) { return shot.pixelColor(x, y) != background; };
  EXPECT_TRUE(inked(px, py));                            // the plus crosses here
  EXPECT_TRUE(inked(px + half - 1, py));                 // its arms
  EXPECT_TRUE(inked(px, py - half + 1));
  const int d = static_cast<int>(half * 0.7071 + 0.5);  // the circle on the diagonal
  EXPECT_TRUE(inked(px + d, py + d) || inked(px + d - 1, py + d) || inked(px + d, py + d - 1));
  EXPECT_FALSE(inked(px + d / 2, py + d / 2 + 1) && inked(px + d / 2 + 1, py + d / 2));  // inside: empty

  // A second window on the same drawing, then gone: the first one keeps working.
  GXHANDLE second = gxCreateWindow(host.get(), 0);
  ASSERT_EQ(gxWndSetBlock(second, drawing), 1);
  ASSERT_EQ(gxWndRedraw(second), 1);
  ASSERT_EQ(gxDeleteWindow(second), 1);
  EXPECT_EQ(gxWndRedraw(window), 1);
  EXPECT_EQ(gxWndGetEntByPoint(window, px, py), point);
  EXPECT_EQ(gxDeleteWindow(window), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

}  // namespace

namespace {

TEST_F(HostTest, LayoutTabsSwitchTheShownLayoutWhenClicked) {
  gxInitialize();
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE first = gxDrwAddBlockPaper(drawing, u"Sheet A", 4, 1, 0, 0);
  GXHANDLE second = gxDrwAddBlockPaper(drawing, u"Sheet B", 4, 1, 0, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  GXHANDLE window = gxCreateWindow(host.get(), 0x100);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  ASSERT_NE(model, nullptr);
  QWidget* strip = host->findChild<QWidget*>(QStringLiteral("CWndTabs"));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->geometry().bottom(), 479);

  // The host does not know where the tabs lie: it clicks along the strip, as a
  // user would, and sees model space, then each layout, in table order.
  // (A single tab is hit by many clicks; only changes are counted.)
  std::vector<GXHANDLE> shown{gxPropGetHandle(window, 323)};
  for (int x = 2; x < strip->width() - 60; x += 4) {
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, 14));
    GXHANDLE now = gxPropGetHandle(window, 323);
    if (now != shown.back()) shown.push_back(now);
  }
  // A new drawing brings one layout of its own before ours.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], model);
  EXPECT_EQ(shown[2], first);
  EXPECT_EQ(shown[3], second);
  strip->grab().save(QStringLiteral("layout_tabs.png"));

  // Rulers switched on through the property: two puts tell the host once.
  static int rulerEvents = 0;
  gxEventSetProc(133, [](GXHANDLE) { ++rulerEvents; }, 0, nullptr);
  ASSERT_EQ(gxPropPutInt(window, 320, 1), 1);
  ASSERT_EQ(gxPropPutInt(window, 320, 1), 1);
  gxEventSetProc(133, nullptr, 0, nullptr);
  EXPECT_EQ(rulerEvents, 1);
  ASSERT_EQ(gxWndSetBlock(window, model), 1);
  ASSERT_EQ(gxWndExeCommand(window, 403, 0), 1);
  QWidget* ruler = host->findChild<QWidget*>(QStringLiteral("BaseWndFrameT"));
  ASSERT_NE(ruler, nullptr);
  EXPECT_EQ(ruler->height(), 19);
  Grab().save(QStringLiteral("rulers_and_tabs.png"));

  EXPECT_EQ(gxWndTabSelect(window, 12345), 0);
  EXPECT_EQ(gxDeleteWindow(window), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

}  // namespace

namespace {

// Chooses the item with this text from the popup menu the next right click opens,
// with the keyboard, once the menu is up.
class PopupChooser {
 public:
  explicit PopupChooser(QString text) : text_(std::move(text)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible()) continue;
        poll_.stop();
        for (QAction* a : menu->actions()) {
          if (a->text() != text_) continue;
          menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
          chosen = true;
          return;
        }
        menu->close();
        return;
      }
    });
    poll_.start(5);
  }
  bool chosen = false;

 private:
  QString text_;
  QTimer poll_;
};

int VertexCount(GXHANDLE polyline) {
  int n = 0;
  for (GXHANDLE v = gxPlineGetFirstVer(polyline); v; v = gxPlineGetNextVer(polyline, v)) ++n;
  return n;
}

TEST_F(HostTest, AnOperatorEditsAVertexSwitchesLayoutsAndTurnsALayerOff) {
  gxInitialize();
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  ASSERT_NE(gxDrwAddBlockPaper(drawing, u"Sheet A", 4, 1, 0, 0), nullptr);
  ASSERT_NE(gxDrwAddBlockPaper(drawing, u"Sheet B", 4, 1, 0, 0), nullptr);
  GXHANDLE layer = gxDrwAddLayer(drawing, u"Outline", u"red", nullptr, -3);
  ASSERT_NE(layer, nullptr);
  GXHANDLE window = gxCreateWindow(host.get(), 0x100 | 0x200);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  for (const auto& p : {std::pair{10.0, 10.0}, {50.0, 10.0}, {50.0, 40.0}}) gxPlineAddVer(nullptr, nullptr, p.first, p.second);
  GXHANDLE pl = gxBlockAddPolyline(model, 0, 0, 0);
  ASSERT_NE(pl, nullptr);
  ASSERT_EQ(gxWndExeCommand(window, 403, 0), 1);
  QWidget* view = host->findChild<QWidget*>(QStringLiteral("ClassBaseWnd"));
  ASSERT_NE(view, nullptr);
  QCoreApplication::processEvents();

  // Pick the polyline on its first segment, right-click its corner, delete the vertex.
  int px = 0, py = 0;
  ASSERT_EQ(gxWndCoordFromDrw(window, 30, 10, &px, &py), 1);
  QTest::mouseMove(view, QPoint(px, py));
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
  ASSERT_EQ(gxWndCoordFromDrw(window, 50, 10, &px, &py), 1);
  QTest::mouseMove(view, QPoint(px, py));
  {
    PopupChooser choose(QStringLiteral("Delete vertex"));
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(px, py));
    EXPECT_TRUE(choose.chosen);
  }
  EXPECT_EQ(VertexCount(pl), 2);

  // A layout tab, clicked.
  QWidget* strip = host->findChild<QWidget*>(QStringLiteral("CWndTabs"));
  ASSERT_NE(strip, nullptr);
  for (int x = 2; x < strip->width() - 60 && gxPropGetHandle(window, 323) == model; x += 4)
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, 14));
  EXPECT_NE(gxPropGetHandle(window, 323), model);
  Grab().save(QStringLiteral("view_panes.png"));
  ASSERT_EQ(gxWndSetBlock(window, model), 1);

  // The layer window: the layer's lamp switches it off.
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);
  QWidget* layers = host->findChild<QWidget*>(QStringLiteral("GxLayerWnd"));
  ASSERT_NE(layers, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(layers));
  ASSERT_EQ(gxPropGetInt(layer, 4115), 1);
  // Rows of 20 pixels: "0", then "Outline".
  QTest::mouseClick(layers, Qt::LeftButton, Qt::NoModifier, QPoint(8, 30));
  EXPECT_EQ(gxPropGetInt(layer, 4115), 0);
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);
  EXPECT_EQ(host->findChild<QWidget*>(QStringLiteral("GxLayerWnd")), nullptr);

  EXPECT_EQ(gxDeleteWindow(window), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

}  // namespace

namespace {

// The preview a save through the window stores in the file: the BMP image unpacked.
QImage StoredPreview(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  if (bytes.size() < 16) return {};
  std::int32_t packed = 0, unpacked = 0;
  std::memcpy(&packed, bytes.constData() + 8, 4);
  std::memcpy(&unpacked, bytes.constData() + 12, 4);
  if (packed <= 0 || bytes.size() < 16 + packed) return {};
  // qUncompress wants the unpacked size first, big-endian.
  QByteArray z(4, 0);
  for (int i = 0; i < 4; ++i) z[i] = static_cast<char>((static_cast<std::uint32_t>(unpacked) >> (24 - 8 * i)) & 0xFF);
  z.append(bytes.constData() + 16, packed);
  return QImage::fromData(qUncompress(z), "BMP");
}

// Red pixels within 15 of a point: the edit frame about the picture is red too.
int RedPixelsNear(const QImage& image, int cx, int cy) {
  int n = 0;
  for (int y = std::max(0, cy - 15); y < std::min(image.height(), cy + 16); ++y)
    for (int x = std::max(0, cx - 15); x < std::min(image.width(), cx + 16); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  return n;
}

TEST_F(HostTest, ThePreviewOfABlockBeingEditedLeavesOutItsBasePointMark) {
  gxInitialize();
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE window = gxCreateWindow(host.get(), 0x100 | 0x200);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(gxWndResize(window, 0, 0, 300, 225), 1);
  GXHANDLE part = gxDrwAddBlock(drawing, u"Part", 0, 0);
  ASSERT_NE(part, nullptr);
  ASSERT_NE(gxBlockAddLine(part, 20, 20, 40, 30), nullptr);
  ASSERT_EQ(gxWndSetBlock(window, part), 1);
  ASSERT_EQ(gxWndZoomRect(window, -50, -40, 50, 40), 1);
  QWidget* view = host->findChild<QWidget*>(QStringLiteral("ClassBaseWnd"));
  ASSERT_NE(view, nullptr);
  QCoreApplication::processEvents();
  int px = 0, py = 0;
  ASSERT_EQ(gxWndCoordFromDrw(window, 0, 0, &px, &py), 1);
  const auto shown = [&] {
    QCoreApplication::processEvents();
    return RedPixelsNear(view->grab().toImage(), px, py);
  };
  ASSERT_GT(shown(), 0) << "the window itself shows the base point";

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("part.vxl"));
  ASSERT_EQ(gxDrwSave(drawing, reinterpret_cast<const char16_t*>(file.utf16()), 0, window), 1);
  const QImage preview = StoredPreview(file);
  ASSERT_FALSE(preview.isNull());
  // The view's middle is the picture's middle, where the base point lies.
  EXPECT_EQ(RedPixelsNear(preview, preview.width() / 2, preview.height() / 2), 0);
  EXPECT_GT(shown(), 0) << "and shows it again afterwards";
  EXPECT_EQ(gxDeleteWindow(window), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// A preview window (window property 356, as the block manager and the file dialogs
// make) shows the base point of whatever block it shows while its switch (352) is
// on. A working window shows it for a named block only.
TEST_F(HostTest, APreviewOfABlockShowsItsBasePointWhileItsSwitchIsOn) {
  gxInitialize();
  struct Case {
    const char* what;
    bool named;
    bool preview;
    bool shown;
  };
  const Case cases[] = {
      {"a named block in a preview", true, true, true},
      {"model space in a preview", false, true, true},
      {"a named block in a working window", true, false, true},
      {"model space in a working window", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GXHANDLE drawing = gxCreateDrawing();
    GXHANDLE window = gxCreateWindow(host.get(), 0x100 | 0x200);
    ASSERT_TRUE(drawing && window);
    ASSERT_EQ(gxWndResize(window, 0, 0, 300, 225), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    GXHANDLE block = c.named ? gxDrwAddBlock(drawing, u"Part", 0, 0) : gxPropGetHandle(window, 323);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(gxBlockAddLine(block, 20, 20, 40, 30), nullptr);
    ASSERT_EQ(gxWndSetBlock(window, block), 1);
    ASSERT_EQ(gxPropPutBool(window, 356, c.preview ? 1 : 0), 1);
    ASSERT_EQ(gxWndZoomRect(window, -50, -40, 50, 40), 1);
    QWidget* view = host->findChild<QWidget*>(QStringLiteral("ClassBaseWnd"));
    ASSERT_NE(view, nullptr);
    int px = 0, py = 0;
    ASSERT_EQ(gxWndCoordFromDrw(window, 0, 0, &px, &py), 1);
    const auto shown = [&] {
      EXPECT_EQ(gxWndRedraw(window), 1);
      QCoreApplication::processEvents();
      return RedPixelsNear(view->grab().toImage(), px, py);
    };
    EXPECT_EQ(shown() > 0, c.shown);
    ASSERT_EQ(gxPropPutBool(window, 352, 0), 1);
    EXPECT_EQ(shown(), 0) << "switched off";
    EXPECT_EQ(gxDeleteWindow(window), 1);
    EXPECT_EQ(gxDeleteDrawing(drawing), 1);
  }
}

// Reads the texts of the next popup menu the engine shows, then closes it unchosen.
class PopupReader {
 public:
  PopupReader() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible()) continue;
        poll_.stop();
        for (QAction* a : menu->actions()) texts.push_back(a->text());
        shown = true;
        menu->close();
        return;
      }
    });
    poll_.start(5);
  }
  bool Has(const QString& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  bool shown = false;
  std::vector<QString> texts;

 private:
  QTimer poll_;
};

// A 4 x 4 picture of plain green (0, 200, 0) in the drawing's image table.
GXHANDLE AddGreenImage(GXHANDLE drawing) {
  unsigned char pixels[4 * 4 * 3];
  for (std::size_t i = 0; i < sizeof pixels; i += 3) {
    pixels[i] = 0;  // blue, green, red
    pixels[i + 1] = 200;
    pixels[i + 2] = 0;
  }
  return gxDrwAddImage2(drawing, u"Green", 4, 4, 24, pixels, static_cast<int>(sizeof pixels));
}

// A picture inside a turned block reference is drawn turned with it, not as its frame.
TEST_F(HostTest, APictureInsideATurnedReferenceIsDrawnTurned) {
  GXHANDLE drawing = nullptr, window = nullptr, model = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowNewDrawing(drawing, window, model));
  GXHANDLE image = AddGreenImage(drawing);
  GXHANDLE part = gxDrwAddBlock(drawing, u"Part", 0, 0);
  ASSERT_TRUE(image && part);
  ASSERT_NE(gxBlockAddImageRef(part, image, 0, 0, 40, 40, 0), nullptr);
  // The 40 x 40 square turned by 30 degrees about (100, 100): its corners lie at
  // (100, 100), (134.6, 120), (114.6, 154.6) and (80, 134.6).
  GXHANDLE ref = gxBlockAddBlockRef(model, part, 100, 100, 1, M_PI / 6);
  ASSERT_NE(ref, nullptr);
  // The reference reaches as far as the turned square, which the view relies on to
  // know it is in sight.
  EXPECT_NEAR(gxPropGetFloat(ref, 5052), 80, 1e-6);
  EXPECT_NEAR(gxPropGetFloat(ref, 5053), 100, 1e-6);
  EXPECT_NEAR(gxPropGetFloat(ref, 5054), 100 + 40 * std::cos(M_PI / 6), 1e-6);
  EXPECT_NEAR(gxPropGetFloat(ref, 5055), 100 + 40 * std::cos(M_PI / 6) + 20, 1e-6);
  ASSERT_EQ(gxWndSetBlock(window, model), 1);
  ASSERT_EQ(gxWndZoomRect(window, 70, 90, 145, 165), 1);
  ASSERT_EQ(gxWndRedraw(window), 1);
  const QImage shot = Grab();
  int green = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) green += shot.pixelColor(x, y) == QColor(0, 200, 0);
  EXPECT_GT(green, 640 * 480 / 8);
  // Its middle is picture; a corner of its upright box, which the turned square
  // leaves free, is not.
  int cx = 0, cy = 0;
  ASSERT_EQ(gxWndCoordFromDrw(window, 107.3, 127.3, &cx, &cy), 1);
  EXPECT_EQ(shot.pixelColor(cx, cy), QColor(0, 200, 0));
  ASSERT_EQ(gxWndCoordFromDrw(window, 82, 102, &cx, &cy), 1);
  EXPECT_NE(shot.pixelColor(cx, cy), QColor(0, 200, 0));
  EXPECT_EQ(gxDeleteWindow(window), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// What the host's picture procedure (event 141) was told.
struct PictureAsked {
  int count = 0;
  int place = 0;
  int x = 0, y = 0;
  double width = 0, height = 0;
  bool painted = false;
};
PictureAsked pictureAsked;

void OnDrawPicture(GXHANDLE record) {
  ++pictureAsked.count;
  pictureAsked.place = gxPropGetInt(record, 12026);
  pictureAsked.x = gxPropGetInt(record, 12021);
  pictureAsked.y = gxPropGetInt(record, 12022);
  pictureAsked.width = gxPropGetFloat(record, 12031);
  pictureAsked.height = gxPropGetFloat(record, 12032);
  // The host's own picture: a thick blue stroke through the turned picture's middle.
  GXHANDLE window = gxPropGetHandle(record, 12004);
  pictureAsked.painted = gxPaint_PenSelect(window, gxPaint_PenCreate(window, 1, 0xFF0000, -5, 0)) == 1 &&
                         gxPaint_DrawLine(window, 110, 120, 130, 120) == 1;
}

// A picture the host draws itself is asked for inside a turned block reference too,
// from the turned lower-left corner and at the reference's scale.
TEST_F(HostTest, APictureTheHostDrawsIsAskedForInsideATurnedReference) {
  GXHANDLE drawing = nullptr, window = nullptr, model = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowNewDrawing(drawing, window, model));
  GXHANDLE part = gxDrwAddBlock(drawing, u"Part", 0, 0);
  ASSERT_NE(part, nullptr);
  ASSERT_NE(gxBlockAddImagePlace(part, 7, 0, 0, 40, 20, 0), nullptr);
  // Twice the size, turned by 30 degrees about (100, 100).
  ASSERT_NE(gxBlockAddBlockRef(model, part, 100, 100, 2, M_PI / 6), nullptr);
  ASSERT_EQ(gxWndSetBlock(window, model), 1);
  ASSERT_EQ(gxWndZoomRect(window, 40, 60, 200, 220), 1);
  const int wasOn = gxEventsEnable(1);
  ASSERT_NE(gxEventSetProc(141, &OnDrawPicture, 0, nullptr), nullptr);
  pictureAsked = {};
  ASSERT_EQ(gxWndRedraw(window), 1);
  const QImage shot = Grab();
  gxEventSetProc(141, nullptr, 0, nullptr);
  gxEventsEnable(wasOn);
  ASSERT_GT(pictureAsked.count, 0) << "the host is asked to draw its picture";
  EXPECT_EQ(pictureAsked.place, 7);
  int cx = 0, cy = 0;
  ASSERT_EQ(gxWndCoordFromDrw(window, 100, 100, &cx, &cy), 1);
  EXPECT_EQ(pictureAsked.x, cx);
  EXPECT_EQ(pictureAsked.y, cy);
  EXPECT_NEAR(pictureAsked.width, 80, 1e-6);
  EXPECT_NEAR(pictureAsked.height, 40, 1e-6);
  EXPECT_TRUE(pictureAsked.painted);
  ASSERT_EQ(gxWndCoordFromDrw(window, 120, 120, &cx, &cy), 1);
  EXPECT_EQ(shot.pixelColor(cx, cy), QColor(0, 0, 255)) << "what the host drew shows";
  EXPECT_EQ(gxDeleteWindow(window), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// An image reference turned by its own rotation is framed along its turned sides,
// not along the upright box around them; being selected adds no frame.
TEST_F(HostTest, ATurnedImagesFrameFollowsItsSides) {
  enum Selection { kNone, kItself, kItsBlock };
  const struct {
    const char* what;
    int border;
    Selection selection;
    bool outlined;
  } cases[] = {{"plain", 0, kNone, false},
               {"framed", 1, kNone, true},
               {"selected, no frame", 0, kItself, true},
               {"inside a selected block, no frame", 0, kItsBlock, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GXHANDLE drawing = nullptr, window = nullptr, model = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowNewDrawing(drawing, window, model));
    GXHANDLE image = AddGreenImage(drawing);
    ASSERT_NE(image, nullptr);
    // The block is placed untouched, so its picture lies where a loose one would.
    GXHANDLE owner = model;
    if (c.selection == kItsBlock) {
      owner = gxDrwAddBlock(drawing, u"Part", 0, 0);
      ASSERT_NE(owner, nullptr);
    }
    // 100 by 20 about (100, 100), turned by 30 degrees: its upright box runs from
    // (51.7, 66.3) to (148.3, 133.7); the turned top side meets the box's top only
    // at (138.3, 133.7).
    GXHANDLE ref = gxBlockAddImageRef(owner, image, 50, 90, 100, 20, c.border);
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(gxEntRotate(ref, 100, 100, M_PI / 6), 1);
    if (c.selection == kItself) {
      ASSERT_EQ(gxBlockSelectEnt(model, ref, 1), 1);
    } else if (c.selection == kItsBlock) {
      GXHANDLE placed = gxBlockAddBlockRef(model, owner, 0, 0, 1, 0);
      ASSERT_NE(placed, nullptr);
      ASSERT_EQ(gxBlockSelectEnt(model, placed, 1), 1);
    }
    ASSERT_EQ(gxWndZoomRect(window, 0, 0, 200, 200), 1);
    ASSERT_EQ(gxWndRedraw(window), 1);
    const QImage shot = Grab();
    const QColor background = shot.pixelColor(5, 5);
    // Anything but the background and the picture (green, however the view shades
    // it) within a pixel of the point.
    const auto lineNear = [&](double x, double y) {
      int px = 0, py = 0;
      EXPECT_EQ(gxWndCoordFromDrw(window, x, y, &px, &py), 1);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const QColor seen = shot.pixelColor(px + dx, py + dy);
          const bool picture = seen.red() == 0 && seen.blue() == 0 && seen.green() > 0;
          if (seen != background && !picture) return true;
        }
      return false;
    };
    EXPECT_FALSE(lineNear(70, 100 + 10 * std::cos(M_PI / 6) + 50 * std::sin(M_PI / 6))) << "the box's top side";
    EXPECT_FALSE(lineNear(100 - 50 * std::cos(M_PI / 6) - 10 * std::sin(M_PI / 6), 110)) << "the box's left side";
    // A quarter along the turned top side, away from the grips.
    const double topX = 100 - 10 * std::sin(M_PI / 6) - 25 * std::cos(M_PI / 6);
    const double topY = 100 + 10 * std::cos(M_PI / 6) - 25 * std::sin(M_PI / 6);
    EXPECT_EQ(lineNear(topX, topY), c.outlined) << "the turned top side";
    EXPECT_EQ(gxDeleteWindow(window), 1);
    EXPECT_EQ(gxDeleteDrawing(drawing), 1);
  }
}

TEST_F(HostTest, ARightClickOnATurnedImageOffersItsItemsOnlyOverThePicture) {
  gxInitialize();
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE window = gxCreateWindow(host.get(), 0x100 | 0x200);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  // A flat picture 100 by 20 about (100, 100), turned by 45 degrees.
  GXHANDLE image = gxBlockAddImagePlace(model, 1, 50, 90, 100, 20, 0);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(gxEntRotate(image, 100, 100, 3.14159265358979 / 4), 1);
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 200, 200), 1);
  ASSERT_EQ(gxBlockSelectEnt(model, image, 1), 1);
  QWidget* view = host->findChild<QWidget*>(QStringLiteral("ClassBaseWnd"));
  ASSERT_NE(view, nullptr);
  QCoreApplication::processEvents();

  struct Case {
    const char* what;
    double x, y;
    bool offered;
  } cases[] = {{"the picture's middle", 100, 100, true},
               {"a corner of its box, beside the picture", 60, 140, false},
               {"the opposite corner of its box", 140, 60, false},
               {"a corner of its box past the picture's end", 140, 140, false}};
  for (const Case& c : cases) {
    int px = 0, py = 0;
    ASSERT_EQ(gxWndCoordFromDrw(window, c.x, c.y, &px, &py), 1);
    QTest::mouseMove(view, QPoint(px, py));
    PopupReader menu;
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(px, py));
    ASSERT_TRUE(menu.shown) << c.what;
    EXPECT_EQ(menu.Has(QStringLiteral("Image resolution")), c.offered) << c.what;
    EXPECT_EQ(menu.Has(QStringLiteral("Image position")), c.offered) << c.what;
  }
  EXPECT_EQ(gxDeleteWindow(window), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

}  // namespace
