// A host that knows the engine only through vextral64.h and libVextral64.so opens,
// saves and picks recent drawings through the engine's file dialogs, and switches
// a plug-in off in the plug-ins dialog, as an operator would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "vextral64.h"

namespace {

// The application is created on the first call and never deleted, so every test shares one. argc
// and argv are static because QApplication keeps references to them for its whole life.
QApplication& FileApp() {
  static int argc = 1;
  static char name[] = "engine_dialogs_file_host_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the step on the next modal dialog other than `after`; a step that stops
// early leaves no dialog open.
void OnModal(std::function<void(QWidget*)> step, QWidget* after = nullptr) {
  // Call this before the call that opens the dialog: that call blocks in the dialog's own event
  // loop, and the timer fires inside it. At 10 ms a tick and 500 tries it gives up after about
  // five seconds.
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step, after, tries = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    const bool ready = modal && modal != after && modal->isVisible();
    // The timer stops before the step runs. A step that spins the event loop itself, as qWaitFor
    // does, would otherwise be entered again on the next tick.
    if (ready || ++tries >= 500) {
      timer->stop();
      timer->deleteLater();
    }
    if (!ready) return;
    step(modal);
    // A failed ASSERT in a step returns from the lambda alone, with the dialog still up and the
    // engine call still blocked. Closing it here lets that call return, and also serves steps that
    // merely read the dialog.
    if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible() && QApplication::activeModalWidget() == d)
      d->done(-1);
  });
  timer->start();
}

void KeepPicture(const QTemporaryDir& dir, const char* name) {
  // The pictures live in a temporary folder that goes with the fixture, so they are copied out
  // when the variable names a folder. QFile::copy does not overwrite: a picture already there
  // under that name stays.
  if (const char* keep = std::getenv("CV_DIALOG_PICTURES"))
    QFile::copy(dir.filePath(QString::fromUtf8(name)), QString::fromUtf8(keep) + "/" + QString::fromUtf8(name));
}

// A missing label counts as no picture, so a findChild result can be passed without a check.
bool HasPicture(QLabel* label) { return label && !label->pixmap().isNull(); }

class FileDialogsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileApp();
    ASSERT_EQ(gxInitialize(), 1);
    host = std::make_unique<QWidget>();
    host->resize(640, 480);
    host->show();
    // The engine window is made inside this widget, so the test waits until the widget is really
    // on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    window = gxCreateWindow(host.get(), 3);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    ASSERT_TRUE(folder.isValid());
  }
  // Teardown goes backwards through the setup: the engine's window goes while the widget holding
  // it still exists, and the library is shut down last.
  void TearDown() override {
    gxDeleteWindow(window);
    gxDeleteDrawing(drawing);
    host.reset();
    gxUninitialize(0);
  }
  // A native drawing with two lines, saved from the window so it carries a preview.
  std::u16string SaveFixture(const char* name) {
    const std::u16string path = folder.filePath(QString::fromUtf8(name)).toStdU16String();
    GXHANDLE block = gxDrwGetFirstObject(drawing, 10);  // model space
    // The lines go into the fixture's own drawing, so a second call in one test would save four
    // lines, not two.
    EXPECT_NE(gxBlockAddLine(block, 0, 0, 100, 50), nullptr);
    EXPECT_NE(gxBlockAddLine(block, 0, 50, 100, 0), nullptr);
    EXPECT_EQ(gxDrwSave(drawing, path.c_str(), 0, window), 1);
    return path;
  }
  // Matches the file name in column 2 exactly and gives the first such row, or null. A plug-in
  // with several interfaces has several rows, of which this finds the first.
  static QTreeWidgetItem* RowOfFile(QTreeWidget* list, const QString& file) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(2) == file) return list->topLevelItem(i);
    return nullptr;
  }

  QTemporaryDir folder;
  std::unique_ptr<QWidget> host;
  GXHANDLE drawing = nullptr;
  GXHANDLE window = nullptr;
};

TEST_F(FileDialogsHostTest, TheOpenDialogShowsThePickedDrawingsPreviewAndOkLoadsIt) {
  const std::u16string path = SaveFixture("fixture.vxl");
  // The file is loaded into a second drawing, so the lines counted below can only have come from
  // the file.
  GXHANDLE other = gxCreateDrawing();
  bool previewShown = false;
  OnModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdU16String(path));
    auto* preview = dialog->findChild<QLabel*>(QStringLiteral("preview"));
    // The preview may appear some time after the name is typed, so this polls for up to two
    // seconds while events keep running.
    previewShown = QTest::qWaitFor([&] { return HasPicture(preview); }, 2000);
    dialog->grab().save(folder.filePath("open_dialog.png"));
    // accept() is protected in QFileDialog but public in QDialog. The call through the base is
    // still virtual and runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(gxDrwLoad(other, u"<Dialog>", window), 1);
  EXPECT_TRUE(previewShown);
  int lines = 0;
  GXHANDLE model = gxDrwGetFirstObject(other, 10);
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) ++lines;
  EXPECT_EQ(lines, 2);
  EXPECT_FALSE(QImage(folder.filePath("open_dialog.png")).isNull());
  KeepPicture(folder, "open_dialog.png");
  gxDeleteDrawing(other);

  // Cancel loads nothing and reports it.
  OnModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  // The handle deleted above is given a fresh drawing within the call, and that drawing is deleted
  // on the next line.
  EXPECT_EQ(gxDrwLoad(other = gxCreateDrawing(), u"<Dialog>", window), 0);
  gxDeleteDrawing(other);
}

TEST_F(FileDialogsHostTest, SvgSwitchedOffInThePluginsDialogLeavesTheOpenDialogWithoutItsFilter) {
  QStringList before, after;
  OnModal([&](QWidget* modal) {
    before = qobject_cast<QFileDialog*>(modal)->nameFilters();
    qobject_cast<QDialog*>(modal)->reject();
  });
  gxDrwLoad(drawing, u"<Dialog>", window);
  // Without this check a missing SVG plug-in would let the final test for an absent filter pass
  // for the wrong reason.
  ASSERT_TRUE(before.join(' ').contains(QStringLiteral("svg"), Qt::CaseInsensitive)) << before.join('\n').toStdString();

  QString version;
  OnModal([&](QWidget* plugins) {
    auto* list = plugins->findChild<QTreeWidget*>(QStringLiteral("102"));
    ASSERT_NE(list, nullptr);
    QTreeWidgetItem* svg = RowOfFile(list, QStringLiteral("Qor_SVG.so"));
    ASSERT_NE(svg, nullptr);
    version = svg->text(1);
    // The operator makes the row current and presses the switch button.
    list->setCurrentItem(svg);
    plugins->findChild<QAbstractButton*>(QStringLiteral("131"))->click();
    EXPECT_EQ(svg->checkState(0), Qt::Unchecked);
    plugins->grab().save(folder.filePath("plugins_dialog.png"));
    plugins->close();
  });
  EXPECT_EQ(gxWndExeCommand(window, 141, 0), 1);
  EXPECT_EQ(version, QStringLiteral("3.0.1.165"));
  KeepPicture(folder, "plugins_dialog.png");
  EXPECT_FALSE(QImage(folder.filePath("plugins_dialog.png")).isNull());

  OnModal([&](QWidget* modal) {
    after = qobject_cast<QFileDialog*>(modal)->nameFilters();
    qobject_cast<QDialog*>(modal)->reject();
  });
  gxDrwLoad(drawing, u"<Dialog>", window);
  EXPECT_FALSE(after.join(' ').contains(QStringLiteral("svg"), Qt::CaseInsensitive)) << after.join('\n').toStdString();
  // Exactly one filter entry may disappear. If switching SVG off also removed another format, the
  // sizes would differ by more than one and this would fail.
  EXPECT_EQ(after.size() + 1, before.size());

  // Back on for the tests after this one.
  OnModal([&](QWidget* plugins) {
    auto* list = plugins->findChild<QTreeWidget*>(QStringLiteral("102"));
    if (QTreeWidgetItem* svg = RowOfFile(list, QStringLiteral("Qor_SVG.so"))) svg->setCheckState(0, Qt::Checked);
    plugins->close();
  });
  gxWndExeCommand(window, 141, 0);
}

// Every row of the plug-ins dialog shows the plug-in's legal notice and its author
// in the details once the operator makes it current.
TEST_F(FileDialogsHostTest, ThePluginsDialogShowsEachPluginsLegalNoticeAndAuthor) {
  QStringList files, notices, authors;
  OnModal([&](QWidget* plugins) {
    auto* list = plugins->findChild<QTreeWidget*>(QStringLiteral("102"));
    ASSERT_NE(list, nullptr);
    // A missing label yields a marker text rather than nothing, so the three lists keep equal
    // lengths and one index means the same row in each.
    auto label = [plugins](const char* id) {
      auto* l = plugins->findChild<QLabel*>(QString::fromLatin1(id));
      return l ? l->text() : QStringLiteral("<no label>");
    };
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      list->setCurrentItem(list->topLevelItem(i));
      files << label("112");
      notices << label("122");
      authors << label("120");
    }
    plugins->close();
  });
  EXPECT_EQ(gxWndExeCommand(window, 141, 0), 1);
  // Qor_DXF has two interfaces, each a row.
  ASSERT_EQ(files.size(), 5) << files.join(' ').toStdString();
  for (const QString& name : {QStringLiteral("Qor_DXF.so"), QStringLiteral("Qor_SVG.so"), QStringLiteral("Qor_AI.so"),
                              QStringLiteral("Qor_HPGL.so")})
    EXPECT_TRUE(files.contains(name)) << name.toStdString();
  for (int i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].toStdString());
    EXPECT_EQ(notices[i], QStringLiteral("Copyright (C) 2025 Qorvant. All rights reserved."));
    // The author text is checked by its length alone.
    EXPECT_EQ(authors[i].size(), 33);
  }
}

TEST_F(FileDialogsHostTest, AnEmptyRecentFilesListIsReportedInABox) {
  ASSERT_EQ(gxMru_Load(folder.filePath(QStringLiteral("none.mru")).toStdU16String().c_str()), 0);  // empties it
  QString caption, text;
  // The step reads the box and leaves it open; OnModal then closes it, which lets gxMru_Dialog
  // return.
  OnModal([&](QWidget* box) {
    caption = box->windowTitle();
    if (auto* m = qobject_cast<QMessageBox*>(box)) text = m->text();
  });
  // The buffer starts with a letter, so the zero found in it afterwards proves that the call
  // emptied it.
  char16_t chosen[256] = {u'x'};
  EXPECT_EQ(gxMru_Dialog(host.get(), 0, chosen), 0);
  EXPECT_EQ(caption, QStringLiteral("MRU Files"));
  EXPECT_EQ(text, QStringLiteral("MRU files list is empty"));
  EXPECT_EQ(chosen[0], 0);
}

TEST_F(FileDialogsHostTest, TheRecentFilesDialogShowsThumbnailsAndGivesThePickedPath) {
  const std::u16string path = SaveFixture("recent.vxl");
  // Loading it with the window puts it on top of the list with its thumbnail.
  ASSERT_EQ(gxDrwLoad(drawing, path.c_str(), window), 1);
  ASSERT_EQ(gxMru_HasImage(path.c_str()), 1);
  bool thumbnail = false;
  QString shownPath;
  OnModal([&](QWidget* recent) {
    auto* picture = recent->findChild<QLabel*>(QStringLiteral("103"));
    thumbnail = HasPicture(picture);
    // The path is read before the button is pressed, because the dialog is gone once gxMru_Dialog
    // returns.
    shownPath = recent->findChild<QLineEdit*>(QStringLiteral("104"))->text();
    recent->findChild<QAbstractButton*>(QStringLiteral("1"))->click();
  });
  char16_t chosen[256] = {};
  EXPECT_EQ(gxMru_Dialog(host.get(), 0, chosen), 1);
  EXPECT_TRUE(thumbnail);
  EXPECT_EQ(shownPath.toStdU16String(), path);
  EXPECT_EQ(std::u16string(chosen), path);
}

}  // namespace
