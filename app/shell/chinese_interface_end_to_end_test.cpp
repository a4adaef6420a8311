// The simplified-Chinese interface speaks Chinese: the start-up notice (in Chinese, an
// information that goes by itself), both canvas context menus, the layer parameter
// page and the engine's measure command (its prompt and its menu), as the running
// program shows them.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "app/editing/canvas_drills.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/res/string_table.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"

namespace {

// True when the text holds a CJK character (U+4E00..U+9FFF).
bool HasChinese(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

class ChineseInterface : public shell::test::QuietProgramTest {
 protected:
  // Every item of the canvas menu that is open now, submenus' titles included.
  std::vector<QString> OpenMenuTexts() {
    std::vector<QString> texts;
    QMenu* menu = program->View().ContextMenu();
    if (!menu) return texts;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) texts.push_back(action->text());
    menu->hide();
    return texts;
  }
};

TEST_F(ChineseInterface, NoticeMenusAndLayerLabelsAreInChinese) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), 1);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));

  // The start-up notice.
  const auto boxes = prompts.Prompts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(HasChinese(QString::fromStdString(boxes.front().text))) << boxes.front().text;
  EXPECT_EQ(boxes.front().icon, IPromptService::IconWarning) << "the exclamation icon";
  EXPECT_EQ(boxes.front().buttons, IPromptService::ButtonsNone);
  EXPECT_GT(boxes.front().timeoutMs, 0);

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CCorvaneApp& app = program->App();

  // The canvas menu without a selection, then the selection's menu.
  program->View().OnRButtonDown(app.LayerTable().Window(), nullptr, nullptr, 0, 0, 0, 0, 20, 30);
  std::vector<QString> texts = OpenMenuTexts();
  ASSERT_FALSE(texts.empty()) << "no canvas menu";
  Handle(DVDrill) drill;
  ForEachJobDrill(program->Doc().m_jobData, [&drill](const Handle(DVDrill)& d) {
    if (drill.IsNull() && d->m_hEntity) drill = d;
  });
  ASSERT_FALSE(drill.IsNull());
  ASSERT_EQ(gxBlockSelectEnt(ShownBlock(app.LayerTable().Window()), drill->m_hEntity, 1), 1);
  program->View().OnRButtonDown(app.LayerTable().Window(), nullptr, nullptr, 0, 0, 0, 0, 20, 30);
  const std::vector<QString> selection = OpenMenuTexts();
  ASSERT_FALSE(selection.empty()) << "no selection menu";
  texts.insert(texts.end(), selection.begin(), selection.end());
  for (const QString& text : texts) EXPECT_TRUE(HasChinese(text)) << text.toStdString();

  // The layer parameter page from the ribbon.
  QToolButton* layerPara = frame.Ribbon()->Button(1767);
  ASSERT_NE(layerPara, nullptr);
  QTest::mouseClick(layerPara, Qt::LeftButton);
  QCoreApplication::processEvents();
  QWidget* dialog = program->View().Dialogs().Find("CLayerParaDlg");
  ASSERT_NE(dialog, nullptr);
  auto* page = dialog->findChild<CLayerParaPage*>();
  ASSERT_NE(page, nullptr);
  int labels = 0;
  for (QLabel* label : page->findChildren<QLabel*>()) {
    const QString text = label->text();
    // Units (%, mm/s, us) stay as they are.
    if (text.size() < 4 || (!text.endsWith(QString::fromUtf8("：")) && !text.endsWith(':'))) continue;
    ++labels;
    EXPECT_TRUE(HasChinese(text)) << text.toStdString();
  }
  EXPECT_GT(labels, 5);
  for (QCheckBox* box : page->findChildren<QCheckBox*>()) EXPECT_TRUE(HasChinese(box->text())) << box->text().toStdString();
  dialog->close();

  // The measure command from the ribbon (it runs until Escape): its prompt and its
  // right-click menu.
  QToolButton* measure = frame.Ribbon()->Button(32911);
  ASSERT_NE(measure, nullptr);
  QWidget* canvas = shell::test::EngineWidget(program->View());
  ASSERT_NE(canvas, nullptr);
  QString prompt;
  std::vector<QString> measureMenu;
  QTimer poll;
  int polls = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(w);
      if (!menu || !menu->isVisible()) continue;
      poll.stop();
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) measureMenu.push_back(action->text());
      // The operator leaves the command from its menu: the last item, exit and clear.
      menu->setActiveAction(menu->actions().back());
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
    if (++polls > 400) poll.stop();
  });
  QTimer::singleShot(0, [&] {
    prompt = QString::fromStdU16String(gxStrGet(u"CMD_DIST"));
    poll.start(5);
    QTest::mouseClick(canvas, Qt::RightButton, {}, canvas->rect().center());
  });
  QTest::mouseClick(measure, Qt::LeftButton);
  EXPECT_EQ(prompt.toStdString(), "测量距离");
  ASSERT_GE(measureMenu.size(), 8u) << "no measure menu";
  for (const QString& text : measureMenu) EXPECT_TRUE(HasChinese(text)) << text.toStdString();
}

}  // namespace
