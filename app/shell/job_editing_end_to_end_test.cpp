// The job editing and layer windows as the operator reaches them in the running
// program: from the ribbon's buttons, on the simulated machine's data root.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <tuple>
#include <string>

#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/editing/dialogs/layer_map_dialog.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_doc.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/gx_props.h"
#include "app/process/settings_password.h"
#include "app/params/para_store.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"

namespace {

using shell::test::WaitUntil;

// Rows of a statement's first column in the program's database.
std::vector<std::string> JobEditingRows(const std::filesystem::path& database, const char* sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      rows.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

bool JobEditingExecute(const std::filesystem::path& database, const char* sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

class JobEditingEndToEnd : public shell::test::QuietProgramTest {
 protected:
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root ? root->findChild<T*>(QString::number(id)) : nullptr;
  }
  // Starts the program as administrator.
  void StartProgram() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    QCoreApplication::processEvents();
    auto* factory = program->Frame().findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  }
  // Opens a drawing written as the DXF text, waits until its contours are on the
  // canvas and gives the block shown.
  void OpenDrawing(const char* name, const char* dxf, GxEngineHandle& shown) {
    const std::filesystem::path drawing = home / name;
    shell::test::WriteFile(drawing, dxf);
    ASSERT_EQ(program->OpenDocumentFile(drawing.string()), 1);
    CCorvaneDoc& doc = program->Doc();
    ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
    QCoreApplication::processEvents();
    shown = ShownBlock(program->App().LayerTable().Window());
  }
  // The drawing's contours on the canvas (not the work range's frame on layer 20).
  static std::vector<Handle(DVDrill)> UsableContours(GxEngineHandle shown) {
    return CanvasDrills(shown, [](const DVDrill& d) { return IsDrillUsable(d) && d.m_nLayerId != 20; });
  }
  // Presses a ribbon button as the operator does: on its tab, with the mouse.
  void Ribbon(int id) {
    CFrameRibbon& ribbon = *program->Frame().Ribbon();
    QToolButton* button = ribbon.Button(id);
    ASSERT_NE(button, nullptr) << "no ribbon button " << id;
    program->Frame().show();
    for (int i = 0; i < ribbon.count(); ++i)
      if (ribbon.widget(i)->isAncestorOf(button)) ribbon.setCurrentIndex(i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Shows the main window with the whole drawing on the canvas.
  void ShowWholeDrawing() {
    program->Frame().resize(1400, 900);
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
    gxWndExeCommand(program->App().LayerTable().Window(), gxid::kCmdZoomExtents, 0);
    QCoreApplication::processEvents();
  }
  // A key on the canvas, where the view's accelerators listen.
  void CanvasKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* canvas = shell::test::EngineWidget(program->View());
    ASSERT_NE(canvas, nullptr);
    canvas->activateWindow();
    canvas->setFocus();
    QTest::keyClick(canvas, key, modifiers);
    QCoreApplication::processEvents();
  }
  static void Click(QWidget* root, int id) {
    auto* b = Find<QAbstractButton>(root, id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // Answers the next message box that opens with the button; the text goes to *text.
  static void AnswerNextBox(QMessageBox::StandardButton answer, QString* text) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer, text] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (text) *text = box->text();
      timer->stop();
      timer->deleteLater();
      QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
    timer->start(20);
  }
};

// True when the text holds a CJK character.
bool HasHanzi(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

// The layer map window speaks the interface language: traditional Chinese labels in
// the traditional-Chinese interface, no English left on its controls but the list's
// fixed column titles.
TEST_F(JobEditingEndToEnd, LayerMapSpeaksTraditionalChinese) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "2"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), 2);
  ASSERT_NO_FATAL_FAILURE(Ribbon(IDD_LAYER_MAP));
  auto* map = dynamic_cast<CLayerMapDialog*>(program->View().Dialogs().Find("CLayerMapDialog"));
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->isVisible());
  EXPECT_EQ(map->windowTitle(), QString::fromUtf8("層關聯"));
  const std::pair<int, const char*> buttons[] = {{1171, "自動"}, {1175, "手動"}, {1178, "不啟用"}, {1048, "添加"},
                                                 {1192, "刪除"},  {1, "儲存"},    {2, "關閉"}};
  for (const auto& [id, text] : buttons) {
    auto* b = Find<QAbstractButton>(map, id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->text(), QString::fromUtf8(text)) << id;
  }
  int labels = 0;
  for (QLabel* label : map->findChildren<QLabel*>()) {
    ++labels;
    EXPECT_TRUE(HasHanzi(label->text())) << label->text().toStdString();
  }
  EXPECT_EQ(labels, 4);
  // The layer boxes show each layer in use with its colour.
  for (int id : {1195, 1199, 1188}) {
    auto* box = Find<QComboBox>(map, id);
    ASSERT_NE(box, nullptr) << id;
    int coloured = 0;
    for (int i = 0; i < box->count(); ++i) coloured += !box->itemIcon(i).isNull();
    EXPECT_EQ(coloured, program->App().LayerTable().CountVisibleLayers()) << id;
    const int layer1 = box->findData(8);
    ASSERT_GE(layer1, 0) << id;
    EXPECT_FALSE(box->itemIcon(layer1).isNull()) << id;
  }
  const QStringList wanted{QString::fromUtf8("預設內部層類型："), QString::fromUtf8("外部層名："),
                           QString::fromUtf8("內部層類型：")};
  for (const QString& text : wanted) {
    bool found = false;
    for (QLabel* label : map->findChildren<QLabel*>()) found = found || label->text() == text;
    EXPECT_TRUE(found) << text.toStdString();
  }
}

// The layer parameter window (ribbon 1767) in the traditional-Chinese interface: its
// buttons, set panel and page labels in traditional characters.
TEST_F(JobEditingEndToEnd, LayerParameterWindowSpeaksTraditionalChinese) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "2"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(1767));
  QWidget* dialog = program->View().Dialogs().Find("CLayerParaDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("層引數"));
  const std::pair<int, const char*> buttons[] = {{1772, "儲存"},   {1376, "檔案讀取"}, {1771, "儲存檔案"},
                                                 {1106, "複製層"}, {1244, "貼上層"},   {1048, "添加"},
                                                 {1192, "刪除"},   {1109, "複製"},     {1246, "貼上"}};
  for (const auto& [id, text] : buttons) {
    auto* b = Find<QAbstractButton>(dialog, id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_EQ(b->text(), QString::fromUtf8(text)) << id;
  }
  bool frequency = false;
  for (QLabel* label : dialog->findChildren<QLabel*>()) frequency = frequency || label->text() == QString::fromUtf8("雷射頻率：");
  EXPECT_TRUE(frequency) << "the page's frequency label in traditional characters";
  for (QLabel* label : dialog->findChildren<QLabel*>())
    EXPECT_NE(label->text(), QString::fromUtf8("激光频率：")) << "a simplified label left";
}

// The data offset window (ribbon "Copy offset", 1833) on a split board in the English
// interface: a shift that would take a block's contour out of its block window is
// refused with the English message and moves nothing; X+ moves the contour by the
// typed amount and keeps it selected, so a second X+ moves it again.
TEST_F(JobEditingEndToEnd, DataOffsetNudgesABlockContourWithinItsBlockWindow) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "0"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "AutoSplitBlock", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  ASSERT_EQ(job.m_nBlockMode, 2) << "the board opens split";
  Handle(DVDrill) drill;
  ForEachBlockDrill(job, [&drill](const Handle(DVDrill)& d) {
    if (drill.IsNull() && d->m_hEntity && d->m_pOwnerBlock) drill = d;
  });
  ASSERT_FALSE(drill.IsNull());
  CCorvaneApp& app = program->App();
  const GxEngineHandle shown = ShownBlock(app.LayerTable().Window());
  gxBlockUnselect(shown);
  ASSERT_EQ(gxBlockSelectEnt(shown, drill->m_hEntity, 1), 1);
  const double left = drill->GetOutsideRect(1).fMinX;

  ASSERT_NO_FATAL_FAILURE(Ribbon(1833));
  QWidget* offset = program->View().Dialogs().Find("CDataOffsetDlg");
  ASSERT_NE(offset, nullptr);
  ASSERT_TRUE(offset->isVisible());
  auto* layers = Find<QComboBox>(offset, 1199);
  ASSERT_NE(layers, nullptr);
  ASSERT_GT(layers->count(), 0);
  for (int i = 0; i < layers->count(); ++i) EXPECT_FALSE(layers->itemIcon(i).isNull()) << "item " << i;
  auto* x = Find<QLineEdit>(offset, 1747);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->text(), "0.02");
  x->setText("1000");
  const size_t before = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1376));
  const auto boxes = prompts.Prompts();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().text,
            "The data offset in X direction exceeds the range of the block, please reset the translation amount");
  EXPECT_DOUBLE_EQ(drill->GetOutsideRect(1).fMinX, left) << "nothing moved";

  x->setText("0.02");
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1376));
  EXPECT_NEAR(drill->GetOutsideRect(1).fMinX, left + 0.02, 1e-9);
  ASSERT_TRUE(WaitUntil([&] { return gxBlockGetFirstSel(shown) == drill->m_hEntity; }, 5000))
      << "selected again after the move";
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1376));
  EXPECT_NEAR(drill->GetOutsideRect(1).fMinX, left + 0.04, 1e-9) << "a second X+ moves it again";
}

// The edit engine from the ribbon: Create data draws a 10 x 6 rectangle in image mode,
// Y mirror and Rotate 90° change it, Undo takes the steps back one by one and Redo
// repeats them; the rectangle's engine entity follows every step.
TEST_F(JobEditingEndToEnd, RibbonUndoAndRedoWalkTheEditHistory) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_CREATE_DATA));
  auto* draw = Find<QDialog>(&program->View(), 494);
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(draw->isVisible());
  Find<QLineEdit>(draw, 2088)->setText("10");
  Find<QLineEdit>(draw, 2089)->setText("6");
  ASSERT_NO_FATAL_FAILURE(Click(draw, 1377));
  DVJobData& job = program->Doc().m_jobData;
  ASSERT_NE(job.m_nBlockMode, 2);
  Handle(DVDrill) shape;
  ForEachJobDrill(job, [&shape](const Handle(DVDrill)& d) {
    if (shape.IsNull()) shape = d;
  });
  ASSERT_FALSE(shape.IsNull());
  const auto points = [&shape] {
    std::vector<std::pair<double, double>> p;
    for (const DVPolyVertex& v : shape->m_seqVertex) p.emplace_back(v.pt.x, v.pt.y);
    return p;
  };
  const auto near = [](const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i].first - b[i].first) > 1e-9 || std::abs(a[i].second - b[i].second) > 1e-9) return false;
    return true;
  };
  const auto start = points();
  ASSERT_GE(start.size(), 4u);
  auto mirrored = start;
  for (auto& [x, y] : mirrored) x = -x;
  auto turned = mirrored;  // 90° clockwise about the origin: (x, y) -> (y, -x)
  for (auto& [x, y] : turned) std::tie(x, y) = std::make_pair(y, -x);

  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_MIRROR_Y));
  EXPECT_TRUE(near(points(), mirrored));
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_ROTATE_90));
  EXPECT_TRUE(near(points(), turned));
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_UNDO));
  EXPECT_TRUE(near(points(), mirrored)) << "one Undo takes the rotation back";
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_UNDO));
  EXPECT_TRUE(near(points(), start)) << "a second one the mirror";
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_REDO));
  EXPECT_TRUE(near(points(), mirrored));
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_REDO));
  EXPECT_TRUE(near(points(), turned));
  ASSERT_NE(shape->m_hEntity, nullptr);
  EXPECT_FALSE(gxPropGetBool(shape->m_hEntity, 5031)) << "shown";
  // The entity shows the turned rectangle: its corners lie on it.
  for (const auto& [x, y] : turned) {
    double nx = 0, ny = 0, along = 0;
    EXPECT_NEAR(gxEntGetDist(shape->m_hEntity, x, y, &nx, &ny, &along), 0, 1e-6) << x << ", " << y;
  }
}

// Each edit from the ribbon draws the rectangle anew: its entities two draws back and
// older leave the process layer for layer 48 "Temp_Layer", erased and unlinked, so a
// walk of the process layer's entities (erased ones too) meets only the entity that
// shows the rectangle and the one before it.
TEST_F(JobEditingEndToEnd, OldEntitiesOfARedrawnContourGoToTheTempLayer) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_CREATE_DATA));
  auto* draw = Find<QDialog>(&program->View(), 494);
  ASSERT_NE(draw, nullptr);
  Find<QLineEdit>(draw, 2088)->setText("10");
  Find<QLineEdit>(draw, 2089)->setText("6");
  ASSERT_NO_FATAL_FAILURE(Click(draw, 1377));
  Handle(DVDrill) shape;
  ForEachJobDrill(program->Doc().m_jobData, [&shape](const Handle(DVDrill)& d) {
    if (shape.IsNull()) shape = d;
  });
  ASSERT_FALSE(shape.IsNull());
  std::vector<GxEngineHandle> entities{shape->m_hEntity};
  for (int edit = 0; edit < 3; ++edit) {
    ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_MIRROR_Y));
    ASSERT_NE(shape->m_hEntity, entities.back()) << "edit " << edit << " drew the rectangle anew";
    entities.push_back(shape->m_hEntity);
  }
  ASSERT_NE(entities.front(), nullptr);

  CAppLayerTable& table = program->App().LayerTable();
  const TProcessLayer* processLayer = table.ProcessLayerAt(shape->m_nLayerIndex);
  const TProcessLayer* temp = table.FindProcessLayer(48);
  ASSERT_NE(processLayer, nullptr);
  ASSERT_NE(temp, nullptr);
  ASSERT_NE(processLayer->nId, 48);
  const GxEngineHandle shown = ShownBlock(table.Window());
  // The walk meets erased entities too while library setting 30 is on.
  ASSERT_TRUE(gxPropPutBool(nullptr, 30, 1));
  std::vector<GxEngineHandle> onProcessLayer, onTempLayer;
  for (GxEngineHandle e = gxBlockGetFirstEnt(shown); e; e = gxBlockGetNextEnt(shown, e)) {
    if (std::find(entities.begin(), entities.end(), e) == entities.end()) continue;
    const GxEngineHandle layer = gxPropGetHandle(e, gxid::kEntLayer);
    if (layer == processLayer->hEngineLayer) onProcessLayer.push_back(e);
    if (layer == temp->hEngineLayer) onTempLayer.push_back(e);
  }
  gxPropPutBool(nullptr, 30, 0);
  EXPECT_EQ(onProcessLayer, (std::vector<GxEngineHandle>{entities[2], entities[3]}));
  EXPECT_EQ(onTempLayer, (std::vector<GxEngineHandle>{entities[0], entities[1]}));
  for (const GxEngineHandle old : onTempLayer) {
    EXPECT_TRUE(gxPropGetBool(old, gxid::kEntErased));
    const char16_t* link = gxPropGetStr(old, gxid::kEntXData);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(std::u16string(link), u"0") << "no longer leads to the rectangle";
  }
  EXPECT_FALSE(gxPropGetBool(shape->m_hEntity, gxid::kEntErased));
  EXPECT_EQ(gxPropGetHandle(shape->m_hEntity, gxid::kEntLayer), processLayer->hEngineLayer);
  // Undo draws the rectangle again from the process layer, shown.
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_UNDO));
  ASSERT_NE(shape->m_hEntity, nullptr);
  EXPECT_FALSE(gxPropGetBool(shape->m_hEntity, gxid::kEntErased));
  EXPECT_EQ(gxPropGetHandle(shape->m_hEntity, gxid::kEntLayer), processLayer->hEngineLayer);
  EXPECT_EQ(gxPropGetHandle(entities[2], gxid::kEntLayer), temp->hEngineLayer);
}

// Undo and Redo around a move of the data offset window: a rectangle turned by the
// ribbon and turned back by Undo, then nudged with X+ and the nudge undone; Redo
// repeats the nudge and nothing more, so the rectangle is never turned. X+ with
// nothing selected makes no undo step.
TEST_F(JobEditingEndToEnd, RedoAfterAnUndoneMoveRepeatsNoEarlierStep) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_CREATE_DATA));
  auto* draw = Find<QDialog>(&program->View(), 494);
  ASSERT_NE(draw, nullptr);
  Find<QLineEdit>(draw, 2088)->setText("10");
  Find<QLineEdit>(draw, 2089)->setText("6");
  ASSERT_NO_FATAL_FAILURE(Click(draw, 1377));
  Handle(DVDrill) shape;
  ForEachJobDrill(program->Doc().m_jobData, [&shape](const Handle(DVDrill)& d) {
    if (shape.IsNull()) shape = d;
  });
  ASSERT_FALSE(shape.IsNull());
  const auto points = [&shape] {
    std::vector<std::pair<double, double>> p;
    for (const DVPolyVertex& v : shape->m_seqVertex) p.emplace_back(v.pt.x, v.pt.y);
    return p;
  };
  const auto near = [](const std::vector<std::pair<double, double>>& a, const std::vector<std::pair<double, double>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i].first - b[i].first) > 1e-9 || std::abs(a[i].second - b[i].second) > 1e-9) return false;
    return true;
  };
  const auto start = points();
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_ROTATE_90));
  ASSERT_FALSE(near(points(), start));
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_UNDO));
  ASSERT_TRUE(near(points(), start));

  ASSERT_NO_FATAL_FAILURE(Ribbon(1833));
  QWidget* offset = program->View().Dialogs().Find("CDataOffsetDlg");
  ASSERT_NE(offset, nullptr);
  DVEditor* editor = program->View().Editor();
  ASSERT_NE(editor, nullptr);
  const GxEngineHandle shown = ShownBlock(program->App().LayerTable().Window());
  gxBlockUnselect(shown);
  const size_t steps = editor->UndoStack().size();
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1376));
  EXPECT_EQ(editor->UndoStack().size(), steps) << "nothing selected, nothing to undo";
  EXPECT_TRUE(near(points(), start));

  ASSERT_EQ(gxBlockSelectEnt(shown, shape->m_hEntity, 1), 1);
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1376));
  ASSERT_FALSE(near(points(), start)) << "X+ moved the rectangle";
  const auto moved = points();
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_UNDO));
  ASSERT_TRUE(near(points(), start)) << "Undo took the move back";
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_REDO));
  EXPECT_TRUE(near(points(), moved)) << "Redo repeats the move, and nothing but the move";
  EXPECT_FALSE(editor->CanRedo()) << "the rotation undone before the move is not left to repeat";
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_REDO));
  EXPECT_TRUE(near(points(), moved)) << "Redo turned the rectangle by the rotation undone before the move";
}

// The data optimisation window (ribbon "Data optimize", 1957) stores its options in
// PrefSys.ini and says so; a vertex offset that is no number is stored as 0. When the
// file cannot be written it says that instead of "saved".
TEST_F(JobEditingEndToEnd, DataOptimizeOptionsAreSavedOrTheFailureIsSaid) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_DATA_OPTIMIZE));
  QWidget* dialog = program->View().Dialogs().Find("CDataOptimizeDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* erase = Find<QAbstractButton>(dialog, 1937);
  auto* check = Find<QAbstractButton>(dialog, 2111);
  ASSERT_TRUE(erase && check);
  EXPECT_FALSE(erase->isChecked()) << "the default";
  QTest::mouseClick(erase, Qt::LeftButton, {}, QPoint(5, erase->height() / 2));
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
  ASSERT_TRUE(erase->isChecked() && check->isChecked()) << erase->width() << "x" << erase->height();
  Find<QLineEdit>(dialog, 2120)->setText("0.05");
  Find<QLineEdit>(dialog, 2121)->setText("abc");
  const std::filesystem::path prefSys = home / "PrefSys.ini";
  ASSERT_NO_FATAL_FAILURE(Click(dialog, 1612));
  EXPECT_EQ(platform::profile::GetInt(prefSys, "SYSTEM", "EraseRepeatLine", -1), 1);
  EXPECT_EQ(platform::profile::GetInt(prefSys, "SYSTEM", "DataCompare", -1), 1);
  EXPECT_EQ(platform::profile::GetInt(prefSys, "SYSTEM", "JoinDirll", -1), 0);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(prefSys, "SYSTEM", "DataJoinOffset", "")), 0.05);
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(prefSys, "SYSTEM", "VertexCountOptimizeOffset", "1")), 0);
  auto boxes = prompts.Prompts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, res::LoadText(IDS_SAVE_SUCCESS));

  // The file cannot be written any more: the window says so.
  std::filesystem::remove(prefSys);
  std::filesystem::create_directory(prefSys);
  const size_t before = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(Click(dialog, 1612));
  boxes = prompts.Prompts();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_NE(boxes.back().text, res::LoadText(IDS_SAVE_SUCCESS));
  EXPECT_NE(boxes.back().text.find("PrefSys.ini"), std::string::npos) << boxes.back().text;
  std::filesystem::remove(prefSys);
}

// The data optimisation window in the English interface labels its vertex offset
// (edit 2121) "Vertex offset：", with its full-width colon.
TEST_F(JobEditingEndToEnd, DataOptimizeLabelsTheVertexOffsetInEnglish) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_DATA_OPTIMIZE));
  QWidget* dialog = program->View().Dialogs().Find("CDataOptimizeDlg");
  ASSERT_NE(dialog, nullptr);
  auto* form = dialog->findChild<QFormLayout*>();
  auto* offset = Find<QLineEdit>(dialog, 2121);
  ASSERT_TRUE(form && offset);
  auto* label = qobject_cast<QLabel*>(form->labelForField(offset));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromUtf8("Vertex offset："));
}

// The extended layer parameter window (PrefDev.ini ShowOnlyLayerPara): a user without
// the right to edit parameters finds the set controls, the single-layer set list and
// its name box locked; an administrator finds them open when a layer page is shown.
TEST_F(JobEditingEndToEnd, ExtendedLayerWindowLocksTheSingleLayerSetsWithoutTheRight) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "ShowOnlyLayerPara", "1"));
  // This site's technicians may not edit parameters (the rights are the database's).
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((home / "data").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "delete from uac where usrid=2 and uacid=101", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_TRUE(shell::test::LogIn(program->Frame(), kLevelTechnician));
  ASSERT_NO_FATAL_FAILURE(Ribbon(1767));
  QWidget* dialog = program->View().Dialogs().Find("CLayerParaDlg");
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->objectName(), "654");
  ASSERT_TRUE(dialog->isVisible());
  for (int id : {1920, 1919, 1922, 1921}) {
    QWidget* w = Find(dialog, id);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_FALSE(w->isEnabled()) << id << " locked without right 101";
  }
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  auto* tabs = Find<QTabWidget>(dialog, 1770);
  ASSERT_NE(tabs, nullptr);
  ASSERT_GE(tabs->count(), 2);
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(1);
  QCoreApplication::processEvents();
  for (int id : {1920, 1919, 1922, 1921}) EXPECT_TRUE(Find(dialog, id)->isEnabled()) << id;
}

// The code window's font list (1818) shows the engine's font names as they are, a
// Chinese name too. The engine reads its stroke fonts from its fonts folder when it
// starts with the program; a file it cannot read goes by its file name.
TEST_F(JobEditingEndToEnd, CodeWindowListsAChineseFontNameAsItIs) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "HaveQRCode", "1"));
  const std::filesystem::path fonts = home / "Fonts";
  std::filesystem::create_directories(fonts);
  shell::test::WriteFile(fonts / std::filesystem::u8path("宋体.vxg"), "no stroke font header");
  // The engine's fonts folder goes back to what it was when the test ends, so that a
  // later start in this process does not read the removed folder.
  struct KeptFontsFolder {
    std::u16string folder;
    ~KeptFontsFolder() { gxPropPutStr(nullptr, 13, folder.c_str()); }
  } kept{gxPropGetStr(nullptr, 13) ? gxPropGetStr(nullptr, 13) : u""};
  ASSERT_EQ(gxPropPutStr(nullptr, 13, platform::Utf8ToUtf16Lossy(fonts.string()).c_str()), 1);
  // Earlier programs of this test process started the engine, each counting one more
  // start-up and none letting it go (as the program does): the count is brought to 0,
  // so that the engine starts again and reads this fonts folder. The start here makes
  // the count at least 1, so the loop ends when it reaches 0 however many there were.
  gxInitialize();
  while (gxUninitialize(0) == 0) {
  }
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_QRCODE));
  QWidget* code = program->View().Dialogs().Find("CCodeParaDlg");
  ASSERT_NE(code, nullptr);
  auto* list = Find<QComboBox>(code, 1818);
  ASSERT_NE(list, nullptr);
  EXPECT_GE(list->findText(QString::fromUtf8("宋体")), 0) << "the Chinese font name is not listed as it is";
}

// The code window's Log opens the QR-code record viewer; its data reset, after a Yes,
// empties the QR-code log and leaves the operation log as it was.
TEST_F(JobEditingEndToEnd, QrLogResetEmptiesTheQrLogOnly) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "HaveQRCode", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::filesystem::path database = home / "data";
  ASSERT_TRUE(JobEditingExecute(database,
                                "insert into QRLog values('2020-01-02 03:04:05','CVN-7');"
                                "insert into OpLog values('2020-01-02 03:04:06','kept line','一般信息');"));
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_QRCODE));
  QWidget* code = program->View().Dialogs().Find("CCodeParaDlg");
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->isVisible());
  ASSERT_NO_FATAL_FAILURE(Click(code, 1885));
  QWidget* viewer = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->objectName() == "408" && w->isVisible()) viewer = w;
        return viewer != nullptr;
      },
      5000))
      << "the QR-code record viewer";
  // A second Log shows the same viewer again.
  ASSERT_NO_FATAL_FAILURE(Click(code, 1885));
  int viewers = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) viewers += w->objectName() == "408";
  EXPECT_EQ(viewers, 1);

  // No leaves both tables as they were.
  QString asked;
  AnswerNextBox(QMessageBox::No, &asked);
  ASSERT_NO_FATAL_FAILURE(Click(viewer, 1887));
  EXPECT_FALSE(asked.isEmpty()) << "the reset asks first";
  EXPECT_EQ(JobEditingRows(database, "select QRCode from QRLog").size(), 1u);

  AnswerNextBox(QMessageBox::Yes, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(viewer, 1887));
  EXPECT_TRUE(JobEditingRows(database, "select QRCode from QRLog").empty()) << "the QR-code log is emptied";
  const auto kept = JobEditingRows(database, "select AlarmStype from OpLog where HappenTime='2020-01-02 03:04:06'");
  EXPECT_EQ(kept, std::vector<std::string>{"kept line"}) << "the operation log is not touched";
  EXPECT_EQ(Find<QLineEdit>(viewer, 1497)->text(), "0") << "listed again after the reset";
}

// The operation log viewer (Ctrl+Alt+Shift+F7 on the main window): its data reset,
// after a Yes, empties the operation log and leaves the QR-code log as it was.
TEST_F(JobEditingEndToEnd, OperationLogResetEmptiesTheOperationLogOnly) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::filesystem::path database = home / "data";
  ASSERT_TRUE(JobEditingExecute(database,
                                "insert into QRLog values('2020-01-02 03:04:05','CVN-8');"
                                "insert into OpLog values('2020-01-02 03:04:06','cleared line','警告');"));
  CMainFrame& frame = program->Frame();
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QTest::keyClick(&frame, Qt::Key_F7, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  QWidget* viewer = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        viewer = frame.findChild<QWidget*>("396");
        return viewer && viewer->isVisible();
      },
      5000))
      << "the operation log viewer";
  AnswerNextBox(QMessageBox::Yes, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(viewer, 1887));
  EXPECT_TRUE(JobEditingRows(database, "select AlarmStype from OpLog where HappenTime='2020-01-02 03:04:06'").empty())
      << "the operation log is emptied";
  EXPECT_EQ(JobEditingRows(database, "select QRCode from QRLog"), std::vector<std::string>{"CVN-8"})
      << "the QR-code log is not touched";
}

// Breaking by a drawn line (ribbon "Break drill", 2046): a drawing with a horizontal
// line and a square across it; the line taken as the reference splits the square into
// its lower and upper parts, which replace it on its layer.
TEST_F(JobEditingEndToEnd, BreakDrillSplitsASquareAlongADrawnLine) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::filesystem::path drawing = home / "cut.dxf";
  shell::test::WriteFile(drawing,
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
                         "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                         "0\nVERTEX\n8\n0\n10\n2\n20\n3\n0\nVERTEX\n8\n0\n10\n8\n20\n3\n"
                         "0\nVERTEX\n8\n0\n10\n8\n20\n-3\n0\nVERTEX\n8\n0\n10\n2\n20\n-3\n0\nSEQEND\n8\n0\n"
                         "0\nENDSEC\n0\nEOF\n");
  ASSERT_EQ(program->OpenDocumentFile(drawing.string()), 1);
  CCorvaneDoc& doc = program->Doc();
  ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
  QCoreApplication::processEvents();
  Handle(DVDrill) line, square;
  ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)& d) {
    if (d->m_seqVertex.Length() == 2) line = d;
    if (d->m_seqVertex.Length() == 5) square = d;
  });
  ASSERT_FALSE(line.IsNull());
  ASSERT_FALSE(square.IsNull());
  const int squareLayer = square->m_nLayerId;
  const GxEngineHandle shown = ShownBlock(program->App().LayerTable().Window());

  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), 1);
  EXPECT_EQ(program->Frame().Ribbon()->Button(ID_BREAK_DRILL)->text(), QString::fromUtf8("拆分孔"));
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BREAK_DRILL));
  auto* dialog = Find<QDialog>(&program->View(), 617);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  gxBlockUnselect(shown);
  ASSERT_EQ(gxBlockSelectEnt(shown, line->m_hEntity, 1), 1);
  ASSERT_NO_FATAL_FAILURE(Click(dialog, 2510));
  ASSERT_EQ(gxBlockSelectEnt(shown, square->m_hEntity, 1), 1);
  ASSERT_NO_FATAL_FAILURE(Click(dialog, 2067));

  EXPECT_TRUE(gxPropGetBool(square->m_hEntity, 5031)) << "the square is replaced";
  EXPECT_FALSE(gxPropGetBool(line->m_hEntity, 5031)) << "the line stays";
  std::vector<Handle(DVDrill)> parts;
  ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)& d) {
    if (d != line && d != square) parts.push_back(d);
  });
  ASSERT_EQ(parts.size(), 2u);
  int below = 0, above = 0;
  for (const Handle(DVDrill)& part : parts) {
    EXPECT_EQ(part->m_nLayerId, squareLayer);
    EXPECT_EQ(part->m_seqVertex.Length(), 4);
    ASSERT_NE(part->m_hEntity, nullptr) << "shown";
    double low = 1e9, high = -1e9;
    for (const DVPolyVertex& v : part->m_seqVertex) {
      low = std::min(low, v.pt.y);
      high = std::max(high, v.pt.y);
    }
    below += std::abs(low + 3) < 1e-6 && std::abs(high) < 1e-6;
    above += std::abs(low) < 1e-6 && std::abs(high - 3) < 1e-6;
  }
  EXPECT_EQ(below, 1);
  EXPECT_EQ(above, 1);
}

// Expand and shrink (ribbon "Reduce expand", 2050) on a 10 x 4 rectangle drawn with
// Create data: X direction with 1 makes it 11 x 4 about the same centre, and one Undo
// gives the rectangle back.
TEST_F(JobEditingEndToEnd, ReduceExpandWidensTheSelectedRectangleAndUndoTakesItBack) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_CREATE_DATA));
  auto* draw = Find<QDialog>(&program->View(), 494);
  ASSERT_NE(draw, nullptr);
  Find<QLineEdit>(draw, 2088)->setText("10");
  Find<QLineEdit>(draw, 2089)->setText("4");
  ASSERT_NO_FATAL_FAILURE(Click(draw, 1377));
  Handle(DVDrill) shape;
  ForEachJobDrill(program->Doc().m_jobData, [&shape](const Handle(DVDrill)& d) {
    if (shape.IsNull()) shape = d;
  });
  ASSERT_FALSE(shape.IsNull());
  const auto box = [&shape] {
    const TBoundRect r = shape->GetOutsideRect(1);
    return std::array<double, 4>{r.fMinX, r.fMaxX, r.fMinY, r.fMaxY};
  };
  ASSERT_EQ(program->View().SelectAllDrills(), 1);
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_REDUCE_EXPAND));
  auto* dialog = Find<QDialog>(&program->View(), 485);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  Find<QLineEdit>(dialog, 1056)->setText("1");
  ASSERT_NO_FATAL_FAILURE(Click(dialog, 1052));
  const auto wide = box();
  EXPECT_NEAR(wide[0], -5.5, 1e-9);
  EXPECT_NEAR(wide[1], 5.5, 1e-9);
  EXPECT_NEAR(wide[2], -2, 1e-9);
  EXPECT_NEAR(wide[3], 2, 1e-9);
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_UNDO));
  const auto back = box();
  EXPECT_NEAR(back[0], -5, 1e-9);
  EXPECT_NEAR(back[1], 5, 1e-9);
}

// An expand changes the job, whatever it moved: opening another file (Ctrl+O) and
// closing the program then ask to save the changed job, and Cancel keeps it.
TEST_F(JobEditingEndToEnd, AnExpandChangesTheJobSoOpeningAndClosingAskToSave) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  GxEngineHandle shown = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDrawing("expand.dxf",
                                      "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n"
                                      "10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n"
                                      "0\nENDSEC\n0\nEOF\n",
                                      shown));
  const std::string opened = program->Doc().m_strPathName;
  ASSERT_EQ(program->Doc().m_bModified, 0) << "a drawing just opened is unchanged";
  ASSERT_NO_FATAL_FAILURE(Ribbon(shell::test::kSelectAllButton));
  ASSERT_EQ(UsableContours(shown).size(), 1u);
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_REDUCE_EXPAND));
  auto* dialog = Find<QDialog>(&program->View(), 485);
  ASSERT_NE(dialog, nullptr);
  Find<QLineEdit>(dialog, 1059)->setText("0.5");
  ASSERT_NO_FATAL_FAILURE(Click(dialog, 1055));
  EXPECT_EQ(program->Doc().m_bModified, 1) << "the expanded job is changed";
  dialog->close();
  program->Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Frame()));

  const std::size_t before = prompts.Prompts().size();
  prompts.ScriptAnswer(IPromptService::kCancel);
  prompts.ScriptFileName((std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string());
  QTest::keyClick(&program->Frame(), Qt::Key_O, Qt::ControlModifier);
  QCoreApplication::processEvents();
  auto boxes = prompts.Prompts();
  ASSERT_EQ(boxes.size(), before + 1) << "opening another file did not ask about the changed job";
  EXPECT_EQ(boxes.back().buttons, IPromptService::ButtonsYesNoCancel);
  EXPECT_NE(boxes.back().text.find("expand"), std::string::npos) << boxes.back().text;
  EXPECT_EQ(program->Doc().m_strPathName, opened) << "Cancel keeps the changed job";

  // Quitting: Yes to leave the program, then the question about the job; Cancel stays.
  prompts.ScriptAnswer(IPromptService::kYes);
  prompts.ScriptAnswer(IPromptService::kCancel);
  program->Frame().close();
  QCoreApplication::processEvents();
  boxes = prompts.Prompts();
  ASSERT_EQ(boxes.size(), before + 3) << "closing did not ask about the changed job";
  EXPECT_EQ(boxes.back().buttons, IPromptService::ButtonsYesNoCancel);
  EXPECT_TRUE(program->Frame().isVisible()) << "Cancel keeps the program";
}

// The code window's Start (1723) on a job with nothing to mark: the question comes in
// the interface language with OK and Cancel; Cancel starts nothing, OK runs the marking
// worker, which finds nothing marked, ends, says "cutting finished" and "No Drill" in
// the status bar and gives Start and Create code back.
TEST_F(JobEditingEndToEnd, CodeMarkingWithoutContoursAsksInTheInterfaceLanguageAndEnds) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "HaveQRCode", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_QRCODE));
  QWidget* code = program->View().Dialogs().Find("CCodeParaDlg");
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->isVisible());
  auto* start = Find<QPushButton>(code, 1723);
  ASSERT_NE(start, nullptr);

  prompts.ScriptAnswer(IPromptService::kCancel);
  size_t before = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(Click(code, 1723));
  auto boxes = prompts.Prompts();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().text, "请选择要切割的孔！");
  EXPECT_EQ(boxes.back().buttons, IPromptService::ButtonsOkCancel);
  EXPECT_TRUE(start->isEnabled()) << "Cancel starts nothing";
  EXPECT_FALSE(program->App().CodeMarkEvent().IsSet());

  prompts.ScriptAnswer(IPromptService::kOk);
  ASSERT_NO_FATAL_FAILURE(Click(code, 1723));
  CFrameStatusBar* status = program->Frame().StatusBarEx();
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return start->isEnabled() && status->ElementText(2) == "No Drill"; }, 20000))
      << "the marking run never ended";
  EXPECT_EQ(status->ElementText(0), QString::fromUtf8("切割完成"));
  EXPECT_TRUE(Find<QPushButton>(code, 1725)->isEnabled());
  EXPECT_FALSE(program->App().CodeMarkEvent().IsSet()) << "the marking-running flag is cleared";
}

// The array window's "偏移测量" (2067, after the settings password) opens the array
// offset window (515): without a recognised mark a position is not read; two typed
// positions give the pitch, and Apply makes it the job's array pitch, which the open
// array window shows at once.
TEST_F(JobEditingEndToEnd, ArrayOffsetWindowMeasuresThePitchTheArrayWindowTakes) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_ARRAYPROCESS));
  QWidget* array = program->View().Dialogs().Find("CArrayProcess");
  ASSERT_NE(array, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(array));
  const std::string password = LoadSettingsPassword(home.Path());
  shell::test::AnswerPassword(QString::fromStdString(password));
  ASSERT_NO_FATAL_FAILURE(Click(array, 1377));
  ASSERT_NO_FATAL_FAILURE(Click(array, 2067));
  auto* offset = array->findChild<QDialog*>("515");
  ASSERT_NE(offset, nullptr) << "偏移测量 opens the array offset window";
  ASSERT_TRUE(offset->isVisible());
  EXPECT_EQ(offset->windowTitle(), QString::fromUtf8("获取阵列偏移"));
  // An edit of one window: both carry edits 1448 and 1451.
  const auto edit = [](QWidget* owner, int id) -> QLineEdit* {
    for (QLineEdit* e : owner->findChildren<QLineEdit*>(QString::number(id)))
      if (e->window() == owner) return e;
    return nullptr;
  };

  const size_t before = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1334));
  ASSERT_EQ(prompts.Prompts().size(), before + 1) << "no mark was recognised";
  EXPECT_EQ(prompts.Prompts().back().text, "定位失败");
  EXPECT_EQ(edit(offset, 2101)->text(), "0") << "the position keeps its value";

  edit(offset, 2101)->setText("10");
  edit(offset, 2102)->setText("20");
  edit(offset, 2103)->setText("35.5");
  edit(offset, 2104)->setText("18");
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1376));
  EXPECT_EQ(edit(offset, 1448)->text(), "25.500");
  EXPECT_EQ(edit(offset, 1451)->text(), "2.000");
  ASSERT_NO_FATAL_FAILURE(Click(offset, 1024));
  const TControlParaInfo& c = program->App().Params().ControlPara.Info;
  EXPECT_DOUBLE_EQ(c.ArrayOffsetX.Get(), 25.5) << "the job's array pitch";
  EXPECT_DOUBLE_EQ(c.ArrayOffsetY.Get(), 2);
  ASSERT_NE(edit(array, 1448), nullptr);
  EXPECT_EQ(edit(array, 1448)->text(), "25.500") << "the array window takes the new pitch";
  EXPECT_EQ(edit(array, 1451)->text(), "2.000");
}

// Join makes one pass per open contour: of P, R and Q (in that order) P takes Q, and R,
// which P's end did not meet when it was tried, stays apart. The vertex marks show the
// start (96) and the direction (32) of each selected contour, and none on the last
// vertex.
TEST_F(JobEditingEndToEnd, JoinMakesOnePassAndVertexMarksShowStartAndDirection) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "JoinDirll", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  GxEngineHandle shown = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDrawing("pieces.dxf",
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
                         "0\nLINE\n8\n0\n10\n3\n20\n0\n11\n2.015\n21\n0\n"
                         "0\nLINE\n8\n0\n10\n1.01\n20\n0\n11\n2\n21\n0\n"
                         "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                         "0\nVERTEX\n8\n0\n10\n10\n20\n10\n0\nVERTEX\n8\n0\n10\n14\n20\n10\n"
                         "0\nVERTEX\n8\n0\n10\n14\n20\n14\n0\nVERTEX\n8\n0\n10\n10\n20\n14\n0\nSEQEND\n8\n0\n"
                         "0\nENDSEC\n0\nEOF\n", shown));
  CCorvaneDoc& doc = program->Doc();
  auto usable = [&] { return UsableContours(shown); };
  ASSERT_EQ(usable().size(), 4u);
  for (const Handle(DVDrill)& d : usable()) ASSERT_EQ(gxBlockSelectEnt(shown, d->m_hEntity, 1), 1);
  // The joined contour goes to the current layer, not to the layer its pieces came from.
  const Handle(DVLayer) current = doc.m_jobData.GetCurrentImage()->AddLayer();
  program->View().Dispatch(ID_JOIN_CONTOURS);
  QCoreApplication::processEvents();
  std::vector<int> lengths;
  Handle(DVDrill) joined, square;
  for (const Handle(DVDrill)& d : usable()) {
    lengths.push_back(d->m_seqVertex.Length());
    if (d->m_seqVertex.Length() == 3) joined = d;
    if (d->m_seqVertex.Length() == 5) square = d;
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(lengths, (std::vector<int>{2, 3, 5})) << "P with Q, R alone, the square untouched";
  ASSERT_FALSE(joined.IsNull());
  ASSERT_FALSE(square.IsNull());
  EXPECT_NEAR(joined->m_seqVertex.First().pt.x, 0, 1e-9);
  EXPECT_NEAR(joined->m_seqVertex.Last().pt.x, 2, 1e-9);
  EXPECT_EQ(joined->m_pLayer, current.get());
  EXPECT_EQ(joined->m_nOwnerKind, 1);
  ASSERT_EQ(current->m_seqDrill.Length(), 1);
  EXPECT_EQ(current->m_seqDrill.Last().get(), joined.get());

  gxBlockUnselect(shown);
  ASSERT_EQ(gxBlockSelectEnt(shown, joined->m_hEntity, 1), 1);
  ASSERT_EQ(gxBlockSelectEnt(shown, square->m_hEntity, 1), 1);
  const int before = doc.m_jobData.m_seqMarkers.Length();
  program->View().Dispatch(ID_BTN_SHOWVERTEXSMARK);
  QCoreApplication::processEvents();
  std::vector<std::tuple<double, double, int>> marks;
  for (int i = before + 1; i <= doc.m_jobData.m_seqMarkers.Length(); ++i) {
    const Handle(DVMarker)& m = doc.m_jobData.m_seqMarkers.Value(i);
    marks.emplace_back(m->m_fX, m->m_fY, m->m_nPointMode);
  }
  std::sort(marks.begin(), marks.end());
  const std::vector<std::tuple<double, double, int>> expected = {
      {0, 0, 96}, {1, 0, 32}, {10, 10, 96}, {10, 14, 64}, {14, 10, 32}, {14, 14, 64}};
  EXPECT_EQ(marks, expected);

  // Undo takes the joined contour out of the current layer and brings the pieces back.
  program->View().Dispatch(ID_EDIT_UNDO);
  QCoreApplication::processEvents();
  EXPECT_EQ(current->m_seqDrill.Length(), 0);
  EXPECT_EQ(usable().size(), 4u);
}

// Join of P (0,0)-(1,0), Q (1.01,0)-(2,0) and R (3,0)-(2.015,0): one contour
// (0,0) (1,0) (2,0) (3,0). Its undo step lists what it took out as the join went: the
// absorbed Q and R, then P, whose place the new contour took.
TEST_F(JobEditingEndToEnd, JoinRecordsTheAbsorbedContoursBeforeTheOneTheyJoined) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "JoinDirll", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  GxEngineHandle shown = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDrawing("pqr.dxf",
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
                         "0\nLINE\n8\n0\n10\n1.01\n20\n0\n11\n2\n21\n0\n"
                         "0\nLINE\n8\n0\n10\n3\n20\n0\n11\n2.015\n21\n0\n"
                         "0\nENDSEC\n0\nEOF\n", shown));
  std::vector<Handle(DVDrill)> lines = UsableContours(shown);
  ASSERT_EQ(lines.size(), 3u);
  std::sort(lines.begin(), lines.end(), [](const Handle(DVDrill)& a, const Handle(DVDrill)& b) {
    return a->m_seqVertex.First().pt.x < b->m_seqVertex.First().pt.x;
  });
  const Handle(DVDrill) p = lines[0], q = lines[1], r = lines[2];
  for (const Handle(DVDrill)& d : {p, q, r}) ASSERT_EQ(gxBlockSelectEnt(shown, d->m_hEntity, 1), 1);
  program->View().Dispatch(ID_JOIN_CONTOURS);
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> after = UsableContours(shown);
  ASSERT_EQ(after.size(), 1u);
  std::vector<double> xs;
  for (const DVPolyVertex& v : after.front()->m_seqVertex) xs.push_back(v.pt.x);
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 3}));
  DVEditor* editor = program->View().Editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_FALSE(editor->UndoStack().empty());
  const DVEditorOP& op = *editor->UndoStack().back();
  ASSERT_EQ(op.seqAdded.size(), 1u);
  std::vector<const DVDrill*> removed;
  for (const Handle(DVDrill)& d : op.seqDrills) removed.push_back(d.get());
  EXPECT_EQ(removed, (std::vector<const DVDrill*>{q.get(), r.get(), p.get()}));
  // Undo brings the three back where they were.
  program->View().Dispatch(ID_EDIT_UNDO);
  QCoreApplication::processEvents();
  EXPECT_EQ(UsableContours(shown).size(), 3u);
}

// The pieces of a contour marked for cutting (the panel's Select, 1048) are new
// contours of the source's layer in the layer colour (256), not marked: the mark
// went with the source.
TEST_F(JobEditingEndToEnd, BreakGivesAMarkedContoursPiecesTheLayerColourAndItsLayer) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "JoinDirll", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  GxEngineHandle shown = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDrawing("square.dxf",
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                         "0\nVERTEX\n8\n0\n10\n10\n20\n10\n0\nVERTEX\n8\n0\n10\n14\n20\n10\n"
                         "0\nVERTEX\n8\n0\n10\n14\n20\n14\n0\nVERTEX\n8\n0\n10\n10\n20\n14\n0\nSEQEND\n8\n0\n"
                         "0\nENDSEC\n0\nEOF\n", shown));
  const std::vector<Handle(DVDrill)> before = UsableContours(shown);
  ASSERT_EQ(before.size(), 1u);
  const Handle(DVDrill) square = before.front();
  ASSERT_EQ(gxBlockSelectEnt(shown, square->m_hEntity, 1), 1);
  ASSERT_TRUE(program->Frame().PanelCommand(1048));
  QCoreApplication::processEvents();
  ASSERT_EQ(square->m_bMarked, 1) << "marked for cutting";
  ASSERT_EQ(gxBlockSelectEnt(shown, square->m_hEntity, 1), 1);
  program->View().Dispatch(ID_BREAK_INTO_SEGMENTS);
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> pieces = UsableContours(shown);
  ASSERT_EQ(pieces.size(), 4u);
  for (const Handle(DVDrill)& piece : pieces) {
    EXPECT_EQ(piece->m_bMarked, 0);
    EXPECT_EQ(piece->m_nColor, 256);
    EXPECT_EQ(piece->m_pLayer, square->m_pLayer) << "owned by the source's layer";
    EXPECT_EQ(piece->m_nOwnerKind, 1);
  }
}

// Break into segments replaces every selected contour of two vertices or more, a
// single line too (a fresh contour in its place), and the vertex marks leave nothing
// selected, as the other edits do.
TEST_F(JobEditingEndToEnd, BreakReplacesASingleLineAndVertexMarksClearTheSelection) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "JoinDirll", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  GxEngineHandle shown = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenDrawing("line_and_square.dxf",
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
                         "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                         "0\nVERTEX\n8\n0\n10\n10\n20\n10\n0\nVERTEX\n8\n0\n10\n14\n20\n10\n"
                         "0\nVERTEX\n8\n0\n10\n14\n20\n14\n0\nVERTEX\n8\n0\n10\n10\n20\n14\n0\nSEQEND\n8\n0\n"
                         "0\nENDSEC\n0\nEOF\n", shown));
  CCorvaneDoc& doc = program->Doc();
  auto usable = [&] { return UsableContours(shown); };
  const std::vector<Handle(DVDrill)> before = usable();
  ASSERT_EQ(before.size(), 2u);
  for (const Handle(DVDrill)& d : before) ASSERT_EQ(gxBlockSelectEnt(shown, d->m_hEntity, 1), 1);
  program->View().Dispatch(ID_BREAK_INTO_SEGMENTS);
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> after = usable();
  EXPECT_EQ(after.size(), 5u) << "the line and the square's four sides";
  for (const Handle(DVDrill)& d : after) {
    EXPECT_EQ(d->m_seqVertex.Length(), 2);
    for (const Handle(DVDrill)& old : before) EXPECT_NE(d.get(), old.get()) << "every source contour is replaced";
  }
  EXPECT_EQ(SelectionCount(shown), 0);

  for (const Handle(DVDrill)& d : after) ASSERT_EQ(gxBlockSelectEnt(shown, d->m_hEntity, 1), 1);
  const int marks = doc.m_jobData.m_seqMarkers.Length();
  program->View().Dispatch(ID_BTN_SHOWVERTEXSMARK);
  QCoreApplication::processEvents();
  EXPECT_EQ(doc.m_jobData.m_seqMarkers.Length(), marks + 5) << "one mark at each segment's start";
  EXPECT_EQ(SelectionCount(shown), 0) << "the marks leave no contour selected";
}

// Join makes one pass over the contours in the order the operator picked them. With
// P (0,0)-(1,0), Q (1.01,0)-(2,0) and R (3,0)-(2.015,0) picked one by one as R, P, Q,
// R takes Q and P stays apart; picked as P, R, Q, P takes Q and R stays apart. Undo
// and redo give each state back as it was.
TEST_F(JobEditingEndToEnd, JoinTakesTheContoursInTheOrderTheyWerePicked) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "JoinDirll", "0"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  struct Row {
    const char* picks;  // the contours in the order they are picked
    char apart;         // the one left unjoined
  };
  const Row rows[] = {{"RPQ", 'P'}, {"PRQ", 'R'}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picks);
    GxEngineHandle shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDrawing("pqr.dxf",
                           "0\nSECTION\n2\nENTITIES\n"
                           "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
                           "0\nLINE\n8\n0\n10\n1.01\n20\n0\n11\n2\n21\n0\n"
                           "0\nLINE\n8\n0\n10\n3\n20\n0\n11\n2.015\n21\n0\n"
                           "0\nENDSEC\n0\nEOF\n", shown));
    ASSERT_NO_FATAL_FAILURE(ShowWholeDrawing());
    std::vector<Handle(DVDrill)> lines = UsableContours(shown);
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin(), lines.end(), [](const Handle(DVDrill)& a, const Handle(DVDrill)& b) {
      return a->m_seqVertex.First().pt.x < b->m_seqVertex.First().pt.x;
    });
    auto named = [&lines](char c) { return lines[static_cast<std::size_t>(c - 'P')]; };
    // One by one, as the operator picks them: the engine keeps them in that order.
    std::vector<const DVDrill*> picked, expected;
    for (const char* c = row.picks; *c; ++c) {
      ASSERT_EQ(gxBlockSelectEnt(shown, named(*c)->m_hEntity, 1), 1);
      expected.push_back(named(*c).get());
    }
    for (const Handle(DVDrill)& d : SelectedCanvasDrills(shown)) picked.push_back(d.get());
    ASSERT_EQ(picked, expected) << "the selection keeps the pick order";

    auto state = [&] {
      std::vector<std::vector<double>> xs;
      for (const Handle(DVDrill)& d : UsableContours(shown)) {
        std::vector<double> v;
        for (const DVPolyVertex& p : d->m_seqVertex) v.push_back(p.pt.x);
        xs.push_back(v);
      }
      std::sort(xs.begin(), xs.end());
      return xs;
    };
    const auto before = state();
    program->View().Dispatch(ID_JOIN_CONTOURS);
    QCoreApplication::processEvents();
    const auto joined = state();
    ASSERT_EQ(joined.size(), 2u) << "two of the three joined";
    bool apartKept = false;
    for (const Handle(DVDrill)& d : UsableContours(shown)) apartKept = apartKept || d.get() == named(row.apart).get();
    EXPECT_TRUE(apartKept) << row.apart << " stays as it was";
    for (const auto& v : joined) EXPECT_TRUE(v.size() == 2 || v.size() == 3) << v.size();

    ASSERT_NO_FATAL_FAILURE(CanvasKey(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(state(), before) << "undo brings the three back";
    ASSERT_NO_FATAL_FAILURE(CanvasKey(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(state(), joined) << "redo joins them the same way";
    // The next row opens the drawing afresh: the joined job is not kept.
    prompts.ScriptAnswer(IPromptService::kNo);
  }
}

}  // namespace
