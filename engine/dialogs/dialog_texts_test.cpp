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
  QString tail = key.section(QLatin1Char('_'), -1).toLower();
  if (!tail.isEmpty()) tail[0] = tail[0].toUpper();
  return tail;
}

class DialogTextsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    gx::text::RegisterTextEntities();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
  }
};

TEST_F(DialogTextsTest, TheKeysOfTheseDialogsHaveTextsOfTheirOwn) {
  const char16_t* keys[] = {
      u"DG_PNTSTYLES", u"DG_TEXTSTYLES", u"DG_PS_NOTUSED", u"DG_PS_CURRENT", u"DG_TS_BTNPREVIEW",
      u"DG_TS_M2_MONOWIDTH", u"DG_TS_MONOW_TITLE", u"DG_TS_MONOW_PROMPT", u"DG_SELLTYPE", u"DG_SELTSTYLE",
      u"DG_SELFONT", u"DG_SF_SEPARATE", u"DG_SELPTYPE", u"DG_SPT_ABSSIZE", u"DG_SPT_RELSIZE", u"DG_SPIRALPRM",
      u"DG_SPIR_RSCR", u"DG_SPIR_CLOSED", u"DG_POLYGON", u"DG_PGON_IN", u"DG_PGON_ABOUT", u"DG_PGON_ONSCR",
      u"DG_PGON_RADIUSGR", u"DG_SCALEBLK", u"DG_SCD_BASEPT", u"DG_SCD_BPT", u"DG_SELBLOCK", u"DG_TEXT",
      u"DG_TEXTWIN", u"DG_TXT_WSCALE", u"DG_TXT_XYZ", u"DG_TXT_UPDOWN", u"DG_TXT_NOTEXT", u"PROP_TEXT_LEFBOT",
      u"PROP_TEXT_LEFCEN"};
  for (const char16_t* key : keys) {
    const QString k = QString::fromStdU16String(key);
    const QString text = QString::fromStdU16String(GetLangStr(key));
    EXPECT_NE(text, k);
    EXPECT_NE(text, MadeUpFrom(k)) << k.toStdString();
  }
}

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
  auto* text = static_cast<GxDbText*>(model->NewEntity(kTypeText));
  text->SetTextStyle(static_cast<GxDbTextStyle*>(textStyle));
  GxDbTextWin* win = BlockNewTextWin(model);
  model->NewEntity(kTypeLine);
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
  };
  const QRegularExpression keyLike(QStringLiteral("^(DG|PROP|DIMS)_[A-Z0-9_]+$"));
  for (const auto& dialog : dialogs) {
    QString title;
    QStringList shown;
    WhenModal([&](QWidget* d) {
      title = d->windowTitle();
      shown << title;
      for (auto* l : d->findChildren<QLabel*>()) shown << l->text();
      for (auto* b : d->findChildren<QAbstractButton*>()) shown << b->text();
      for (auto* g : d->findChildren<QGroupBox*>()) shown << g->title();
      d->close();
    });
    dialog.open();
    EXPECT_EQ(title, QString::fromLatin1(dialog.title));
    for (const QString& s : shown) EXPECT_FALSE(keyLike.match(s).hasMatch()) << dialog.title << ": " << s.toStdString();
  }
}

}  // namespace
}  // namespace gx::dlg
