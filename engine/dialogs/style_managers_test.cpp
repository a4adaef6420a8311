// The point and text style managers: their row rules on a real drawing, then the
// dialogs opened by PSTYLE and TSTYLE and driven as a user would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <map>

#include "engine/api/library_settings.h"
#include "engine/api/window/window_api.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_picture_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/font_choice.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/dialogs/style_list_model.h"
#include "engine/dialogs/style_managers.h"
#include "engine/entities/point.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/text/style_font.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"
#include "engine/text/text_test_support.h"
#include "engine/view/grid_list.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Chooses the entry whose data is `command` in the next popup menu.
void WhenMenu(int command, bool* seen) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, command, seen, tries = 0]() mutable {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu || ++tries >= 300) {
      timer->stop();
      timer->deleteLater();
    }
    if (!menu) return;
    // Chosen as the operator does (the highlighted entry and Enter), so the menu's
    // exec returns it.
    for (QAction* a : menu->actions())
      if (a->data().toInt() == command) {
        *seen = true;
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    menu->close();
  });
  timer->start();
}

class StyleManagersTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    gx::text::RegisterTextEntities();
    gx::text::AddBuiltInFonts();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    Library().pointStylesDialog = {};
    Library().textStylesDialog = {};
    Library().pointStylesSample.clear();
    Library().textStylesSample.clear();
  }
  GxDbPntStyle* AddPointStyle(std::u16string_view name) { return drawing->PntStyles().AddNew(name, 3, -3.0); }
  // The list is the grid list (a header of 20 pixels, rows of 18); the open manager's
  // grid is the one holding rows.
  static CQvGridCtrl& G() { return PointStylesGrid().DisplayCount() > 0 ? PointStylesGrid() : TextStylesGrid(); }
  static QString Cell(int row, int column) { return QString::fromStdU16String(G().GetRow(row)->GetText(G(), column)); }
  static int RowNamed(QWidget*, const QString& name) {
    for (int r = 0; r < G().DisplayCount(); ++r)
      if (Cell(r, 1) == name) return r;
    return -1;
  }
  static QStringList Names() {
    QStringList out;
    for (int r = 0; r < G().DisplayCount(); ++r) out << Cell(r, 1);
    return out;
  }
  // An in-place editor is open over a cell.
  static bool Editing(QWidget*) { return G().IsEditOpen(); }
  static QPoint CellPoint(int row, int column) {
    int x = G().GetColumn(column)->width / 2;
    for (int c = 0; c < column; ++c) x += G().GetColumn(c)->width;
    return {x, 20 + row * 18 + 9};
  }
  static void ClickCell(QWidget* d, int row, int column, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(Child(d, 105), button, keys, CellPoint(row, column));
    QTest::qWait(qApp->doubleClickInterval() + 50);  // the next click is one of its own
  }
  // Types into the open edit box and presses Enter.
  static void TypeInCell(QWidget* d, const QString& text) {
    auto* edit = Child(d, 105)->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
};

TEST_F(StyleManagersTest, PointStyleCellsReadNumbersAndRefuseNegativesAndTakenNames) {
  PointStylesModel m(*drawing);
  GxDbPntStyle* s = AddPointStyle(u"Pins");
  AddPointStyle(u"Pads");
  const struct {
    int column;
    const char16_t* typed;
    bool taken;
    double stored;
    const char16_t* shown;
  } cases[] = {{kPsScale, u"2", true, 2.0, u"2.0"},      {kPsScale, u"abc", true, 0.0, u"0.0"},
               {kPsScale, u"-1", false, 0.0, u"0.0"},    {kPsHeight, u"0.125", true, 0.125, u"0.125"},
               {kPsHeight, u"-0.5", false, 0.125, u"0.125"}};
  for (const auto& c : cases) {
    EXPECT_EQ(m.SetCellText(*s, c.column, c.typed), c.taken) << static_cast<int>(c.column);
    EXPECT_EQ(c.column == kPsScale ? s->blockScale : s->textHeight, c.stored);
    std::u16string text;
    ASSERT_TRUE(m.CellText(*s, c.column, text));
    EXPECT_EQ(text, c.shown);
  }
  EXPECT_FALSE(m.SetCellText(*s, kPsName, u"PADS"));  // another style's name, any case
  EXPECT_FALSE(m.SetCellText(*s, kPsName, u"PINS"));  // its own name counts too
  EXPECT_TRUE(m.SetCellText(*s, kPsName, u"Vias"));
  EXPECT_EQ(s->Name(), u"Vias");
  GxDbTableRecord* standard = drawing->PntStyles().First();
  ASSERT_TRUE(standard->flags & kRecStandard);
  EXPECT_FALSE(m.SetCellText(*standard, kPsName, u"Other"));
  // The edit lock stops the text styles, not the point styles.
  drawing->SetLocked(true);
  EXPECT_TRUE(m.SetCellText(*s, kPsScale, u"3"));
  EXPECT_EQ(s->blockScale, 3.0);
  EXPECT_NE(m.New(), nullptr);
  TextStylesModel texts(*drawing);
  EXPECT_FALSE(texts.SetCellText(*drawing->TextStyles().First(), kTsHeight, u"3"));
  EXPECT_EQ(texts.New(), nullptr);
}

TEST_F(StyleManagersTest, TextStyleWidthAndObliqueLimits) {
  TextStylesModel m(*drawing);
  GxDbTextStyle* s = drawing->TextStyles().Add(u"Notes", u"simplex", false);
  s->widthFactor = 0.7;
  const struct {
    int column;
    const char16_t* typed;
    double stored;  // width factor, or oblique in degrees
  } cases[] = {{kTsWidth, u"0", 1.0},     {kTsWidth, u"25", 1.0},     {kTsWidth, u"0.05", 0.05},
               {kTsWidth, u"20", 20.0},   {kTsWidth, u"0.04", 20.0},  {kTsOblique, u"80", 80.0},
               {kTsOblique, u"81", 80.0}, {kTsOblique, u"-80", -80.0}, {kTsOblique, u"-81", -80.0}};
  for (const auto& c : cases) {
    m.SetCellText(*s, c.column, c.typed);
    if (c.column == kTsWidth)
      EXPECT_DOUBLE_EQ(s->widthFactor, c.stored) << reinterpret_cast<const char*>(c.typed);
    else
      EXPECT_NEAR(s->oblique * 57.29577951308232, c.stored, 1e-9);
  }
  std::u16string text;
  ASSERT_TRUE(m.CellText(*s, kTsOblique, text));
  EXPECT_EQ(text, u"-80.0");
}

TEST_F(StyleManagersTest, FontCellNamesASubstitutedFontAndMonospaceWidthKeepsItsRange) {
  TextStylesModel m(*drawing);
  GxDbTextStyle* own = drawing->TextStyles().Add(u"Own", u"simplex", false);
  GxDbTextStyle* lost = drawing->TextStyles().Add(u"Lost", u"nosuchfont.shx", false);
  bool substituted = true;
  EXPECT_EQ(TextStylesModel::FontCell(*own, substituted), u"simplex");
  EXPECT_FALSE(substituted);
  const std::u16string cell = TextStylesModel::FontCell(*lost, substituted);
  EXPECT_TRUE(substituted);
  EXPECT_EQ(cell.substr(0, 16), u"nosuchfont.shx (");
  EXPECT_TRUE(m.SetMonoWidth(*own, u"1.5"));
  EXPECT_FALSE(m.SetMonoWidth(*own, u"3.5"));
  EXPECT_FALSE(m.SetMonoWidth(*own, u"-1"));
}

TEST_F(StyleManagersTest, DeleteMarksRefusesTheCurrentAndUnmarksAndPurgesOnlyOnConfirm) {
  PointStylesModel m(*drawing);
  GxDbPntStyle* a = AddPointStyle(u"A");
  GxDbPntStyle* b = AddPointStyle(u"B");
  GxDbPntStyle* c = AddPointStyle(u"C");
  drawing->PntStyles().SetCurrent(b);
  const auto result = m.Delete({a, b, c});
  EXPECT_EQ(result.selected, 3);
  EXPECT_EQ(result.refused, 1);
  EXPECT_TRUE(a->flags & kRecDeleted);
  EXPECT_FALSE(b->flags & kRecDeleted);
  EXPECT_TRUE(c->flags & kRecDeleted);
  const std::u16string warning = m.DeleteWarning(result);
  EXPECT_EQ(warning.substr(0, 41), u"1 of the 3 selected point styles was not ");
  EXPECT_NE(warning.find(u"Point style Standard"), std::u16string::npos);
  // Delete on a marked style unmarks it, with nothing to report.
  const auto again = m.Delete({c});
  EXPECT_FALSE(c->flags & kRecDeleted);
  EXPECT_TRUE(m.DeleteWarning(again).empty());
  const std::size_t count = drawing->PntStyles().Count();
  EXPECT_EQ(m.PurgeMarked(), 1);
  EXPECT_EQ(drawing->PntStyles().Count(), count - 1);
  EXPECT_EQ(drawing->PntStyles().FindByName(u"A"), nullptr);
}

// A point style that points use is counted as used and is not marked for removal,
// so a confirmed run cannot take it from under its points.
TEST_F(StyleManagersTest, APointStyleInUseByPointsIsNotDeleted) {
  GxDbPntStyle* used = AddPointStyle(u"Used");
  auto* point = static_cast<GxDbPoint*>(model->NewEntity(kTypePoint));
  ASSERT_TRUE(point->SetPntStyle(used));
  drawing->CountUsage();
  EXPECT_EQ(used->useCount, 1u);
  PointStylesModel m(*drawing);
  const auto result = m.Delete({used});
  EXPECT_EQ(result.refused, 1);
  EXPECT_FALSE(used->flags & kRecDeleted);
  m.PurgeMarked();
  EXPECT_EQ(drawing->PntStyles().FindByName(u"Used"), used);
  EXPECT_EQ(point->pntStyle, used);
}

TEST_F(StyleManagersTest, NoBlockSortsFirstAndTheNameHeaderReversesTheOrder) {
  PointStylesModel m(*drawing);
  GxDbBlock* bolt = drawing->Blocks().AddNamed(u"Bolt");
  AddPointStyle(u"Alpha")->SetBlock(bolt);
  AddPointStyle(u"Beta");
  std::u16string text;
  m.CellText(*drawing->PntStyles().FindByName(u"Beta"), kPsBlock, text);
  EXPECT_EQ(text, u"-- not used --");
  m.SetSort(kPsBlock, true);
  EXPECT_EQ(m.Rows().back()->Name(), u"Alpha");  // the one with a block comes last
  m.SetSort(kPsName, true);
  EXPECT_EQ(m.Rows().front()->Name(), u"Alpha");
  m.ClickHeader(kPsName);
  EXPECT_FALSE(m.Ascending());
  EXPECT_EQ(m.Rows().back()->Name(), u"Alpha");
  m.ClickHeader(kPsName);
  EXPECT_TRUE(m.Ascending());
  EXPECT_EQ(m.Rows().front()->Name(), u"Alpha");
}

TEST_F(StyleManagersTest, PstyleNewStyleWithScaleAndRelativePointType) {
  QString title;
  WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    Click(d, 101);
    const int row = RowNamed(d, QStringLiteral("Style1"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(G().CurrentIndex(), row);
    // A second click on the same Scale cell edits it.
    ClickCell(d, row, kPsScale);
    ClickCell(d, row, kPsScale);
    EXPECT_TRUE(Editing(d));
    TypeInCell(d, QStringLiteral("2"));
    EXPECT_EQ(Cell(row, kPsScale), QStringLiteral("2.0"));
    WhenModal(
        [](QWidget* type) {
          Child<QComboBox>(type, 102)->setCurrentIndex(2);
          Type(type, 110, QStringLiteral("5"));
          Child<QComboBox>(type, 111)->setCurrentIndex(1);
          Click(type, 1);
        },
        d);
    Click(d, 110);
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(511, 0));
  EXPECT_EQ(title, QStringLiteral("Point Styles Manager"));
  auto* s = static_cast<GxDbPntStyle*>(drawing->PntStyles().FindByName(u"Style1"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->blockScale, 2.0);
  EXPECT_EQ(s->mode & 31, 2);
  EXPECT_EQ(s->size, -5.0);
}

TEST_F(StyleManagersTest, PreviewTextIsCutAndCancelAfterDeleteKeepsTheStyles) {
  AddPointStyle(u"Spare");
  const std::size_t count = drawing->PntStyles().Count();
  const GxDbPoint* previewPoint = nullptr;
  std::u16string label;
  WhenModal([&](QWidget* d) {
    auto* frame = dynamic_cast<PreviewFrame*>(Child(d, 107));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Shown(), nullptr);
    EXPECT_NE(frame->Shown()->Drawing(), drawing.get());
    previewPoint = dynamic_cast<const GxDbPoint*>(frame->Shown()->FirstEntity());
    ASSERT_NE(previewPoint, nullptr);
    EXPECT_EQ(Child<QLineEdit>(d, 108)->text(), QStringLiteral("pt07"));
    // Relative sizes in the preview follow the view that opened the dialog.
    EXPECT_EQ(WindowOfHandle(frame->Window())->settings.pointRefHeight, static_cast<int>(W().PixelHeight()));
    EXPECT_FALSE(WindowOfHandle(frame->Window())->basePointShown) << "no base-point mark over the sample";
    Child<QLineEdit>(d, 108)->setText(QString(70, QLatin1Char('w')));
    Child<QLineEdit>(d, 108)->setMaxLength(100);  // as if pasted past the box's limit
    Child<QLineEdit>(d, 108)->setText(QString(70, QLatin1Char('w')));
    Click(d, 109);
    label = previewPoint->label;
    ClickCell(d, RowNamed(d, QStringLiteral("Spare")), kPsStatus);
    Click(d, 102);
    Click(d, 2);
  });
  W().ExecCommand(511, 0);
  EXPECT_EQ(label, std::u16string(63, u'w'));
  EXPECT_EQ(Library().pointStylesSample.size(), 63u);
  EXPECT_EQ(drawing->PntStyles().Count(), count);
  // The mark stays for the next run; OK removes it.
  WhenModal([](QWidget* d) { Click(d, 901); });
  EXPECT_TRUE(W().ExecCommand(511, 0));
  EXPECT_EQ(drawing->PntStyles().Count(), count - 1);
}

TEST_F(StyleManagersTest, FrameClosesAsCancelCentresFirstKeepsTheMinimumAndHidesHelp) {
  drawing->TextStyles().Add(u"Two", u"simplex", false);
  drawing->TextStyles().Add(u"Three", u"simplex", false);
  ASSERT_EQ(drawing->TextStyles().Count(), 3u);
  QString title;
  bool helpVisible = true;
  QPoint opened;
  QSize shrunk;
  int obliqueWidth = 0;
  WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    helpVisible = Child(d, 9)->isVisible();
    opened = d->pos();
    obliqueWidth = G().GetColumn(kTsOblique)->width;
    d->resize(300, 200);
    shrunk = d->size();
    Click(d, 101);  // a new style
    d->close();     // the title bar's close
  });
  W().ExecCommand(507, 0);
  EXPECT_EQ(title, QStringLiteral("Text Styles  (3)"));
  EXPECT_FALSE(helpVisible);
  EXPECT_EQ(obliqueWidth, 50);
  EXPECT_EQ(shrunk, QSize(400, 300));
  // Centred on the first opening, and that place stored.
  EXPECT_GE(opened.x(), 0);
  EXPECT_EQ(Library().textStylesDialog.x, opened.x());
  EXPECT_EQ(Library().textStylesDialog.columns[kTsOblique], 50);
  // Closing acts as Cancel: edits made while open stay, nothing is purged.
  EXPECT_EQ(drawing->TextStyles().Count(), 4u);
}

TEST_F(StyleManagersTest, TstyleWidthZeroIsOneAndOkLaysTheTextsOutAgain) {
  GxDbTextStyle* wide = drawing->TextStyles().Add(u"Wide", u"simplex", false);
  wide->widthFactor = 2.0;
  auto* t = static_cast<GxDbText*>(model->NewEntity(kTypeText));
  t->SetTextStyle(wide);
  t->SetText(u"ABC");
  t->SetWidthFactor(0.0);
  t->UpdateExtents();
  const double before = t->line.length;
  ASSERT_GT(before, 0.0);
  WhenModal([&](QWidget* d) {
    const int row = RowNamed(d, QStringLiteral("Wide"));
    ASSERT_GE(row, 0);
    ClickCell(d, row, kTsWidth);
    ClickCell(d, row, kTsWidth);
    ASSERT_TRUE(Editing(d));
    TypeInCell(d, QStringLiteral("0"));
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(507, 0));
  EXPECT_EQ(wide->widthFactor, 1.0);
  EXPECT_NEAR(t->line.length, before / 2.0, 1e-9);
}

TEST_F(StyleManagersTest, UnderTheEditLockButtonsEditsAndTheMenuChangeNothing) {
  GxDbTextStyle* notes = drawing->TextStyles().Add(u"Notes", u"simplex", false);
  const std::size_t count = drawing->TextStyles().Count();
  GxDbTableRecord* current = drawing->TextStyles().Current();
  drawing->SetLocked(true);
  bool menuSeen = false;
  WhenModal([&](QWidget* d) {
    const int row = RowNamed(d, QStringLiteral("Notes"));
    ASSERT_GE(row, 0);
    ClickCell(d, row, kTsStatus);
    Click(d, 101);
    Click(d, 102);
    Click(d, 103);
    ClickCell(d, row, kTsHeight);
    ClickCell(d, row, kTsHeight);
    EXPECT_FALSE(Editing(d));
    ClickCell(d, row, kTsSolid);
    for (int command : {3, 4}) {  // New, Delete from the context menu
      WhenMenu(command, &menuSeen);
      ClickCell(d, row, kTsName, Qt::RightButton);
    }
    QTest::keyClick(Child(d, 105), Qt::Key_Return);  // Enter opens no editor either
    EXPECT_FALSE(Editing(d));
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(507, 0));
  EXPECT_EQ(drawing->TextStyles().Count(), count);
  EXPECT_EQ(drawing->TextStyles().Current(), current);
  EXPECT_FALSE(notes->flags & kRecDeleted);
  EXPECT_EQ(notes->height, 2.5);
  EXPECT_EQ(notes->fillOption, 1);
  EXPECT_TRUE(menuSeen);
}

// The edit lock is the text styles manager's rule only: on a locked drawing the
// point styles manager still adds, edits, toggles, makes current and purges.
TEST_F(StyleManagersTest, UnderTheEditLockThePointStylesAreEditedAsEver) {
  AddPointStyle(u"Spare");
  auto* pins = static_cast<GxDbPntStyle*>(AddPointStyle(u"Pins"));
  drawing->SetLocked(true);
  WhenModal([&](QWidget* d) {
    Click(d, 101);
    const int row = RowNamed(d, QStringLiteral("Style1"));
    ASSERT_GE(row, 0) << "New adds a style";
    ClickCell(d, row, kPsScale);
    ClickCell(d, row, kPsScale);
    ASSERT_TRUE(Editing(d));
    TypeInCell(d, QStringLiteral("2"));
    WhenModal(
        [](QWidget* type) {
          Type(type, 110, QStringLiteral("5"));
          Child<QComboBox>(type, 111)->setCurrentIndex(1);
          Click(type, 1);
        },
        d);
    Click(d, 110);
    ClickCell(d, RowNamed(d, QStringLiteral("Pins")), kPsSnap);
    // A double click on the name makes the style current.
    const QPoint at = CellPoint(RowNamed(d, QStringLiteral("Pins")), kPsName);
    QTest::mouseDClick(Child(d, 105), Qt::LeftButton, {}, at);
    QTest::qWait(qApp->doubleClickInterval() + 50);
    ClickCell(d, RowNamed(d, QStringLiteral("Spare")), kPsStatus);
    Click(d, 102);
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(511, 0));
  auto* added = static_cast<GxDbPntStyle*>(drawing->PntStyles().FindByName(u"Style1"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->blockScale, 2.0);
  EXPECT_EQ(added->size, -5.0);
  EXPECT_TRUE(pins->flags & 1u);
  EXPECT_EQ(drawing->PntStyles().Current(), pins);
  EXPECT_EQ(drawing->PntStyles().FindByName(u"Spare"), nullptr) << "OK purges the marked style";
  EXPECT_TRUE(drawing->IsLocked());
}

// The text styles list is the grid list: a click on the Name header reverses the
// order, Ctrl+click marks a second row beside the clicked one, and Delete marks
// every marked style deleted (OK removes them).
TEST_F(StyleManagersTest, TheNameHeaderReversesAndCtrlClickMarksRowsForDelete) {
  drawing->TextStyles().Add(u"Alpha", u"simplex", false);
  drawing->TextStyles().Add(u"Beta", u"simplex", false);
  const std::size_t count = drawing->TextStyles().Count();
  QStringList opened, reversed;
  WhenModal([&](QWidget* d) {
    opened = Names();
    QTest::mouseClick(Child(d, 105), Qt::LeftButton, {}, QPoint(CellPoint(0, kTsName).x(), 10));
    reversed = Names();
    ClickCell(d, RowNamed(d, QStringLiteral("Alpha")), kTsStatus);
    ClickCell(d, RowNamed(d, QStringLiteral("Beta")), kTsStatus, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Cell(G().CurrentIndex(), kTsName), QStringLiteral("Alpha")) << "Ctrl+click keeps the current row";
    Click(d, 102);
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(507, 0));
  EXPECT_EQ(opened, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Standard")}));
  EXPECT_EQ(reversed, (QStringList{QStringLiteral("Standard"), QStringLiteral("Beta"), QStringLiteral("Alpha")}));
  EXPECT_EQ(drawing->TextStyles().Count(), count - 2);
  EXPECT_EQ(drawing->TextStyles().FindByName(u"Alpha"), nullptr);
  EXPECT_EQ(drawing->TextStyles().FindByName(u"Beta"), nullptr);
}

// New in the text styles manager fills the list afresh: whatever header was clicked,
// the list is back in name order with the new style selected and counted in the
// caption. The point styles manager keeps the order the operator chose.
TEST_F(StyleManagersTest, NewSortsTheTextStylesByNameAgainAndThePointStylesKeepTheirOrder) {
  drawing->TextStyles().Add(u"Alpha", u"simplex", false);
  drawing->TextStyles().Add(u"Beta", u"simplex", false);
  QStringList texts;
  QString title;
  WhenModal([&](QWidget* d) {
    QTest::mouseClick(Child(d, 105), Qt::LeftButton, {}, QPoint(CellPoint(0, kTsName).x(), 10));  // descending
    Click(d, 101);
    texts = Names();
    title = d->windowTitle();
    EXPECT_EQ(Cell(G().CurrentIndex(), kTsName), QStringLiteral("Style1"));
    Click(d, 2);
  });
  W().ExecCommand(507, 0);
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Standard"),
                                QStringLiteral("Style1")}));
  EXPECT_EQ(title, QStringLiteral("Text Styles  (4)"));

  AddPointStyle(u"Alpha");
  AddPointStyle(u"Beta");
  QStringList points;
  WhenModal([&](QWidget* d) {
    QTest::mouseClick(Child(d, 105), Qt::LeftButton, {}, QPoint(CellPoint(0, kPsName).x(), 10));  // descending
    Click(d, 101);
    points = Names();
    Click(d, 2);
  });
  W().ExecCommand(511, 0);
  EXPECT_EQ(points, (QStringList{QStringLiteral("Style1"), QStringLiteral("Standard"), QStringLiteral("Beta"),
                                 QStringLiteral("Alpha")}));
}

// Clicking a style's font cell opens the font choice, where each font's name carries
// the marker of its kind: one picture for TrueType fonts, another for vector fonts.
TEST_F(StyleManagersTest, TheFontChoiceMarksTrueTypeAndVectorFontsApart) {
  GxFontReg& reg = GxFontReg::Get();
  reg.AddTrueTypeFamily(u"Roundhand", u"roundhand.ttf", 2048);
  reg.AddTrueTypeFamily(u"Blockface", u"blockface.ttf", 4096);
  drawing->TextStyles().Add(u"Notes", u"simplex", false);
  std::map<QString, QImage> marker;  // by file name
  QSize iconSize;
  WhenModal([&](QWidget* d) {
    const int row = RowNamed(d, QStringLiteral("Notes"));
    ASSERT_GE(row, 0);
    WhenModal(
        [&](QWidget* fonts) {
          // The marker sits at the left of each name cell, over the row's background.
          CQvGridCtrl& g = FontChoiceGrid();
          const QImage shown = Child(fonts, 101)->grab().toImage();
          for (int r = 0; r < g.DisplayCount(); ++r)
            marker[QString::fromStdU16String(g.GetRow(r)->GetText(g, 1))] = shown.copy(2, 20 + r * 18 + 1, 15, 15);
          iconSize = QSize(15, 15);
          Click(fonts, 2);
        },
        d);
    ClickCell(d, row, kTsFont);
    Click(d, 2);
  });
  W().ExecCommand(507, 0);
  EXPECT_EQ(iconSize, QSize(15, 15));
  const QImage trueType = marker[QStringLiteral("roundhand.ttf")];
  const QImage vector = marker[QStringLiteral("<embedded>")];  // the built-in fonts are vector fonts
  ASSERT_EQ(trueType.size(), QSize(15, 15));
  ASSERT_EQ(vector.size(), QSize(15, 15));
  EXPECT_NE(trueType, vector);
  EXPECT_EQ(marker[QStringLiteral("blockface.ttf")], trueType);
  for (const QImage* image : {&trueType, &vector}) {
    int drawn = 0;  // pixels other than the row's background in the corner
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) drawn += image->pixel(x, y) != image->pixel(0, 14);
    EXPECT_GT(drawn, 10);
  }
}

// Both managers show the status pictures of their styles (current, in use, not in
// use, marked deleted) and picture buttons for New, Delete and Current.
TEST_F(StyleManagersTest, StatusCellsAndToolbarShowTheirPictures) {
  GxDbPntStyle* busyPoint = AddPointStyle(u"busy");
  AddPointStyle(u"idle");
  AddPointStyle(u"gone")->flags |= kRecDeleted;
  static_cast<GxDbPoint*>(model->NewEntity(kTypePoint))->SetPntStyle(busyPoint);
  GxDbTextStyle* busyText = drawing->TextStyles().Add(u"busy", u"simplex", false);
  drawing->TextStyles().Add(u"idle", u"simplex", false);
  drawing->TextStyles().Add(u"gone", u"simplex", false)->flags |= kRecDeleted;
  auto* t = static_cast<GxDbText*>(model->NewEntity(kTypeText));
  t->SetTextStyle(busyText);
  t->SetText(u"ABC");
  drawing->PntStyles().SetCurrent(drawing->PntStyles().FindByName(u"Standard"));
  drawing->TextStyles().SetCurrent(drawing->TextStyles().FindByName(u"Standard"));
  for (const int command : {511, 507}) {
    std::map<std::string, bool> seen;
    WhenModal([&](QWidget* d) {
      d->resize(1100, 400);
      QApplication::processEvents();
      for (const auto& [name, id] : std::initializer_list<std::pair<const char*, int>>{
               {"Standard", kPicStyleCurrentMark}, {"busy", kPicStyleUsed}, {"idle", kPicStyleUnused},
               {"gone", kPicStyleDeleted}})
        seen[name] = CellShowsPicture(Child(d, 105), G(), RowNamed(d, QString::fromLatin1(name)), 0, id, 2);
      seen["toolbar"] = ButtonShowsPicture(Child<QAbstractButton>(d, 101), kPicStyleNew) &&
                        ButtonShowsPicture(Child<QAbstractButton>(d, 102), kPicStyleDelete) &&
                        ButtonShowsPicture(Child<QAbstractButton>(d, 103), kPicStyleCurrent);
      Click(d, 2);
    });
    W().ExecCommand(command, 0);
    ASSERT_EQ(seen.size(), 5u) << command;
    for (const auto& [what, shown] : seen) EXPECT_TRUE(shown) << command << " " << what;
  }
}

// The Font cell starts with the picture of the font's kind, over the row, and names
// the font file beside it.
TEST_F(StyleManagersTest, FontCellShowsTheKindOfItsFont) {
  GxFontReg::Get().AddTrueTypeFamily(u"Roundhand", u"roundhand.ttf", 2048);
  drawing->TextStyles().Add(u"Round", u"roundhand.ttf", true);
  drawing->TextStyles().Add(u"Plain", u"simplex", false);
  drawing->TextStyles().SetCurrent(drawing->TextStyles().FindByName(u"Standard"));
  std::map<std::string, bool> seen;
  std::map<std::string, QString> named;
  WhenModal([&](QWidget* d) {
    d->resize(1100, 400);
    QApplication::processEvents();
    const QImage shown = Child(d, 105)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int x = G().GetColumn(0)->width + G().GetColumn(1)->width;
    for (const auto& [name, id] : std::initializer_list<std::pair<const char*, int>>{
             {"Round", kPicFontTrueType}, {"Plain", kPicFontVector}}) {
      const int row = RowNamed(d, QString::fromLatin1(name));
      ASSERT_GE(row, 0);
      const int top = 20 + row * 18;
      // The picture drawn over the row's own background, at the cell's left + 1, top + 1.
      QImage want(15, 15, QImage::Format_RGB32);
      want.fill(shown.pixel(x + 1, top + 16));
      QPainter p(&want);
      p.drawPixmap(0, 0, DialogPicture(id));
      p.end();
      seen[name] = shown.copy(x + 1, top + 1, 15, 15) == want;
      named[name] = Cell(row, kTsFont);
    }
    Click(d, 2);
  });
  W().ExecCommand(507, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen["Round"]);
  EXPECT_TRUE(seen["Plain"]);
  EXPECT_NE(DialogPicture(kPicFontTrueType).toImage(), DialogPicture(kPicFontVector).toImage());
  EXPECT_EQ(named["Round"], QStringLiteral("roundhand.ttf"));
  EXPECT_EQ(named["Plain"], QStringLiteral("simplex"));
}

// A TrueType style that comes with the drawing (read from a file or added by a
// host) has its solid flag on: the Solid cell says so, the first click turns it
// off, and sorting by Solid goes by what the cells show.
TEST_F(StyleManagersTest, ATrueTypeStyleFromTheDrawingShowsSolidAndTheFirstClickTurnsItOff) {
  GxFontReg::Get().AddTrueTypeFamily(u"Roundhand", u"roundhand.ttf", 2048);
  GxDbTextStyle* round = drawing->TextStyles().Add(u"Round", u"roundhand.ttf", true);
  GxDbTextStyle* flat = drawing->TextStyles().Add(u"Flat", u"roundhand.ttf", true);
  flat->fillOption = 0;
  drawing->TextStyles().Add(u"Plain", u"simplex", false);  // solid on, but a stroke font
  ASSERT_EQ(round->fillOption, 1);
  std::map<QString, QString> opened;
  QString last, afterFirst, afterSecond;
  std::uint8_t flagAfterFirst = 9;
  WhenModal([&](QWidget* d) {
    for (const QString& name : Names()) opened[name] = Cell(RowNamed(d, name), kTsSolid);
    QTest::mouseClick(Child(d, 105), Qt::LeftButton, {}, QPoint(CellPoint(0, kTsSolid).x(), 10));
    last = Names().back();
    ClickCell(d, RowNamed(d, QStringLiteral("Round")), kTsSolid);
    afterFirst = Cell(RowNamed(d, QStringLiteral("Round")), kTsSolid);
    flagAfterFirst = round->fillOption;
    ClickCell(d, RowNamed(d, QStringLiteral("Round")), kTsSolid);
    afterSecond = Cell(RowNamed(d, QStringLiteral("Round")), kTsSolid);
    Click(d, 2);
  });
  W().ExecCommand(507, 0);
  EXPECT_EQ(opened[QStringLiteral("Round")], QStringLiteral("Yes"));
  EXPECT_EQ(opened[QStringLiteral("Flat")], QStringLiteral("No"));
  EXPECT_EQ(opened[QStringLiteral("Plain")], QStringLiteral("No"));
  EXPECT_EQ(opened[QStringLiteral("Standard")], QStringLiteral("No"));
  EXPECT_EQ(last, QStringLiteral("Round")) << "the one solid row sorts after the others";
  EXPECT_EQ(afterFirst, QStringLiteral("No"));
  EXPECT_EQ(flagAfterFirst, 0);
  EXPECT_EQ(afterSecond, QStringLiteral("Yes"));
  EXPECT_EQ(round->fillOption, 1);
}

// The preview draws the previewed style solid when it is, and with the font object
// the style draws with, so a new monospace width shows there at once. The width
// belongs to the font: every style on that font takes it, others keep theirs.
TEST_F(StyleManagersTest, ThePreviewShowsSolidAndAMonospaceWidthReachesEveryStyleOnThatFont) {
  GxFontReg::Get().AddTrueTypeFamily(u"Roundhand", u"roundhand.ttf", 2048);
  GxDbTextStyle* round = drawing->TextStyles().Add(u"Round", u"roundhand.ttf", true);
  GxDbTextStyle* notes = drawing->TextStyles().Add(u"Notes", u"simplex", false);
  GxDbTextStyle* labels = drawing->TextStyles().Add(u"Labels", u"simplex", false);
  GxDbTextStyle* other = drawing->TextStyles().Add(u"Other", u"txt", false);
  bool solidShown = false, flatShown = true, sameFont = false, menuSeen = false;
  QString promptTitle;
  double previewWidth = -1.0;
  WhenModal([&](QWidget* d) {
    auto* frame = dynamic_cast<PreviewFrame*>(Child(d, 107));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Shown(), nullptr);
    const auto* sample = dynamic_cast<const GxDbText*>(frame->Shown()->FirstEntity());
    ASSERT_NE(sample, nullptr);
    ClickCell(d, RowNamed(d, QStringLiteral("Round")), kTsStatus);
    solidShown = sample->Style() && sample->Style()->filledGlyphs && sample->Style()->fillOption;
    ClickCell(d, RowNamed(d, QStringLiteral("Round")), kTsSolid);  // off
    flatShown = sample->Style() && sample->Style()->filledGlyphs && sample->Style()->fillOption;
    const int row = RowNamed(d, QStringLiteral("Notes"));
    WhenModal(
        [&](QWidget* prompt) {
          promptTitle = prompt->windowTitle();
          Child<QLineEdit>(prompt, 102)->setText(QStringLiteral("1.25"));
          Click(prompt, 1);
        },
        d);
    WhenMenu(8, &menuSeen);
    ClickCell(d, row, kTsName, Qt::RightButton);
    sameFont = sample->Style() && gx::text::StyleFont(*sample->Style()) == gx::text::StyleFont(*notes);
    previewWidth = sample->Style() ? gx::text::StyleFont(*sample->Style())->monoWidth : -1.0;
    Click(d, 2);
  });
  W().ExecCommand(507, 0);
  EXPECT_TRUE(menuSeen);
  EXPECT_EQ(promptTitle, QStringLiteral("Set Monospaced Font"));
  EXPECT_TRUE(solidShown);
  EXPECT_FALSE(flatShown);
  EXPECT_EQ(round->fillOption, 0);
  EXPECT_TRUE(sameFont);
  EXPECT_EQ(previewWidth, 1.25);
  EXPECT_EQ(gx::text::StyleFont(*notes)->monoWidth, 1.25);
  EXPECT_EQ(gx::text::StyleFont(*labels)->monoWidth, 1.25) << "the other style on simplex shares the font";
  EXPECT_EQ(gx::text::StyleFont(*other)->monoWidth, 0.0);
  EXPECT_EQ(gx::text::StyleFont(*round)->monoWidth, 0.0);
}

// The monospace width set from the context menu belongs to the font the style is
// drawn with: styles naming that font in other words share it, while a style whose
// name loads another font keeps its own ("simplex" is the engine's font, "simplex.shx"
// the file of the Fonts folder).
TEST_F(StyleManagersTest, AMonospaceWidthReachesTheStylesOnTheSameLoadedFontWhateverTheyCallIt) {
  TempFolder dir;
  WriteBytes(dir.path() / "romans.vxg", BuildVxFont(VxFontDesc{"02", "romans", 10000, false, 0, {SquareChar('Z')}}));
  WriteBytes(dir.path() / "simplex.vxg", BuildVxFont(VxFontDesc{"02", "simplex", 10000, false, 0, {SquareChar('Q')}}));
  GxFontReg::Get().Init(U16(dir.path()));
  struct Restore {
    ~Restore() {
      gx::text::ForgetStyleFonts();
      GxFontReg::Get().Clear();
      gx::text::AddBuiltInFonts();
    }
  } restore;
  const struct {
    const char16_t* name;
    const char16_t* font;
    double width;  // after the three edits
  } styles[] = {
      {u"Notes", u"romans", 1.25},       {u"Labels", u"romans.shx", 1.25}, {u"Marks", u"romans.vxg", 1.25},
      {u"Plain", u"simplex", 2.5},       {u"Caps", u"SIMPLEX", 2.5},       {u"FromFile", u"simplex.shx", 0.0},
      {u"Missing", u"Romans.shx", 0.0},
      // A font missing here, named once with its folder: one stand-in for both.
      {u"Drawn", u"C:\\Fonts\\isocp.shx", 0.75}, {u"Hosted", u"isocp.shx", 0.75},
  };
  std::vector<GxDbTextStyle*> added;
  for (const auto& s : styles) added.push_back(drawing->TextStyles().Add(s.name, s.font, false));
  int menus = 0;
  WhenModal([&](QWidget* d) {
    for (const auto& [row, typed] : {std::pair{QStringLiteral("Notes"), QStringLiteral("1.25")},
                                     std::pair{QStringLiteral("Plain"), QStringLiteral("2.5")},
                                     std::pair{QStringLiteral("Drawn"), QStringLiteral("0.75")}}) {
      const int r = RowNamed(d, row);
      ASSERT_GE(r, 0);
      WhenModal(
          [&](QWidget* prompt) {
            Child<QLineEdit>(prompt, 102)->setText(typed);
            Click(prompt, 1);
          },
          d);
      bool seen = false;
      WhenMenu(8, &seen);
      ClickCell(d, r, kTsName, Qt::RightButton);
      menus += seen ? 1 : 0;
    }
    Click(d, 901);
  });
  W().ExecCommand(507, 0);
  EXPECT_EQ(menus, 3);
  for (std::size_t i = 0; i < added.size(); ++i)
    EXPECT_EQ(gx::text::StyleFont(*added[i])->monoWidth, styles[i].width) << platform::Utf16ToUtf8Lossy(styles[i].name);
  // Each style still draws with the font its own name loads.
  EXPECT_NE(gx::text::StyleFont(*added[0])->GetChar('Z', false), nullptr);
  EXPECT_EQ(gx::text::StyleFont(*added[5])->CharCount(), 1u);
  EXPECT_GT(gx::text::StyleFont(*added[3])->CharCount(), 1u);
}

}  // namespace
}  // namespace gx::dlg
