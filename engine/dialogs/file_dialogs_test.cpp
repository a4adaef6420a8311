// The drawing file dialogs, the recent-files dialog and the plug-ins dialog: their
// tables and texts without windows, then the dialogs driven as a user would.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/api/library_settings.h"
#include "engine/api/plugin_host.h"
#include "engine/api/recent_files.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/file_dialogs.h"
#include "engine/dialogs/plugins_dialog.h"
#include "engine/dialogs/recent_files_dialog.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;
namespace fs = std::filesystem;

// Each text is a whole "description|pattern|" piece, so joining them gives the filter list. The
// list builders write filterIndex into the table they are given, which is why tests take a fresh
// copy. The ten-character extension exercises the comparison of the first 7 characters.
std::vector<GxFileFilter> Table() {
  return {{0, u"vxl", u"Vextral drawing  (*.vxl)|*.vxl|"},
          {0, u"dxf", u"AutoCAD DXF (*.dxf)|*.dxf|"},
          {0, u"svg", u"SVG (*.svg)|*.svg|"},
          {0, u"longextens", u"Long (*.longextens)|*.longextens|"}};
}

// Encodes a real BMP in memory through Qt, so the damage cases can start from a well-formed file
// image. One solid colour lets a test check a single pixel without caring whether rows are stored
// bottom up.
std::vector<std::uint8_t> BmpOf(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return {bytes.begin(), bytes.end()};
}

// Stores v low byte first, the order BMP headers use: 1000 at offset 22 becomes E8 03 00 00. There
// is no range check, so at + 3 must lie inside b.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An unknown or empty type falls back to entry 1. For longextXYZ the first 7 characters, longext,
// equal those of longextens, so entry 4 is taken and its own full extension is returned, not the
// text asked for.
TEST(OpenFilterList, TheDefaultTypePreselectsItsEntryElseTheNativeOne) {
  const struct {
    const char16_t* type;
    int index;
    const char16_t* ext;
  } cases[] = {{u"dxf", 2, u"dxf"}, {u"DXF", 2, u"dxf"},          {u"vxl", 1, u"vxl"},
               {u"zzz", 1, u"vxl"}, {u"longextXYZ", 4, u"longextens"}, {u"", 1, u"vxl"}};
  for (const auto& c : cases) {
    std::vector<GxFileFilter> table = Table();
    const OpenFilterChoice choice = BuildOpenFilterList(table, c.type);
    EXPECT_EQ(choice.index, c.index) << std::string(c.type, c.type + std::char_traits<char16_t>::length(c.type));
    EXPECT_EQ(choice.defaultExt, c.ext);
    EXPECT_EQ(choice.list.substr(0, 31), u"Vextral drawing  (*.vxl)|*.vxl|");
    EXPECT_EQ(table[2].filterIndex, 3);
  }
}

TEST(OpenFilterList, TheChosenTypeBecomesTheNextDefault) {
  std::vector<GxFileFilter> table = Table();
  std::u16string type = u"dxf";
  // The returned list is not needed, but the call is: it numbers the entries, and StoreChosenType
  // looks them up by that number. In a fresh table no entry would have index 1.
  BuildOpenFilterList(table, type);
  StoreChosenType(table, 1, type);
  EXPECT_EQ(type, u"vxl");
  StoreChosenType(table, 3, type);
  EXPECT_EQ(type, u"svg");
  StoreChosenType(table, 9, type);  // no entry has it: unchanged
  EXPECT_EQ(type, u"svg");
}

// Each piece is 32 characters long, so 75 of them fill the 2400. Piece 63 ends at 2016; of piece
// 64 only the first 24 characters fit below 2040, which is short of its bar, so that description
// has no pattern and is dropped. The expected count is 63.
TEST(OpenFilterList, AListLongerThan2040CharactersIsCutThere) {
  std::u16string list;
  int whole = 0;
  for (int i = 0; list.size() < 2400; ++i) {
    const std::u16string ext = u"e" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                               std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
    const std::u16string pair = u"Filter number " + ext + u" (*." + ext + u")|*." + ext + u"|";
    // The - 1 leaves out the closing bar, because a pattern that ends exactly at the cut is still
    // complete.
    if (list.size() + pair.size() - 1 <= kMaxFilterList) ++whole;  // its pattern ends inside the cut
    list += pair;
  }
  const auto pairs = SplitFilterList(list);
  EXPECT_EQ(static_cast<int>(pairs.size()), whole);
  EXPECT_LT(pairs.size(), 2400u / 30);
  for (const auto& [description, pattern] : pairs) EXPECT_EQ(pattern.substr(0, 3), u"*.e");
}

// Entries are numbered in list order, so an index depends on the initial name. With c.dxf the dxf
// entry is listed first and gets 1, so /d/c becomes /d/c.dxf; with an empty name the order starts
// vxl, dxf, svg, and index 3 gives svg. A foreign extension stays and the new one follows it, as
// in a.txt.vxl; a known one, as in g.vxl, makes the index irrelevant.
TEST(SaveFilterList, TheNamesExtensionPutsItsTypeFirstAndUnknownOnesGetTheChosenType) {
  const struct {
    const char16_t* initial;
    const char16_t* firstExt;
    const char16_t* chosen;
    int index;
    const char16_t* result;
  } cases[] = {
      {u"a.txt", u"vxl", u"/d/a.txt", 1, u"/d/a.txt.vxl"},
      {u"b.DXF", u"dxf", u"/d/b.DXF", 1, u"/d/b.DXF"},
      {u"c.dxf", u"dxf", u"/d/c", 1, u"/d/c.dxf"},
      {u"", u"vxl", u"/d/e", 3, u"/d/e.svg"},
      {u"ab", u"vxl", u"/d/f", 2, u"/d/f.dxf"},  // shorter than three: no extension looked at
      {u"g.svg", u"svg", u"/d/g.vxl", 2, u"/d/g.vxl"},
  };
  for (const auto& c : cases) {
    std::vector<GxFileFilter> table = Table();
    // Must run before CompleteSavePath, which finds the entry by the numbers written here.
    const std::u16string list = BuildSaveFilterList(table, c.initial);
    const auto pairs = SplitFilterList(list);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].second, u"*." + std::u16string(c.firstExt));
    EXPECT_EQ(CompleteSavePath(table, c.chosen, c.index), c.result);
  }
}

TEST(PreviewPicture, AWholeBmpIsDrawnAndADamagedOneIsNot) {
  const std::vector<std::uint8_t> good = BmpOf(40, 20);
  const QImage image = DecodePreviewBmp(good.data(), good.size());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(40, 20));
  EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(10, 200, 30));

  // Each case changes one thing in a good image, using the BMP header offsets: 10 pixel offset, 14
  // header size, 18 width, 22 height, 28 bits a pixel, 30 compression. The height of 1000 is below
  // the 8192 limit, so it must be refused because the stored rows cover only 20. Cutting to 54
  // bytes leaves the 14-byte file header and the 40-byte info header without pixels.
  const struct {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"truncated by one byte", [](auto& b) { b.pop_back(); }},
      {"pixel offset past the end", [](auto& b) { Put32(b, 10, static_cast<std::uint32_t>(b.size())); }},
      {"pixel offset inside the header", [](auto& b) { Put32(b, 10, 20); }},
      {"height larger than the bits", [](auto& b) { Put32(b, 22, 1000); }},
      {"width of 0", [](auto& b) { Put32(b, 18, 0); }},
      {"huge width", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }},
      {"header size 12", [](auto& b) { Put32(b, 14, 12); }},
      {"header size past the end", [](auto& b) { Put32(b, 14, 0xFFFFFFF0u); }},
      {"7 bits a pixel", [](auto& b) { b[28] = 7; }},
      {"run-length", [](auto& b) { Put32(b, 30, 1); }},
      {"no signature", [](auto& b) { b[0] = 'X'; }},
      {"only the headers", [](auto& b) { b.resize(54); }},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bad = good;
    c.damage(bad);
    EXPECT_TRUE(DecodePreviewBmp(bad.data(), bad.size()).isNull()) << c.what;
  }
  // The size is not zero, so it is the null pointer itself that has to be caught before any byte
  // is read.
  EXPECT_TRUE(DecodePreviewBmp(nullptr, 100).isNull());
}

TEST(PreviewPicture, ThePictureFitsKeepingItsProportions) {
  // The 3 × 1 picture in 100 × 50 takes the full width; its height is 100 / 3, cut to 33, and the
  // 17 spare rows put it at y = 17 / 2 = 8. A smaller picture is enlarged, 90 to 180, and a zero
  // side gives an all-zero rectangle.
  const struct {
    int w, h, pw, ph;
    FitRect fit;
  } cases[] = {{100, 100, 200, 100, {0, 25, 100, 50}},
               {100, 100, 100, 200, {25, 0, 50, 100}},
               {180, 180, 90, 90, {0, 0, 180, 180}},
               {100, 50, 3, 1, {0, 8, 100, 33}},
               {100, 100, 0, 10, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    const FitRect f = FitPreview(c.w, c.h, c.pw, c.ph);
    EXPECT_EQ(std::tie(f.x, f.y, f.w, f.h), std::tie(c.fit.x, c.fit.y, c.fit.w, c.fit.h)) << c.pw << "x" << c.ph;
  }
}

// The plug-in host, the recent list, the open dialog's place and the plug-ins dialog's row outlive
// a single dialog, so SetUp resets them; otherwise a result would depend on the order in which the
// tests run.
class FileDialogsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    PluginHost().Clear();
    PluginHost().BuildDrawingFileFilter();
    RecentFiles().Clear();
    ForgetOpenDialogPlace();
    ForgetPluginsDialogRow();
  }
  void TearDown() override {
    PluginHost().Clear();
    RecentFiles().Clear();
    WindowApiTest::TearDown();
  }
  std::u16string Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdU16String(); }
  // A native drawing whose stored preview is the given picture.
  std::u16string SaveNative(const char* name, const std::vector<std::uint8_t>& picture) {
    GxDrawing d;
    d.InitNew();
    const std::u16string path = Path(name);
    // An empty picture is passed as null with size 0, which makes a drawing without a preview.
    // EXPECT is used because the ASSERT macros need a function returning void.
    EXPECT_TRUE(d.SaveFile(path, picture.empty() ? nullptr : picture.data(), picture.size()));
    return path;
  }
  // Loads the fixture plug-in (an import of dxf and dwf, an export of dxf).
  void LoadFixturePlugins() {
    fs::copy_file(fs::path(DIALOGS_FIXTURE_PLUGINS) / "fixture_dual.so", fs::path(folder.path().toStdString()) / "Qor_Dual.so");
    // One library yields two records, the import and the export, hence 2. A failing ASSERT leaves
    // only this helper, not the test that called it.
    ASSERT_EQ(PluginHost().LoadPlugins(folder.path().toStdU16String(), folder.path().toStdU16String()), 2);
    // The table built in SetUp has no plug-in types yet, so it has to be built again after
    // loading.
    PluginHost().BuildDrawingFileFilter();
  }

  QTemporaryDir folder;
};

TEST_F(FileDialogsTest, ANativeFileShowsItsPreviewAndTruncatedOrLyingOnesShowNone) {
  const std::u16string good = SaveNative("good.vxl", BmpOf(64, 32));
  EXPECT_EQ(FilePreview(good).size(), QSize(64, 32));

  // Cut inside the compressed preview.
  const std::u16string cut = SaveNative("cut.vxl", BmpOf(64, 32));
  fs::resize_file(fs::path(cut), 40);
  EXPECT_TRUE(FilePreview(cut).isNull());

  // A compressed length larger than the file.
  const std::u16string lying = SaveNative("lying.vxl", BmpOf(64, 32));
  {
    // Opened for both reading and writing, so the file keeps its contents and only four bytes
    // change. The enclosing block closes the stream, which writes those bytes out before
    // FilePreview opens the file.
    std::fstream f(fs::path(lying), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8);
    const char big[4] = {0, 0, 0, 0x10};
    f.write(big, 4);
  }
  EXPECT_TRUE(FilePreview(lying).isNull());

  // A preview whose own header lies about its height.
  std::vector<std::uint8_t> tall = BmpOf(64, 32);
  // 4000 rows stay under the limit of 8192, so here the refusal has to come from comparing the
  // height with the bytes present.
  Put32(tall, 22, 4000);
  EXPECT_TRUE(FilePreview(SaveNative("tall.vxl", tall)).isNull());

  EXPECT_TRUE(FilePreview(folder.path().toStdU16String()).isNull());  // a folder
  EXPECT_TRUE(FilePreview(Path("missing.vxl")).isNull());
}

TEST_F(FileDialogsTest, TheLibrarysTypePreselectsThePluginAndChoosingNativeMakesVxlTheDefault) {
  LoadFixturePlugins();
  const std::u16string drawing = SaveNative("pick.vxl", BmpOf(30, 30));
  // The dxf import is entry 2, which the zero-based combo box shows as row 1.
  Library().drawingExt = u"dxf";
  Library().lastFolder = folder.path().toStdU16String();

  // Cancel: the type, the folder and the place stay.
  int shownType = -1;
  QStringList filters;
  // Set up before the dialog is called, since that call returns only once the dialog has ended.
  // The lambda copies out what it sees, because the widgets cannot be relied on afterwards.
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    shownType = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentIndex();
    dialog->reject();
  });
  std::u16string path;
  EXPECT_FALSE(DlgOpenDrawingFile(host.get(), path));
  EXPECT_EQ(shownType, 1);
  ASSERT_EQ(filters.size(), 3);  // native, dxf, dwf
  EXPECT_EQ(filters[0], QStringLiteral("Vextral drawing (*.vxl)"));
  EXPECT_EQ(Library().drawingExt, u"dxf");

  bool preview = false;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    combo->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, the signal a user's choice sends and the one
    // QFileDialog changes its name filter on, so the test emits it.
    emit combo->activated(0);
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("pick.vxl"));
    auto* picture = dialog->findChild<QLabel*>(QStringLiteral("preview"));
    preview = QTest::qWaitFor([&] { return picture && !picture->pixmap().isNull(); }, 2000);
    // accept is protected in QFileDialog but public in QDialog; the cast makes it callable, and
    // being virtual it still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();
  });
  Library().lastFolder.clear();
  Library().lastFolder = folder.path().toStdU16String();
  EXPECT_TRUE(DlgOpenDrawingFile(host.get(), path));
  EXPECT_TRUE(preview);
  EXPECT_EQ(path, drawing);
  EXPECT_EQ(Library().drawingExt, u"vxl");
  EXPECT_EQ(Library().lastFolder, folder.path().toStdU16String());
}

// The preview is a square beside the file list, one pixel taller than the list,
// and follows the list when the dialog is made taller.
TEST_F(FileDialogsTest, ThePreviewSquareTakesItsSideFromTheFileList) {
  Library().lastFolder = folder.path().toStdU16String();
  struct Seen {
    int list = 0, side = 0, width = 0, pictureW = 0, pictureH = 0, pictureX = 0, pictureY = 0;
    bool beside = false;
  };
  Seen first, taller;
  int margin = 0;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QWidget*>(QStringLiteral("stackedWidget"));
    auto* frame = dialog->findChild<QWidget*>(QStringLiteral("previewFrame"));
    auto* picture = dialog->findChild<QLabel*>(QStringLiteral("preview"));
    ASSERT_TRUE(list && frame && picture);
    // The unit of the frame's spacing, taken from the font: a height of 15 gives 18 / 3 = 6. With
    // a list 200 high the frame is 201, and the picture is 189 × 171 at (6, 18).
    margin = (QFontMetrics(dialog->font()).height() + 3) / 3;
    auto look = [&] {
      Seen s;
      s.list = list->height();
      s.side = frame->height();
      s.width = frame->width();
      s.pictureW = picture->width();
      s.pictureH = picture->height();
      s.pictureX = picture->x();
      s.pictureY = picture->y();
      const QPoint listRight = list->mapTo(dialog, QPoint(list->width(), 0));
      s.beside = frame->mapTo(dialog, QPoint(0, 0)).x() >= listRight.x();
      return s;
    };
    (void)QTest::qWaitFor([&] { return frame->height() == list->height() + 1; }, 2000);
    first = look();
    // The layout follows in later events. The wait below also asks for a taller list, since its
    // first condition can already hold before the resize is carried out.
    dialog->resize(dialog->width(), dialog->height() + 120);
    (void)QTest::qWaitFor([&] { return frame->height() == list->height() + 1 && list->height() > first.list; }, 2000);
    taller = look();
    dialog->reject();
  });
  std::u16string path;
  EXPECT_FALSE(DlgOpenDrawingFile(host.get(), path));
  // margin is still 0 if the lambda left early on its ASSERT, so this stops the test before it
  // judges empty measurements.
  ASSERT_GT(margin, 0);
  for (const Seen& s : {first, taller}) {
    EXPECT_GT(s.list, 0);
    EXPECT_EQ(s.side, s.list + 1);
    EXPECT_EQ(s.width, s.side) << "a square";
    EXPECT_EQ(s.pictureW, s.side - 2 * margin);
    EXPECT_EQ(s.pictureH, s.side - 5 * margin);
    EXPECT_EQ(s.pictureX, margin);
    EXPECT_EQ(s.pictureY, 3 * margin);
    EXPECT_TRUE(s.beside);
  }
  EXPECT_GT(taller.list, first.list);
}

TEST_F(FileDialogsTest, ATypedNameWithAForeignExtensionIsSavedAsNativeWithVxlAppended) {
  Library().lastFolder = folder.path().toStdU16String();
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save File As"));
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("a.txt"));
    static_cast<QDialog*>(dialog)->accept();
  });
  // The old name puts the native entry first with index 1. The typed .txt belongs to no table
  // entry, so .vxl is appended to the name rather than replacing its ending.
  std::u16string path = u"old.vxl";
  ASSERT_TRUE(DlgSaveDrawingFile(host.get(), path));
  EXPECT_EQ(path, Path("a.txt.vxl"));
}

// ---- Recent files ---------------------------------------------------------------------

TEST(RecentFileTexts, SizesAndDatesReadAsTheListShowsThem) {
  // One decimal of bytes / 1024: 1536 gives 1.5. The last size is 4 GiB plus 1536 and is expected
  // to read the same, so only the low 32 bits count towards the text.
  const struct {
    std::uint64_t bytes;
    const char16_t* text;
  } sizes[] = {{1536, u"1.5 Kb"}, {0, u"0.0 Kb"}, {1024, u"1.0 Kb"}, {0x100000600ULL, u"1.5 Kb"}};
  for (const auto& s : sizes) EXPECT_EQ(RecentSizeText(s.bytes), s.text) << s.bytes;
  EXPECT_EQ(RecentDateText(5, 3, 2024, 9, 7), u"05/03/2024  09:07");
  EXPECT_EQ(RecentDateText(0, 0, 0, 0, 0), u"00/00/0000  00:00");
  std::tm local{};
  local.tm_mday = 5;
  local.tm_mon = 2;
  local.tm_year = 124;
  local.tm_hour = 9;
  local.tm_min = 7;
  // -1 lets mktime find out whether summer time applies. tm counts months from 0 and years from
  // 1900, so 2 and 124 mean March 2024.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  // A file time counts 100-nanosecond steps from 1601; 11644473600 is the number of seconds from
  // there to 1970. Starting from a local time keeps the check independent of the machine's time
  // zone.
  const std::uint64_t fileTime = (static_cast<std::uint64_t>(t) + 11644473600ULL) * 10000000ULL;
  EXPECT_EQ(RecentDateText(fileTime), u"05/03/2024  09:07");
}

TEST(RecentFileTexts, EntriesOfEachKindHaveTheirColours) {
  // A supported type does not give a missing file the normal colours, and a selected entry of an
  // unsupported type looks the same whether its file exists or not.
  const struct {
    bool exists, supported, selected;
    std::uint32_t text, back;
  } cases[] = {{true, true, false, 0x000000, 0xFFFFFF},  {true, true, true, 0xFFFFFF, 0x3399FF},
               {true, false, false, 0xFFC8C8, 0xFFFFFF}, {true, false, true, 0xC8C8C8, 0xFF6464},
               {false, true, false, 0xB4B4B4, 0xFFFFFF}, {false, false, true, 0xC8C8C8, 0xFF6464}};
  for (const auto& c : cases) {
    const RecentItemColors got = RecentColors(c.exists, c.supported, c.selected);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.back, c.back);
  }
}

TEST_F(FileDialogsTest, ConfirmingAMissingEntryRemovesEveryMissingOneAndReportsTheirNumber) {
  RecentFiles().EnableFileExt(u"vxl");
  const std::u16string kept = SaveNative("kept.vxl", {});
  RecentFiles().AddFile(Path("gone1.vxl"), false);
  RecentFiles().AddFile(kept, false);
  RecentFiles().AddFile(Path("gone2.vxl"), false);
  RecentFiles().Find(Path("gone1.vxl"))->exists = false;
  RecentFiles().Find(Path("gone2.vxl"))->exists = false;

  // No first: nothing goes; then Yes: both go and the count is told.
  boxes.answers = {kIdNo, kIdYes, kIdOk};
  int rowsAfter = -1;
  QString sizeShown;
  WhenModal([&](QWidget* d) {
    auto* list = Child<QListWidget>(d, 101);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("gone2.vxl"));  // newest first, selected
    // Button 1 on a missing entry asks first. This click takes the No, the next one the Yes, and
    // the third answer closes the box that tells the count.
    Click(d, 1);
    EXPECT_EQ(list->count(), 3);
    Click(d, 1);
    rowsAfter = list->count();
    sizeShown = Child<QLabel>(d, 106)->text();
    Click(d, 2);
  });
  std::u16string path;
  EXPECT_EQ(DlgRecentFiles(host.get(), path), kEndCancel);
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(rowsAfter, 1);
  ASSERT_EQ(boxes.asked.size(), 3u);
  EXPECT_EQ(boxes.asked[0].text.substr(0, 19), u"File do not exist.\n");
  EXPECT_EQ(boxes.asked[2].text, u"2 records have been removed");
  EXPECT_EQ(RecentFiles().Entries().size(), 1u);
  EXPECT_EQ(sizeShown.right(3), QStringLiteral(" Kb"));
}

TEST_F(FileDialogsTest, AnEmptyListTellsSoAndADoubleClickConfirms) {
  std::u16string path = u"x";
  EXPECT_EQ(DlgRecentFiles(host.get(), path), 0);
  EXPECT_TRUE(path.empty());
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"MRU files list is empty");

  RecentFiles().EnableFileExt(u"vxl");
  const std::u16string a = SaveNative("a.vxl", {});
  const std::u16string b = SaveNative("b.vxl", {});
  RecentFiles().AddFile(a, false);
  RecentFiles().AddFile(b, false);
  RecentFiles().AddFile(Path("c.txt"), false);  // exists not looked at, but its type is unsupported
  WhenModal([&](QWidget* d) {
    auto* list = Child<QListWidget>(d, 101);
    // Newest first, so c.txt is row 0, b.vxl row 1 and a.vxl row 2. The row is made current by
    // hand, because emitting the signal does not move the selection as a real double click would.
    list->setCurrentRow(2);
    emit list->itemDoubleClicked(list->item(2));
  });
  EXPECT_EQ(DlgRecentFiles(host.get(), path), kEndOk);
  EXPECT_EQ(path, a);
}

// ---- Plug-ins -------------------------------------------------------------------------

TEST(PluginTexts, SizesInWholeKilobytes) {
  const struct {
    std::int32_t bytes;
    const char16_t* text;
  } cases[] = {{23552, u"23 K"}, {1023, u"0 K"}, {0, u"0 K"}, {1024, u"1 K"}};
  for (const auto& c : cases) EXPECT_EQ(PluginSizeText(c.bytes), c.text);
  GxPlugin r;
  r.name = u"Qor_DXF";
  r.version = {3, 0, 1, 165};
  EXPECT_EQ(PluginFileText(r), u"Qor_DXF.so");
  EXPECT_EQ(PluginVersionText(r), u"3.0.1.165");
  r.name.clear();
  EXPECT_EQ(PluginFileText(r), u"");
}

TEST_F(FileDialogsTest, ThePluginsDialogSwitchesInterfacesAndTheFiltersFollow) {
  LoadFixturePlugins();
  PluginHost().Records()[1]->hasOptions = false;  // the export row has no options
  ASSERT_EQ(PluginHost().SaveFilters().size(), 2u);
  // With zero widths stored the dialog is expected to use its own, 200 for the first column and 70
  // for the last.
  Library().pluginColumns = {0, 0, 0, 0};
  struct Seen {
    QString version, file, details;
    bool optionsFirst = false, optionsSecond = true, firstChecked = false;
    QString buttonBefore, buttonAfter;
    int widths[4] = {};
  } seen;
  WhenModal([&](QWidget* d) {
    auto* list = Child<QTreeWidget>(d, 102);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    for (int c = 0; c < 4; ++c) seen.widths[c] = list->columnWidth(c);
    seen.version = list->topLevelItem(0)->text(1);
    seen.file = list->topLevelItem(0)->text(2);
    seen.details = Child<QLabel>(d, 112)->text();
    seen.firstChecked = list->topLevelItem(0)->checkState(0) == Qt::Checked;
    seen.optionsFirst = Child<QPushButton>(d, 132)->isEnabled();
    list->setCurrentItem(list->topLevelItem(1));
    seen.optionsSecond = Child<QPushButton>(d, 132)->isEnabled();
    seen.buttonBefore = Child<QPushButton>(d, 131)->text();
    // Acts on the current row, which is the export by now, so the import must stay enabled.
    Click(d, 131);
    seen.buttonAfter = Child<QPushButton>(d, 131)->text();
    d->close();
  });
  EXPECT_TRUE(PluginsDialog(host.get()));
  EXPECT_EQ(seen.version, QStringLiteral("2.7.0.41"));
  EXPECT_EQ(seen.file, QStringLiteral("Qor_Dual.so"));
  EXPECT_EQ(seen.details, QStringLiteral("Qor_Dual.so"));
  EXPECT_TRUE(seen.firstChecked);
  EXPECT_TRUE(seen.optionsFirst);
  EXPECT_FALSE(seen.optionsSecond);
  EXPECT_EQ(seen.buttonBefore, Text(u"DG_PLG_DISABLE"));
  EXPECT_EQ(seen.buttonAfter, Text(u"DG_PLG_ENABLE"));
  EXPECT_EQ(seen.widths[0], 200);
  EXPECT_EQ(seen.widths[3], 70);
  EXPECT_FALSE(PluginHost().Records()[1]->enabled);
  EXPECT_TRUE(PluginHost().Records()[0]->enabled);
  // The disabled export is gone from the save types; the import stays.
  EXPECT_EQ(PluginHost().SaveFilters().size(), 1u);
  EXPECT_EQ(PluginHost().OpenFilters().size(), 3u);

  // Reopened: the row that was current is current again.
  int current = -1;
  // Nothing resets the remembered row between the two calls; that happens only in SetUp.
  WhenModal([&](QWidget* d) {
    auto* list = Child<QTreeWidget>(d, 102);
    current = list->indexOfTopLevelItem(list->currentItem());
    d->close();
  });
  PluginsDialog(host.get());
  EXPECT_EQ(current, 1);
}

TEST_F(FileDialogsTest, OneShot141OpensThePluginsDialog) {
  InstallEngineDialogs();
  QString opened;
  WhenModal([&](QWidget* d) {
    opened = d->objectName();
    d->close();
  });
  W().ExecCommand(141, 0);
  EXPECT_EQ(opened, QStringLiteral("2040"));
}

}  // namespace
}  // namespace gx::dlg
