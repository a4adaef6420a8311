// Every dialog of the style, choice, polygon, spiral, text and yes/no set opens with
// its own English title and shows no string-table key (nor a text made up from one)
// as a caption or control text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <cctype>
#include <functional>

#include "engine/api/camera_library.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/ask_yes_no_all.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/font_choice.h"
#include "engine/dialogs/linetype_choice.h"
#include "engine/dialogs/point_type_choice.h"
#include "engine/dialogs/record_choice.h"
#include "engine/dialogs/regular_polygon.h"
#include "engine/dialogs/spiral_params.h"
#include "engine/dialogs/text_dialogs.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"
#include "engine/text/text_win.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// What a table built from key names alone shows: the last part of the key in
// lower case with a capital first letter ("DG_SCALEBLK" -> "Scaleblk").
QString MadeUpFrom(const QString& key) {
  // Section -1 is the part after the last underscore, so DG_PS_CURRENT becomes "current" and then
  // "Current", and a digit stays, as in "Date2". A key without an underscore is taken whole.
  QString tail = key.section(QLatin1Char('_'), -1).toLower();
  // A key that ends in an underscore leaves an empty tail, which has no first letter to index.
  if (!tail.isEmpty()) tail[0] = tail[0].toUpper();
  return tail;
}

// Adds to the window fixture what these dialogs need. The text entities are registered here
// because a test below creates a kTypeText entity and a text window in the model.
class DialogTextsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    gx::text::RegisterTextEntities();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
  }
};

// Guards against two ways a lookup can miss: returning the key itself, or returning a word made
// from it. For DG_SCALEBLK both "DG_SCALEBLK" and "Scaleblk" fail. A key whose proper text equals
// the made-up form cannot stand in this list, so DG_POLYGON passes only while its text is not
// exactly "Polygon".
TEST_F(DialogTextsTest, TheKeysOfTheseDialogsHaveTextsOfTheirOwn) {
  const char16_t* keys[] = {
      u"DG_PNTSTYLES", u"DG_TEXTSTYLES", u"DG_PS_NOTUSED", u"DG_PS_CURRENT", u"DG_TS_BTNPREVIEW",
      u"DG_TS_M2_MONOWIDTH", u"DG_TS_MONOW_TITLE", u"DG_TS_MONOW_PROMPT", u"DG_SELLTYPE", u"DG_SELTSTYLE",
      u"DG_SELFONT", u"DG_SF_SEPARATE", u"DG_SELPTYPE", u"DG_SPT_ABSSIZE", u"DG_SPT_RELSIZE", u"DG_SPIRALPRM",
      u"DG_SPIR_RSCR", u"DG_SPIR_CLOSED", u"DG_POLYGON", u"DG_PGON_IN", u"DG_PGON_ABOUT", u"DG_PGON_ONSCR",
      u"DG_PGON_RADIUSGR", u"DG_SCALEBLK", u"DG_SCD_BASEPT", u"DG_SCD_BPT", u"DG_SELBLOCK", u"DG_TEXT",
      u"DG_TEXTWIN", u"DG_TXT_WSCALE", u"DG_TXT_XYZ", u"DG_TXT_UPDOWN", u"DG_TXT_NOTEXT", u"PROP_TEXT_LEFBOT",
      u"PROP_TEXT_LEFCEN",
      // Arrays, blocks, arc radius, colours, dimension styles, drawing properties.
      u"DG_ARRAYARC", u"DG_ARR_COLS", u"DG_ARR_DIST", u"DG_ARR_ROT", u"DG_ARR_ORDER", u"DG_ARR_OBJPT", u"DG_ARR_CENPT",
      u"DG_ARR_METHOD0", u"DG_ARR_METHOD1", u"DG_ARR_METHOD2", u"DG_ARR_ITEMS", u"DG_ARR_ANGFILL", u"DG_ARR_ANGCW",
      u"DG_ADDBLOCKF", u"DG_BLF_NSEL", u"DG_BLKS_OBJREF", u"DG_BLKS_SHOWBASE", u"DG_BLKS_COMMENT", u"DG_DELBLOCK",
      u"DG_ARAD_TITLE", u"DG_COL_RGBSEL", u"DG_COL_BYLAYER", u"DG_COL_BYBLOCK", u"DIMS_ARR_0", u"DIMS_ARR_19",
      u"DG_DPR_LIMXMIN", u"DG_DPR_LIMYMAX", u"DG_DPR_RSNAP", u"DG_DPR_SOLIDBC", u"DG_DPR_UID", u"DG_DPR_ENTS",
      u"DG_DPR_MISC", u"DG_DPR_PNTSTYLES", u"DG_DPR_TEXTSTYLES", u"DG_DPR_DIMSTYLES",
      // Layouts, linetypes, recent files, magnifier, polar tracking, options, selection.
      u"DG_LO_H_PAGE", u"DG_LO_H_ENTS", u"DG_LT_H_PATLEN", u"MRU_DG_TITLE", u"MRU_DG_SIZE", u"MRU_DG_DATE",
      u"MRU_DG_DATE2", u"DG_MAGPRM", u"DG_PSNAP_AEXIST", u"DG_PSNAP_AFULL", u"DG_PSNAP_ARANGE", u"DG_PSNAP_ON",
      u"DG_PSNAP_SETS", u"DG_PSNAP_ADDANG", u"DG_PSNAP_NEWANG", u"DG_PSNAP_DIST", u"DG_PSNAP_DISTON", u"DG_PSNAP_ABS",
      u"DG_PSNAP_REL", u"DG_PSNAP_MEASURE", u"DG_OPTIONS", u"DG_OPT_CURSOR", u"DG_OPTSEL", u"DG_SEL_PICKADD",
      u"DG_SEL_PENBYENT", u"DG_SEL_GRIPLIM", u"DG_SEL_BOXSIZE", u"DG_SEL_GRIPSIZE", u"DG_SEL_MODES", u"DG_SEL_INNER",
      u"DG_SEL_INNERF", u"DG_SEL_IMGINNER", u"DG_SEL_HATFILL", u"DG_SEL_GRIPNUM", u"DG_SEL_SHOWGRIPS",
      // Raster export, TIN fill, isolines and properties, external references, the mesh.
      u"DG_BMPEXPORT", u"DG_BMP_WIN", u"DG_BMP_ALL", u"DG_BMP_AREA", u"DG_TIN_FILL", u"DG_TINF_ZRANGE", u"DG_TIN_ISO",
      u"DG_TIN_ISOBASE", u"DG_TIN_ISOBOLD", u"DG_TIN_ISOSMOOTH", u"DG_TIN_PROPS", u"DG_TIN_VIEWPTN", u"DG_TIN_COLBND",
      u"DG_TIN_COLPT", u"DG_TIN_EXTMAX", u"DG_TIN_EXTMIN", u"DG_TIN_VIEW", u"DG_TIN_STEPTRA", u"DG_TIN_POINT",
      u"DG_XREF_NOTFOUND", u"DG_XREF_M_DIR", u"DG_LMESH", u"CMD_LMESH"};
  for (const char16_t* key : keys) {
    const QString k = QString::fromStdU16String(key);
    const QString text = QString::fromStdU16String(GetLangStr(key));
    EXPECT_NE(text, k);
    EXPECT_NE(text, MadeUpFrom(k)) << k.toStdString();
  }
}

// Opens the dialogs one after another on the same drawing, reads the strings of each while it is
// up, and closes it again. The locals declared first are the in and out arguments of the dialog
// functions.
TEST_F(DialogTextsTest, EveryDialogOpensWithItsOwnTitleAndNoKeyAnywhere) {
  GxDbBlock* bolt = drawing->Blocks().AddNamed(u"Bolt");
  GxDbBlock* block = bolt;
  GxDbTableRecord* textStyle = drawing->TextStyles().First();
  GxDbLinetype* linetype = nullptr;
  std::int32_t pointType = 3;
  double pointSize = 1.0;
  RegularPolygonParams polygon;
  SpiralParams spiral;
  std::u16string font = u"simplex";
  bool trueType = false;
  // The cast holds because the entity was just created with the matching type number.
  auto* text = static_cast<GxDbText*>(model->NewEntity(kTypeText));
  text->SetTextStyle(static_cast<GxDbTextStyle*>(textStyle));
  GxDbTextWin* win = BlockNewTextWin(model);
  model->NewEntity(kTypeLine);
  // Each entry pairs the expected title with a call that opens the dialog, either through a
  // command number or directly. The closures capture the locals above by reference, so they must
  // run inside this test.
  const struct {
    const char* title;
    std::function<void()> open;
  } dialogs[] = {
      {"Point Styles Manager", [&] { W().ExecCommand(511, 0); }},
      {"Text Styles  (1)", [&] { W().ExecCommand(507, 0); }},
      {"Scale block", [&] { W().ExecCommand(113, 0); }},
      {"Regular Polygon", [&] { DlgRegularPolygon(W(), polygon); }},
      {"Spiral Parameters", [&] { DlgSpiralParams(host.get(), -1, -1, spiral); }},
      {"Select Block", [&] { DlgSelectBlock(host.get(), *drawing, block); }},
      {"Select Text Style", [&] { DlgSelectTextStyle(host.get(), *drawing, textStyle); }},
      {"Select Font", [&] { DlgSelectFont(host.get(), font, trueType); }},
      {"Select Linetype", [&] { DlgSelectLinetype(host.get(), &W(), linetype); }},
      {"Point Style", [&] { DlgSetPointType(host.get(), pointType, pointSize); }},
      {"New Text object", [&] { DlgText(W(), *text); }},
      {"New TrueType Text object", [&] { DlgTextWin(W(), *win); }},
      {"Question", [&] { DlgAskYesNoAll(host.get(), u"Question", u"Reload?"); }},
      {"Polar Tracking", [&] { W().ExecCommand(103, 0); }},
      {"Selection Options", [&] { W().ExecCommand(104, 0); }},
      {"Object Snap", [&] { W().ExecCommand(102, 0); }},
      {"Magnifier Parameters", [&] { W().ExecCommand(433, 0); }},
      {"Layouts", [&] { W().ExecCommand(516, 0); }},
      {"Linetypes", [&] { W().ExecCommand(505, 0); }},
      {"External References", [&] { W().ExecCommand(517, 0); }},
      {"System Parameters", [&] { W().ExecCommand(523, 0); }},
  };
  // The pattern is anchored at both ends, so a string counts only when it is a key from start to
  // end: "DG_SCALEBLK" matches, while "Scale block" and a sentence that mentions a key do not.
  const QRegularExpression keyLike(QStringLiteral("^(DG|PROP|DIMS)_[A-Z0-9_]+$"));
  for (const auto& dialog : dialogs) {
    // Both start empty for each dialog. If one never opens, its title stays empty, matches no
    // entry of the table, and the title check fails.
    QString title;
    QStringList shown;
    // The callback has to be in place before the dialog opens, since a modal dialog holds up the
    // caller until it is closed. The strings are copied out here because the widgets may be gone
    // once the call returns.
    WhenModal([&](QWidget* d) {
      title = d->windowTitle();
      shown << title;
      for (auto* l : d->findChildren<QLabel*>()) shown << l->text();
      for (auto* b : d->findChildren<QAbstractButton*>()) shown << b->text();
      for (auto* g : d->findChildren<QGroupBox*>()) shown << g->title();
      // Ends the modal loop; without it the open call below would not come back.
      d->close();
    });
    dialog.open();
    // Some titles carry a count after their text ("Layouts  (1)").
    EXPECT_TRUE(title == QString::fromLatin1(dialog.title) ||
                title.startsWith(QString::fromLatin1(dialog.title) + QStringLiteral("  (")))
        << dialog.title << " shown as " << title.toStdString();
    // The window title is in this list as well, so a key used as a caption is caught here even
    // apart from the title check.
    for (const QString& s : shown) EXPECT_FALSE(keyLike.match(s).hasMatch()) << dialog.title << ": " << s.toStdString();
  }
}

// Makes a load fail on purpose and checks the one message box it leads to. The box is recorded by
// the fixture, so text, caption and icon can be compared afterwards.
TEST_F(DialogTextsTest, CameraLibraryErrorsShowInABoxCaptionedWithTheLibrarysName) {
  GxCameraLibrary& lib = GxCameraLibrary::Get();
  // The library object is shared through Get, so whatever an earlier user left open is closed
  // before the failing load.
  lib.Close();
  lib.SetFolder(u"/nonexistent-camera-folder");
  EXPECT_FALSE(lib.Load(u"", true));
  // The folder is put back before the assertion below, because a failed ASSERT leaves the test at
  // once and would skip any later cleanup.
  lib.SetFolder({});
  // This must be an ASSERT: with no box recorded, the element accesses that follow would read past
  // the end.
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can not load TIS library");
  EXPECT_EQ(boxes.asked[0].caption, u"CLibTIS");
  // The mask keeps just the icon bits of the box type, so the choice of buttons does not affect
  // the comparison.
  EXPECT_EQ(boxes.asked[0].type & 0xF0u, static_cast<unsigned>(kMbIconError));
}

}  // namespace
}  // namespace gx::dlg
