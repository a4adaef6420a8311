// A host that knows the engine only through vextral64.h and libVextral64.so opens
// the engine's dialogs from its canvas and drives them as a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "engine_dialogs_host_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the step on the next modal dialog other than `after`; a step that stops
// early leaves no dialog open.
void WhenModal(std::function<void(QWidget*)> step, QWidget* after = nullptr) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step, after, tries = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    const bool ready = modal && modal != after && modal->isVisible();
    if (ready || ++tries >= 500) {
      timer->stop();
      timer->deleteLater();
    }
    if (!ready) return;
    step(modal);
    if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible() && QApplication::activeModalWidget() == d)
      d->done(-1);
  });
  timer->start();
}

template <class T = QWidget>
T* Child(QWidget* d, int id) {
  return d->findChild<T*>(QString::number(id));
}
void Click(QWidget* d, int id) {
  if (auto* b = Child<QAbstractButton>(d, id)) b->click();
}
void Type(QWidget* d, int id, const char* text) {
  if (auto* e = Child<QLineEdit>(d, id)) e->setText(QString::fromUtf8(text));
}

class DialogsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_EQ(gxInitialize(), 1);
    host = std::make_unique<QWidget>();
    host->resize(640, 480);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    window = gxCreateWindow(host.get(), 3);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  }
  void TearDown() override {
    gxDeleteWindow(window);
    gxDeleteDrawing(drawing);
    host.reset();
    gxUninitialize(0);
  }
  GXHANDLE FindLayer(const char16_t* name) { return gxDrwGetObjectByName(drawing, 1, name); }

  std::unique_ptr<QWidget> host;
  GXHANDLE drawing = nullptr;
  GXHANDLE window = nullptr;
};

TEST_F(DialogsHostTest, TypedLayerCommandMakesALayerWithPickedColourAndLineweight) {
  QTemporaryDir pictures;
  // Tab opens the value prompt; the typed keyword starts the layer manager.
  WhenModal([&](QWidget* prompt) {
    Type(prompt, 101, "LAYER");
    WhenModal(
        [&](QWidget* layers) {
          // The layer list is the grid list: a header of 20 pixels, rows of 18, the
          // columns at their default widths (status 50, name 150, on 50, lock 50,
          // colour 80, fill colour 80, lineweight 80, ...); sorted by name, the new
          // "Layer1" comes after "0".
          QWidget* grid = Child<QWidget>(layers, 109);
          ASSERT_NE(grid, nullptr);
          Click(layers, 104);
          const int y = 20 + 18 + 9;
          const auto click = [&](int x) {
            QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(x, y));
            QTest::qWait(QApplication::doubleClickInterval() + 50);  // no double click
          };
          WhenModal(
              [&](QWidget* picker) {
                Type(picker, 113, "10,20,30");
                picker->grab().save(pictures.filePath("picker.png"));
                Click(picker, 1);
              },
              layers);
          click(300 + 40);  // the colour cell opens the colour picker
          click(460 + 40);  // the lineweight cell: the second click opens its edit box
          click(460 + 40);
          auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("102"));
          ASSERT_NE(edit, nullptr);
          edit->setText(QStringLiteral("0.25"));
          QTest::keyClick(edit, Qt::Key_Return);
          layers->grab().save(pictures.filePath("layers.png"));
          Click(layers, 901);
        },
        prompt);
    QTest::keyClick(Child<QLineEdit>(prompt, 101), Qt::Key_Return);
  });
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Tab);

  GXHANDLE layer = FindLayer(u"Layer1");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(gxPropGetInt(layer, 4103), 10 | (20 << 8) | (30 << 16));
  EXPECT_EQ(gxPropGetInt(layer, 4112), 250);
  // Walking the layer table finds it too.
  int layers = 0;
  bool seen = false;
  for (GXHANDLE r = gxDrwGetFirstObject(drawing, 1); r; r = gxDrwGetNextObject(drawing, r)) {
    ++layers;
    seen = seen || r == layer;
  }
  EXPECT_EQ(layers, 2);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(QImage(pictures.filePath("layers.png")).isNull());
  EXPECT_FALSE(QImage(pictures.filePath("picker.png")).isNull());
  if (const char* keep = std::getenv("CV_DIALOG_PICTURES")) {
    QFile::copy(pictures.filePath("layers.png"), QString::fromUtf8(keep) + "/layers.png");
    QFile::copy(pictures.filePath("picker.png"), QString::fromUtf8(keep) + "/picker.png");
  }
}

TEST_F(DialogsHostTest, ColourCommandsSetTheDrawingsCurrentColours) {
  const char* typed[] = {"1,2,3", "red"};
  for (int i = 0; i < 2; ++i) {
    WhenModal([text = typed[i]](QWidget* picker) {
      Type(picker, 113, text);
      Click(picker, 1);
    });
    EXPECT_EQ(gxWndExeCommand(window, i == 0 ? 503 : 504, 0), 1);
  }
  EXPECT_EQ(gxPropGetInt(drawing, 3081), 1 | (2 << 8) | (3 << 16));
  EXPECT_EQ(static_cast<unsigned>(gxPropGetInt(drawing, 3086)), 0x80000001u);
  // Under the edit lock the picker answers but nothing changes.
  ASSERT_EQ(gxPropPutBool(drawing, 3004, 1), 1);
  WhenModal([](QWidget* picker) {
    Type(picker, 113, "blue");
    Click(picker, 1);
  });
  EXPECT_EQ(gxWndExeCommand(window, 503, 0), 1);
  EXPECT_EQ(gxPropGetInt(drawing, 3081), 1 | (2 << 8) | (3 << 16));
}

TEST_F(DialogsHostTest, DrawingPropertiesSetTheViewLimits) {
  // The property rows are the grid list: a header of 20 pixels, rows of 18, the name
  // column 200 pixels wide; a click on a value opens its edit box.
  auto limitsGroup = [](QWidget* d) {
    auto* tree = Child<QTreeWidget>(d, 101);
    tree->setCurrentItem(tree->topLevelItem(4));
    return Child<QWidget>(d, 102);
  };
  auto editValue = [](QWidget* grid, int row) -> QLineEdit* {
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(220, 20 + row * 18 + 9));
    return grid->findChild<QLineEdit*>(QStringLiteral("102"));
  };
  WhenModal([&](QWidget* d) {
    QWidget* grid = limitsGroup(d);
    ASSERT_NE(grid, nullptr);
    const char* texts[] = {"50", "0", "10", "20"};  // Xmin, Ymin, Xmax, Ymax
    for (int r = 1; r <= 4; ++r) {
      QLineEdit* edit = editValue(grid, r);
      ASSERT_NE(edit, nullptr);
      edit->setText(QString::fromUtf8(texts[r - 1]));
      QTest::keyClick(edit, Qt::Key_Return);
    }
    Click(d, 901);
  });
  EXPECT_EQ(gxWndExeCommand(window, 522, 0), 1);
  std::vector<double> shown;
  WhenModal([&](QWidget* d) {
    QWidget* grid = limitsGroup(d);
    ASSERT_NE(grid, nullptr);
    for (int r = 1; r <= 4; ++r) {
      QLineEdit* edit = editValue(grid, r);
      ASSERT_NE(edit, nullptr);
      shown.push_back(edit->text().toDouble());
      QTest::keyClick(edit, Qt::Key_Escape);
    }
    Click(d, 2);
  });
  EXPECT_EQ(gxWndExeCommand(window, 522, 0), 1);
  EXPECT_EQ(shown, (std::vector<double>{10, 0, 50, 20}));
}

TEST_F(DialogsHostTest, ScalebTypedOrByIdScalesTheShownBlock) {
  GXHANDLE model = gxPropGetHandle(window, 323);
  ASSERT_NE(model, nullptr);
  GXHANDLE line = gxBlockAddLine(model, 10, 10, 20, 10);
  ASSERT_NE(line, nullptr);
  // Typed: Tab opens the value prompt, SCALEB opens the block scale dialog.
  WhenModal([&](QWidget* prompt) {
    Type(prompt, 101, "SCALEB");
    WhenModal(
        [&](QWidget* scale) {
          EXPECT_EQ(scale->objectName(), QStringLiteral("2022"));
          Type(scale, 103, "2");
          Type(scale, 106, "10");
          Type(scale, 109, "10");
          Click(scale, 1);
        },
        prompt);
    QTest::keyClick(Child<QLineEdit>(prompt, 101), Qt::Key_Return);
  });
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Tab);
  double x = 0, y = 0;
  ASSERT_EQ(gxLineGetPoint(line, 1, 1.0, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 30.0);
  // By id; the scale value 2 is offered again and "abc" scales nothing.
  QString offered;
  WhenModal([&](QWidget* scale) {
    offered = Child<QLineEdit>(scale, 103)->text();
    Type(scale, 103, "abc");
    Click(scale, 1);
  });
  gxWndExeCommand(window, 113, 0);
  EXPECT_EQ(offered, QStringLiteral("2.0"));
  ASSERT_EQ(gxLineGetPoint(line, 1, 1.0, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 30.0);
}

// The point and text style managers opened by their one-shot ids.
TEST_F(DialogsHostTest, PointAndTextStyleManagersEditTheirTables) {
  QTemporaryDir pictures;
  // The lists are the grid list: a header of 20 pixels, rows of 18, sorted by name.
  auto cellClick = [](QWidget* grid, int row, int x) {
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(x, 20 + row * 18 + 9));
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // no double click
  };
  auto typeInCell = [](QWidget* grid, const QString& text) {
    auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  // PSTYLE: New, Scale 2, five percent of the window height as the point type's size.
  // "Style1" comes after "Standard"; the Scale cell right of the status (45), name
  // (120) and block (120) columns.
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child<QWidget>(d, 105);
    ASSERT_NE(grid, nullptr);
    Click(d, 101);
    cellClick(grid, 1, 45 + 120 + 120 + 25);
    cellClick(grid, 1, 45 + 120 + 120 + 25);
    typeInCell(grid, QStringLiteral("2"));
    WhenModal(
        [](QWidget* type) {
          Child<QComboBox>(type, 102)->setCurrentIndex(3);
          Type(type, 110, "5");
          Child<QComboBox>(type, 111)->setCurrentIndex(1);
          Click(type, 1);
        },
        d);
    Click(d, 110);
    d->grab().save(pictures.filePath("point_styles.png"));
    Click(d, 901);
  });
  EXPECT_EQ(gxWndExeCommand(window, 511, 0), 1);
  GXHANDLE style = nullptr;
  for (GXHANDLE r = gxDrwGetFirstObject(drawing, 5); r; r = gxDrwGetNextObject(drawing, r))
    if (const char16_t* name = gxPropGetStr(r, 4002); name && std::u16string(name) == u"Style1") style = r;
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(gxPropGetInt(style, 4271) & 31, 3);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(style, 4272), -5.0);

  // TSTYLE: the standard style's Width 2 and then 0 (which is 1.0); a text that
  // takes the style's width follows at each OK.
  GXHANDLE model = gxPropGetHandle(window, 323);
  GXHANDLE text = gxBlockAddText2(model, u"ABC", 0, 0, 0, 2.0, 0.0, 0.0, 0.0);
  ASSERT_NE(text, nullptr);
  const double start = gxPropGetFloat(text, 5419);
  double lengths[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    // The only style's Width cell, right of the status (50), name (150), font (150),
    // solid (50) and height (50) columns.
    WhenModal([&, i](QWidget* d) {
      QWidget* grid = Child<QWidget>(d, 105);
      ASSERT_NE(grid, nullptr);
      cellClick(grid, 0, 50 + 150 + 150 + 50 + 50 + 25);
      cellClick(grid, 0, 50 + 150 + 150 + 50 + 50 + 25);
      typeInCell(grid, i == 0 ? QStringLiteral("2") : QStringLiteral("0"));
      if (i == 1) d->grab().save(pictures.filePath("text_styles.png"));
      Click(d, 901);
    });
    EXPECT_EQ(gxWndExeCommand(window, 507, 0), 1);
    lengths[i] = gxPropGetFloat(text, 5419);  // the base line's end; it starts at 0
  }
  EXPECT_GT(start, 0.0);
  EXPECT_NEAR(lengths[0], 2.0 * start, 1e-9);
  EXPECT_NEAR(lengths[1], start, 1e-9);

  // Cancel after Delete keeps the styles.
  int before = 0;
  for (GXHANDLE r = gxDrwGetFirstObject(drawing, 5); r; r = gxDrwGetNextObject(drawing, r)) ++before;
  WhenModal([&](QWidget* d) {
    cellClick(Child<QWidget>(d, 105), 1, 20);  // Style1's status cell
    Click(d, 102);
    Click(d, 2);
  });
  EXPECT_EQ(gxWndExeCommand(window, 511, 0), 1);
  int after = 0;
  for (GXHANDLE r = gxDrwGetFirstObject(drawing, 5); r; r = gxDrwGetNextObject(drawing, r)) ++after;
  EXPECT_EQ(after, before);
  for (const char* name : {"point_styles.png", "text_styles.png"}) {
    EXPECT_FALSE(QImage(pictures.filePath(name)).isNull()) << name;
    if (const char* keep = std::getenv("CV_DIALOG_PICTURES"))
      QFile::copy(pictures.filePath(name), QString::fromUtf8(keep) + "/" + name);
  }
}

// The keywords typed in the view's command line open the two managers too.
TEST_F(DialogsHostTest, TypedPstyleAndTstyleOpenTheStyleManagers) {
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  for (const char* keyword : {"PSTYLE", "TSTYLE"}) {
    QString title;
    WhenModal([&](QWidget* prompt) {
      Type(prompt, 101, keyword);
      WhenModal(
          [&](QWidget* manager) {
            title = manager->windowTitle();
            Click(manager, 2);
          },
          prompt);
      QTest::keyClick(Child<QLineEdit>(prompt, 101), Qt::Key_Return);
    });
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(title, QString::fromUtf8(keyword[0] == 'P' ? "Point Styles Manager" : "Text Styles  (1)")) << keyword;
  }
}

// Whether the layer is visible in the viewport: through the viewport's override the
// layer's On property answers the viewport's record.
bool OnInViewport(GXHANDLE viewport, GXHANDLE layer) {
  EXPECT_EQ(gxVportLayerCmd(viewport, 4, nullptr), 1);
  const bool on = gxPropGetBool(layer, 4115) != 0;
  EXPECT_EQ(gxVportLayerCmd(viewport, 5, nullptr), 1);
  return on;
}

TEST_F(DialogsHostTest, AViewportsLayerSwitchedOffInTheDialogIsOffInThatViewportOnly) {
  GXHANDLE layout = gxDrwAddBlockPaper(drawing, u"Sheet", 100, 0, 0, 0);
  ASSERT_NE(layout, nullptr);
  GXHANDLE first = gxBlockAddViewport(layout, 0, 0, 20, 20, 0, 0, 1, 0);
  GXHANDLE second = gxBlockAddViewport(layout, 30, 0, 20, 20, 0, 0, 1, 0);
  GXHANDLE walls = gxDrwAddLayer(drawing, u"Walls", u"red", nullptr, -3);
  ASSERT_TRUE(first && second && walls);
  ASSERT_EQ(gxVportLayerCmd(first, 2, walls), 1);
  ASSERT_EQ(gxVportLayerCmd(second, 2, walls), 1);

  QString title, statusHeader;
  WhenModal([&](QWidget* layers) {
    title = layers->windowTitle();
    // The grid list: its header titles as the widget's "columns"; a header of 20
    // pixels and rows of 18, "Walls" after "0"; the On cell right of the status (50)
    // and name (150) columns.
    QWidget* grid = Child<QWidget>(layers, 109);
    ASSERT_NE(grid, nullptr);
    const QStringList columns = grid->property("columns").toStringList();
    ASSERT_FALSE(columns.isEmpty());
    statusHeader = columns.front();
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(50 + 150 + 25, 20 + 18 + 9));
    Click(layers, 901);
  });
  EXPECT_EQ(gxVportLayerDlg(first, window), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(title, QStringLiteral("Viewport Layers  (2)"));
  EXPECT_EQ(statusHeader, QStringLiteral("Vp"));
  EXPECT_FALSE(OnInViewport(first, walls));
  EXPECT_TRUE(OnInViewport(second, walls)) << "the other viewport keeps its own record";
  EXPECT_EQ(gxPropGetBool(walls, 4115), 1) << "the layer itself stays on";
}

TEST_F(DialogsHostTest, TheViewportLayerDialogRefusesAnythingButALiveViewport) {
  GXHANDLE layout = gxDrwAddBlockPaper(drawing, u"Sheet", 100, 0, 0, 0);
  GXHANDLE vp = gxBlockAddViewport(layout, 0, 0, 20, 20, 0, 0, 1, 0);
  GXHANDLE gone = gxBlockAddViewport(layout, 30, 0, 20, 20, 0, 0, 1, 0);
  GXHANDLE line = gxBlockAddLine(gxDrwGetFirstObject(drawing, 10), 0, 0, 10, 10);
  GXHANDLE walls = gxDrwAddLayer(drawing, u"Walls", u"red", nullptr, -3);
  ASSERT_TRUE(vp && gone && line && walls);
  ASSERT_EQ(gxVportLayerCmd(vp, 2, walls), 1);
  ASSERT_EQ(gxEntErase(gone, 1), 1);
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE foreign = gxBlockAddViewport(gxDrwAddBlockPaper(other, u"Sheet", 100, 0, 0, 0), 0, 0, 20, 20, 0, 0, 1, 0);
  ASSERT_NE(foreign, nullptr);

  // Any dialog that opens is cancelled at once; only the last call may open one.
  int opened = 0;
  WhenModal([&](QWidget* layers) {
    ++opened;
    Click(layers, 2);
  });
  struct Case {
    GXHANDLE viewport, window;
    const char* what;
    int code;  // only a bad window sets the error code
  };
  const Case refused[] = {{line, window, "a model-space line", 0},
                          {foreign, window, "another drawing's viewport", 0},
                          {nullptr, window, "no viewport", 0},
                          {vp, vp, "a viewport for a window", 1},
                          {vp, nullptr, "no window", 1}};
  for (const Case& c : refused) {
    EXPECT_EQ(gxVportLayerDlg(c.viewport, c.window), 0) << c.what;
    EXPECT_EQ(gxGetErrorCode(), c.code) << c.what;
  }
  EXPECT_EQ(opened, 0);
  gxDeleteDrawing(other);

  // An erased viewport keeps its records: the dialog opens for it.
  EXPECT_EQ(gxVportLayerDlg(gone, window), 0);
  EXPECT_EQ(opened, 1);
  opened = 0;
  WhenModal([&](QWidget* layers) {
    ++opened;
    Click(layers, 2);
  });

  // Opened and cancelled: 0, and the layer, its record and the layer table as before.
  EXPECT_EQ(gxVportLayerDlg(vp, window), 0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_TRUE(OnInViewport(vp, walls));
  EXPECT_EQ(gxPropGetBool(walls, 4115), 1);
  EXPECT_EQ(gxVportLayerCmd(vp, 3, walls), 1) << "the record is still there";
  EXPECT_EQ(FindLayer(u"Walls"), walls);
}

// The create-block command (508) makes a block of two selected lines and INSERT
// places it with typed values, both through the engine's dialogs.
TEST_F(DialogsHostTest, CreateBlockAndInsertItThroughTheirDialogs) {
  GXHANDLE model = gxPropGetHandle(window, 323);
  ASSERT_NE(model, nullptr);
  GXHANDLE a = gxBlockAddLine(model, 0, 0, 10, 0);
  GXHANDLE b = gxBlockAddLine(model, 10, 0, 10, 4);
  ASSERT_EQ(gxBlockSelectEnt(model, a, 1), 1);
  ASSERT_EQ(gxBlockSelectEnt(model, b, 1), 1);
  QString defined;
  WhenModal([&](QWidget* d) {
    defined = d->objectName();
    Child<QComboBox>(d, 101)->setEditText(QStringLiteral("Corner"));
    Type(d, 103, "0");
    Type(d, 104, "0");
    Child<QRadioButton>(d, 107)->setChecked(true);  // keep the lines
    Click(d, 1);
  });
  gxWndExeCommand(window, 508, 0);
  EXPECT_EQ(defined, QStringLiteral("1935"));
  ASSERT_NE(gxDrwGetObjectByName(drawing, 10, u"Corner"), nullptr);
  QString inserted;
  WhenModal([&](QWidget* d) {
    inserted = d->objectName();
    Child<QCheckBox>(d, 103)->setChecked(false);  // the point typed, not picked
    Type(d, 104, "50");
    Type(d, 105, "60");
    Type(d, 108, "2");
    Type(d, 113, "90");
    Click(d, 1);
  });
  gxWndExeCommand(window, 216, 0);
  EXPECT_EQ(inserted, QStringLiteral("1936"));
  GXHANDLE ref = gxBlockGetLastEnt(model);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(gxPropGetHandle(nullptr, 5548), ref) << "the library's last inserted reference";
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5532), 50);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5533), 60);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5535), 2);
  EXPECT_NEAR(gxPropGetFloat(ref, 5538), M_PI / 2, 1e-9);
}

// A host that sets the library's insertion properties and starts INSERT in its
// repeat mode places the reference without any dialog; mode 3 leaves that mode.
TEST_F(DialogsHostTest, InsertRepeatModeFollowsTheLibrarysInsertionProperties) {
  GXHANDLE model = gxPropGetHandle(window, 323);
  GXHANDLE block = gxDrwAddBlock(drawing, u"Mark", 0, 0);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(gxBlockAddLine(block, 0, 0, 5, 0), nullptr);
  ASSERT_EQ(gxPropPutHandle(nullptr, 5531, block), 1);
  ASSERT_EQ(gxPropPutFloat(nullptr, 5532, 15), 1);
  ASSERT_EQ(gxPropPutFloat(nullptr, 5533, 25), 1);
  ASSERT_EQ(gxPropPutFloat(nullptr, 5534, 3), 1);
  for (int id : {5545, 5546, 5547}) ASSERT_EQ(gxPropPutBool(nullptr, id, 0), 1);
  bool dialogShown = false;
  WhenModal([&](QWidget* d) {
    dialogShown = true;
    Click(d, 2);
  });
  gxWndExeCommand(window, 216, 2);
  EXPECT_FALSE(dialogShown);
  GXHANDLE ref = gxBlockGetLastEnt(model);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(gxPropGetHandle(nullptr, 5548), ref);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5532), 15);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5533), 25);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5535), 3);
  // Mode 3 goes back to the dialog without running; the next run asks (Cancel: nothing).
  gxWndExeCommand(window, 216, 3);
  EXPECT_EQ(gxBlockGetLastEnt(model), ref);
  gxWndExeCommand(window, 216, 0);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(gxBlockGetLastEnt(model), ref);
}

// ATEXT started by its id opens the arc text dialog; with nothing left to pick on
// screen its values make the arc text.
TEST_F(DialogsHostTest, ArcTextCommandTakesItsValuesFromTheDialog) {
  GXHANDLE model = gxPropGetHandle(window, 323);
  QString opened;
  WhenModal([&](QWidget* d) {
    opened = d->objectName();
    for (int id : {121, 122, 123, 124}) Child<QCheckBox>(d, id)->setChecked(false);
    Type(d, 102, "ROUND");
    Type(d, 112, "5");
    Type(d, 113, "6");
    Type(d, 108, "30");
    Type(d, 104, "2.5");
    Click(d, 1);
  });
  gxWndExeCommand(window, 214, 0);
  EXPECT_EQ(opened, QStringLiteral("1954"));
  GXHANDLE arc = gxBlockGetLastEnt(model);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(gxPropGetInt(arc, 5030), 123) << "an arc text";
  EXPECT_EQ(std::u16string(gxPropGetStr(arc, 5482)), u"ROUND");
  EXPECT_DOUBLE_EQ(gxPropGetFloat(arc, 5485), 5);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(arc, 5487), 30);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(arc, 5492), 2.5);
}

}  // namespace
