// A host that knows the engine only through vextral64.h and libVextral64.so runs
// the surface work of a survey as an operator would: load, automatic boundary,
// a cancelled and a finished triangulation, isolines into the drawing, the colour
// fill, step triangulation by keys, and a raster export of the view.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "engine_dialogs_tin_host_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

template <class T = QWidget>
T* Child(QWidget* d, int id) {
  return d->findChild<T*>(QString::number(id));
}

// Answers the message boxes the window shows (Enter) and keeps their texts; the
// engine's own dialogs are left to `step`, run once on the next one that opens.
class Operator {
 public:
  Operator() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        texts.push_back(box->text());
        QTest::keyClick(box, Qt::Key_Return);
      } else if (step) {
        auto run = std::move(step);
        step = nullptr;
        run(modal);
      }
    });
    timer_.start();
  }
  std::vector<QString> texts;
  std::function<void(QWidget*)> step;

 private:
  QTimer timer_;
};

int Triangles() {
  int n = 0;
  for (GXHANDLE t = gxTIN_GetFirstTrian(); t; t = gxTIN_GetNextTrian(t)) ++n;
  return n;
}

// Clicks the progress window's Cancel as the window comes up.
class CancelAsShown : public QObject {
 public:
  CancelAsShown() { QCoreApplication::instance()->installEventFilter(this); }
  ~CancelAsShown() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool armed = true;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (armed && e->type() == QEvent::Show && o->isWidgetType() && o->objectName() == QStringLiteral("ProgressWnd"))
      if (auto* b = o->findChild<QAbstractButton*>(QStringLiteral("101"))) b->click();
    return false;
  }
};

TEST(TinHost, SurveyFromFileToIsolinesFillAndRaster) {
  App();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = gxCreateWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  ASSERT_EQ(gxPropPutBool(window, 428, 1), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tin-host-" + std::to_string(QCoreApplication::applicationPid()));
  std::filesystem::create_directories(dir);
  Operator op;

  // 1. A survey of 300 x 300 points saved and loaded back as a surface file.
  gxTIN_Clear();
  gxTIN_BndClear();
  for (int i = 0; i < 300; ++i)
    for (int j = 0; j < 300; ++j) gxTIN_AddPoint(i, j, 100 + 0.05 * i + 0.02 * j + (i * j % 7) * 0.01);
  const std::u16string site = (dir / "site.tin").u16string();
  ASSERT_EQ(gxTIN_FileSave(site.c_str(), nullptr), 1);
  gxTIN_Clear();
  ASSERT_EQ(gxTIN_FileLoad(site.c_str(), window), 1);
  ASSERT_NE(gxTIN_GetFirstPoint(), nullptr);

  // 2. The automatic boundary asks for its distance.
  op.step = [](QWidget* d) {
    if (auto* edit = d->findChild<QLineEdit*>()) edit->setText(QStringLiteral("0"));
    QTest::keyClick(d, Qt::Key_Return);
  };
  EXPECT_EQ(gxWndExeCommand(window, 268, 0), 1);
  ASSERT_NE(gxTIN_BndGetPoint(0), nullptr) << "a boundary was built";

  // 3. Triangulation stopped with Cancel in the progress window, then run to the end.
  // The host's timers wait while the operation runs: Cancel is clicked as the
  // progress window comes up.
  CancelAsShown presser;
  op.texts.clear();
  gxWndExeCommand(window, 269, 0);
  presser.armed = false;
  ASSERT_FALSE(op.texts.empty());
  EXPECT_EQ(op.texts.back(), QStringLiteral("Triangulation cancelled"));
  EXPECT_EQ(Triangles(), 0) << "no triangles inside the boundary";
  op.texts.clear();
  gxWndExeCommand(window, 269, 0);
  ASSERT_FALSE(op.texts.empty());
  EXPECT_TRUE(op.texts.back().startsWith(QStringLiteral("Triangulation is completed")))
      << op.texts.back().toStdString();
  EXPECT_GT(Triangles(), 170000);

  // 4. Isolines through their dialog, then into the drawing with labels.
  op.step = [](QWidget* d) {
    if (auto* step = Child<QLineEdit>(d, 155)) step->setText(QStringLiteral("2"));
    if (auto* b = Child<QAbstractButton>(d, 1)) b->click();
  };
  gxWndExeCommand(window, 255, 0);
  int isolines = 0;
  for (GXHANDLE i = gxTIN_GetFirstIso(); i; i = gxTIN_GetNextIso(i)) ++isolines;
  ASSERT_GT(isolines, 0);
  EXPECT_EQ(gxWndExeCommand(window, 274, 0), 1);
  int polylines = 0, labels = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) {
    if (gxPropGetInt(e, 5030) == 102) {
      ++polylines;
    } else if (const char16_t* text = gxPropGetStr(e, 5402)) {
      const QString label = QString::fromUtf16(text);
      labels += label.startsWith(u' ') && label.endsWith(u' ') ? 1 : 0;
    }
  }
  EXPECT_EQ(polylines, isolines);
  EXPECT_GT(labels, 0);

  // The colour fill through its dialog, kept beside the surface file.
  op.step = [](QWidget* d) {
    if (auto* dz = Child<QLineEdit>(d, 105)) dz->setText(QStringLiteral("1"));
    if (auto* pixel = Child<QLineEdit>(d, 115)) pixel->setText(QStringLiteral("0.5"));
    if (auto* b = Child<QAbstractButton>(d, 1)) b->click();
  };
  gxWndExeCommand(window, 256, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "site.bri"));

  // A picture of the view with the surface, its fill and the isolines.
  ASSERT_EQ(gxWndRedraw(window), 1);
  QCoreApplication::processEvents();
  const QImage shot = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString png = QString::fromStdString((dir / "view.png").string());
  ASSERT_TRUE(shot.save(png));
  const QImage saved(png);
  ASSERT_FALSE(saved.isNull());
  int coloured = 0;
  for (int y = 0; y < saved.height(); y += 4)
    for (int x = 0; x < saved.width(); x += 4) {
      const QRgb c = saved.pixel(x, y);
      coloured += qRed(c) != qGreen(c) || qGreen(c) != qBlue(c) ? 1 : 0;
    }
  EXPECT_GT(coloured, 1000) << "the fill colours the view";

  // 6. RASTER through its dialog: the file has the size the dialog showed.
  const QString rasterFile = QString::fromStdString((dir / "raster.png").string());
  QString sizeLine;
  op.step = [&](QWidget* d) {
    Child<QLineEdit>(d, 102)->setText(rasterFile);
    if (auto* display = Child<QAbstractButton>(d, 111)) display->click();
    Child<QLineEdit>(d, 125)->setText(QStringLiteral("25.4"));
    sizeLine = Child<QLabel>(d, 127)->text();
    Child<QAbstractButton>(d, 1)->click();
  };
  gxWndExeCommand(window, 4, 0);
  const QImage raster(rasterFile);
  ASSERT_FALSE(raster.isNull());
  EXPECT_EQ(sizeLine, QStringLiteral("Size = %1 x %2 pixels").arg(raster.width()).arg(raster.height()));

  // 5. Step triangulation on a small surface driven by the keys.
  gxTIN_Clear();
  gxTIN_BndClear();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) gxTIN_AddPoint(10.0 * i, 10.0 * j, i + j);
  ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
  EXPECT_EQ(gxWndExeCommand(window, 279, 1), 1);
  op.texts.clear();
  gxWndExeCommand(window, 269, 0);
  EXPECT_EQ(op.texts.size(), 1u) << "the step keys are explained";
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(Triangles(), 0) << "eleven steps do not finish eighteen triangles";
  QTest::keyClick(view, Qt::Key_A);
  EXPECT_EQ(Triangles(), 0) << "a letter does nothing";
  QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(Triangles(), 18);
  EXPECT_EQ(gxWndExeCommand(window, 279, 1), 1);

  gxTIN_Clear();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(gxDeleteWindow(window), 1);
}

}  // namespace
