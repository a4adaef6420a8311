// The point and text style managers: their row rules on a real drawing, then the
// dialogs opened by PSTYLE and TSTYLE and driven as a user would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <map>

#include "engine/api/library_settings.h"
#include "engine/api/window/window_api.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/dialogs/style_list_model.h"
#include "engine/entities/point.h"
#include "engine/text/font_registry.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"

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
    for (QAction* a : menu->actions())
      if (a->data().toInt() == command) {
        *seen = true;
        a->trigger();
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
  static QTableWidget* Grid(QWidget* d) { return Child<QTableWidget>(d, 105); }
  static int RowNamed(QWidget* d, const QString& name) {
    QTableWidget* g = Grid(d);
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, 1)->text() == name) return r;
    return -1;
  }
  // An in-place editor is open over a cell.
  static bool Editing(QWidget* d) {
    for (auto* e : Grid(d)->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return true;
    return false;
  }
  static void ClickCell(QWidget* d, int row, int column) {
    QTableWidget* g = Grid(d);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, column)).center());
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
  drawing->SetLocked(true);
  EXPECT_FALSE(m.SetCellText(*s, kPsScale, u"3"));
  EXPECT_EQ(m.New(), nullptr);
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
    EXPECT_EQ(Grid(d)->currentRow(), row);
    // A second click on the same Scale cell edits it.
    ClickCell(d, row, kPsScale);
    ClickCell(d, row, kPsScale);
    EXPECT_TRUE(Editing(d));
    Grid(d)->item(row, kPsScale)->setText(QStringLiteral("2"));
    QTest::qWait(20);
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
    Grid(d)->selectRow(RowNamed(d, QStringLiteral("Spare")));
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
    obliqueWidth = Grid(d)->columnWidth(kTsOblique);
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
    Grid(d)->item(row, kTsWidth)->setText(QStringLiteral("0"));
    QTest::qWait(20);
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
    Grid(d)->selectRow(row);
    Click(d, 101);
    Click(d, 102);
    Click(d, 103);
    ClickCell(d, row, kTsHeight);
    ClickCell(d, row, kTsHeight);
    EXPECT_FALSE(Editing(d));
    ClickCell(d, row, kTsSolid);
    for (int command : {3, 4}) {  // New, Delete from the context menu
      WhenMenu(command, &menuSeen);
      emit Grid(d)->customContextMenuRequested(Grid(d)->visualItemRect(Grid(d)->item(row, 1)).center());
    }
    Grid(d)->item(row, kTsHeight)->setText(QStringLiteral("9"));
    QTest::qWait(20);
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
          auto* grid = Child<QTableWidget>(fonts, 101);
          iconSize = grid->iconSize();
          for (int r = 0; r < grid->rowCount(); ++r)
            marker[grid->item(r, 1)->text()] = grid->item(r, 0)->icon().pixmap(QSize(15, 15)).toImage();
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
    int drawn = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) drawn += qAlpha(image->pixel(x, y)) > 128;
    EXPECT_GT(drawn, 10);
  }
}

}  // namespace
}  // namespace gx::dlg
