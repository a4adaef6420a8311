// Every command of the ribbon, the canvas menu and the keys that changes the job, run
// in the program on an open job as a button or a key runs it: undo gives back the job
// as it was before, redo the job as it was after, and again the same; a mixed run of
// several commands goes back to the start step by step and forward to the end.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/editing/reduce_expand.h"
#include "app/process/block_select_ctrl.h"
#include "app/res/resource.h"
#include "app/res/string_ids.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/job_context.h"
#include "app/shell/view_dispatch.h"
#include "app/vision/locator.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

// Named, so the helpers meet no namesake of another test of the folder in a unity batch.
namespace undo_round_trip {
namespace {

using shell::test::WaitUntil;

// Dialog templates the rows drive, and their controls.
constexpr int kDataOffsetDialog = 259;
constexpr int kReduceExpandDialog = 485;
constexpr int kFillDialog = 402;
constexpr int kBreakDrillDialog = 617;
constexpr int kRotationDialog = IDD_ROTATION_VALUE;
constexpr int kFreeSplitDialog = 245;
constexpr int kManualSplitDialog = 541;
constexpr int kCustomSplitDialog = 621;
constexpr int kBlockSortDialog = 635;

// The job: a square and a rounded slot (closed, with an arc), a circle, two lines that
// meet end to end (a join makes one of them), and a vertical line across the square
// (the reference of the break by a line).
const char kJobDrawing[] =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
    "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n"
    "0\nVERTEX\n8\n0\n10\n10\n20\n10\n0\nVERTEX\n8\n0\n10\n0\n20\n10\n0\nSEQEND\n8\n0\n"
    "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
    "0\nVERTEX\n8\n0\n10\n20\n20\n0\n0\nVERTEX\n8\n0\n10\n28\n20\n0\n42\n1\n"
    "0\nVERTEX\n8\n0\n10\n28\n20\n6\n0\nVERTEX\n8\n0\n10\n20\n20\n6\n0\nSEQEND\n8\n0\n"
    "0\nCIRCLE\n8\n0\n10\n40\n20\n5\n40\n3\n"
    "0\nLINE\n8\n0\n10\n50\n20\n0\n11\n55\n21\n0\n"
    "0\nLINE\n8\n0\n10\n55\n20\n0\n11\n60\n21\n4\n"
    "0\nLINE\n8\n0\n10\n5\n20\n-5\n11\n5\n21\n15\n"
    "0\nENDSEC\n0\nEOF\n";

std::string Number(double v) {
  char text[32];
  // Round-off of a transform and its inverse stays far below a nanometre.
  std::snprintf(text, sizeof text, "%.6f", std::fabs(v) < 5e-7 ? 0.0 : v);
  return text;
}

std::string EntityState(const DVDrill& d) {
  if (!d.m_hEntity) return "undrawn";
  if (gxPropGetBool(d.m_hEntity, GXP_ENT_ERASED)) return "erased";
  if (gxPropGetBool(d.m_hEntity, GXP_ENT_HIDDEN)) return "hidden";
  return "shown";
}

// Engine entity properties the dump reads back.
constexpr int kEntType = 5030;
constexpr int kTypePolyline = 102;
constexpr int kTypeCircle = 103;
constexpr int kCircleX = 5201, kCircleY = 5202, kCircleRadius = 5204;
constexpr int kVertexX = 10001, kVertexY = 10002, kVertexBulge = 10021;
constexpr int kRecordName = 4002;

std::string Utf8(const char16_t* text) { return text ? platform::Utf16ToUtf8Lossy(text) : std::string(); }

// The entity the canvas draws for a contour, as the engine holds it: its kind, layer
// and colour and its geometry, read back through the engine's properties.
void DumpEntity(std::ostringstream& out, const DVDrill& d) {
  GxEngineHandle e = d.m_hEntity;
  if (!e) return;
  const int type = gxPropGetInt(e, kEntType);
  GxEngineHandle layer = gxPropGetHandle(e, GXP_ENT_LAYER);
  out << "    drawn type " << type << " layer " << (layer ? Utf8(gxPropGetStr(layer, kRecordName)) : "none")
      << " colour " << gxPropGetInt(e, GXP_ENT_COLOR) << ":";
  if (type == kTypeCircle) {
    out << " centre " << Number(gxPropGetFloat(e, kCircleX)) << "," << Number(gxPropGetFloat(e, kCircleY))
        << " radius " << Number(gxPropGetFloat(e, kCircleRadius));
  } else if (type == kTypePolyline) {
    std::vector<TPoint2d> drawn;
    for (GxEngineHandle v = gxPlineGetFirstVer(e); v; v = gxPlineGetNextVer(e, v)) {
      drawn.push_back({gxPropGetFloat(v, kVertexX), gxPropGetFloat(v, kVertexY)});
      out << " (" << Number(drawn.back().x) << "," << Number(drawn.back().y);
      const double bulge = gxPropGetFloat(v, kVertexBulge);
      if (std::fabs(bulge) > 1e-9) out << " bulge " << Number(bulge);
      out << ")";
    }
    // Vertex for vertex (a whole circle inside a contour is drawn as two halves, so
    // only lists of one length compare): an entity that kept an old shape is stale in
    // every state, where comparing states alone would not see it.
    const DVVertexList& outline = d.m_seqVertex;
    bool stale = false;
    if (static_cast<int>(drawn.size()) == outline.Length()) {
      for (int i = 1; i <= outline.Length(); ++i) {
        const TPoint2d& p = drawn[static_cast<std::size_t>(i - 1)];
        stale = stale || std::fabs(p.x - outline.Point(i).x) > 1e-6 || std::fabs(p.y - outline.Point(i).y) > 1e-6;
      }
    }
    if (stale) out << " STALE: not the outline";
  }
  out << "\n";
}

// Which list the contour's own fields name as its owner.
std::string OwnerOf(const DVDrill& d) {
  if (d.m_nOwnerKind == 0) {
    if (!d.m_pOwnerBlock) return "no block";
    return "block " + std::to_string(d.m_pOwnerBlock->m_nRow) + "," + std::to_string(d.m_pOwnerBlock->m_nColumn);
  }
  return d.m_pLayer ? "layer " + d.m_pLayer->m_strName : "no layer";
}

void DumpList(std::ostringstream& out, const char* name, const DVVertexList& list) {
  if (list.IsEmpty()) return;
  out << "    " << name << ":";
  for (const DVPolyVertex& v : list) {
    out << " (" << Number(v.pt.x) << "," << Number(v.pt.y);
    if (v.IsArc()) out << " arc " << v.arc.nSense << " " << Number(v.arc.fCx) << "," << Number(v.arc.fCy);
    out << ")";
  }
  out << "\n";
}

void DumpContours(std::ostringstream& out, const DVContourList& list) {
  for (const Handle(GxEntity)& object : list) {
    Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
    if (d.IsNull()) {
      out << "  object\n";
      continue;
    }
    out << "  contour layer " << d->m_nLayerId << " index " << d->m_nLayerIndex << " colour " << d->m_nColor
        << " marked " << int(d->m_bMarked) << " kind " << d->m_nDCode << " owner " << OwnerOf(*d) << " polarity "
        << d->m_nPolarity << " module " << d->m_nLocateModule << " " << EntityState(*d) << "\n";
    DumpList(out, "outline", d->m_seqVertex);
    DumpList(out, "centre line", d->m_seqCenterLine);
    DumpEntity(out, *d);
  }
}

// The job as the machine would cut it: every image layer, and in block mode the free
// layer and every block, with their contours in their order.
std::string DumpJob(const DVJobData& job) {
  std::ostringstream out;
  out << "mode " << job.m_nBlockMode << "\n";
  int i = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    out << "image " << ++i << " " << image->m_strName << "\n";
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      out << " layer " << layer->m_strName << " type " << layer->m_nLayerType << " polarity " << layer->m_nPolarity
          << "\n";
      DumpContours(out, layer->m_seqDrill);
    }
  }
  // A job out of block mode cuts its images: blocks an undone split left behind lie
  // dormant until a redo of the split.
  if (job.m_nBlockMode != 2) return out.str();
  if (!job.m_blockData.m_hFreeLayer.IsNull()) {
    out << "free layer\n";
    DumpContours(out, job.m_blockData.m_hFreeLayer->m_seqDrill);
  }
  for (const shared_ptr_s<DVLocateModule>& module : job.m_blockData.m_seqLocateModules) {
    if (module) out << "locate module " << module->nNumber << " colour " << module->nColor << "\n";
  }
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    out << "block " << block->m_nRow << "," << block->m_nColumn << " at " << Number(block->m_fCenterX) << ","
        << Number(block->m_fCenterY) << " size " << Number(block->m_fWidth) << "x" << Number(block->m_fHeight)
        << "\n";
    DumpContours(out, block->m_seqDrill);
  }
  return out.str();
}

std::string DumpModuleTable(const CLocateModuleList& table) {
  std::ostringstream out;
  for (const TLocateModuleMarks& entry : table) {
    out << "module table " << entry.module << "\n";
    for (const TMark& m : entry.marks)
      out << " mark " << Number(m.x) << "," << Number(m.y) << " " << m.m << " module " << m.n << "\n";
  }
  return out.str();
}

// The first line where two dumps part, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "the same";
    if (!ha || !hb || la != lb) {
      return "line " + std::to_string(line) + ": wanted \"" + (ha ? la : "<end>") + "\", got \"" + (hb ? lb : "<end>") +
             "\"";
    }
  }
}

TBoundRect Box(DVDrill& d) { return d.GetOutsideRect(1); }
bool Near(double a, double b) { return std::fabs(a - b) < 1e-3; }

// Which contours a row selects, by where they lie in the opened job.
using TPick = std::function<bool(DVDrill&)>;
bool All(DVDrill& d) { return d.m_nLayerId != 20; }
bool Square(DVDrill& d) {
  const TBoundRect r = Box(d);
  return Near(r.fMinX, 0) && Near(r.fMaxX, 10) && Near(r.fMinY, 0) && Near(r.fMaxY, 10);
}
bool Slot(DVDrill& d) { return Near(Box(d).fMinX, 20); }
bool Circle(DVDrill& d) { return Near(Box(d).fMinX, 37); }
bool Lines(DVDrill& d) { return Box(d).fMinX > 49; }
bool Reference(DVDrill& d) {
  const TBoundRect r = Box(d);
  return Near(r.fMinX, 5) && Near(r.fMaxX, 5);
}
bool Closed(DVDrill& d) { return Square(d) || Slot(d) || Circle(d); }

struct TRoundTripRow {
  std::string name;
  /// The command ids the row runs (the guard's account).
  std::vector<int> ids;
  TPick pick;
  /// Runs the command with the picked contours selected.
  std::function<void()> run;
  /// A step of its own run first, with the picked contours selected, when the opened
  /// job is already as the command leaves it (the layer its contours are on); undone
  /// after the row.
  std::function<void()> prepare = nullptr;
  /// The undo steps the preparation makes.
  int prepareSteps = 1;
};

class UndoRoundTripProgramTest : public shell::test::QuietProgramTest {
 protected:
  void StartWithJob() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    program->Frame().resize(1400, 900);
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
    ASSERT_NO_FATAL_FAILURE(OpenJob());
  }
  void OpenJob() {
    const std::filesystem::path path = home / "undo-job.dxf";
    shell::test::WriteFile(path, kJobDrawing);
    ASSERT_EQ(program->OpenDocumentFile(path.string()), 1);
    CCorvaneDoc& doc = program->Doc();
    ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 30000)) << "the job never loaded";
    QCoreApplication::processEvents();
    base = Dump();
    int contours = 0;
    ForEachJobDrill(Job(), [&contours](const Handle(DVDrill)& d) { contours += IsDrillUsable(*d); });
    ASSERT_EQ(contours, 6) << base;
  }
  DVJobData& Job() { return program->Doc().m_jobData; }
  // The job with the locator's module table, which the module commands and the add
  // window keep beside it.
  std::string Dump() { return DumpJob(Job()) + DumpModuleTable(program->App().Locator().m_LocateModules); }
  GxEngineHandle Shown() { return ShownBlock(program->App().LayerTable().Window()); }
  void Select(const TPick& pick) {
    gxBlockUnselect(Shown());
    if (!pick) return;
    ForEachJobDrill(Job(), [&](const Handle(DVDrill)& d) {
      if (IsDrillUsable(*d) && pick(*d)) gxBlockSelectEnt(Shown(), d->m_hEntity, 1);
    });
  }
  void Command(int id) {
    program->View().Dispatch(id);
    QCoreApplication::processEvents();
  }
  // A modeless dialog of the view, opened by its command.
  QDialog* Dialog(int command, int templateId) {
    Command(command);
    auto* dialog = program->View().findChild<QDialog*>(QString::number(templateId));
    EXPECT_NE(dialog, nullptr) << "command " << command << " opened no dialog " << templateId;
    return dialog;
  }
  static void Type(QWidget* dialog, int id, const char* text) {
    if (!dialog) return;
    auto* edit = dialog->findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromUtf8(text));
  }
  static void Press(QWidget* dialog, int id) {
    if (!dialog) return;
    auto* button = dialog->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
    QCoreApplication::processEvents();
  }
  // The data offset dialog leaves the selection alone after a move, so no late
  // reselection reaches the next row.
  QDialog* DataOffset(int command, const char* x = "1.5", const char* y = "-2.25") {
    QDialog* dialog = Dialog(command, kDataOffsetDialog);
    if (auto* refresh = dialog ? dialog->findChild<QCheckBox*>("1937") : nullptr) refresh->setChecked(true);
    Type(dialog, 1747, x);
    Type(dialog, 1748, y);
    Type(dialog, 1749, "30");
    return dialog;
  }
  // A drawing tool started by its command, its points clicked on the canvas with the
  // pointer resting there, as the operator draws.
  void Draw(int command, const std::vector<TPoint2d>& points, bool enter) {
    QWidget* canvas = shell::test::EngineWidget(program->View());
    ASSERT_NE(canvas, nullptr);
    GxEngineHandle window = program->App().LayerTable().Window();
    std::vector<QPoint> pixels;
    for (const TPoint2d& p : points) {
      int px = 0, py = 0;
      ASSERT_EQ(gxCoordDrwToWnd(window, p.x, p.y, &px, &py), 1);
      pixels.emplace_back(px, py);
    }
    QCursor::setPos(canvas->mapToGlobal(pixels.front()));
    bool clicked = false;
    QTimer::singleShot(0, canvas, [&] {
      for (const QPoint& p : pixels) {
        QTest::mouseMove(canvas, p);
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, p);
      }
      if (enter) QTest::keyClick(canvas, Qt::Key_Return);
      clicked = true;
    });
    Command(command);
    ASSERT_TRUE(WaitUntil([&] { return clicked; }, 5000));
    QCoreApplication::processEvents();
  }
  // Runs the offset tool on the selection; for each choice a right click on the canvas
  // opens the tool's menu, the item whose text starts with the engine's text for the
  // key is chosen and the distance prompt it opens answered; then the side is clicked.
  // The tool, its menu and the prompt each run a loop of their own: one timer clicks
  // from inside the tool's loop, another answers the menu and the prompt from inside
  // theirs.
  void OffsetByDistance(const std::vector<std::pair<const char16_t*, const char*>>& choices, TPoint2d side) {
    QWidget* canvas = shell::test::EngineWidget(program->View());
    ASSERT_NE(canvas, nullptr);
    int px = 0, py = 0;
    ASSERT_EQ(gxCoordDrwToWnd(program->App().LayerTable().Window(), side.x, side.y, &px, &py), 1);
    const QPoint sidePixel(px, py);
    const QPoint menuPixel = sidePixel + QPoint(40, 40);
    std::size_t next = 0;
    int chosen = 0, answered = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        if (next >= choices.size() || chosen > answered) {
          menu->close();  // no item left to choose: the tool goes on without it
          return;
        }
        const QString want = QString::fromStdU16String(std::u16string(gxStrGet(choices[next].first)));
        for (QAction* action : menu->actions()) {
          if (action->isSeparator() || !action->text().startsWith(want)) continue;
          menu->setActiveAction(action);
          ++chosen;
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
        menu->close();
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      auto* field = modal ? modal->findChild<QLineEdit*>() : nullptr;
      if (!field || answered >= chosen) return;
      field->setText(QString::fromUtf8(choices[next].second));
      ++answered;
      ++next;
      if (auto* ok = modal->findChild<QAbstractButton*>(QStringLiteral("1"))) {
        ok->click();
      } else {
        QTest::keyClick(field, Qt::Key_Return);
      }
    });
    poll.start(10);
    bool clicked = false;
    QCursor::setPos(canvas->mapToGlobal(menuPixel));
    QTimer::singleShot(0, canvas, [&] {
      for (std::size_t i = 0; i < choices.size(); ++i) {
        QTest::mouseMove(canvas, menuPixel);
        QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, menuPixel);
      }
      QTest::mouseMove(canvas, sidePixel);
      QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, sidePixel);
      clicked = true;
    });
    Command(ID_DRAW_OFFSET);
    poll.stop();
    ASSERT_TRUE(WaitUntil([&] { return clicked; }, 5000));
    EXPECT_EQ(answered, static_cast<int>(choices.size())) << "a menu item or a distance prompt was missing";
    QTest::keyClick(canvas, Qt::Key_Escape);
    QCoreApplication::processEvents();
  }
  // The rotation box of the canvas menu, answered with an angle.
  void RotateByAngle(const char* angle) {
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->objectName() != QString::number(kRotationDialog)) return;
      poll.stop();
      Type(modal, 1762, angle);
      Press(modal, 1);
      answered = true;
    });
    poll.start(10);
    Command(ID_POPUP_ROTATE_ANY);
    EXPECT_TRUE(answered) << "no rotation box";
  }

  std::vector<TRoundTripRow> Rows() {
    std::vector<TRoundTripRow> rows;
    const auto command = [this](int id) { return [this, id] { Command(id); }; };
    const auto row = [&](std::string name, int id, TPick pick) { rows.push_back({name, {id}, pick, command(id)}); };
    // The origin at the cursor: the last point the pointer was on the canvas.
    rows.push_back({"origin at the cursor", {ID_POPUP_SETZERO}, nullptr, [this] {
                      QWidget* canvas = shell::test::EngineWidget(program->View());
                      ASSERT_NE(canvas, nullptr);
                      QTest::mouseMove(canvas, canvas->rect().center() + QPoint(37, -21));
                      QCoreApplication::processEvents();
                      Command(ID_POPUP_SETZERO);
                    }});
    const std::pair<int, const char*> corners[] = {
        {ID_BTN_SETZERO_TOPLEFT, "set zero top left"},         {ID_POPUP_SETZERO_TOPLEFT, "set zero top left (menu)"},
        {ID_SETZERO_TOPRIGHT, "set zero top right"},           {ID_POPUP_SETZERO_TOPRIGHT, "set zero top right (menu)"},
        {ID_BTN_SETZERO_BOTTOMLEFT, "set zero bottom left"},   {ID_POPUP_SETZERO_BOTTOMLEFT, "set zero bottom left (menu)"},
        {ID_BTN_SETZERO_BOTTOMRIGHT, "set zero bottom right"}, {ID_POPUP_SETZERO_BOTTOMRIGHT, "set zero bottom right (menu)"},
        {ID_BTN_SETZERO_CENTER, "set zero centre"},            {ID_POPUP_SETZERO_CENTER, "set zero centre (menu)"}};
    for (const auto& [id, name] : corners) row(name, id, Slot);
    const std::pair<int, const char*> transforms[] = {
        {ID_BTN_MIRROR_X, "mirror X"},          {ID_POPUP_MIRROR_X, "mirror X (menu)"},
        {ID_BTN_MIRROR_Y, "mirror Y"},          {ID_POPUP_MIRROR_Y, "mirror Y (menu)"},
        {ID_BTN_ROTATE_90, "rotate 90"},        {ID_POPUP_ROTATE_90, "rotate 90 (menu)"},
        {ID_BTN_ROTATE_180, "rotate 180"},      {ID_POPUP_ROTATE_180, "rotate 180 (menu)"},
        {ID_BTN_ROTATE_270, "rotate 270"},      {ID_POPUP_ROTATE_270, "rotate 270 (menu)"}};
    for (const auto& [id, name] : transforms) row(name, id, nullptr);
    rows.push_back({"rotate by 30 degrees (menu)", {ID_POPUP_ROTATE_ANY}, nullptr, [this] { RotateByAngle("30"); }});
    row("erase", ID_BTN_ERASE, [](DVDrill& d) { return Square(d) || Circle(d); });
    row("erase (menu)", ID_POPUP_ERASE, Lines);
    row("break into segments", ID_BREAK_INTO_SEGMENTS, All);
    row("join", ID_JOIN_CONTOURS, All);

    // The data offset dialog: the moves, the copy and the turn of the selection.
    const std::pair<int, const char*> moves[] = {{1, "XY同时平移"}, {1376, "X+"}, {1379, "X-"}, {1377, "Y+"},
                                                 {1378, "Y-"},      {1983, "复制平移"}, {1258, "旋转"}};
    for (const auto& [button, name] : moves) {
      rows.push_back({std::string("data offset ") + name, {ID_BTN_DATA_OFFSET}, All,
                      [this, button = button] { Press(DataOffset(ID_BTN_DATA_OFFSET), button); }});
    }
    rows.push_back({"data offset XY同时平移 (menu)", {ID_POPUP_DATA_OFFSET}, [](DVDrill& d) { return Square(d) || Lines(d); },
                    [this] { Press(DataOffset(ID_POPUP_DATA_OFFSET), 1); }});
    // Expand and shrink.
    const struct {
      int edit, button;
      const char* name;
    } reshapes[] = {{1056, RE_BUTTON_X, "expand X"},
                    {1058, RE_BUTTON_Y, "expand Y"},
                    {1057, RE_BUTTON_REDUCE, "reduce"},
                    {1059, RE_BUTTON_EXPAND, "expand"},
                    {1056, RE_BUTTON_XY, "expand XY"}};
    for (const auto& r : reshapes) {
      rows.push_back({std::string("reduce and expand: ") + r.name, {ID_REDUCE_EXPAND}, Closed, [this, r] {
                        QDialog* dialog = Dialog(ID_REDUCE_EXPAND, kReduceExpandDialog);
                        for (int edit : {1056, 1057, 1058, 1059}) Type(dialog, edit, "0");
                        Type(dialog, r.edit, "0.5");
                        if (r.button == RE_BUTTON_XY) Type(dialog, 1058, "0.25");
                        Press(dialog, r.button);
                      }});
    }
    // Fill and line fill of the closed contours.
    rows.push_back({"fill", {ID_FILL}, Closed, [this] {
                      QDialog* dialog = Dialog(ID_FILL, kFillDialog);
                      Type(dialog, 1721, "1");
                      Press(dialog, 1248);
                    }});
    // Line fill: two rings a half apart round every closed contour; the square, drawn
    // counter-clockwise, is turned round first.
    rows.push_back({"line fill", {ID_FILL}, Closed, [this] {
                      QDialog* dialog = Dialog(ID_FILL, kFillDialog);
                      Type(dialog, 1722, "0.5");
                      Type(dialog, 1723, "2");
                      Press(dialog, 1376);
                    }});
    // The selection to each process layer. The opened contours lie on Layer1: its row
    // puts them on Layer2 first.
    const std::pair<int, const char*> layers[] = {
        {ID_TO_LAYER_MARK, "to the Mark layer"}, {1769, "to Layer1"},  {1770, "to Layer2"},
        {1771, "to Layer3"},                     {1772, "to Layer4"},  {1773, "to Layer5"},
        {1774, "to Layer6"},                     {1775, "to Layer7"},  {1776, "to Layer8"},
        {1777, "to Layer9"},                     {ID_TO_LAYER_10, "to Layer10"}, {ID_TO_LAYER_11, "to Layer11"},
        {ID_TO_LAYER_12, "to Layer12"}};
    for (const auto& [id, name] : layers) {
      rows.push_back({name, {id}, [](DVDrill& d) { return Square(d) || Circle(d) || Lines(d); }, command(id)});
      if (id == 1769) rows.back().prepare = command(1770);
    }
    row("reverse vertices", ID_REVERSE_VERTICES, All);
    // The cursor rests on the square's far corner: the square and the slot start at
    // their vertex nearest to it.
    rows.push_back({"start at the nearest vertex", {ID_START_AT_NEAREST_VERTEX}, [](DVDrill& d) { return Square(d) || Slot(d); },
                    [this] {
                      QWidget* canvas = shell::test::EngineWidget(program->View());
                      ASSERT_NE(canvas, nullptr);
                      int px = 0, py = 0;
                      ASSERT_EQ(gxCoordDrwToWnd(program->App().LayerTable().Window(), 10.2, 9.9, &px, &py), 1);
                      QTest::mouseMove(canvas, QPoint(px, py));
                      QCoreApplication::processEvents();
                      Command(ID_START_AT_NEAREST_VERTEX);
                    }});
    // The drawing tools: a drawn entity becomes a contour of the job, clicked on the
    // canvas beside the job's contours.
    const struct {
      int id;
      const char* name;
      std::vector<TPoint2d> clicks;
      bool enter = false;
    } tools[] = {{ID_DRAW_LINE, "draw a line", {{80, 20}, {90, 24}}},
                 {ID_DRAW_RECTANGLE, "draw a rectangle", {{80, 20}, {90, 26}}},
                 {ID_DRAW_CIRCLE, "draw a circle", {{85, 22}, {89, 22}}},
                 {ID_DRAW_ARC, "draw an arc", {{85, 22}, {89, 22}, {85, 26}}},
                 {ID_DRAW_ELLIPSE, "draw an ellipse", {{85, 22}, {90, 22}, {85, 25}, {90, 22}}},
                 {ID_DRAW_POLYLINE, "draw a polyline", {{80, 20}, {90, 20}, {90, 26}}, true},
                 {ID_DRAW_SPLINE, "draw a spline", {{80, 20}, {84, 26}, {88, 21}, {92, 25}}, true}};
    for (const auto& t : tools) {
      rows.push_back({t.name, {t.id}, nullptr, [this, t] { Draw(t.id, t.clicks, t.enter); }});
    }
    // The offset of the selected circle through a point clicked beside it; the tool
    // stays for the next pick until Escape.
    rows.push_back({"offset through a point", {ID_DRAW_OFFSET}, Circle, [this] {
                      ASSERT_NO_FATAL_FAILURE(Draw(ID_DRAW_OFFSET, {{47, 5}}, false));
                      QTest::keyClick(shell::test::EngineWidget(program->View()), Qt::Key_Escape);
                      QCoreApplication::processEvents();
                    }});
    // The offset of the selected circle by a distance given through the canvas menu:
    // "Distance" asks for one (2), "Input distance..." for another (2.5), and a click
    // outside the circle takes that side.
    rows.push_back({"offset by a distance", {ID_DRAW_OFFSET}, Circle, [this] {
                      ASSERT_NO_FATAL_FAILURE(OffsetByDistance({{u"OFFSET_MODE_DIST", "2"}, {u"OFFSET_MENU_DIST", "2.5"}},
                                                               {47, 5}));
                      // The copy lies 2.5 outside the circle of radius 3 round (40, 5).
                      bool copied = false;
                      std::string boxes;
                      ForEachJobDrill(Job(), [&](const Handle(DVDrill)& d) {
                        const TBoundRect r = Box(*d);
                        boxes += " (" + Number(r.fMinX) + "," + Number(r.fMinY) + " " + Number(r.fMaxX) + "," +
                                 Number(r.fMaxY) + ")";
                        if (Near(r.fMinX, 34.5) && Near(r.fMaxX, 45.5) && Near(r.fMinY, -0.5)) copied = true;
                      });
                      EXPECT_TRUE(copied) << "no copy at the distance given:" << boxes;
                    }});
    // The split windows, each through its own controls. The free split gives every
    // selected contour a block of its own.
    rows.push_back({"free split", {ID_BTN_REESPLITBLOCK}, Closed, [this] {
                      QDialog* dialog = Dialog(ID_BTN_REESPLITBLOCK, kFreeSplitDialog);
                      Type(dialog, 1402, "30");
                      Type(dialog, 1411, "30");
                      Press(dialog, 1);
                    }});
    // The manual split: a block round the selection, or a grid of blocks the size of the
    // selection's box in one go.
    rows.push_back({"manual split: the selection as a block", {ID_BTN_MANUAL_BLOCK}, Square, [this] {
                      Press(Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog), 1376);
                    }});
    rows.push_back({"manual split: one key split", {ID_BTN_MANUAL_BLOCK}, All, [this] {
                      QDialog* dialog = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
                      Press(dialog, 2103);
                      Type(dialog, 1403, "1");
                      Type(dialog, 1412, "1");
                      Press(dialog, 2067);
                    }});
    // The window's own take-backs of the newest block and of all: steps of their own.
    for (const auto& [button, name] : {std::pair{1377, "manual split: take the newest block back"},
                                       std::pair{1378, "manual split: take every block back"}}) {
      rows.push_back({name, {ID_BTN_MANUAL_BLOCK}, nullptr, [this, button = button] {
                        Press(Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog), button);
                      }});
      rows.back().prepare = [this] {
        Select(Square);
        Press(Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog), 1376);
      };
    }
    // The custom split: its pre-split lines, and a split at a boundary taken from the
    // selected vertical line.
    rows.push_back({"custom split: pre split", {ID_BTN_CUSTOM_SPLIT}, nullptr, [this] {
                      Press(Dialog(ID_BTN_CUSTOM_SPLIT, kCustomSplitDialog), 2620);
                    }});
    // The split at the boundaries the pre-split lines give (taking them erases them:
    // a step of its own).
    rows.push_back({"custom split: split", {ID_BTN_CUSTOM_SPLIT}, nullptr, [this] {
                      Press(Dialog(ID_BTN_CUSTOM_SPLIT, kCustomSplitDialog), 1);
                    }});
    rows.back().prepare = [this] {
      QDialog* dialog = Dialog(ID_BTN_CUSTOM_SPLIT, kCustomSplitDialog);
      Press(dialog, 2620);
      Press(dialog, 2067);
    };
    rows.back().prepareSteps = 2;
    // Break by a drawn line: the vertical line is the reference, the square breaks.
    rows.push_back({"break by a line", {ID_BREAK_DRILL}, Reference, [this] {
                      QDialog* dialog = Dialog(ID_BREAK_DRILL, kBreakDrillDialog);
                      Press(dialog, 2510);
                      Select(Square);
                      Press(dialog, 2067);
                    }});
    return rows;
  }

  // What the guard accepts without a row: commands that leave the job's contours as
  // they are, and those the program gives no undo.
  static std::map<int, std::string> LeftOut() {
    std::map<int, std::string> out;
    const auto add = [&out](std::initializer_list<int> ids, const char* why) {
      for (int id : ids) out[id] = why;
    };
    add({ID_BTN_UNDO, ID_POPUP_UNDO, ID_EDIT_UNDO, ID_BTN_REDO, ID_POPUP_REDO, ID_EDIT_REDO},
        "undo and redo themselves: every row runs them");
    add({ID_BTN_COMMAND, ID_BTN_MOTOR_PARA, ID_BTN_SCANNER_PARA, ID_BTN_LASER_PARA, ID_BTN_CAMERA_PARA,
         ID_BTN_WORKTABBLE_PARA, ID_BTN_SCANNER_CALI, ID_LAYER_PARA, ID_BTN_AUTOFOCUS, ID_BTN_IOSTATE, IDD_LAYER_MAP,
         ID_BTN_LASER, ID_BTN_CONTROL, ID_BTN_OFFSET, ID_CAMERA, ID_CAP_PARA, ID_BTN_HELP, ID_BTN_QUICKFOCUS,
         ID_BTN_DISTRICTCALI, ID_BTN_FLYCUTPARA, ID_BTN_MCC_LOG, ID_CTRL_TEST, ID_INTERFERE_MOVE_TEST, ID_LASER_SWITCH},
        "opens a window of settings, devices or logs: the job's contours stay as they are");
    add({ID_BTN_ALLSEL, ID_REVERSE_SELECT, ID_SELECT_CURRENT_LAYER, ID_BTN_SELECT_SIZE, ID_BTN_SEL_LAYER,
         ID_BTN_SEL_MARK},
        "selects contours: changes none");
    for (int id = ID_BTN_SEL_LAYER1; id <= ID_BTN_SEL_LAYER12; ++id) out[id] = "selects a layer's contours: changes none";
    add({ID_PAN_DYNAMIC, ID_TOOL_MEASURE, ID_SHOW_AREA, ID_POPUP_CUT_PREVIEW, ID_POPUP_DELETE_PREVIEW},
        "zooms, measures or previews on the canvas: changes no contour");
    add({ID_BTN_SHOWVERTEXSMARK, ID_POPUP_SHOWVERTEXSMARK, ID_BTN_CLEARVERTEXSMARK, ID_POPUP_CLEARVERTEXSMARK},
        "construction markers at the selection's vertices, beside the contours: the edit engine keeps them out of "
        "its history by design, the clear command takes them all away, a move of the job leaves them, and the job "
        "file keeps none");
    add({ID_BTN_HIDE},
        "hides the selection or shows all again: a view toggle that leaves the job unmodified, whose button names "
        "the next press from one program-wide flag an undo would not turn; the job file keeps no hidden flag (a "
        "hidden contour is saved and opens shown)");
    add({ID_BTN_SEL_CUT, ID_BTN_REVERSE_SEL, ID_BTN_SUB, ID_PANEL_SELECT_ALL, ID_PANEL_CUT_SELECTION, ID_BTN_ALL_CLEAR},
        "marks contours to cut or clears the marks: run state, which the runs set and clear themselves (a cut "
        "contour loses its mark) and the job file does not keep; the module steps give back no colour a mark set "
        "after them (UndoRoundTripCutMarkTest)");
    add({ID_POPUP_CCD_MOVE_HERE, ID_BTN_MOVETO_SCANNER, ID_BTN_MOVETO_CAMERA, ID_CTRL_MOVETOZFCC,
         ID_PANEL_RETURN_HOME, ID_PANEL_MOVE_LOCATOR, ID_PANEL_MOVE_ZERO, ID_PANEL_UNLOAD, ID_TEST_CUTTING,
         ID_BTN_ARRAYPROCESS, ID_POPUP_ARRAYPROCESS},
        "moves or runs the machine: no edit of the job");
    add({ID_BTN_ENTEREXITLOCATEMODULE, ID_POPUP_ENTEREXITLOCATEMODULE, ID_BTN_SELECT_CUT_DRILL},
        "shows the locate modules of a block job or selects contours: the edit engine records no step for them");
    add({ID_BTN_REMOVEFROMLOCATEMODULE, ID_POPUP_REMOVEFROMLOCATEMODULE, ID_ADDTOLOCATEMODULE, ID_POPUP_ADDTOLOCATEMODULE,
         ID_BTN_DELETELOCATEMODULE, ID_POPUP_DELETELOCATEMODULE, ID_BTN_ONE_KEY_ADD_LACATE_MODULE},
        "locate modules need a block job: the block-job test gives, takes and deletes them and undoes and redoes each");
    add({ID_CREATE_DATA, ID_QRCODE, ID_BTN_OPEN_CVN_FILE, ID_BTN_DATA_OPTIMIZE},
        "makes, opens or rebuilds a whole job, which empties the edit history");
    add({ID_LOAD_SECOND_DRAWING}, "loads a second drawing beside the job, not into it");
    add({ID_SPLITBLOCK}, "the block-job test splits the job and undoes and redoes the split");
      add({ID_BTN_SEL_BLOCK}, "chooses blocks to cut: changes no contour and no block");
    add({ID_BTN_MANUAL_BLOCK_SORT}, "the block-job test sorts the blocks by hand and undoes and redoes the order");
    return out;
  }
  // Operations inside a window whose command has a row, left out the same way.
  static std::map<std::string, std::string> LeftOutOperations() { return {}; }

  // Undo or redo as the operator does it: the ribbon's buttons the first time, the
  // keys the second.
  void Undo(int round) { Command(round == 0 ? ID_BTN_UNDO : ID_EDIT_UNDO); }
  void Redo(int round) { Command(round == 0 ? ID_BTN_REDO : ID_EDIT_REDO); }

  // Runs the row from the job as it is; undo, redo, undo, redo; undo once more. True
  // when every step gave back exactly the job before or after.
  bool RoundTrip(const TRoundTripRow& r) {
    SCOPED_TRACE(r.name);
    if (r.prepare) {
      Select(r.pick);
      r.prepare();
    }
    const std::string before = Dump();
    if (!r.prepare) {
      EXPECT_EQ(before, base) << r.name << " starts from the job as opened";
    }
    Select(r.pick);
    r.run();
    const std::string after = Dump();
    std::vector<std::string> faults;
    if (after == before) faults.push_back("the command changed nothing");
    if (after.find("STALE") != std::string::npos) faults.push_back("the command left a drawn entity stale");
    for (int round = 0; round < 2; ++round) {
      Undo(round);
      const std::string undone = Dump();
      if (undone != before)
        faults.push_back("undo " + std::to_string(round + 1) + ": " + FirstDifference(before, undone));
      Redo(round);
      const std::string redone = Dump();
      if (redone != after)
        faults.push_back("redo " + std::to_string(round + 1) + ": " + FirstDifference(after, redone));
    }
    Undo(0);
    for (int step = 0; r.prepare && step < r.prepareSteps; ++step) Undo(1);
    std::string text;
    for (const std::string& f : faults) text += "\n  " + f;
    if (!faults.empty()) ADD_FAILURE() << r.name << ":" << text;
    std::printf("round trip: %s: %s\n", r.name.c_str(), faults.empty() ? "exact" : faults.front().c_str());
    return faults.empty();
  }

  // The split window splits the open job into blocks of 30 mm.
  void Split() {
    QDialog* dialog = Dialog(ID_SPLITBLOCK, IDD_SPLIT_BLOCK);
    Type(dialog, 32885, "30");
    Type(dialog, 32886, "30");
    Press(dialog, 1);
    ASSERT_TRUE(WaitUntil([this] { return Job().m_nBlockMode == 2; }, 30000)) << "the split never came";
    QCoreApplication::processEvents();
  }

  std::string base;
};

TEST_F(UndoRoundTripProgramTest, EveryJobCommandUndoesAndRedoesExactly) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  const std::vector<TRoundTripRow> rows = Rows();
  const std::map<int, std::string> leftOut = LeftOut();

  // The guard: every command the view carries and every ribbon button has a row or a
  // reason.
  std::set<int> covered;
  for (const TRoundTripRow& r : rows) covered.insert(r.ids.begin(), r.ids.end());
  std::set<int> commands;
  for (int id : program->View().BoundCommands()) commands.insert(id);
  for (const TViewCommandRow& checked : ViewCommandTable()) commands.insert(checked.ids.begin(), checked.ids.end());
  for (int id : commands) {
    EXPECT_TRUE(covered.count(id) || leftOut.count(id))
        << "command " << id << " has neither a round-trip row nor a reason to be left out";
  }
  for (const auto& [id, why] : leftOut) {
    EXPECT_FALSE(covered.count(id)) << "command " << id << " has a row and is left out";
    std::printf("left out: command %d: %s\n", id, why.c_str());
  }
  const std::map<std::string, std::string> leftOutOperations = LeftOutOperations();
  for (const auto& [name, why] : leftOutOperations) std::printf("left out: %s: %s\n", name.c_str(), why.c_str());

  int wrong = 0;
  for (const TRoundTripRow& r : rows) {
    wrong += RoundTrip(r) ? 0 : 1;
    // A row that could not go back leaves the next one a fresh copy of the job.
    if (Dump() != base) {
      ASSERT_NO_FATAL_FAILURE(OpenJob());
    }
  }
  std::printf("undo round trips: %zu operations, %d wrong, %zu left out\n", rows.size(), wrong,
              leftOut.size() + leftOutOperations.size());
  std::fflush(stdout);
  EXPECT_EQ(wrong, 0);
}

TEST_F(UndoRoundTripProgramTest, AMixedRunUndoesToTheStartAndRedoesToTheEnd) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  std::map<std::string, TRoundTripRow> byName;
  for (TRoundTripRow& r : Rows()) byName.emplace(r.name, std::move(r));
  // The same contours moved twice, a copy of them moved again, pieces made and
  // joined, the whole job turned and its origin moved between them.
  const char* run[] = {"data offset XY同时平移", "mirror X",        "to Layer3",      "data offset X+",
                       "break into segments",    "rotate 90",       "data offset 复制平移", "reverse vertices",
                       "join",                   "reduce and expand: expand", "set zero top left", "to Layer5",
                       "erase (menu)",           "fill",            "line fill",      "data offset 旋转"};
  std::vector<std::string> states{Dump()};
  for (const char* name : run) {
    ASSERT_TRUE(byName.count(name)) << name;
    TRoundTripRow& r = byName.at(name);
    // The rows' picks name contours where the opened job has them; here the erase
    // takes every other contour and the rest take them all.
    int nth = 0;
    const bool erase = std::string(name).rfind("erase", 0) == 0;
    Select(erase ? TPick([&nth](DVDrill&) { return nth++ % 2 == 0; }) : TPick(All));
    r.run();
    states.push_back(Dump());
    EXPECT_NE(states.back(), states[states.size() - 2]) << name << " changed nothing";
  }
  for (std::size_t i = states.size() - 1; i-- > 0;) {
    Undo(i % 2);
    EXPECT_EQ(Dump(), states[i]) << "undo back to before " << run[i] << ": " << FirstDifference(states[i], Dump());
  }
  for (std::size_t i = 1; i < states.size(); ++i) {
    Redo(i % 2);
    EXPECT_EQ(Dump(), states[i]) << "redo of " << run[i - 1] << ": " << FirstDifference(states[i], Dump());
  }
}

// A layer change after a move, and a move after a layer change: each undo takes back
// its own command and nothing more (the move's undo puts back the layers it found, so
// a layer change without a step of its own was taken back with the move before it);
// redo repeats each; a new edit after an undo leaves nothing to redo.
TEST_F(UndoRoundTripProgramTest, AMoveAndALayerChangeUndoOneAtATime) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  const auto move = [this] {
    Select(All);
    Press(DataOffset(ID_BTN_DATA_OFFSET), 1);
  };
  // Every other contour, wherever the move put it.
  const auto toLayer = [this](int id) {
    int nth = 0;
    Select([&nth](DVDrill&) { return nth++ % 2 == 0; });
    Command(id);
  };
  for (const bool moveFirst : {true, false}) {
    SCOPED_TRACE(moveFirst ? "move, then layer change" : "layer change, then move");
    std::vector<std::string> states{Dump()};
    if (moveFirst) {
      move();
    } else {
      toLayer(1771);
    }
    states.push_back(Dump());
    if (moveFirst) {
      toLayer(1771);
    } else {
      move();
    }
    states.push_back(Dump());
    ASSERT_NE(states[1], states[0]);
    ASSERT_NE(states[2], states[1]);
    Undo(0);
    EXPECT_EQ(Dump(), states[1]) << "the first undo: " << FirstDifference(states[1], Dump());
    Undo(1);
    EXPECT_EQ(Dump(), states[0]) << "the second undo: " << FirstDifference(states[0], Dump());
    Redo(0);
    EXPECT_EQ(Dump(), states[1]) << "the first redo: " << FirstDifference(states[1], Dump());
    Redo(1);
    EXPECT_EQ(Dump(), states[2]) << "the second redo: " << FirstDifference(states[2], Dump());
    Undo(0);
    Undo(0);
    ASSERT_EQ(Dump(), base);
  }
  // Two undone steps, then a layer change: redo has nothing left to repeat on a job
  // that is no longer the one they were undone from.
  move();
  toLayer(1771);
  Undo(0);
  Undo(0);
  toLayer(1772);
  const std::string changed = Dump();
  EXPECT_FALSE(program->View().Editor()->CanRedo());
  Redo(0);
  EXPECT_EQ(Dump(), changed) << FirstDifference(changed, Dump());
  Undo(0);
  EXPECT_EQ(Dump(), base) << FirstDifference(base, Dump());
}

// The split into blocks, and then the commands that work on a block job: the block
// grid turns and mirrors with the data, offsets stay inside their blocks, and undo of
// the split goes back to the unsplit job.
TEST_F(UndoRoundTripProgramTest, EveryBlockJobCommandUndoesAndRedoesExactly) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  int wrong = 0;
  wrong += RoundTrip({"split into blocks", {ID_SPLITBLOCK}, nullptr, [this] { Split(); }}) ? 0 : 1;
  ASSERT_EQ(Dump(), base) << "the undo of the split is the unsplit job";
  ASSERT_NO_FATAL_FAILURE(Split());
  base = Dump();
  const auto command = [this](int id) { return [this, id] { Command(id); }; };
  const auto shift = [this](int button) {
    return [this, button] { Press(DataOffset(ID_BTN_DATA_OFFSET, "0.1", "0.1"), button); };
  };
  const std::vector<TRoundTripRow> rows = {
      {"block job: mirror X", {ID_BTN_MIRROR_X}, nullptr, command(ID_BTN_MIRROR_X)},
      {"block job: mirror Y", {ID_BTN_MIRROR_Y}, nullptr, command(ID_BTN_MIRROR_Y)},
      {"block job: rotate 90", {ID_BTN_ROTATE_90}, nullptr, command(ID_BTN_ROTATE_90)},
      {"block job: rotate 180", {ID_BTN_ROTATE_180}, nullptr, command(ID_BTN_ROTATE_180)},
      {"block job: rotate 270", {ID_BTN_ROTATE_270}, nullptr, command(ID_BTN_ROTATE_270)},
      {"block job: rotate by 30 degrees", {ID_POPUP_ROTATE_ANY}, nullptr, [this] { RotateByAngle("30"); }},
      {"block job: set zero centre", {ID_BTN_SETZERO_CENTER}, All, command(ID_BTN_SETZERO_CENTER)},
      {"block job: erase", {ID_BTN_ERASE}, Square, command(ID_BTN_ERASE)},
      {"block job: data offset XY同时平移", {ID_BTN_DATA_OFFSET}, All, shift(1)},
      {"block job: data offset 复制平移", {ID_BTN_DATA_OFFSET}, All, shift(1983)},
      {"block job: data offset 旋转", {ID_BTN_DATA_OFFSET}, Circle, shift(1258)},
      {"block job: fill", {ID_FILL}, Closed, [this] {
         QDialog* dialog = Dialog(ID_FILL, kFillDialog);
         Type(dialog, 1721, "1");
         Press(dialog, 1248);
       }},
      {"block job: line fill", {ID_FILL}, Closed, [this] {
         QDialog* dialog = Dialog(ID_FILL, kFillDialog);
         Type(dialog, 1722, "0.5");
         Type(dialog, 1723, "2");
         Press(dialog, 1376);
       }},
      {"block job: to Layer2", {1770}, All, command(1770)},
      {"block job: reverse vertices", {ID_REVERSE_VERTICES}, All, command(ID_REVERSE_VERTICES)},
      // The second block clicked first: it comes first in the processing order.
      {"block job: manual block sort", {ID_BTN_MANUAL_BLOCK_SORT}, nullptr, [this] {
         QDialog* dialog = Dialog(ID_BTN_MANUAL_BLOCK_SORT, kBlockSortDialog);
         if (!dialog) return;
         auto* grid = dialog->findChild<CBlockSelectCtrl*>();
         ASSERT_NE(grid, nullptr);
         QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 0).center());
         QCoreApplication::processEvents();
       }},
  };
  for (const TRoundTripRow& r : rows) {
    wrong += RoundTrip(r) ? 0 : 1;
    // A row that could not go back leaves the next one a fresh split of the job.
    if (Dump() != base) {
      ASSERT_NO_FATAL_FAILURE(OpenJob());
      ASSERT_NO_FATAL_FAILURE(Split());
      base = Dump();
    }
  }
  std::printf("undo round trips: %zu operations, %d wrong, 0 left out (block job)\n", rows.size() + 1, wrong);
  EXPECT_EQ(wrong, 0);
}

// A copy moved off a Mark contour of a block job lies in the image layer; on a line of
// the automatic standard cut the Mark layer command takes it into the free layer with
// the other Mark contours: undo gives it back to the image layer, redo takes it again.
TEST_F(UndoRoundTripProgramTest, AMarkContourTakenIntoTheFreeLayerUndoesAndRedoes) {
  shell::test::WriteFile(home / "GlobalPara.ini",
                         "[SYSTEM]\r\nAutoSplitBlock=0\r\nTimeOutChangeOperater=1000000\r\n"
                         "CheckProcessFinishHome=0\r\nUseAutoStardardCut=1\r\n");
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  ASSERT_TRUE(program->App().Params().GlobalPara.Info.UseAutoStardardCut.Get());
  Select(Circle);
  Command(ID_TO_LAYER_MARK);
  ASSERT_NO_FATAL_FAILURE(Split());
  base = Dump();
  ASSERT_NE(base.find("free layer\n  contour layer 7"), std::string::npos) << base;
  const auto mark = [](DVDrill& d) { return d.m_nLayerId == JOB_MARK_LAYER; };
  // The copy is picked on the canvas where the operator sees it: in block mode the job's
  // walk leaves the image layers out.
  TRoundTripRow row{"block job: a Mark copy to the Mark layer", {ID_TO_LAYER_MARK}, nullptr, [this] {
                      for (const Handle(DVImage)& image : Job().m_seqImages) {
                        for (const Handle(DVLayer)& layer : image->m_seqLayers) {
                          for (const Handle(GxEntity)& object : layer->m_seqDrill) {
                            Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
                            if (!d.IsNull() && d->m_nLayerId == JOB_MARK_LAYER && EntityState(*d) == "shown")
                              gxBlockSelectEnt(Shown(), d->m_hEntity, 1);
                          }
                        }
                      }
                      ASSERT_EQ(SelectionCount(Shown()), 1) << "the copy of the Mark contour";
                      Command(ID_TO_LAYER_MARK);
                    }};
  row.prepare = [this, mark] {
    Select(mark);
    Press(DataOffset(ID_BTN_DATA_OFFSET, "0.1", "0.1"), 1983);
  };
  EXPECT_TRUE(RoundTrip(row));
  EXPECT_EQ(Dump(), base) << FirstDifference(base, Dump());
}

// Canvas edits of a selection that holds a vertex mark (the canvas does not move a
// mark: it raises no event for it) each make a step of their own, and a reversal
// between them too: each undo takes back one of them, and redo repeats each.
TEST_F(UndoRoundTripProgramTest, CanvasEditsOfASelectionWithAMarkUndoOneAtATime) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  Select(Slot);
  Command(ID_BTN_SHOWVERTEXSMARK);
  ASSERT_FALSE(Job().m_seqMarkers.IsEmpty());
  Handle(DVDrill) circle;
  ForEachJobDrill(Job(), [&circle](const Handle(DVDrill)& d) {
    if (Circle(*d)) circle = d;
  });
  ASSERT_FALSE(circle.IsNull());
  QWidget* canvas = shell::test::EngineWidget(program->View());
  ASSERT_NE(canvas, nullptr);
  // Page Up turns the selection on the canvas about its centre (the arrows jog the
  // machine).
  const auto turn = [&](bool withMark) {
    gxBlockUnselect(Shown());
    if (withMark) {
      ASSERT_EQ(gxBlockSelectEnt(Shown(), Job().m_seqMarkers.First()->m_hEntity, 1), 1);
    }
    ASSERT_EQ(gxBlockSelectEnt(Shown(), circle->m_hEntity, 1), 1);
    QTest::keyClick(canvas, Qt::Key_PageUp);
    QCoreApplication::processEvents();
  };
  std::vector<std::string> states{Dump()};
  ASSERT_NO_FATAL_FAILURE(turn(true));
  states.push_back(Dump());
  Select(Square);
  Command(ID_REVERSE_VERTICES);
  states.push_back(Dump());
  ASSERT_NO_FATAL_FAILURE(turn(false));
  states.push_back(Dump());
  for (std::size_t i = 1; i < states.size(); ++i) ASSERT_NE(states[i], states[i - 1]) << "step " << i << " did nothing";
  for (std::size_t i = states.size() - 1; i-- > 0;) {
    Undo(i % 2);
    EXPECT_EQ(Dump(), states[i]) << "undo back to step " << i << ": " << FirstDifference(states[i], Dump());
  }
  for (std::size_t i = 1; i < states.size(); ++i) {
    Redo(i % 2);
    EXPECT_EQ(Dump(), states[i]) << "redo of step " << i << ": " << FirstDifference(states[i], Dump());
  }
}

// Two canvas turns in a row by Page Up, the first of the circle with a vertex mark
// selected too, the second of the circle alone, with no command between them: each
// turn is an undo step of its own and undoes and redoes on its own.
TEST_F(UndoRoundTripProgramTest, TwoCanvasTurnsInARowUndoOneAtATime) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  Select(Slot);
  Command(ID_BTN_SHOWVERTEXSMARK);
  ASSERT_FALSE(Job().m_seqMarkers.IsEmpty());
  Handle(DVDrill) circle;
  ForEachJobDrill(Job(), [&circle](const Handle(DVDrill)& d) {
    if (Circle(*d)) circle = d;
  });
  ASSERT_FALSE(circle.IsNull());
  QWidget* canvas = shell::test::EngineWidget(program->View());
  ASSERT_NE(canvas, nullptr);
  const auto turn = [&](bool withMark) {
    gxBlockUnselect(Shown());
    if (withMark) {
      ASSERT_EQ(gxBlockSelectEnt(Shown(), Job().m_seqMarkers.First()->m_hEntity, 1), 1);
    }
    ASSERT_EQ(gxBlockSelectEnt(Shown(), circle->m_hEntity, 1), 1);
    QTest::keyClick(canvas, Qt::Key_PageUp);
    QCoreApplication::processEvents();
  };
  const std::size_t steps = program->View().Editor()->UndoStack().size();
  std::vector<std::string> states{Dump()};
  ASSERT_NO_FATAL_FAILURE(turn(true));
  states.push_back(Dump());
  ASSERT_NO_FATAL_FAILURE(turn(false));
  states.push_back(Dump());
  for (std::size_t i = 1; i < states.size(); ++i) ASSERT_NE(states[i], states[i - 1]) << "turn " << i << " did nothing";
  EXPECT_EQ(program->View().Editor()->UndoStack().size(), steps + 2) << "the two turns are not two steps";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (std::size_t i = states.size() - 1; i-- > 0;) {
      Undo(round);
      EXPECT_EQ(Dump(), states[i]) << "undo back to turn " << i << ": " << FirstDifference(states[i], Dump());
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
      Redo(round);
      EXPECT_EQ(Dump(), states[i]) << "redo of turn " << i << ": " << FirstDifference(states[i], Dump());
    }
  }
}

// The split window's "Undo split" after a manual block made on an automatic split takes
// back the manual block and the split with it: the job is unsplit again.
TEST_F(UndoRoundTripProgramTest, UndoSplitAfterAManualBlockOnASplitUnsplitsTheJob) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  Select(Circle);
  Command(ID_TO_LAYER_MARK);
  const std::string unsplit = Dump();
  ASSERT_NO_FATAL_FAILURE(Split());
  // The Mark circle lies in no block of the split: a block round it is a manual one.
  Select([](DVDrill& d) { return d.m_nLayerId == JOB_MARK_LAYER; });
  ASSERT_EQ(SelectionCount(Shown()), 1);
  const int blocks = Job().m_blockData.m_seqBlocks.Length();
  Press(Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog), 1376);
  ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), blocks + 1) << "no manual block";
  Press(Dialog(ID_SPLITBLOCK, IDD_SPLIT_BLOCK), 1376);
  EXPECT_NE(Job().m_nBlockMode, 2) << "the automatic blocks stayed";
  EXPECT_EQ(Dump(), unsplit) << FirstDifference(unsplit, Dump());
}

// A block refused by the manual split (a contour of the selection is in a block
// already) leaves the job as it was: the Mark copy beside it stays in its image layer.
TEST_F(UndoRoundTripProgramTest, ARefusedManualBlockLeavesTheJobAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  Select(Circle);
  Command(ID_TO_LAYER_MARK);
  Select(Square);
  QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
  Press(manual, 1376);
  ASSERT_EQ(Job().m_nBlockMode, 2);
  Select([](DVDrill& d) { return d.m_nLayerId == JOB_MARK_LAYER; });
  Press(DataOffset(ID_BTN_DATA_OFFSET, "0.1", "0.1"), 1983);
  const std::string before = Dump();
  const std::size_t steps = program->View().Editor()->UndoStack().size();
  const std::size_t told = prompts.Prompts().size();
  Select(Square);
  Press(manual, 1376);
  ASSERT_EQ(prompts.Prompts().size(), told + 1) << "the refusal was not told";
  EXPECT_EQ(prompts.Prompts().back().text, res::LoadText(IDS_MANUAL_SPLIT_ALREADY_IN_BLOCK));
  EXPECT_EQ(Dump(), before) << FirstDifference(before, Dump());
  EXPECT_EQ(program->View().Editor()->UndoStack().size(), steps) << "a refusal is no step";
}

// Taking every manual block back empties the locate modules; its undo gives them back
// with the blocks.
TEST_F(UndoRoundTripProgramTest, TakingBlocksWithLocateModulesBackUndoesAndRedoes) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  Select(Square);
  QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
  Press(manual, 1376);
  Command(ID_BTN_ONE_KEY_ADD_LACATE_MODULE);
  base = Dump();
  ASSERT_NE(base.find("locate module 2"), std::string::npos) << base;
  EXPECT_TRUE(RoundTrip({"manual split: take every block with a locate module back", {ID_BTN_MANUAL_BLOCK}, nullptr,
                         [this] { Press(Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog), 1378); }}));
}

// The block sort window stays open across the main window's undo: a click after it
// starts from the job as the undo left it, not from the clicks undo took back.
TEST_F(UndoRoundTripProgramTest, ABlockSortClickAfterAnUndoStartsFromTheUndoneOrder) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  ASSERT_NO_FATAL_FAILURE(Split());
  QDialog* dialog = Dialog(ID_BTN_MANUAL_BLOCK_SORT, kBlockSortDialog);
  ASSERT_NE(dialog, nullptr);
  auto* grid = dialog->findChild<CBlockSelectCtrl*>();
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(Job().m_blockData.m_seqBlocks.Length(), 2);
  const auto click = [&] {
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 0).center());
    QCoreApplication::processEvents();
  };
  const std::string start = Dump();
  click();
  const std::string sorted = Dump();
  ASSERT_NE(sorted, start) << "the click changed no order";
  Undo(0);
  ASSERT_EQ(Dump(), start);
  // The same block again: chosen anew, not unchosen as the undone click left the grid.
  click();
  EXPECT_EQ(Dump(), sorted) << FirstDifference(sorted, Dump());
  Undo(1);
  EXPECT_EQ(Dump(), start) << "the click after the undo is one step";
}

// A manual block the main window's undo took back stays out of the job when the block
// sort window, opened before the undo, is clicked.
TEST_F(UndoRoundTripProgramTest, ABlockSortClickAfterAnUndoLeavesAnUndoneBlockOut) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
  Select(Square);
  Press(manual, 1376);
  // In block mode the job's walk leaves the image layers out: the circle is picked
  // there, where the canvas shows it.
  gxBlockUnselect(Shown());
  for (const Handle(DVImage)& image : Job().m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
        if (!d.IsNull() && IsDrillUsable(*d) && Circle(*d)) gxBlockSelectEnt(Shown(), d->m_hEntity, 1);
      }
    }
  }
  ASSERT_EQ(SelectionCount(Shown()), 1);
  Press(manual, 1376);
  ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), 2);
  QDialog* dialog = Dialog(ID_BTN_MANUAL_BLOCK_SORT, kBlockSortDialog);
  ASSERT_NE(dialog, nullptr);
  auto* grid = dialog->findChild<CBlockSelectCtrl*>();
  ASSERT_NE(grid, nullptr);
  const QPoint second = grid->CellRect(1, 0).center();
  Undo(0);
  ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), 1);
  const std::string undone = Dump();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, second);
  QCoreApplication::processEvents();
  EXPECT_EQ(Job().m_blockData.m_seqBlocks.Length(), 1) << "the undone block came back";
  EXPECT_EQ(Dump(), undone) << FirstDifference(undone, Dump());
}

// XY同时平移 and the other offset buttons with nothing selected: the operator is told,
// in the interface language, as the set-zero and erase commands tell it; the job and
// its history stay as they are.
TEST_F(UndoRoundTripProgramTest, AnOffsetOfNothingIsTold) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  QDialog* dialog = DataOffset(ID_BTN_DATA_OFFSET);
  ASSERT_NE(dialog, nullptr);
  for (int button : {1, 1376, 1983, 1258}) {
    Select(nullptr);
    const std::size_t asked = prompts.Prompts().size();
    Press(dialog, button);
    const std::vector<IPromptService::TPrompt> now = prompts.Prompts();
    ASSERT_EQ(now.size(), asked + 1) << "button " << button << " said nothing";
    EXPECT_EQ(now.back().text, "没有选择的孔，操作无效！") << button;
    EXPECT_EQ(now.back().text, res::LoadText(IDS_JOB_NO_SELECTION)) << button;
    EXPECT_EQ(Dump(), base) << button;
  }
  EXPECT_FALSE(program->View().Editor()->CanUndo()) << "nothing recorded";
}

// What the canvas shows of the job: the layer and box of every usable contour drawn
// on it, in order. A contour left drawn in no list, or a source left hidden, shows here
// where the job's dump does not see it.
std::vector<std::string> CanvasContours(GxEngineHandle block) {
  std::vector<std::string> out;
  for (const Handle(DVDrill)& d : CanvasDrills(block, IsDrillUsable)) {
    const TBoundRect r = d->GetOutsideRect(1);
    out.push_back("layer " + std::to_string(d->m_nLayerId) + " " + Number(r.fMinX) + "," + Number(r.fMinY) + " " +
                  Number(r.fMaxX) + "," + Number(r.fMaxY));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The locate module lines of a dump.
std::string ModuleLines(const std::string& dump) {
  std::istringstream in(dump);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("locate module", 0) == 0) out += line + "\n";
  }
  return out;
}

// The split window's "Undo split" after an automatic split, a manual block on it and
// another edit on top takes the job back to before the split, whatever the edit: the
// job and the canvas are as they were unsplit.
TEST_F(UndoRoundTripProgramTest, UndoSplitAfterAManualBlockAndAnotherEditUnsplitsTheJob) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  const struct {
    const char* name;
    std::function<void()> edit;
  } edits[] = {
      {"a block sort click", [this] {
         QDialog* dialog = Dialog(ID_BTN_MANUAL_BLOCK_SORT, kBlockSortDialog);
         ASSERT_NE(dialog, nullptr);
         auto* grid = dialog->findChild<CBlockSelectCtrl*>();
         ASSERT_NE(grid, nullptr);
         QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 0).center());
         QCoreApplication::processEvents();
         dialog->close();
       }},
      {"a reversal", [this] {
         Select(All);
         Command(ID_REVERSE_VERTICES);
       }},
      {"an offset", [this] {
         Select(Square);
         Press(DataOffset(ID_BTN_DATA_OFFSET, "0.1", "0.1"), 1);
       }},
  };
  bool first = true;
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    if (!first) {
      ASSERT_NO_FATAL_FAILURE(OpenJob());
    }
    first = false;
    Select(Circle);
    Command(ID_TO_LAYER_MARK);
    const std::string unsplit = Dump();
    const std::vector<std::string> canvas = CanvasContours(Shown());
    ASSERT_NO_FATAL_FAILURE(Split());
    Select([](DVDrill& d) { return d.m_nLayerId == JOB_MARK_LAYER; });
    ASSERT_EQ(SelectionCount(Shown()), 1);
    const int blocks = Job().m_blockData.m_seqBlocks.Length();
    ASSERT_GE(blocks, 2);
    Press(Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog), 1376);
    ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), blocks + 1) << "no manual block";
    const std::string blocked = Dump();
    const std::size_t steps = program->View().Editor()->UndoStack().size();
    ASSERT_NO_FATAL_FAILURE(e.edit());
    ASSERT_NE(Dump(), blocked) << "the edit changed nothing";
    ASSERT_GT(program->View().Editor()->UndoStack().size(), steps) << "the edit made no step";
    Press(Dialog(ID_SPLITBLOCK, IDD_SPLIT_BLOCK), 1376);
    EXPECT_NE(Job().m_nBlockMode, 2) << "the automatic blocks stayed";
    EXPECT_EQ(Dump(), unsplit) << FirstDifference(unsplit, Dump());
    EXPECT_EQ(CanvasContours(Shown()), canvas) << "the canvas is not the unsplit job's";
  }
}

// The locate modules given after two manual block steps are a step of their own: undo
// takes them back first, then the blocks one at a time, and the whole job is as it was
// before each step; redo brings everything back.
TEST_F(UndoRoundTripProgramTest, ABlockStepBeforeTheLocateModulesUndoesAndRedoesExactly) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
  std::vector<std::string> steps{Dump()};
  Select(Square);
  Press(manual, 1376);
  steps.push_back(Dump());
  // In block mode the job's walk leaves the image layers out: the circle is picked
  // there, where the canvas shows it.
  gxBlockUnselect(Shown());
  for (const Handle(DVImage)& image : Job().m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
        if (!d.IsNull() && IsDrillUsable(*d) && Circle(*d)) gxBlockSelectEnt(Shown(), d->m_hEntity, 1);
      }
    }
  }
  ASSERT_EQ(SelectionCount(Shown()), 1);
  Press(manual, 1376);
  ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), 2);
  steps.push_back(Dump());
  Command(ID_BTN_ONE_KEY_ADD_LACATE_MODULE);
  steps.push_back(Dump());
  const std::string given = steps.back();
  const std::string modules = ModuleLines(given);
  ASSERT_NE(modules.find("locate module 2"), std::string::npos) << given;
  ASSERT_NE(modules.find("locate module 3"), std::string::npos) << given;
  // Back over the modules, then over each block step; forward again each time.
  const int last = static_cast<int>(steps.size()) - 1;
  for (int depth = 1; depth <= last; ++depth) {
    SCOPED_TRACE("undone steps: " + std::to_string(depth));
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < depth; ++i) Undo(round);
      const std::string& before = steps[static_cast<std::size_t>(last - depth)];
      EXPECT_EQ(Dump(), before) << FirstDifference(before, Dump());
      if (depth == 1) {
        EXPECT_EQ(ModuleLines(Dump()), "") << "the undo kept the modules";
      }
      if (depth == last) {
        EXPECT_NE(Job().m_nBlockMode, 2);
      }
      for (int i = 0; i < depth; ++i) Redo(round);
      EXPECT_EQ(Dump(), given) << FirstDifference(given, Dump());
    }
  }
}

// The block sort window follows the main window's undo and redo at once: the click
// undo took back is no longer shown chosen, and redo shows it again.
TEST_F(UndoRoundTripProgramTest, TheBlockSortWindowFollowsUndoAndRedoAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  ASSERT_NO_FATAL_FAILURE(Split());
  QDialog* dialog = Dialog(ID_BTN_MANUAL_BLOCK_SORT, kBlockSortDialog);
  ASSERT_NE(dialog, nullptr);
  auto* grid = dialog->findChild<CBlockSelectCtrl*>();
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(Job().m_blockData.m_seqBlocks.Length(), 2);
  const CBlockSelectGrid& cells = grid->Grid();
  const auto shown = [&cells] {
    int chosen = 0, rest = 0;
    cells.CellNumbers(1, 0, &chosen, &rest);
    return std::to_string(cells.Chosen().size()) + " chosen, cell 1,0 colour " +
           std::to_string(cells.GetCellColour(1, 0)) + " number " + std::to_string(chosen);
  };
  const std::string start = shown();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 0).center());
  QCoreApplication::processEvents();
  const std::string clicked = shown();
  ASSERT_NE(clicked, start) << "the click chose nothing";
  for (int round = 0; round < 2; ++round) {
    Undo(round);
    EXPECT_EQ(shown(), start) << "after undo " << round + 1;
    Redo(round);
    EXPECT_EQ(shown(), clicked) << "after redo " << round + 1;
  }
}

// Undo split takes back the split only: a set zero made before it is still unsaved,
// so dropping another drawing on the window asks whether to save the job.
TEST_F(UndoRoundTripProgramTest, UndoSplitLeavesAnEditBeforeTheSplitUnsaved) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  CCorvaneDoc& doc = program->Doc();
  ASSERT_EQ(doc.m_bModified, 0) << "a job just opened is unchanged";
  Select(Square);
  Command(ID_BTN_SETZERO_CENTER);
  ASSERT_EQ(doc.m_bModified, 1) << "the set zero changed the job";
  ASSERT_NO_FATAL_FAILURE(Split());
  Press(Dialog(ID_SPLITBLOCK, IDD_SPLIT_BLOCK), 1376);
  ASSERT_NE(Job().m_nBlockMode, 2) << "the split stayed";

  const std::filesystem::path other = home / "other.dxf";
  shell::test::WriteFile(other, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n");
  prompts.ScriptAnswer(IPromptService::kCancel);
  const std::size_t before = prompts.Prompts().size();
  program->Frame().m_openDroppedFile(other.string());
  const std::vector<IPromptService::TPrompt> asked = prompts.Prompts();
  ASSERT_EQ(asked.size(), before + 1) << "the unsaved set zero was dropped unasked";
  EXPECT_EQ(asked.back().buttons, IPromptService::ButtonsYesNoCancel);
  EXPECT_NE(asked.back().text.find("undo-job"), std::string::npos) << asked.back().text;
}

// A take-back of manual blocks empties the locate modules. Its undo and redo over a
// block and modules given after it (each module command a step of its own) give the
// job back exactly, one step at a time.
TEST_F(UndoRoundTripProgramTest, ATakeBackUndoesAndRedoesOverModulesGivenAfterIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  // In block mode the job's walk leaves the image layers out: a contour no block
  // holds is picked there, where the canvas shows it.
  const auto selectUnblocked = [this](const TPick& pick) {
    gxBlockUnselect(Shown());
    for (const Handle(DVImage)& image : Job().m_seqImages) {
      for (const Handle(DVLayer)& layer : image->m_seqLayers) {
        for (const Handle(GxEntity)& object : layer->m_seqDrill) {
          Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
          if (!d.IsNull() && IsDrillUsable(*d) && pick(*d)) gxBlockSelectEnt(Shown(), d->m_hEntity, 1);
        }
      }
    }
  };
  const struct {
    const char* name;
    int button;
    int blocks;
  } takeBacks[] = {
      {"take the last block back", 1377, 1},
      {"take every block back", 1378, 2},
  };
  bool first = true;
  for (const auto& t : takeBacks) {
    SCOPED_TRACE(t.name);
    if (!first) {
      ASSERT_NO_FATAL_FAILURE(OpenJob());
    }
    first = false;
    QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
    Select(Square);
    Press(manual, 1376);
    if (t.blocks == 2) {
      selectUnblocked(Circle);
      ASSERT_EQ(SelectionCount(Shown()), 1);
      Press(manual, 1376);
    }
    ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), t.blocks);
    Command(ID_BTN_ONE_KEY_ADD_LACATE_MODULE);
    // The job after each step: the modules, the take-back, a new block, its module.
    std::vector<std::string> steps{Dump()};
    ASSERT_NE(ModuleLines(steps.back()).find("locate module 2"), std::string::npos) << steps.back();
    Press(manual, t.button);
    ASSERT_TRUE(Job().m_blockData.m_seqLocateModules.IsEmpty()) << "the take-back kept the modules";
    ASSERT_NE(Job().m_nBlockMode, 2);
    steps.push_back(Dump());
    // A new block, and its module given after the take-back.
    Select(Circle);
    ASSERT_EQ(SelectionCount(Shown()), 1);
    Press(manual, 1376);
    steps.push_back(Dump());
    Command(ID_BTN_ONE_KEY_ADD_LACATE_MODULE);
    steps.push_back(Dump());
    const std::string& given = steps.back();
    ASSERT_EQ(ModuleLines(given), "locate module 2 colour " +
                                      std::to_string(Job().m_blockData.m_seqLocateModules.First()->nColor) + "\n")
        << given;
    // Back over the module, the new block and the take-back, one step at a time; the
    // whole job is as it was before each, and forward again each time.
    const int last = static_cast<int>(steps.size()) - 1;
    for (int depth = 1; depth <= last; ++depth) {
      SCOPED_TRACE("undone steps: " + std::to_string(depth));
      for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < depth; ++i) Undo(round);
        const std::string& before = steps[static_cast<std::size_t>(last - depth)];
        EXPECT_EQ(Dump(), before) << FirstDifference(before, Dump());
        if (depth == last) {
          EXPECT_EQ(Job().m_blockData.m_seqBlocks.Length(), t.blocks) << "the take-back was not undone";
        }
        for (int i = 0; i < depth; ++i) Redo(round);
        EXPECT_EQ(Dump(), given) << FirstDifference(given, Dump());
      }
    }
  }
}

// Each locate-module command of a block job is an undo step of its own: the one-key
// modules, taking the square out of its module, the add window giving it module 7, and
// the deletion window taking module 7 away. Undo takes them back one at a time, each
// time to the job as it was before the command, and redo brings them back.
TEST_F(UndoRoundTripProgramTest, EachLocateModuleCommandUndoesAndRedoesOnItsOwn) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
  Select(Square);
  Press(manual, 1376);
  ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), 1);
  Command(ID_BTN_ENTEREXITLOCATEMODULE);
  const std::size_t steps = program->View().Editor()->UndoStack().size();
  std::vector<std::string> states{Dump()};
  const auto step = [&](const char* name, const std::function<void()>& command) {
    SCOPED_TRACE(name);
    command();
    states.push_back(Dump());
    ASSERT_NE(states.back(), states[states.size() - 2]) << name << " changed nothing";
    ASSERT_EQ(program->View().Editor()->UndoStack().size(), steps + states.size() - 1) << name << " made no step of its own";
  };
  ASSERT_NO_FATAL_FAILURE(step("one key", [&] { Command(ID_BTN_ONE_KEY_ADD_LACATE_MODULE); }));
  ASSERT_NO_FATAL_FAILURE(step("remove from the module", [&] {
    Select(Square);
    Command(ID_BTN_REMOVEFROMLOCATEMODULE);
  }));
  ASSERT_NO_FATAL_FAILURE(step("add to module 7", [&] {
    Command(ID_ADDTOLOCATEMODULE);
    QWidget* add = program->View().Dialogs().Find("CAddToLocateModuleDlg");
    ASSERT_NE(add, nullptr) << "the command opened no add window";
    ASSERT_TRUE(add->isVisible());
    Select(Square);
    Type(add, 1358, "7");
    Press(add, 1);
    add->close();
  }));
  ASSERT_NE(ModuleLines(states.back()).find("locate module 7"), std::string::npos) << states.back();
  ASSERT_NO_FATAL_FAILURE(step("delete module 7", [&] {
    bool deleted = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (auto* list = dialog->findChild<QTableWidget*>("list")) {
        for (int row = 0; row < list->rowCount(); ++row) {
          if (list->item(row, 1) && list->item(row, 1)->text() == "7") list->selectRow(row);
        }
        Press(dialog, 1);
        deleted = true;
      }
      dialog->reject();
    });
    Command(ID_BTN_DELETELOCATEMODULE);
    ASSERT_TRUE(deleted) << "the deletion window did not open";
  }));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (std::size_t i = states.size() - 1; i-- > 0;) {
      Undo(round);
      EXPECT_EQ(Dump(), states[i]) << "undo back to before command " << i + 1 << ": " << FirstDifference(states[i], Dump());
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
      Redo(round);
      EXPECT_EQ(Dump(), states[i]) << "redo of command " << i << ": " << FirstDifference(states[i], Dump());
    }
  }
}

// Marks to cut are no steps, but they colour the contours the module steps colour:
// undo and redo of a module step leave a contour marked or cleared after it drawn as
// the mark says, with the module as the step gives it back.
class UndoRoundTripCutMarkTest : public UndoRoundTripProgramTest {
 protected:
  // markBefore: the square is marked to cut before it gets its module; markCommand
  // marks or clears after it; marked and colour: the square's mark and colour from then on.
  void ModuleStepAfterMark(bool markBefore, int markCommand, int marked, int colour) {
    ASSERT_NO_FATAL_FAILURE(StartWithJob());
    QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
    Select(Square);
    Press(manual, 1376);
    ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), 1);
    Handle(DVDrill) square;
    ForEachBlockDrill(Job(), [&square](const Handle(DVDrill)& d) {
      if (IsDrillUsable(*d) && Square(*d)) square = d;
    });
    ASSERT_FALSE(square.IsNull());
    if (markBefore) {
      Select(Square);
      Command(ID_PANEL_CUT_SELECTION);
      ASSERT_EQ(square->m_bMarked, 1);
    }
    Command(ID_BTN_ENTEREXITLOCATEMODULE);
    Command(ID_BTN_ONE_KEY_ADD_LACATE_MODULE);
    const int module = square->m_nLocateModule;
    ASSERT_NE(module, 0) << "the one key gave the square no module";
    ASSERT_NE(square->m_nColor, colour) << "the module's colour is the mark's: the case shows nothing";
    Select(Square);
    Command(markCommand);
    ASSERT_EQ(square->m_bMarked, marked);
    ASSERT_EQ(square->m_nColor, colour);
    const auto expect = [&](const char* when, int wantModule) {
      EXPECT_EQ(square->m_nLocateModule, wantModule) << when;
      EXPECT_EQ(square->m_bMarked, marked) << when;
      EXPECT_EQ(square->m_nColor, colour) << when << ": drawn other than its mark says";
      EXPECT_EQ(gxPropGetInt(square->m_hEntity, GXP_ENT_COLOR), colour) << when << ": the canvas draws another colour";
    };
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      Undo(round);
      expect("after undo of the module", 0);
      Redo(round);
      expect("after redo of the module", module);
    }
  }
};

TEST_F(UndoRoundTripCutMarkTest, AContourMarkedAfterItsModuleStaysMarkedOverUndoAndRedo) {
  ModuleStepAfterMark(false, ID_PANEL_CUT_SELECTION, 1, 6);
}

TEST_F(UndoRoundTripCutMarkTest, AContourClearedAfterItsModuleStaysClearedOverUndoAndRedo) {
  ModuleStepAfterMark(true, ID_BTN_ALL_CLEAR, 0, 256);
}

// The module commands keep the program's module table, and a mark point the add
// window adds to a module is an undo step of its own: undo takes back the point and
// then the command, redo brings both again, and nothing of either is lost.
TEST_F(UndoRoundTripProgramTest, AMarkPointAddedAfterAModuleCommandUndoesAndRedoesOnItsOwn) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  const CLocateModuleList& table = program->App().Locator().m_LocateModules;
  Select(Circle);
  Command(ID_TO_LAYER_MARK);
  QDialog* manual = Dialog(ID_BTN_MANUAL_BLOCK, kManualSplitDialog);
  Select(Square);
  Press(manual, 1376);
  ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), 1);
  Command(ID_BTN_ENTEREXITLOCATEMODULE);
  std::vector<std::string> states{Dump()};

  Command(ID_BTN_ONE_KEY_ADD_LACATE_MODULE);
  ASSERT_EQ(table.size(), 1u) << "the one-key command gave the module table no entry\n" << Dump();
  EXPECT_EQ(table[0].module, 2);
  states.push_back(Dump());

  Command(ID_ADDTOLOCATEMODULE);
  QWidget* add = program->View().Dialogs().Find("CAddToLocateModuleDlg");
  ASSERT_NE(add, nullptr) << "the command opened no add window";
  auto* modules = add->findChild<QComboBox*>("2637");
  ASSERT_NE(modules, nullptr);
  ASSERT_EQ(modules->count(), 1) << "the add window's mark modules are not the table's";
  EXPECT_EQ(modules->itemText(0), "模块2");
  // The Mark circle lies in no block: it is picked where the canvas shows it.
  gxBlockUnselect(Shown());
  const auto pickMark = [this](const Handle(GxEntity)& object) {
    Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
    if (!d.IsNull() && IsDrillUsable(*d) && d->m_nLayerId == JOB_MARK_LAYER && EntityState(*d) == "shown")
      gxBlockSelectEnt(Shown(), d->m_hEntity, 1);
  };
  if (!Job().m_blockData.m_hFreeLayer.IsNull())
    for (const Handle(GxEntity)& object : Job().m_blockData.m_hFreeLayer->m_seqDrill) pickMark(object);
  for (const Handle(DVImage)& image : Job().m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers)
      for (const Handle(GxEntity)& object : layer->m_seqDrill) pickMark(object);
  ASSERT_EQ(SelectionCount(Shown()), 1) << "the Mark circle";
  const std::size_t steps = program->View().Editor()->UndoStack().size();
  Press(add, 2638);
  ASSERT_EQ(table[0].marks.size(), 1u) << "the mark point was not added";
  EXPECT_NEAR(table[0].marks[0].x, 40, 1e-6);
  EXPECT_NEAR(table[0].marks[0].y, 5, 1e-6);
  EXPECT_EQ(program->View().Editor()->UndoStack().size(), steps + 1) << "the mark point made no step of its own";
  states.push_back(Dump());
  add->close();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (std::size_t i = states.size() - 1; i-- > 0;) {
      Undo(round);
      EXPECT_EQ(Dump(), states[i]) << "undo back to state " << i << ": " << FirstDifference(states[i], Dump());
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
      Redo(round);
      EXPECT_EQ(Dump(), states[i]) << "redo to state " << i << ": " << FirstDifference(states[i], Dump());
    }
  }

  // Taking the square out of its module drops the module and its table entry.
  Select(Square);
  Command(ID_BTN_REMOVEFROMLOCATEMODULE);
  EXPECT_TRUE(Job().m_blockData.m_seqLocateModules.IsEmpty());
  EXPECT_TRUE(table.empty()) << "the dropped module kept its entry in the module table";
  Undo(0);
  EXPECT_EQ(Dump(), states.back()) << FirstDifference(states.back(), Dump());
}

// The block sort window follows at once an undo made by another window: "Undo split"
// in the split window takes the sort click back with the split, and the open sort
// window shows it without being clicked or activated; the main window's redo then
// brings the click back into it.
TEST_F(UndoRoundTripProgramTest, TheBlockSortWindowFollowsAnUndoSplitAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWithJob());
  ASSERT_NO_FATAL_FAILURE(Split());
  QDialog* dialog = Dialog(ID_BTN_MANUAL_BLOCK_SORT, kBlockSortDialog);
  ASSERT_NE(dialog, nullptr);
  auto* grid = dialog->findChild<CBlockSelectCtrl*>();
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(Job().m_blockData.m_seqBlocks.Length(), 2);
  const CBlockSelectGrid& cells = grid->Grid();
  const auto shown = [&cells] {
    int chosen = 0, rest = 0;
    cells.CellNumbers(1, 0, &chosen, &rest);
    return std::to_string(cells.Chosen().size()) + " chosen, cell 1,0 colour " +
           std::to_string(cells.GetCellColour(1, 0)) + " number " + std::to_string(chosen);
  };
  const std::string start = shown();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->CellRect(1, 0).center());
  QCoreApplication::processEvents();
  const std::string clicked = shown();
  const auto clickedColour = cells.GetCellColour(1, 0);
  ASSERT_NE(clicked, start) << "the click chose nothing";
  QDialog* split = Dialog(ID_SPLITBLOCK, IDD_SPLIT_BLOCK);
  ASSERT_TRUE(dialog->isVisible());
  ASSERT_FALSE(dialog->isActiveWindow()) << "the sort window would follow by its activation";
  Press(split, 1376);
  ASSERT_NE(Job().m_nBlockMode, 2) << "the split stayed";
  // The unsplit job's grid: one cell, nothing chosen, cell 1,0 outside it.
  EXPECT_TRUE(cells.Chosen().empty()) << shown();
  EXPECT_NE(cells.GetCellColour(1, 0), clickedColour) << shown();
  Redo(0);
  ASSERT_EQ(Job().m_nBlockMode, 2) << "no redo of the split";
  Redo(1);
  EXPECT_EQ(shown(), clicked);
}

}  // namespace
}  // namespace undo_round_trip
