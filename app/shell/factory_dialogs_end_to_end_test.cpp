// The factory windows the program installs at start-up, found in the running program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>
#include <QTest>
#include <memory>

#include "app/factory/core/settings_archive.h"
#include "app/factory/mcc_log_dialog.h"
#include "app/factory/mes_parameter_dialog.h"
#include "app/factory/sql_connect_dialog.h"
#include "app/shell/line_database_link.h"
#include "app/shell/mes_settings_link.h"
#include "app/res/view_commands.h"
#include "platform/varnel/sim_controller.h"
#include "app/factory/output_dialog.h"
#include "app/factory/output_wnd.h"
#include "app/motion/mcc.h"
#include "app/shell/corvane_app.h"
#include "app/executor/cutter.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_program.h"
#include "app/shell/main_frame.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"

namespace {

using FactoryDialogsEndToEnd = shell::test::ProgramTest;

// Start-up registers the factory, and the view then creates the dialog by itself. The test only
// looks it up, so a dialog made on demand would not satisfy it.
TEST_F(FactoryDialogsEndToEnd, TheViewMakesItsHiddenOutputDialogAtStart) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(IDD_OUTPUT_DIALOG)) << "the start-up installs its factory";
  // The view's dialogs are looked up by class name, whereas the widget's object name is the
  // resource number, checked at the end.
  auto* output = qobject_cast<COutputDialog*>(program.View().Dialogs().Find("COutputDialog"));
  ASSERT_NE(output, nullptr) << "the view asks for the output dialog when it first updates";
  EXPECT_EQ(output->parentWidget(), &program.View());
  EXPECT_FALSE(output->isVisible()) << "it stays hidden until asked for";
  EXPECT_EQ(output->objectName(), QString::number(IDD_OUTPUT_DIALOG));
}

}  // namespace

namespace {

using MesDialogEndToEnd = shell::test::ProgramTest;

// Creates the window straight from the registry and compares what its button fetches with the
// values read directly from the same controller.
TEST_F(MesDialogEndToEnd, TheMesWindowTakesThePositionFromTheServingController) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  ASSERT_TRUE(CDialogRegistry::Instance().IsRegistered(mes_ids::kDialog)) << "the start-up installs its factory";
  // The pointer owns the widget although it also has a Qt parent. Being declared after the program
  // it is destroyed first, and a deleted child leaves its parent's list, so it is not deleted
  // twice.
  std::unique_ptr<QWidget> widget(CDialogRegistry::Instance().Create(mes_ids::kDialog, &program.Frame()));
  auto* dialog = qobject_cast<CMesParameterDlg*>(widget.get());
  ASSERT_NE(dialog, nullptr);
  XIMCC* mcc = program.App().Cutter().ServingMcc();
  ASSERT_NE(mcc, nullptr);
  double px = 0, py = 0, third = 0, fourth = 0, ox = 0, oy = 0;
  mcc->GetPosition1(&px, &py, &third, &fourth);
  mcc->GetOrigin1(&ox, &oy);
  auto* boardX = dialog->findChild<QLineEdit*>(QString::number(mes_ids::kBoardX));
  // A value typed beforehand, so the comparison below shows that the click replaced the field's
  // content.
  boardX->setText("999.5");
  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(mes_ids::kGetBoardPos)), Qt::LeftButton);
  // The field holds position plus origin: with a position of 100 and an origin of 5 it must read
  // 105. The tolerance leaves room for the rounding of the displayed text.
  EXPECT_NEAR(boardX->text().toDouble(), px + ox, 1e-3);
  dialog->grab().save(QString::fromStdString((home / "mes_dialog.png").string()));
}

}  // namespace

namespace {

using MccLogEndToEnd = shell::test::ProgramTest;

// A refused command must leave no window behind and must show exactly one timed prompt.
TEST_F(MccLogEndToEnd, DebugLogCommandNeedsTheOperatingRight) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  // Refuses right 310 alone and grants the others, so the refusal can be put down to this one
  // right.
  program.View().SetRightsCheck([](int right) { return right != 310; });
  // Prompts from the start-up may already be recorded, so the test counts from here and expects
  // one more.
  const size_t before = prompts.Prompts().size();
  program.View().Dispatch(ID_BTN_MCC_LOG);
  QCoreApplication::processEvents();
  EXPECT_EQ(program.Frame().findChild<CMccLogDlg*>(QString::number(mcc_log_ids::kDialog)), nullptr);
  const auto asked = prompts.Prompts();
  ASSERT_EQ(asked.size(), before + 1);
  EXPECT_EQ(asked.back().text, res::LoadText(IDS_NO_PERMISSION));
  EXPECT_EQ(asked.back().timeoutMs, 1000);
}

// Follows one click from the window down to the simulated controller, whose log shows the commands
// that really arrived.
TEST_F(MccLogEndToEnd, DebugLogCommandOpensTheWindowAndTheSimpleLogReachesTheController) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(mcc_log_ids::kDialog)) << "the start-up installs its factory";
  program.View().Dispatch(ID_BTN_MCC_LOG);
  QCoreApplication::processEvents();
  auto* dialog = program.Frame().findChild<CMccLogDlg*>(QString::number(mcc_log_ids::kDialog));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  // Drops what the start-up sent, so that the lines collected below come from the click.
  controller.ClearLog();
  QTest::mouseClick(dialog->findChild<QRadioButton*>(QString::number(mcc_log_ids::kSimpleLog)), Qt::LeftButton);
  std::vector<std::string> sent;
  for (const std::string& line : controller.Log()) {
    // Calling rfind with position 0 tests for a prefix: "I5=0" is kept, while a line with I5
    // further along is dropped. Other traffic to the controller may therefore run in between
    // without upsetting the comparison.
    if (line.rfind("I5", 0) == 0 || line.rfind("I6", 0) == 0 || line.rfind("I7", 0) == 0 ||
        line.rfind("I8", 0) == 0 || line == "save")
      sent.push_back(line);
  }
  // The vectors are compared in order, so "save" has to come after the four assignments, and a
  // repeated assignment would fail too.
  EXPECT_EQ(sent, (std::vector<std::string>{"I5=0", "I6=0", "I7=1", "I8=0", "save"}));
  dialog->grab().save(QString::fromStdString((home / "mcc_log_dialog.png").string()));
}

}  // namespace

namespace {

using MccArchiveEndToEnd = shell::test::ProgramTest;

// Answers the program's own file dialogs and message boxes as an operator would: a file
// dialog gets the next scripted path, a box is answered Yes (or OK) and its text kept.
class FactoryModalOperator {
 public:
  // A modal dialog runs its own event loop inside the click that opened it, so the test body
  // cannot answer it. The timer fires within that loop and does so every 20 ms. The connection
  // ends with the timer, a member, so the captured pointer does not outlive the object.
  FactoryModalOperator() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
    timer_.start();
  }
  // Paths still to be given, taken from the front, one for each file dialog.
  std::deque<std::string> paths;
  // Texts of the message boxes answered so far, in the order they appeared.
  std::vector<std::string> boxes;

 private:
  // Deals with at most one modal window per tick. With none open, or one of another kind, it does
  // nothing and the next tick looks again.
  void Act() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      // An unexpected file dialog is cancelled, since leaving it open would block the test in the
      // dialog's loop.
      if (paths.empty()) return files->reject();
      const QString wanted = QString::fromStdString(paths.front());
      // A save dialog takes the chosen path's folder but may keep its proposed name:
      // the name is typed into its field as an operator would, and the dialog is
      // accepted only once it reports the whole path.
      if (files->selectedFiles().value(0) != wanted) {
        files->selectFile(wanted);
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          name->setText(QFileInfo(wanted).fileName());
        // The path stays in the queue, so the next tick tries again with the same one.
        if (files->selectedFiles().value(0) != wanted) return;
      }
      paths.pop_front();
      // QFileDialog declares accept() protected while QDialog has it public, hence the cast. The
      // call is virtual and still runs the file dialog's own version.
      static_cast<QDialog*>(files)->accept();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The text is taken before the answer, because answering closes the box and may lead to its
      // destruction.
      boxes.push_back(box->text().toStdString());
      // button() gives null for a box without a Yes button, and such a box is simply accepted.
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) return yes->click();
      box->accept();
    }
  }
  QTimer timer_;
};

// Reads in binary mode so that line ends and database bytes compare exactly. A file that cannot be
// opened gives an empty string, which is why callers check for non-empty content first.
std::string FactoryFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exports the settings, damages one file, imports the archive, and then expects the old content
// back and the program closed.
TEST_F(MccArchiveEndToEnd, ExportChangeImportBringsTheSettingsBackAndTheProgramCloses) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  program.View().Dispatch(ID_BTN_MCC_LOG);
  QCoreApplication::processEvents();
  auto* dialog = program.Frame().findChild<CMccLogDlg*>(QString::number(mcc_log_ids::kDialog));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());

  // Noted before the import, which closes the frame. Without it, a frame that was never shown
  // would pass the later wait for it to disappear.
  const bool frameShown = program.Frame().isVisible();
  const std::filesystem::path layers = home / "LayerPara.ini";
  const std::string before = FactoryFileText(layers);
  ASSERT_FALSE(before.empty()) << "the simulated machine has its global layer file";
  const std::filesystem::path saved = home / "exports" / "station.rar";
  std::filesystem::create_directories(saved.parent_path());
  {
    // The operator lives only in this block, so its timer stops here and the import below starts
    // with an empty list of boxes.
    FactoryModalOperator operator_;
    operator_.paths.push_back(saved.string());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(mcc_log_ids::kExportSoftPara)), Qt::LeftButton);
    EXPECT_EQ(operator_.boxes, (std::vector<std::string>{"导出成功！"}));
  }
  ASSERT_TRUE(std::filesystem::exists(saved));

  // The temporary stream is closed at the end of the statement, so the changed content is on disk
  // before the import begins.
  std::ofstream(layers, std::ios::binary | std::ios::trunc) << "[Layer1]\r\nPower=1\r\n";
  dialog->grab().save(QString::fromStdString((home / "mcc_log_archive.png").string()));
  {
    FactoryModalOperator operator_;
    operator_.paths.push_back(saved.string());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(mcc_log_ids::kImportSoftPara)), Qt::LeftButton);
    EXPECT_EQ(operator_.boxes, (std::vector<std::string>{"导入此参数需要重启软件，是否继续？"}));
  }
  EXPECT_EQ(FactoryFileText(layers), before) << "the file is back";
  EXPECT_TRUE(frameShown) << "the close is seen only on a shown frame";
  EXPECT_TRUE(shell::test::WaitUntil([&] { return !program.Frame().isVisible(); }, 10000))
      << "the program ends through its normal close";
  // The records the closing program still writes go to the database it had open, not
  // over the imported one.
  std::string archived;
  // The -so switch makes the archiver write the member "data" to its standard output, which is
  // captured in the string instead of landing on disk.
  ASSERT_EQ(RunArchiver({"7za", "x", "-so", saved.string(), "data"}, {}, &archived), 0);
  EXPECT_FALSE(archived.empty());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two whole binary databases.
  EXPECT_TRUE(FactoryFileText(home / "data") == archived) << "the imported database is the one left in place";
}

// Another station's archive, whose system settings differ from the running program's:
// after the import the program closes through its normal close, and the settings the
// next start reads are the imported ones, not those the program had in memory.
TEST_F(MccArchiveEndToEnd, TheImportedSystemSettingsSurviveTheNormalClose) {
  namespace fs = std::filesystem;
  const fs::path station = home / "station";
  fs::create_directories(station);
  // The remaining files come from the test's own home folder, so the station differs from it only
  // in PrefSys.ini, written next.
  for (const char* name : {"PrefDev.ini", "GlobalPara.ini", "FlyCutPara.ini", "data"})
    fs::copy_file(home / name, station / name);
  shell::test::WriteFile(station / "PrefSys.ini", "[SYSTEM]\r\nLanguage=2\r\nAutoShowOutputDialog=0\r\n");
  const fs::path archive = home / "station.rar";
  ASSERT_TRUE(CSettingsArchive(station).Export(archive));

  // Held by pointer so the test can destroy the program and then read what it left on disk.
  auto program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  program->Frame().show();
  QCoreApplication::processEvents();
  // The values must differ before the import, otherwise the final check would pass even if nothing
  // had been imported.
  ASSERT_NE(platform::profile::GetString(home / "PrefSys.ini", "SYSTEM", "Language", ""), "2");
  program->View().Dispatch(ID_BTN_MCC_LOG);
  QCoreApplication::processEvents();
  auto* dialog = program->Frame().findChild<CMccLogDlg*>(QString::number(mcc_log_ids::kDialog));
  ASSERT_NE(dialog, nullptr);
  {
    FactoryModalOperator operator_;
    operator_.paths.push_back(archive.string());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(mcc_log_ids::kImportSoftPara)), Qt::LeftButton);
  }
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !program->Frame().isVisible(); }, 10000));
  // The settings are read only after the program is destroyed, so anything it writes on its way
  // out is already in the file.
  program.reset();
  EXPECT_EQ(platform::profile::GetString(home / "PrefSys.ini", "SYSTEM", "Language", ""), "2");
  EXPECT_EQ(platform::profile::GetString(home / "PrefSys.ini", "SYSTEM", "AutoShowOutputDialog", ""), "0");
}

}  // namespace

namespace {

using LineDatabaseDialogEndToEnd = shell::test::ProgramTest;

// A plain dialog stands in as the parent. The first press must create the window beneath it, and
// the second must bring the same one back.
TEST_F(LineDatabaseDialogEndToEnd, TheLineDialogsHiddenDatabaseButtonOpensTheWindowOnce) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  ASSERT_TRUE(CDialogRegistry::Instance().IsRegistered(sql_connect_ids::kDialog)) << "the start-up installs its factory";
  // The line dialog's template keeps its database button hidden; pressing it is all it does.
  QDialog line(&program.Frame());
  auto* button = new QPushButton(QString::fromUtf8("数据库"), &line);
  button->setObjectName(QString::number(sql_connect_ids::kLineDialogButton));
  button->hide();
  QObject::connect(button, &QPushButton::clicked, &line, [&line] { OpenLineDatabaseDialog(&line); });
  // click() emits the signal on a hidden button as well, where a simulated mouse press needs a
  // visible one.
  button->click();
  auto* dialog = line.findChild<CSqlConnectDlg*>(QString::number(sql_connect_ids::kDialog));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("数据库配置"));
  auto* ip = dialog->findChild<QLineEdit*>(QString::number(sql_connect_ids::kIp));
  EXPECT_EQ(ip->text(), QString::fromStdString(program.App().Params().DpaPara.Info.Ip.Get()));
  // Marks this instance: a window built anew on the second press would show the configured address
  // again.
  ip->setText(QStringLiteral("typed"));
  dialog->close();
  button->click();
  EXPECT_EQ(line.findChildren<CSqlConnectDlg*>().size(), 1) << "made once, shown again";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(ip->text(), QStringLiteral("typed")) << "it keeps the values it had";

  // "当前位置" of the right group reads platform 2 of the primary controller.
  XIMCC* mcc = program.App().Cutter().Mcc();
  ASSERT_NE(mcc, nullptr);
  double px = 0, py = 0, third = 0, fourth = 0, ox = 0, oy = 0;
  mcc->GetPosition2(&px, &py, &third, &fourth);
  mcc->GetOrigin2(&ox, &oy);
  auto* rightX = dialog->findChild<QLineEdit*>(QString::number(sql_connect_ids::kRightX));
  auto* leftX = dialog->findChild<QLineEdit*>(QString::number(sql_connect_ids::kLeftX));
  // The left field is remembered so the test can tell that the right group's button leaves it
  // alone.
  const QString leftBefore = leftX->text();
  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(sql_connect_ids::kRightCurrent)), Qt::LeftButton);
  EXPECT_NEAR(rightX->text().toDouble(), px + ox, 1e-3);
  EXPECT_EQ(leftX->text(), leftBefore);
  dialog->grab().save(QString::fromStdString((home / "sql_connect_dialog.png").string()));
}

}  // namespace

namespace {

using MesButtonEndToEnd = shell::test::ProgramTest;

// Runs both cases in one program, without an MES first and then with one. The settings window is
// made in both, and only the button's visibility differs.
TEST_F(MesButtonEndToEnd, TheRunDialogsMesButtonShowsTheSettingsOnlyOnAStationWithAnMes) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  for (const int haveMes : {0, 1}) {
    program.App().Params().DevicePara.Info.HaveMes = haveMes;
    // Declared inside the loop, so each pass gets a new dialog, and the button and settings window
    // go away with it as its children.
    QDialog run(&program.Frame());
    auto* button = new QPushButton(QStringLiteral("MES"), &run);
    button->setObjectName(QString::number(kRunDialogMesButton));
    QWidget* settings = AttachMesSettings(&run, button, program.App().Params().DevicePara.Info.HaveMes != 0);
    ASSERT_NE(qobject_cast<CMesParameterDlg*>(settings), nullptr) << haveMes;
    // isVisible() is false for any child of a hidden parent, so the run dialog must be shown
    // before the button's state means anything.
    run.show();
    EXPECT_FALSE(settings->isVisible()) << "made hidden with the run dialog";
    EXPECT_EQ(button->isVisible(), haveMes != 0);
    // With no visible button there is nothing to press, so the pass for 0 ends here.
    if (!haveMes) continue;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->parentWidget(), &run);

    // "测试接口" uploads the panel; the outcome reaches the output pane (no MES answers here).
    QTest::mouseClick(settings->findChild<QPushButton*>(QString::number(mes_ids::kTestMes)), Qt::LeftButton);
    // Joins the rows of every output list under the frame, so the test need not know which list
    // receives the message.
    const auto paneText = [&program] {
      QString text;
      for (COutputList* list : program.Frame().findChildren<COutputList*>())
        for (int i = 0; i < list->count(); ++i) text += list->item(i)->text() + QLatin1Char('\n');
      return text;
    };
    // The outcome may arrive after the click has returned, so the pane is polled for up to ten
    // seconds and printed if the text is missing.
    EXPECT_TRUE(shell::test::WaitUntil([&] { return paneText().contains(QString::fromUtf8("MES传输数据失败")); }, 10000))
        << paneText().toStdString();
    EXPECT_TRUE(paneText().contains(QStringLiteral("SOAP=")));
  }
}

}  // namespace
