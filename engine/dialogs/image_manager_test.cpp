// The image manager from the IMAGE command and the property rows: adding a PNG,
// unloading and reloading it, renaming, embedding, deleting, pasting and scanning;
// a big raster image opened from the window with its loading box.

#include "engine/dialogs/image_manager.h"
#include "engine/view/grid_list.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QApplication>
#include <QTemporaryDir>

#include "engine/api/handle_check.h"
#include "engine/api/image_file_question.h"
#include "engine/api/vextral64.h"
#include "engine/commands/command_test_support.h"
#include "engine/commands/image_command.h"
#include "engine/commands/transform_commands.h"
#include "engine/core/object_registry.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/image_scanner.h"
#include "engine/raster/big_raster.h"
#include "engine/raster/dib.h"
#include "engine/raster/image_bridge.h"
#include "engine/raster/image_ref.h"
#include "engine/raster/picture_ops.h"
#include "engine/view/clipboard_service.h"
#include "engine/view/image_ref_commands.h"
#include "engine/view/progress_box.h"
#include "engine/view/prop_sheet.h"

namespace gx::dlg {
namespace {

namespace dt = gx::dlg::test;
using dt::Child;
using dt::WhenModal;

// A clipboard holding one picture, or none.
class PictureClipboard : public GxClipboardService {
 public:
  void Empty() override { picture.reset(); }
  // The byte formats all report failure here, so a paste can succeed only through GetPicture.
  bool SetData(std::string_view, const std::vector<std::uint8_t>&) override { return false; }
  bool GetData(std::string_view, std::vector<std::uint8_t>&) override { return false; }
  bool HasFormat(std::string_view) override { return false; }
  // Leaves `out` untouched and answers false while no picture is set; the paste test uses that
  // state first to get the "Clipboard don't contain raster image" message.
  bool GetPicture(GxRasterImage& out) override {
    if (!picture) return false;
    out = *picture;
    return true;
  }
  std::optional<GxRasterImage> picture;
};

// A scanner that hands over the pictures it was given.
class FixedScanner : public GxScannerService {
 public:
  // Delivers the pages one after another before returning, and reports success even with an empty
  // list. The list is not emptied, so a second scan would hand over the same pages again.
  bool Acquire(void*, const std::function<void(const CQvDib&)>& deliver) override {
    for (const auto& p : pictures) deliver(*p);
    return true;
  }
  // Owned here; the receiver gets a reference and has to copy what it wants to keep.
  std::vector<std::unique_ptr<CQvDib>> pictures;
};

// Drives the real manager window with scripted menus, message boxes and file dialogs. A test
// queues its steps with WhenModal before the call that opens the window, because that call does
// not return until the window is closed; the steps therefore end with a button or key that closes
// it. What they read goes into locals of the test body, which checks them afterwards.
class ImageManagerTest : public CommandTest {
 protected:
  // The base fixture comes first, as the window and drawing come from it. The dialogs and the file
  // service must be in place before a command looks for them, so Show comes last.
  void SetUp() override {
    CommandTest::SetUp();
    gx::raster::InstallPictureOps();
    RegisterImageRefEntity();
    InstallEngineDialogs();
    SetFileDialogService(&files);
    drawing.osnap.on = 0;
    ASSERT_TRUE(dir.isValid());
    Show();
  }
  // The services are process-wide pointers, while `files` belongs to this fixture and the
  // clipboard and scanner are locals of a test body. They are all reset so that the next test does
  // not reach an object that is gone.
  void TearDown() override {
    SetImageFileQuestion(nullptr);
    SetImageDialogs(nullptr);
    SetImgPosDialog(nullptr);
    SetImageRefDialog(nullptr);
    SetFileDialogService(nullptr);
    SetClipboardService(nullptr);
    SetScannerService(nullptr);
    CommandTest::TearDown();
  }
  // Answers the scanner's paper-source question, raised over the manager `d`, with
  // `source`, noting what was offered.
  static void AnswerSource(QWidget* d, const QString& source, QStringList& offered) {
    // Queued ahead of the click that starts the scan, since the question opens inside that click.
    // `source` is captured by value because this function has returned by then; `offered` is a
    // reference and must outlive the scan.
    WhenModal(
        [source, &offered](QWidget* ask) {
          EXPECT_EQ(ask->windowTitle(), QString::fromStdU16String(GetLangStr(u"DG_SCAN_TITLE")));
          auto* list = ask->findChild<QComboBox*>();
          ASSERT_NE(list, nullptr);
          // Noted before a choice is made, so a test can check both the entries and their order.
          for (int i = 0; i < list->count(); ++i) offered << list->itemText(i);
          list->setCurrentText(source);
          static_cast<QDialog*>(ask)->accept();
        },
        d);
  }
  // An 8 x 4 PNG written by Qt: what an operator's file looks like.
  std::u16string WritePng(const QString& name) {
    // The 2:1 shape is what the tests look for later as "8 x 4" and as a pixel size of 8 by 4. A
    // failed save is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value.
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 40));
    const QString path = QDir(dir.path()).filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path.toStdU16String();
  }
  // A record made in memory with `bytes` of pixel data (24 bits, 6 px wide: 20-byte rows).
  GxDbImage* MemoryImage(const char16_t* name, int rows = 25) {
    // Six pixels of 3 bytes make 18, padded to the next multiple of four, 20. The default 25 rows
    // thus give 500 bytes. With the bytes all 7, the colour of a pixel is (7, 7, 7), which the
    // preview test looks for.
    std::vector<std::uint8_t> pixels(std::size_t(20) * rows, 7);
    return drawing.Images().AddFromPixels(name, 6, rows, 24, pixels.data(), pixels.size());
  }
  // The list is the grid list: a header of 20 pixels, rows of 18.
  static QWidget* Grid(QWidget* d) { return Child(d, 101); }
  static CQvGridCtrl& G() { return ImagesGrid(); }
  static QString Cell(int row, int column) { return QString::fromStdU16String(G().GetRow(row)->GetText(G(), column)); }
  // Finds a row by its exact name, case included, in the order now displayed; -1 when it is not
  // there. Rows move when the list is sorted or an image is deleted, so tests look the number up
  // again instead of keeping it.
  static int RowOf(QWidget*, const QString& name) {
    for (int r = 0; r < G().DisplayCount(); ++r)
      if (Cell(r, 0) == name) return r;
    return -1;
  }
  static QStringList Column(QWidget*, int column) {
    QStringList out;
    for (int r = 0; r < G().DisplayCount(); ++r) out << Cell(r, column);
    return out;
  }
  // The middle of a cell in grid coordinates, for a list that is not scrolled: the widths of the
  // columns before it plus half its own, and the header plus the rows above plus half a row. Row 2
  // gives y = 20 + 36 + 9 = 65.
  static QPoint CellPoint(int row, int column) {
    int x = G().GetColumn(column)->width / 2;
    for (int c = 0; c < column; ++c) x += G().GetColumn(c)->width;
    return {x, 20 + row * 18 + 9};
  }
  // A click of its own (the next one is no double click).
  static void ClickCell(QWidget* grid, int row, int column) {
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellPoint(row, column));
    QTest::qWait(qApp->doubleClickInterval() + 50);
  }
  // Clicks the status column, because clicks on the name column count towards opening the rename
  // editor.
  static void Select(QWidget* grid, int row) { ClickCell(grid, row, 1); }
  // The answers are set before the click, since the context menu opens and is answered while the
  // click is being handled. An answer of 0 closes the menu without a choice.
  void RightClick(QWidget* grid, int row, std::initializer_list<int> answers) {
    menu.answers = answers;
    QTest::mouseClick(grid, Qt::RightButton, {}, CellPoint(row, 0));
  }

  QTemporaryDir dir;
  // Installed by address in SetUp. `answers` holds the replies to come, with nullopt for a
  // cancelled dialog, and `asked` records what each dialog was opened with, the cancelled ones
  // included.
  GxScriptedFileDialog files;
};

TEST(ImageManagerTexts, CellsFollowTheRecordsFlagsAndPixels) {
  // This test runs without the fixture, so it installs the picture operations and the default
  // strings itself; the cell texts need both.
  gx::raster::InstallPictureOps();
  gx::InitDefaultStrings();
  GxDrawing d;
  d.InitNew();
  std::vector<std::uint8_t> pixels(500, 1);
  GxDbImage* small = d.Images().AddFromPixels(u"small", 6, 25, 24, pixels.data(), pixels.size());
  // 64 pixels of 4 bytes are 256 bytes a row, and 16 rows make 4096, exactly 4 Kb.
  pixels.assign(std::size_t(4096), 1);
  GxDbImage* four = d.Images().AddFromPixels(u"Four", 64, 16, 32, pixels.data(), pixels.size());
  ASSERT_TRUE(small && four);
  EXPECT_EQ(ImageFileSizeText(*small), u"1 Kb") << "500 bytes";
  EXPECT_EQ(ImageFileSizeText(*four), u"4 Kb");
  EXPECT_EQ(ImageSizeText(*small), u"6 x 25 x 24");
  EXPECT_EQ(ImageStatusText(*small), u"Created");

  GxDbImage file;
  file.SetPath(u"/nowhere/a.png");
  // The record has no pixels throughout the table, so the texts come from the flags alone. The
  // fourth case shows that embedding changes the path text but not the status, the fifth that an
  // in-memory record reads "Created" and still shows its path.
  struct Case {
    std::uint32_t state;
    const char16_t* status;
    const char16_t* path;
  } cases[] = {
      {GxDbImage::kFound | GxDbImage::kLoaded, u"Loaded", u"/nowhere/a.png"},
      {GxDbImage::kFound, u"Unloaded", u"/nowhere/a.png"},
      {0, u"Not found", u"/nowhere/a.png"},
      {GxDbImage::kFound | GxDbImage::kLoaded | GxDbImage::kEmbedded, u"Loaded", u"Embedded"},
      {GxDbImage::kInMemory | GxDbImage::kFound, u"Created", u"/nowhere/a.png"},
  };
  for (const Case& c : cases) {
    file.state = c.state;
    EXPECT_EQ(ImageStatusText(file), c.status) << c.state;
    EXPECT_EQ(ImagePathText(file), c.path) << c.state;
  }
  // The flags of the last case, in memory and found, are still set; both size texts go by the
  // missing pixel data instead.
  EXPECT_EQ(ImageFileSizeText(file), u"0 Kb") << "no pixels";
  EXPECT_EQ(ImageSizeText(file), u"0");

  // 10 and 2 are chosen because they order differently as numbers and as texts: "10" would come
  // before "2".
  small->useCount = 10;
  four->useCount = 2;
  EXPECT_LT(CompareImages(*four, *small, 0, true), 0) << "names ignore case";
  EXPECT_GT(CompareImages(*small, *four, 4, true), 0) << "counts are numbers, not texts";
  EXPECT_LT(CompareImages(*small, *four, 4, false), 0);
  // The file sizes differ, 1 Kb against 4 Kb, yet column 2 has no order of its own and compares as
  // equal.
  EXPECT_EQ(CompareImages(*small, *four, 2, true), 0);

  // A stored 0 stands for "use the default", which is 100 for column 2 and 50 for column 4; the 77
  // is returned as stored.
  gx::Library().imagesDialog.columns = {0, 0, 0, 0, 0, 77};
  EXPECT_EQ(ImageColumnWidth(2), 100);
  EXPECT_EQ(ImageColumnWidth(4), 50);
  EXPECT_EQ(ImageColumnWidth(5), 77);
}

// Walks one file through add, unload and reload in a single opening of the manager, then opens it
// again to add the same file a second time.
TEST_F(ImageManagerTest, APngAddedFromTheCommandLineUnloadsAndReloads) {
  ASSERT_TRUE(gx::raster::ImageLibLoadFile("libfreeimage.so.3")) << "libfreeimage-dev is a build dependency";
  const std::u16string png = WritePng(QStringLiteral("tiny.png"));
  QString title;
  QStringList afterAdd, afterUnload, afterReload;
  WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    QWidget* grid = Grid(d);
    // Both replies must be waiting before the click: the Add button opens its menu, and the choice
    // opens the file dialog, before Click returns.
    menu.answers = {1};
    files.answers = {png};
    dt::Click(d, 104);
    ASSERT_EQ(G().DisplayCount(), 1);
    for (int c = 0; c < 6; ++c) afterAdd << Cell(0, c);
    Select(grid, 0);
    // Unload works on the selected row, hence the Select before it, and the same goes for Reload
    // below.
    dt::Click(d, 108);
    for (int c = 0; c < 4; ++c) afterUnload << Cell(0, c);
    Select(grid, 0);
    files.answers = {png};
    dt::Click(d, 107);
    for (int c = 0; c < 4; ++c) afterReload << Cell(0, c);
    dt::Click(d, 8);
  });
  Type("IMAGE");
  Enter();
  EXPECT_EQ(win->RunningCommand(), nullptr) << "closed without Insert: the command ends";
  // The title was read as the window opened, before the image was added, so it counts no images.
  EXPECT_EQ(title, QStringLiteral("Images  (0)"));
  // An ASSERT that fails inside the callback leaves only the callback, so the size is checked here
  // before the entries are indexed.
  ASSERT_EQ(afterAdd.size(), 6);
  EXPECT_EQ(afterAdd[0], QStringLiteral("tiny")) << "named after the file";
  EXPECT_EQ(afterAdd[1], QStringLiteral("Loaded"));
  // The bit depth is left open, as it depends on how the library decodes the file.
  EXPECT_TRUE(afterAdd[3].startsWith(QStringLiteral("8 x 4 x "))) << afterAdd[3].toStdString();
  EXPECT_EQ(afterAdd[5], QString::fromStdU16String(png));
  // Unloading frees the pixels and so empties both size texts, while the record stays in the list
  // under its name.
  EXPECT_EQ(afterUnload, (QStringList{"tiny", "Unloaded", "0 Kb", "0"}));
  ASSERT_EQ(afterReload.size(), 4);
  EXPECT_EQ(afterReload[1], QStringLiteral("Loaded"));
  ASSERT_EQ(files.asked.size(), 2u);
  EXPECT_EQ(files.asked[1].path, png) << "reload offers the saved path";

  ASSERT_EQ(drawing.Images().Count(), 1u);
  auto* record = static_cast<GxDbImage*>(drawing.Images().First());
  EXPECT_EQ(record->Name(), u"tiny");
  EXPECT_EQ(record->Path(), png);
  EXPECT_TRUE(record->state & GxDbImage::kLoaded);
  int w = 0, h = 0;
  // Measured on the picture itself, to show that the reload brought the pixels back and not just
  // the flag.
  ASSERT_TRUE(GetPicturePixelSize(record->picture, w, h));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);

  // The same file again is left out without a word.
  WhenModal([&](QWidget* d) {
    menu.answers = {1};
    files.answers = {png};
    dt::Click(d, 104);
    dt::Click(d, 8);
  });
  // Emptied ahead of the command, because the callback queued above does not run until the command
  // opens the window.
  boxes.asked.clear();
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  EXPECT_EQ(drawing.Images().Count(), 1u);
  EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(ImageManagerTest, TheExportedLoaderAsksForAFileWhenGivenNone) {
  const std::u16string png = WritePng(QStringLiteral("asked.png"));
  ASSERT_TRUE(gx::raster::ImageLibLoadFile("libfreeimage.so.3"));
  // A record can be made for a path that does not exist; it has no picture until a load succeeds.
  GxDbImage* record = drawing.Images().AddFromFile(u"later", u"/nowhere/later.png");
  ASSERT_NE(record, nullptr);
  GXHANDLE handle = gx::HandleOf(static_cast<const CQvObject*>(record));
  // No answer from the file dialog means cancelled: the loader returns 0 and must leave the
  // record's path alone.
  files.answers = {std::nullopt};
  EXPECT_EQ(gxImageLoad(handle, nullptr, nullptr), 0) << "cancelled";
  EXPECT_EQ(record->Path(), u"/nowhere/later.png") << "left as it was";
  files.answers = {png};
  ASSERT_EQ(gxImageLoad(handle, nullptr, nullptr), 1);
  // Both calls opened a dialog, the cancelled one too, so the second call is entry 1.
  ASSERT_EQ(files.asked.size(), 2u);
  EXPECT_EQ(files.asked[1].defaultExt, u"bmp");
  EXPECT_EQ(record->Path(), png);
  int w = 0, h = 0;
  ASSERT_TRUE(GetPicturePixelSize(record->picture, w, h));
  EXPECT_EQ(w, 8);
}

// The picture is 6 by 60, one tenth as wide as it is high. Fitted into a preview 200 pixels high,
// it would cover 20 pixels around the middle, so a point at x = 2 lies on the empty side.
TEST_F(ImageManagerTest, ThePreviewShowsTheChosenImageFittedAndCentred) {
  // A tall dark picture: it fills the preview's height and leaves the sides empty.
  ASSERT_NE(MemoryImage(u"tall", 60), nullptr);
  QImage shown, unloaded;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Grid(d);
    Select(grid, 0);
    // grab() paints the widget into an image at once, so there is no need to wait for a paint
    // event.
    shown = Child<QWidget>(d, 102)->grab().toImage();
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  ASSERT_FALSE(shown.isNull());
  const int w = shown.width(), h = shown.height();
  EXPECT_EQ(shown.pixelColor(w / 2, h / 2), QColor(7, 7, 7)) << "the picture's own colour in the middle";
  EXPECT_EQ(shown.pixelColor(w / 2, 1), QColor(7, 7, 7)) << "full height";
  EXPECT_NE(shown.pixelColor(2, h / 2), QColor(7, 7, 7)) << "the sides stay button face";
}

TEST_F(ImageManagerTest, DeleteAsksOnlyForAnImageInUseAndErasesItsReferences) {
  GxDbImage* used = MemoryImage(u"used");
  GxDbImage* loose = MemoryImage(u"loose");
  ASSERT_TRUE(used && loose);
  // Adding the reference raises the record's use count to 1, which is what makes Delete ask.
  GxDbImageRef* ref = AddImageRef(ms, used, {0, 0}, 10, 0, true);
  ASSERT_NE(ref, nullptr);
  QStringList refs, afterNo, afterYes;
  int questions = 0;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Grid(d);
    refs = Column(grid, 4);
    Select(grid, RowOf(grid, "used"));
    boxes.answers = {gx::kIdNo};
    dt::Click(d, 106);
    afterNo = Column(grid, 0);
    Select(grid, RowOf(grid, "used"));
    boxes.answers = {gx::kIdYes};
    dt::Click(d, 106);
    afterYes = Column(grid, 0);
    // Counted before the unused image is deleted. The log still holds two entries at the end,
    // which proves that the last deletion asked nothing.
    questions = int(boxes.asked.size());
    Select(grid, RowOf(grid, "loose"));
    dt::Click(d, 106);
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  EXPECT_EQ(refs, (QStringList{"0", "1"})) << "loose, used: counts are current";
  EXPECT_EQ(afterNo, (QStringList{"loose", "used"}));
  EXPECT_EQ(afterYes, (QStringList{"loose"}));
  EXPECT_EQ(questions, 2);
  ASSERT_EQ(boxes.asked.size(), 2u) << "an image nobody uses goes at once";
  EXPECT_EQ(boxes.asked[0].text, u"The image is used,\ndelete all references?");
  // Erasing marks the reference and keeps the object, so the pointer can still be read here.
  EXPECT_TRUE(ref->IsErased());
  EXPECT_EQ(drawing.Images().Count(), 0u);
}

// "Delete" and "Yes" for an image in use is one undo step: undo gives back the
// image with its reference shown, redo takes both again.
TEST_F(ImageManagerTest, DeletingAnImageInUseUndoesWithItsReferences) {
  GxDbImage* used = MemoryImage(u"used");
  ASSERT_NE(used, nullptr);
  GxDbImageRef* ref = AddImageRef(ms, used, {0, 0}, 10, 0, true);
  ASSERT_NE(ref, nullptr);
  WhenModal([&](QWidget* d) {
    Select(Grid(d), RowOf(Grid(d), "used"));
    boxes.answers = {gx::kIdYes};
    dt::Click(d, 106);
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  ASSERT_EQ(drawing.Images().Count(), 0u);
  ASSERT_TRUE(ref->IsErased());
  GXHANDLE d = gx::HandleOf(static_cast<const void*>(&drawing));
  // In gxDrwUndo 0 undoes and 1 redoes. The second round checks that a redo leaves a step that can
  // be undone again in full.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(gxDrwUndo(d, 0), 1);
    // Compares pointers: undo must bring back the very same record, since the reference still
    // points to it.
    EXPECT_EQ(drawing.Images().FindByName(u"used"), used);
    EXPECT_FALSE(ref->IsErased()) << "the reference shows again";
    ASSERT_EQ(gxDrwUndo(d, 1), 1);
    EXPECT_EQ(drawing.Images().Count(), 0u);
    EXPECT_TRUE(ref->IsErased());
  }
}

// Undo of a change of a picture read from a file leaves it what it was: found
// (the list reads it as loaded, and Unload frees it), and its references fit the
// picture given back when the manager next refits them.
TEST_F(ImageManagerTest, UndoOfAPictureChangeKeepsItsFileStateAndRefitsItsReferences) {
  ASSERT_TRUE(gx::raster::ImageLibLoadFile("libfreeimage.so.3"));
  // Writes a plain PNG of the given size, so that two pictures of different shape can take turns
  // in one record.
  const auto png = [&](const QString& name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 40));
    const QString path = QDir(dir.path()).filePath(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path.toStdU16String();
  };
  // The shapes are the point: 8 by 4 makes a fitted reference twice as wide as high, 4 by 4 makes
  // it square.
  const std::u16string wide = png("wide.png", 8, 4), square = png("square.png", 4, 4);
  GxDbImage* record = drawing.Images().AddFromFile(u"wide", wide);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->state & GxDbImage::kFound);
  // 80 by 40 already has the shape of the wide picture, so a change of shape later can come only
  // from a refit.
  GxDbImageRef* ref = AddImageRef(ms, record, {0, 0}, 80, 40, true);
  ASSERT_NE(ref, nullptr);
  GXHANDLE d = gx::HandleOf(static_cast<const void*>(&drawing));
  GXHANDLE image = gx::HandleOf(static_cast<const CQvObject*>(record));

  // A pixel put undone: the list still reads the file's picture as loaded, and Unload frees it.
  drawing.Undo().BeginGroup();
  // Put between BeginGroup and EndGroup, so that the single undo below takes it back as one step.
  ASSERT_EQ(gxImageSetPixelRGB(image, 0, 0, 1, 2, 3), 1);
  drawing.Undo().EndGroup();
  ASSERT_EQ(gxDrwUndo(d, 0), 1);
  QString status, unloaded;
  WhenModal([&](QWidget* dlg) {
    // Read before the unload, as it has to show the state that undo left behind.
    status = Cell(RowOf(Grid(dlg), "wide"), 1);
    Select(Grid(dlg), RowOf(Grid(dlg), "wide"));
    dt::Click(dlg, 108);
    unloaded = Cell(RowOf(Grid(dlg), "wide"), 1);
    Select(Grid(dlg), RowOf(Grid(dlg), "wide"));
    // Reload asks for a file, so the same path is given again; the second half needs the picture
    // back in the record.
    files.answers = {wide};
    dt::Click(dlg, 107);
    dlg->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  EXPECT_EQ(status, QStringLiteral("Loaded"));
  EXPECT_EQ(unloaded, QStringLiteral("Unloaded"));
  ASSERT_TRUE(record->state & GxDbImage::kLoaded) << "loaded again";

  // A square picture loaded and fitted, then undone: the next refit gives the
  // reference the wide picture's shape again.
  drawing.Undo().BeginGroup();
  // With a path given, the loader takes that file without opening a dialog.
  ASSERT_EQ(gxImageLoad(image, square.c_str(), nullptr), 1);
  drawing.Undo().EndGroup();
  // References get their new size in this call and not in the load itself. It is therefore
  // repeated after the undo and after the redo, before the sizes are compared.
  drawing.RefreshChangedImages();
  ASSERT_DOUBLE_EQ(ref->width, ref->height) << "fitted to the square picture";
  ASSERT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_EQ(record->Path(), wide);
  EXPECT_TRUE(record->state & GxDbImage::kFound);
  drawing.RefreshChangedImages();
  // 8 / 4 = 2, the shape of the wide picture.
  EXPECT_DOUBLE_EQ(ref->width, 2 * ref->height) << "fitted to the wide picture given back";
  ASSERT_EQ(gxDrwUndo(d, 1), 1);
  drawing.RefreshChangedImages();
  EXPECT_DOUBLE_EQ(ref->width, ref->height) << "redo gives the square picture back";
}

TEST_F(ImageManagerTest, ASecondClickOnTheNameRenamesAndTakenNamesAreRefused) {
  ASSERT_TRUE(MemoryImage(u"alpha") && MemoryImage(u"Beta"));
  // Two separate clicks on the name open the editor. ClickCell waits after each, because a quick
  // pair would be a double click, which inserts the image. False means that the row was not found
  // or no editor opened; it says nothing about whether the new name was accepted.
  auto rename = [](QWidget* grid, const QString& from, const QString& to) {
    const int row = RowOf(grid, from);
    if (row < 0) return false;
    ClickCell(grid, row, 0);
    ClickCell(grid, row, 0);
    auto* editor = grid->findChild<QLineEdit*>(QStringLiteral("102"));
    if (!editor || !editor->isVisible()) return false;
    editor->setText(to);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
  };
  bool firstClickEdits = true;
  QStringList names;
  bool edited[3] = {};
  WhenModal([&](QWidget* d) {
    QWidget* grid = Grid(d);
    ClickCell(grid, RowOf(grid, "alpha"), 0);
    // A single click must select without opening the editor.
    firstClickEdits = G().IsEditOpen();
    ClickCell(grid, RowOf(grid, "alpha"), 2);  // another column forgets the click
    // "BETA" is taken by "Beta", as names are compared without case. The refusal leaves the row as
    // "alpha", which the next call needs to find it.
    edited[0] = rename(grid, "alpha", "BETA");
    // Refused as well: the name is taken by the record itself in another case. The last rename
    // shows it, because it still finds the row under the exact name "alpha".
    edited[1] = rename(grid, "alpha", "ALPHA");
    edited[2] = rename(grid, "alpha", "gamma");
    names = Column(grid, 0);
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  EXPECT_FALSE(firstClickEdits);
  EXPECT_TRUE(edited[0] && edited[1] && edited[2]);
  EXPECT_EQ(names, (QStringList{"gamma", "Beta"})) << "renamed in place; the order stays until the list is filled again";
  EXPECT_NE(drawing.Images().FindByName(u"gamma"), nullptr);
  EXPECT_NE(drawing.Images().FindByName(u"Beta"), nullptr);
}

TEST_F(ImageManagerTest, EmbeddingIsOfferedForImagesNotEmbeddedAndTakesOnlyLoadedOnes) {
  GxDbImage* made = MemoryImage(u"made");
  GxDbImage* missing = drawing.Images().AddFromFile(u"missing", u"/nowhere/missing.png");
  ASSERT_TRUE(made && missing);
  std::vector<std::vector<GxMenuItem>> shown;
  QStringList paths;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Grid(d);
    RightClick(grid, RowOf(grid, "made"), {11});
    // Opened and closed without a choice, just to record the menu of an image that is now
    // embedded.
    RightClick(grid, RowOf(grid, "made"), {0});
    // The command is chosen for a record without pixels, which must stay as it is.
    RightClick(grid, RowOf(grid, "missing"), {11});
    paths = Column(grid, 5);
    shown = menu.shown;
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  ASSERT_EQ(shown.size(), 3u);
  // Checked on the first menu, shown before the image was embedded; the second is the same row
  // afterwards.
  EXPECT_EQ(shown[0].front().id, 11);
  EXPECT_EQ(shown[0].front().text, u"Embed into the drawing");
  EXPECT_EQ(shown[0].back().id, 5) << "Exit ends every menu";
  EXPECT_NE(shown[1].front().id, 11) << "not offered once embedded";
  EXPECT_TRUE(made->state & GxDbImage::kEmbedded);
  EXPECT_FALSE(missing->state & GxDbImage::kEmbedded) << "no pixels to keep";
  EXPECT_EQ(paths, (QStringList{"Embedded", "/nowhere/missing.png"}));
}

// The list is the grid list: the header of the reference counts sorts by them, a
// second click on it reverses the order; a double click on a row inserts its image.
TEST_F(ImageManagerTest, TheCountHeaderSortsBothWaysAndADoubleClickInserts) {
  GxDbImage* twice = MemoryImage(u"a_twice");
  GxDbImage* once = MemoryImage(u"b_once");
  ASSERT_TRUE(twice && once && MemoryImage(u"c_none"));
  // Two references, one and none give the three images different counts, so the sorted order is
  // unambiguous.
  for (int i = 0; i < 2; ++i) ASSERT_NE(AddImageRef(ms, twice, {0, 0}, 10, 0, true), nullptr);
  ASSERT_NE(AddImageRef(ms, once, {0, 0}, 10, 0, true), nullptr);
  QStringList byName, up, down;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Grid(d);
    byName = Column(grid, 0);
    // The x of the count column and y = 10, the middle of the 20-pixel header.
    const QPoint header(CellPoint(0, 4).x(), 10);
    QTest::mouseClick(grid, Qt::LeftButton, {}, header);
    up = Column(grid, 0);
    // Without the wait the second click would arrive as a double click and not as a second sort.
    QTest::qWait(qApp->doubleClickInterval() + 50);
    QTest::mouseClick(grid, Qt::LeftButton, {}, header);
    down = Column(grid, 0);
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellPoint(RowOf(grid, "b_once"), 1));
    QTest::qWait(qApp->doubleClickInterval() + 50);
    // The double click closes the window with the Insert code, so no close call follows.
    QTest::mouseDClick(grid, Qt::LeftButton, {}, CellPoint(RowOf(grid, "b_once"), 1));
  });
  // The dialog is called directly, because the end code is checked here and the command would go
  // on to use it.
  EXPECT_EQ(ImagesDialog(*win), kImagesInsert);
  EXPECT_EQ(byName, (QStringList{"a_twice", "b_once", "c_none"}));
  EXPECT_EQ(up, (QStringList{"c_none", "b_once", "a_twice"}));
  EXPECT_EQ(down, (QStringList{"a_twice", "b_once", "c_none"}));
  EXPECT_EQ(drawing.Images().Current(), once) << "the double-clicked image is the one to insert";
}

TEST_F(ImageManagerTest, PastedAndScannedPicturesBecomeRecordsOrSayWhyNot) {
  PictureClipboard clipboard;
  SetClipboardService(&clipboard);
  FixedScanner scanner;
  SetScannerService(&scanner);
  const std::u16string saved = QDir(dir.path()).filePath(QStringLiteral("pasted.bmp")).toStdU16String();
  std::vector<std::u16string> messages;
  WhenModal([&](QWidget* d) {
    // Nothing on the clipboard.
    menu.answers = {3};
    dt::Click(d, 104);
    // A picture kept in the drawing.
    clipboard.picture = GxRasterImage{3, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 1, 2, 3}};
    boxes.answers = {gx::kIdNo};
    menu.answers = {3};
    dt::Click(d, 104);
    // Into a file, but the save dialog is cancelled.
    boxes.answers = {gx::kIdYes};
    files.answers = {std::nullopt};
    menu.answers = {3};
    dt::Click(d, 104);
    // Into a file that is then added.
    boxes.answers = {gx::kIdYes};
    files.answers = {saved};
    menu.answers = {3};
    dt::Click(d, 104);
    // Two scanned pages, both kept in the drawing.
    for (int i = 0; i < 2; ++i) {
      scanner.pictures.push_back(std::make_unique<CQvDib>());
      scanner.pictures.back()->Create(4, 4, 24);
    }
    // One answer for each page, as every scanned picture asks its own question.
    boxes.answers = {gx::kIdNo, gx::kIdNo};
    menu.answers = {2};
    dt::Click(d, 104);
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  // The order of the boxes: 0 is the empty clipboard, 1 the question answered No, 2 the one
  // answered Yes, 3 the error after the cancelled save, and then come the questions for the saved
  // file and the two pages.
  for (const auto& a : boxes.asked) messages.push_back(a.text);
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[0], u"Clipboard don't contain raster image");
  EXPECT_EQ(messages[1], u"Do you want to save the image into a file?");
  EXPECT_EQ(messages[3], u"Error AddImage") << "the save dialog was cancelled";
  auto* pasted = static_cast<GxDbImage*>(drawing.Images().FindByName(u"Clipboard_01"));
  ASSERT_NE(pasted, nullptr);
  EXPECT_TRUE(pasted->state & GxDbImage::kEmbedded);
  int w = 0, h = 0;
  ASSERT_TRUE(GetPicturePixelSize(pasted->picture, w, h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  const auto* dib = static_cast<const CQvDib*>(pasted->picture);
  std::uint8_t r = 0, g = 0, b = 0;
  // With two rows, row 1 in memory is the top one, so its first pixel must be the red of the
  // clipboard picture.
  dib->GetPixel24(0, 1, r, g, b);  // the top row is the last one in memory
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  auto* filed = static_cast<GxDbImage*>(drawing.Images().FindByName(u"pasted"));
  ASSERT_NE(filed, nullptr) << "named after the file it was saved to";
  EXPECT_EQ(filed->Path(), saved);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdU16String(saved)));
  EXPECT_NE(drawing.Images().FindByName(u"Scan_01"), nullptr);
  EXPECT_NE(drawing.Images().FindByName(u"Scan_02"), nullptr);
  // Clipboard_01, pasted, Scan_01 and Scan_02; the two failed pastes added nothing.
  EXPECT_EQ(drawing.Images().Count(), 4u);
}

// SANE reads its configuration from SANE_CONFIG_DIR: only the backends listed in
// the test's own dll.conf are offered. SANE keeps the first folder it was given
// for the process, so every test writes into the same one.
class SaneConfig {
 public:
  // Create it before the scan and keep it alive until the command has returned: the destructor
  // puts the environment back, and the scanner is looked for while the command runs.
  SaneConfig(const QByteArray& backends, const QByteArray& testConf) : old_(qgetenv("SANE_CONFIG_DIR")) {
    // The test backend keeps its configuration path in a block it never frees and
    // is unloaded at sane_exit; kept mapped, the block stays reachable for the
    // leak checker.
    static void* keep = dlopen("libsane-test.so.1", RTLD_NOW | RTLD_NODELETE) ?: dlopen(
        "/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
    (void)keep;
    // Static, so its path is the same for every instance; the two files in it are rewritten each
    // time.
    static QTemporaryDir folder;
    Write(folder.path() + "/dll.conf", backends);
    Write(folder.path() + "/test.conf", testConf);
    qputenv("SANE_CONFIG_DIR", folder.path().toUtf8());
  }
  ~SaneConfig() {
    // qgetenv gives an empty array both for an unset and for an empty variable; either way it ends
    // up unset.
    if (old_.isEmpty()) qunsetenv("SANE_CONFIG_DIR");
    else qputenv("SANE_CONFIG_DIR", old_);
  }

 private:
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // WriteOnly truncates, so nothing of the previous test's configuration stays behind.
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
  QByteArray old_;
};

TEST_F(ImageManagerTest, WithoutAScannerTheUserHearsWhyAndTheManagerStays) {
  // An empty dll.conf names no backend, so there is no device to find.
  SaneConfig none("", "");
  bool stillOpen = false;
  WhenModal([&](QWidget* d) {
    menu.answers = {2};
    dt::Click(d, 104);
    // Read inside the callback, right after the failed scan, because the window is gone once the
    // command returns.
    stillOpen = d->isVisible();
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"No scanner found");
  EXPECT_EQ(boxes.asked[0].type, unsigned(gx::kMbOk | gx::kMbIconError));
  EXPECT_EQ(drawing.Images().Count(), 0u);
}

TEST_F(ImageManagerTest, APageFromTheSaneTestScannerBecomesAnImage) {
  // One colour device drawing its colour pattern at 50 dpi.
  SaneConfig test("test\n",
                  "number_of_devices 1\nmode Color\ndepth 8\nresolution 50\ntest-picture \"Color pattern\"\n");
  QStringList sources;
  WhenModal([&](QWidget* d) {
    boxes.answers = {gx::kIdNo};
    menu.answers = {2};
    // Queued before the click, since the question about the paper source opens while the click is
    // handled.
    AnswerSource(d, QStringLiteral("Flatbed"), sources);
    dt::Click(d, 104);
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  EXPECT_EQ(sources, (QStringList{QStringLiteral("Flatbed"), QStringLiteral("Automatic Document Feeder")}));
  // The icon sits in the bits 0xF0 of a box type. Masking them lets the question about saving pass
  // and catches error boxes alone.
  for (const auto& a : boxes.asked) EXPECT_NE(a.type & 0xF0u, unsigned(gx::kMbIconError)) << std::string(a.text.begin(), a.text.end());
  auto* scan = static_cast<GxDbImage*>(drawing.Images().FindByName(u"Scan_01"));
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(drawing.Images().Count(), 1u) << "a flatbed gives one page";
  EXPECT_TRUE(scan->state & GxDbImage::kEmbedded);
  const auto* dib = static_cast<const CQvDib*>(scan->picture);
  ASSERT_TRUE(dib && dib->IsValid());
  // Only a lower bound: the page size belongs to the test device, and it is enough that a real
  // page arrived.
  EXPECT_GT(dib->Width(), 50);
  EXPECT_GT(int(dib->RowCount()), 50);
  // A colour pattern: more than one colour on the page.
  std::uint8_t r0 = 0, g0 = 0, b0 = 0, r = 0, g = 0, b = 0;
  dib->GetPixel24(0, 0, r0, g0, b0);
  bool differs = false;
  // Compares the middle row with the pixel at (0, 0) and stops at the first difference; a blank
  // page would give none.
  for (int x = 0; x < dib->Width() && !differs; ++x) {
    dib->GetPixel24(x, int(dib->RowCount()) / 2, r, g, b);
    differs = r != r0 || g != g0 || b != b0;
  }
  EXPECT_TRUE(differs);
}

TEST_F(ImageManagerTest, ADocumentFeederGivesEveryPageItHolds) {
  // The test device's feeder holds ten pages.
  SaneConfig test("test\n", "number_of_devices 1\nmode Gray\ndepth 8\nresolution 25\n");
  QStringList sources;
  WhenModal([&](QWidget* d) {
    // Ten pages ask ten questions; the two spare answers keep an extra page from running out of
    // replies, so the count below would show it.
    boxes.answers.assign(12, gx::kIdNo);
    menu.answers = {2};
    AnswerSource(d, QStringLiteral("Automatic Document Feeder"), sources);
    dt::Click(d, 104);
    d->close();
  });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  ASSERT_FALSE(sources.isEmpty());
  for (const auto& a : boxes.asked)
    EXPECT_NE(a.type & 0xF0u, unsigned(gx::kMbIconError)) << "an empty feeder ends the scan quietly: "
                                                             << std::string(a.text.begin(), a.text.end());
  EXPECT_EQ(drawing.Images().Count(), 10u);
  // The tenth page also shows the number running on into two digits.
  EXPECT_NE(drawing.Images().FindByName(u"Scan_10"), nullptr);
}

// A feeder found empty at its first page, and a page the device fails to send,
// end the scan without an image and without an error box: the manager stays.
TEST_F(ImageManagerTest, AnEmptyFeederOrAFailedPageEndsTheScanQuietly) {
  const struct {
    const char* source;
    const char* status;
  } cases[] = {
      {"Automatic Document Feeder", "SANE_STATUS_NO_DOCS"},
      {"Flatbed", "SANE_STATUS_IO_ERROR"},
      {"Automatic Document Feeder", "SANE_STATUS_IO_ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.status);
    // The read-status-code line makes the test device answer a read with the given status instead
    // of page data.
    SaneConfig test("test\n", QByteArray("number_of_devices 1\nmode Gray\ndepth 8\nresolution 25\nread-status-code \"") +
                                  c.status + "\"\n");
    // The log belongs to the fixture and would otherwise carry boxes over from the round before.
    boxes.asked.clear();
    QStringList sources;
    bool stillOpen = false;
    WhenModal([&](QWidget* d) {
      boxes.answers.assign(12, gx::kIdNo);
      menu.answers = {2};
      AnswerSource(d, QString::fromUtf8(c.source), sources);
      dt::Click(d, 104);
      stillOpen = d->isVisible();
      d->close();
    });
    win->ExecCommand(CCmd_IMAGE::kId, 0);
    ASSERT_FALSE(sources.isEmpty());
    EXPECT_TRUE(stillOpen);
    for (const auto& a : boxes.asked)
      EXPECT_NE(a.type & 0xF0u, unsigned(gx::kMbIconError)) << std::string(a.text.begin(), a.text.end());
    // The drawing is shared by the three rounds, so this also shows that none of them left a
    // record.
    EXPECT_EQ(drawing.Images().Count(), 0u);
  }
}

TEST_F(ImageManagerTest, TheWindowKeepsItsMinimumAndItsColumnsAndEndCodes) {
  // The settings are process-wide and may hold widths from another test, so they are set to known
  // values first.
  gx::Library().imagesDialog.columns = {0, 0, 0, 0, 0, 0};
  gx::Library().imagesDialog.w = 600;
  ASSERT_TRUE(MemoryImage(u"one"));
  int sizeColumn = 0;
  QSize small;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Grid(d);
    ASSERT_NE(grid, nullptr);
    sizeColumn = G().GetColumn(2)->width;
    // Changed in the grid while the window is open; it should reach the settings when the window
    // closes.
    G().GetColumn(5)->SetWidth(123);
    // Well below the minimum of 399, so the window has to refuse it in both directions.
    d->resize(200, 200);
    small = d->size();
    dt::Click(d, 109);
  });
  EXPECT_EQ(ImagesDialog(*win), 17);
  EXPECT_EQ(sizeColumn, 100) << "a stored 0 opens at the default";
  EXPECT_GE(small.width(), kImagesMinSide);
  EXPECT_GE(small.height(), kImagesMinSide);
  EXPECT_EQ(gx::Library().imagesDialog.columns[5], 123) << "widths go back to the settings";

  // The remaining two ways out, each in a fresh window: the close box gives 16 and Esc gives 2,
  // which callers can tell from the 17 of Insert.
  WhenModal([&](QWidget* d) { d->close(); });
  EXPECT_EQ(ImagesDialog(*win), kImagesExit) << "the close box";
  WhenModal([&](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(ImagesDialog(*win), kImagesClosed);
}

TEST_F(ImageManagerTest, ThePropertyRowsOfAnImageReferenceOpenTheManager) {
  GxDbImage* image = MemoryImage(u"shown");
  GxDbImageRef* ref = AddImageRef(ms, image, {0, 0}, 10, 0, true);
  ASSERT_NE(ref, nullptr);
  // The sheet builds its rows from the selection, so the reference is selected before Update.
  ms->SelectEntity(ref, true);
  GxPropSheet sheet;
  sheet.SetOwner(win.get());
  sheet.Update(true);
  GxPropInfo extra;
  // Row 4402 is added by hand; the other two ids in the loop have to come from the sheet's own
  // rows for an image reference.
  extra.Set(4402, kPkEdit, u"Images", 0);
  sheet.AddRow(extra, nullptr, 0);
  for (std::int64_t id : {4402, 5551, 5573}) {
    // Stays -1 when no row has the id, which the ASSERT below reports before the row is used.
    int row = -1;
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Rows()[std::size_t(i)].id == id) row = i;
    ASSERT_GE(row, 0) << id;
    QString title;
    WhenModal([&](QWidget* d) {
      title = d->windowTitle();
      dt::Click(d, 8);
    });
    sheet.RowAction(row);
    EXPECT_EQ(title, QStringLiteral("Images  (1)")) << id;
  }
  // The sheet lets go of the window before both are destroyed.
  sheet.SetOwner(nullptr);
}

// The boxes that showed, by title and size.
class ShownProgressBoxes : public QObject {
 public:
  // A filter on the application sees the events of its widgets, so the box is caught although it
  // opens and closes within one command.
  ShownProgressBoxes() { qApp->installEventFilter(this); }
  ~ShownProgressBoxes() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (e->type() == QEvent::Show && w && w->objectName() == QStringLiteral("ProgressBox")) {
      // Title and size are copied at the moment of showing, as the box may be gone when the test
      // looks.
      shown.push_back({w->windowTitle(), w->size()});
      QWidget* active = QApplication::activeWindow();
      // The centres may differ by up to 4 pixels, horizontal and vertical distance added, which
      // leaves room for rounding.
      overActive.push_back(active && w->parentWidget() == active &&
                           (w->frameGeometry().center() - active->frameGeometry().center()).manhattanLength() <= 4);
    }
    // False passes the event on, so watching does not change how the box behaves.
    return false;
  }
  std::vector<std::pair<QString, QSize>> shown;
  std::vector<bool> overActive;  // owned by the active window and centred over it
};

// Opening a big raster image from the window's command shows the "Loading image..."
// box titled with the file's name over the active window while the file is read,
// a file that cannot be read as well; the focus goes back where it was.
TEST_F(ImageManagerTest, OpeningABigRasterImageShowsItsLoadingBox) {
  RegisterBigRasterEntity();
  // Installs the process-wide maker of the loading box; it is taken out again at the end of this
  // test, as TearDown does not do it.
  InstallBriLoadBox();
  CBriImage image;
  ASSERT_TRUE(image.Create(0, 0, 1, 300, 200));
  const std::u16string good = QDir(dir.path()).filePath(QStringLiteral("survey.bri")).toStdU16String();
  ASSERT_TRUE(image.SaveFile(good));
  const std::u16string bad = QDir(dir.path()).filePath(QStringLiteral("broken.bri")).toStdU16String();
  {
    QFile f(QString::fromStdU16String(bad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists and can be opened but holds no valid image, so the failure comes during the
    // read, with the box already showing.
    f.write("not a tiled image");
  }
  const struct {
    std::u16string path;
    const char* title;
  } cases[] = {{good, "survey.bri"}, {bad, "broken.bri"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Taken before the command, so the focus afterwards can be compared with it.
    QWidget* focused = QApplication::focusWidget();
    files.answers = {c.path};
    // A reply for the message box, in case the file cannot be read.
    boxes.answers = {gx::kIdOk};
    // Created anew in each round, so the list starts empty and the filter is gone when the round
    // ends.
    ShownProgressBoxes boxesShown;
    win->ExecCommand(244);
    ASSERT_EQ(boxesShown.shown.size(), 1u);
    EXPECT_EQ(boxesShown.shown[0].first, QString::fromUtf8(c.title));
    EXPECT_EQ(boxesShown.shown[0].second, QSize(370, 110));
    EXPECT_TRUE(boxesShown.overActive[0]);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    // A closed box may still exist as a hidden widget, so the check is for visible ones.
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->objectName() == QStringLiteral("ProgressBox") && w->isVisible()) << "the box closed";
    if (c.path == good) {
      EXPECT_EQ(ms->CountEntities(), 1);
    }
  }
  SetBriLoadBoxMaker(nullptr);
}

}  // namespace
}  // namespace gx::dlg
