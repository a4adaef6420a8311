/*
 * Lists the images of a drawing in a modal window where they can be added, reloaded, unloaded,
 * embedded, renamed, deleted or chosen for insertion. ImagesDialog fills one grid, shared by the
 * whole process, with rows that refer directly to records of the drawing's image table, and the
 * preview paints whatever record the table holds as current. Buttons and menus share the same
 * handlers, which change the table and then rebuild the rows. Rows and callbacks must be dropped
 * before the dialog's locals go. Window place, size and column widths are kept in the library's
 * settings between openings.
 */
#include "engine/dialogs/image_manager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/image_scanner.h"
#include "engine/raster/dib.h"
#include "engine/raster/image_bridge.h"
#include "engine/view/clipboard_service.h"
#include "engine/view/grid_list.h"
#include "engine/view/message_box.h"
#include "engine/view/popup_menu.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kImageColumns = 6;
// The widths stand in the order of the column ids, and apply where the settings hold no positive
// width.
constexpr int kDefaultImageColumnWidths[kImageColumns] = {150, 100, 100, 100, 50, 250};

// Items of the add menu and of the row menu.
constexpr int kAddFromFile = 1, kAddFromScanner = 2, kAddFromClipboard = 3;
// Zero is not used as a command, because the row menu gives it to the empty items between its
// groups.
constexpr int kRowInsert = 1, kRowReload = 2, kRowUnload = 3, kRowDelete = 4, kRowExit = 5, kRowEmbed = 11;

QString ImageQ(const std::u16string& s) { return QString::fromStdU16String(s); }

// Gives null both for an image without a picture and for one whose picture is not valid, so
// callers need a single test. The pointer is borrowed from the record.
const CQvDib* PictureOf(const GxDbImage& image) {
  const auto* dib = static_cast<const CQvDib*>(image.picture);
  return dib && dib->IsValid() ? dib : nullptr;
}

// Folds only the letters A to Z; other characters compare by their code. Digits are not read as
// numbers: "Scan10" comes before "scan2" because '1' is less than '2'. When one name begins the
// other, the shorter comes first.
int ImageNameOrder(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class T>
int ImageSign(T a, T b) {
  // Comparing instead of subtracting keeps the sign right for unsigned and very large values.
  return a == b ? 0 : (a < b ? -1 : 1);
}

// The picture opaque, top row first, for painting.
QImage ToQImage(const CQvDib& dib) {
  std::vector<std::uint32_t> argb;
  const int w = dib.Width(), h = int(dib.RowCount());
  // The ranges include both ends, hence the minus one. A failed or short conversion gives a null
  // image, which the preview takes as nothing to draw.
  if (!dib.ToArgb(0, w - 1, 0, h - 1, argb) || argb.size() < std::size_t(w) * std::size_t(h)) return {};
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    // Format_RGB32 expects the top byte to be 0xFF, so it is forced: 0x00336699 becomes
    // 0xFF336699.
    for (int x = 0; x < w; ++x) row[x] = argb[std::size_t(y) * w + x] | 0xFF000000u;
  }
  return out;
}

// The current image of the table, scaled to fit and centred on the button face.
class ImagePreview : public QWidget {
 public:
  // The table is borrowed and must outlive the widget. Its current record is looked up at each
  // paint, so after a change of image a call to update() is enough.
  ImagePreview(QWidget* parent, GxDbImageTable* table) : QWidget(parent), table_(table) {
    setObjectName(QStringLiteral("102"));
    setFixedSize(160, 120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    auto* image = table_ ? static_cast<GxDbImage*>(table_->Current()) : nullptr;
    const CQvDib* dib = image ? PictureOf(*image) : nullptr;
    if (!dib) return;
    const QImage picture = ToQImage(*dib);
    if (picture.isNull()) return;
    // The ratio is kept, and small pictures are enlarged too. In the 160 x 120 face a picture of
    // 400 x 200 becomes 160 x 80 and starts 20 pixels down; one of 40 x 40 becomes 120 x 120 and
    // starts 20 pixels in.
    const QSize fit = picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height());
    p.drawImage(target, picture);
  }

 private:
  GxDbImageTable* table_;
};

// One image of the list: its texts, its rename and its order by a column.
class CImageRow : public CQvTRow {
 public:
  // The row keeps references, not copies, so it must not be used after its record is deleted.
  CImageRow(GxDbImage& record, GxDbImageTable& table) : record_(record), table_(table) {}
  // Texts are made from the record at each call, so a repainted cell shows its present state. The
  // ids match the order in which ImagesDialog adds the columns.
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    switch (columnId) {
      case 0: return record_.Name();
      case 1: return ImageStatusText(record_);
      case 2: return ImageFileSizeText(record_);
      case 3: return ImageSizeText(record_);
      case 4: return QString::number(record_.useCount).toStdU16String();
      case 5: return ImagePathText(record_);
      default: return {};
    }
  }
  // A refused name leaves the record's own, which the cell shows again.
  void SetText(CQvGridCtrl&, int columnId, const std::u16string& text) override {
    if (columnId == 0) table_.Rename(&record_, text);
  }
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    // The cast is unchecked: the grid may hold no other kind of row while this dialog uses it.
    return CompareImages(record_, static_cast<const CImageRow&>(other).record_, columnId, ascending);
  }
  GxDbImage* Record() const { return &record_; }

 private:
  GxDbImage& record_;
  GxDbImageTable& table_;
};

// The grid lets go of the rows and of the dialog's callbacks when the dialog ends.
struct ImageGridRelease {
  // The grid outlives the dialog, while its callbacks capture locals of ImagesDialog by reference.
  // Left in place, they would point at a finished call the next time the grid was used.
  CQvGridCtrl& grid;
  ~ImageGridRelease() {
    grid.Clear();
    grid.onClick = nullptr;
    grid.onDblClick = nullptr;
    grid.onRightClick = nullptr;
    grid.onEnter = nullptr;
  }
};

// Place and size live in the library's settings (the settings file keeps them).
class ImagesWindow : public GxEngineDialog {
 public:
  explicit ImagesWindow(QWidget* owner) : GxEngineDialog(owner, 1961, 22, nullptr) {
    SetCloseCode(kImagesExit);
    setMinimumSize(kImagesMinSide, kImagesMinSide);
    setSizeGripEnabled(true);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    // The stored place is applied at the first show only. Until shown_ is set, move and resize
    // events are ignored, since they would overwrite the stored values with the window's initial
    // ones.
    if (shown_) return;
    auto& p = Library().imagesDialog;
    p.w = std::max(p.w, kImagesMinSide);
    p.h = std::max(p.h, kImagesMinSide);
    // A negative coordinate means no usable place, and the window is centred: 600 x 400 on a 1920
    // x 1080 screen goes to 660, 340. This also applies to a window last left partly beyond the
    // left or top edge.
    if (p.x < 0 || p.y < 0) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
      p.x = (s.width() - p.w) / 2;
      p.y = (s.height() - p.h) / 2;
    }
    resize(p.w, p.h);
    move(p.x, p.y);
    shown_ = true;
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (!shown_) return;
    // move() places the frame, so the frame's corner is stored. The corner of the inner area would
    // shift the window by the frame's thickness at every opening. resize() leaves the frame out,
    // so width() and height() fit there.
    Library().imagesDialog.x = frameGeometry().x();
    Library().imagesDialog.y = frameGeometry().y();
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (!shown_) return;
    Library().imagesDialog.w = width();
    Library().imagesDialog.h = height();
  }

 private:
  bool shown_ = false;
};

int ImageBox(void* owner, const std::u16string& text, unsigned type) {
  return MessageBoxService().Show(owner, text, EngineCaption(), type);
}

// The remembered folder of saved pictures, for the life of the process.
std::u16string& ImageFolder() {
  // The folder is taken from the library once, on first use; later changes of lastFolder are not
  // followed. Callers get a reference and store the new folder through it.
  static std::u16string folder;
  static bool taken = false;
  if (!taken) {
    folder = Library().lastFolder;
    taken = true;
  }
  return folder;
}

// A clipboard picture (ARGB, top row first) as a 24-bit picture.
bool PictureFromClipboard(CQvDib& out) {
  GxClipboardService& cb = ClipboardService();
  if (!cb.Open()) return false;
  GxRasterImage picture;
  // The pixel count is checked against the size before the loop, which reads every position.
  if (!cb.GetPicture(picture) || picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height))
    return false;
  if (!out.Create(picture.width, picture.height, 24)) return false;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t c = picture.At(x, y);
      // Rows are stored bottom first, so they are turned over: with a height of 3, row 0 goes to
      // row 2. The colour is split into red, green and blue, and alpha is dropped.
      out.SetPixel24(x, picture.height - 1 - y, std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c));
    }
  return true;
}

}  // namespace

// The order of the tests matters: an image marked kInMemory counts as created whatever its other
// bits say, and loaded or unloaded is told apart only for one that was found.
std::u16string ImageStatusText(const GxDbImage& image) {
  if (image.state & GxDbImage::kInMemory) return GetLangStr(u"DG_IMG_CREATED");
  if (!(image.state & GxDbImage::kFound)) return GetLangStr(u"DG_IMG_NOTFOUND");
  return GetLangStr((image.state & GxDbImage::kLoaded) ? u"DG_IMG_LOADED" : u"DG_IMG_UNLOADED");
}

std::u16string ImageFileSizeText(const GxDbImage& image) {
  const CQvDib* dib = PictureOf(image);
  const std::uint32_t bytes = dib ? dib->ImageSize() : 0;
  // Rounds down, but a picture with any bytes shows at least 1: 500 gives 1, 2047 gives 1 and 2048
  // gives 2. The size is that of the picture in memory, not of the file on disk.
  const std::uint32_t kb = bytes == 0 ? 0 : (bytes < 1024 ? 1 : bytes / 1024);
  return QStringLiteral("%1 Kb").arg(kb).toStdU16String();
}

std::u16string ImageSizeText(const GxDbImage& image) {
  const CQvDib* dib = PictureOf(image);
  if (!dib) return u"0";
  return QStringLiteral("%1 x %2 x %3").arg(dib->Width()).arg(dib->RowCount()).arg(dib->BitsPerPixel()).toStdU16String();
}

std::u16string ImagePathText(const GxDbImage& image) {
  return (image.state & GxDbImage::kEmbedded) ? GetLangStr(u"DG_IMG_EMBEDDED") : image.Path();
}

// Columns 1 to 3 compare as equal, so sorting by them gives no order. Column 5 compares the stored
// paths even for embedded images, whose cell shows a fixed text instead. The result stays within
// -1 to 1, so negating it for descending order cannot overflow.
int CompareImages(const GxDbImage& a, const GxDbImage& b, int column, bool ascending) {
  int c = 0;
  switch (column) {
    case 0: c = ImageNameOrder(a.Name(), b.Name()); break;
    case 4: c = ImageSign(a.useCount, b.useCount); break;
    case 5: c = ImageSign(a.Path().compare(b.Path()), 0); break;
    default: break;
  }
  return ascending ? c : -c;
}

// A column out of range gives 0. For a valid one a stored width wins if positive: column 5 with 0
// stored gets 250.
int ImageColumnWidth(int column) {
  if (column < 0 || column >= kImageColumns) return 0;
  const int stored = Library().imagesDialog.columns[std::size_t(column)];
  return stored > 0 ? stored : kDefaultImageColumnWidths[column];
}

// The path serves both ways: a filled one opens the dialog at that file, and it is replaced only
// when a file was chosen. On false it is unchanged.
bool DlgOpenImageFile(void* owner, std::u16string& path) {
  GxFileRequest req;
  req.filter = gx::raster::GetImageOpenFilter();
  req.defaultExt = u"bmp";
  req.owner = owner;
  if (!path.empty()) {
    req.folder = FolderOf(path);
    req.path = path;
  }
  if (!FileDialogService().OpenFile(req) || req.path.empty()) return false;
  path = req.path;
  return true;
}

// Yes writes the picture to a file and records that file; any other answer puts the picture itself
// into the table. Every way of ending without a record, a cancelled file dialog included, leads to
// the same error box and a null result.
GxDbImage* ImageSaveChoice(GxWindow& window, void* owner, const CQvDib& picture, std::u16string_view base) {
  GxDrawing* drawing = window.CurrentBlock() ? window.CurrentBlock()->Drawing() : window.GetDrawing();
  GxDbImage* added = nullptr;
  if (drawing && picture.IsValid()) {
    GxDbImageTable& table = drawing->Images();
    if (ImageBox(owner, GetLangStr(u"DG_IMG_SAVEFILE"), gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdYes) {
      GxFileRequest req;
      req.filter = gx::raster::GetImageSaveFilter();
      req.defaultExt = u"bmp";
      req.folder = ImageFolder();
      req.owner = owner;
      if (FileDialogService().SaveFile(req) && !req.path.empty()) {
        // The folder is remembered before the picture is written, so it is kept even when writing
        // fails.
        ImageFolder() = FolderOf(req.path);
        // A picture that could not be written would make a record of nothing.
        if (picture.Save(req.path)) added = table.AddFromFile(u"", req.path);
      }
    } else {
      const std::u16string name = table.MakeUniqueName(base);
      if (!name.empty()) added = table.AddFromImage(name, &picture);
      // No file was written in this branch, so a loaded record is marked embedded, and the path
      // column then says so instead of showing a path.
      if (added && (added->state & GxDbImage::kLoaded)) added->state |= GxDbImage::kEmbedded;
    }
    if (added) table.SetCurrent(added);
  }
  if (!added) ImageBox(owner, u"Error AddImage", gx::kMbOk | gx::kMbIconError);
  return added;
}

CQvGridCtrl& ImagesGrid() {
  // The grid is made once and never freed, so each opening must first clear the rows and columns
  // of the one before.
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

// Returns -1 when widgets are not available or there is no drawing; otherwise the code the dialog
// ended with, which tells insertion from closing.
int ImagesDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("image manager")) return -1;
  GxDrawing* drawing = window.CurrentBlock() ? window.CurrentBlock()->Drawing() : window.GetDrawing();
  if (!drawing) return -1;
  // The counts must be fresh before the list is filled: the references column shows them, and
  // deletion asks first when an image is in use.
  drawing->CountUsage();
  GxDbImageTable& table = drawing->Images();

  ImagesWindow dialog(static_cast<QWidget*>(window.View()));
  CQvGridCtrl& grid = ImagesGrid();
  // Declared after the dialog and so destroyed before it: rows and callbacks are gone while the
  // grid's widget still exists.
  ImageGridRelease release{grid};
  grid.Clear();
  grid.RemoveAllColumns();
  static constexpr const char16_t* kHeads[kImageColumns] = {u"DG_IMG_H_NAME",  u"DG_IMG_H_STATUS", u"DG_IMG_H_FSIZE",
                                                            u"DG_IMG_H_ISIZE", u"DG_IMG_H_REFS",   u"DG_IMG_H_PATH"};
  // The index doubles as the column id, which ties together the headings, the cell texts, the
  // comparison and the stored widths.
  for (int c = 0; c < kImageColumns; ++c)
    grid.AddColumn(c, Text(kHeads[c]).toStdU16String(), ImageColumnWidth(c), CQvGridColumn::kLeft, true);
  QWidget* gridWindow = grid.CreateWidget(&dialog);
  gridWindow->setObjectName(QStringLiteral("101"));
  gridWindow->setMinimumSize(200, 150);

  auto* preview = new ImagePreview(&dialog, &table);
  auto* status = new QLabel(&dialog);
  status->setObjectName(QStringLiteral("110"));
  QPushButton* add = dialog.AddButton(104, u"DG_IMG_ADD");
  QPushButton* del = dialog.AddButton(106, u"DG_IMG_DELETE");
  QPushButton* reload = dialog.AddButton(107, u"DG_IMG_RELOAD");
  QPushButton* unload = dialog.AddButton(108, u"DG_IMG_UNLOAD");
  QPushButton* insert = dialog.AddButton(109, u"DG_IMG_INSERT");
  QPushButton* close = dialog.AddButton(8, u"DG_CLOSE");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(preview);
  buttons->addSpacing(10);
  for (QPushButton* b : {add, del, reload, unload}) buttons->addWidget(b);
  buttons->addSpacing(20);
  for (QPushButton* b : {insert, close, help}) buttons->addWidget(b);
  buttons->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(gridWindow, 1);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top, 1);
  layout->addWidget(status);
  dialog.HideHelpWithoutHost({});

  // Set by reload and unload, so that the drawing is refreshed once after the dialog ends rather
  // than at each step.
  bool changed = false;
  GxDbImage* lastClicked = nullptr;

  auto recordOf = [](CQvTRow* row) -> GxDbImage* { return row ? static_cast<CImageRow*>(row)->Record() : nullptr; };
  auto selected = [&]() -> GxDbImage* { return recordOf(grid.CurrentRow()); };
  // Keeps three things in step: the table's current image, the path under the list and the
  // preview. A null record empties the path.
  auto showRecord = [&](GxDbImage* r) {
    table.SetCurrent(r);
    status->setText(r ? ImageQ(r->Path()) : QString());
    preview->update();
  };
  // After every change the list is in name order again, on the table's current image.
  auto fill = [&] {
    // Old rows go first, because they refer to records that may just have been deleted.
    grid.Clear();
    auto* current = static_cast<GxDbImage*>(table.Current());
    CQvTRow* shown = nullptr;
    for (auto* o = table.First(); o; o = static_cast<GxDbTableRecord*>(o->Next())) {
      auto row = std::make_unique<CImageRow>(*static_cast<GxDbImage*>(o), table);
      // The plain pointer is taken before the row is moved into the grid, which owns it from then
      // on.
      if (row->Record() == current) shown = row.get();
      grid.AddRow(std::move(row));
    }
    grid.SetSortColumn(0);
    grid.Refill();
    if (shown) {
      grid.SelectRow(shown);
      shown->SetMarked(true);
      showRecord(current);
    } else {
      preview->update();
    }
    dialog.setWindowTitle(Text(u"DG_IMAGES") + QStringLiteral("  (%1)").arg(table.Count()));
  };

  auto doDelete = [&] {
    GxDbImage* r = selected();
    if (r) {
      // An unused image is deleted without a question.
      const bool asked = r->useCount != 0;
      if (!asked || ImageBox(&dialog, GetLangStr(u"DG_IMG_CANT_DEL"), gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdYes) {
        // The pointer is forgotten before the record may go, so no later click is compared with a
        // deleted record.
        if (lastClicked == r) lastClicked = nullptr;
        // One undo step: outside a group the delete would free the image, which the
        // table refuses while undo could still bring a reference to it back.
        drawing->Undo().BeginGroup();
        const bool deleted = table.DeleteImage(r);
        drawing->Undo().EndGroup();
        if (deleted) {
          fill();
          window.Redraw();
        }
      }
    }
    preview->update();
  };
  auto doReload = [&] {
    GxDbImage* r = selected();
    if (!r) return;
    // Pixels are read again at once only for a loaded image that is not embedded. For others, and
    // when that reading fails, the user picks a file. The order of the conditions keeps LoadPixels
    // from running on an embedded image.
    const bool ask = (r->state & GxDbImage::kEmbedded) || !(r->state & GxDbImage::kLoaded) || !r->LoadPixels();
    if (ask) {
      std::u16string path = r->Path();
      if (DlgOpenImageFile(&dialog, path)) {
        r->SetPath(path);
        // The file now holds the pixels: neither the drawing's copy nor an earlier
        // failure may stand in the way of reading it.
        r->state &= ~std::uint32_t(GxDbImage::kEmbedded | GxDbImage::kInMemory | GxDbImage::kFailed);
        r->embedded.clear();
        r->LoadPixels();
        changed = true;
      }
    } else {
      changed = true;
    }
    fill();
    if (r->state & GxDbImage::kLoaded) preview->update();
  };
  auto doUnload = [&] {
    GxDbImage* r = selected();
    if (!r) return;
    // The record stays in the list; refilling brings its status and sizes up to date.
    r->Unload();
    fill();
    changed = true;
  };
  // Null means that nothing was added, and the list is left alone. Otherwise the new record is
  // made current first, so that the refill selects it.
  auto added = [&](GxDbImage* r) {
    if (!r) return;
    table.SetCurrent(r);
    fill();
  };

  QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
    const std::vector<GxMenuItem> items = {{kAddFromFile, GetLangStr(u"DG_IMG_FILE")},
                                           {kAddFromScanner, GetLangStr(u"DG_IMG_SCAN")},
                                           {kAddFromClipboard, GetLangStr(u"DG_IMG_CB")}};
    auto* view = static_cast<QWidget*>(window.View());
    const QPoint at = view ? view->mapFromGlobal(QCursor::pos()) : QPoint();
    // The menu is placed in coordinates of the drawing's view, not of this dialog, hence the
    // mapping of the pointer above.
    switch (CommandMenuService().Show(window, items, GxPixel{at.x(), at.y()})) {
      case kAddFromFile: {
        std::u16string path;
        // A file whose name is taken already is left out without a word.
        if (DlgOpenImageFile(&dialog, path)) added(table.AddFromFile(u"", path));
        break;
      }
      case kAddFromScanner:
        // Each picture handed over by the scanner goes through its own question of file or
        // drawing.
        ScanImages(&dialog, [&](const CQvDib& picture) { added(ImageSaveChoice(window, &dialog, picture, u"Scan")); });
        break;
      case kAddFromClipboard: {
        CQvDib picture;
        if (!PictureFromClipboard(picture)) {
          ImageBox(&dialog, GetLangStr(u"DG_IMG_NOCB"), gx::kMbOk | gx::kMbIconError);
          break;
        }
        added(ImageSaveChoice(window, &dialog, picture, u"Clipboard"));
        break;
      }
      default: break;
    }
  });
  QObject::connect(del, &QPushButton::clicked, &dialog, doDelete);
  QObject::connect(reload, &QPushButton::clicked, &dialog, doReload);
  QObject::connect(unload, &QPushButton::clicked, &dialog, doUnload);
  QObject::connect(insert, &QPushButton::clicked, &dialog, [&] { dialog.done(kImagesInsert); });
  QObject::connect(close, &QPushButton::clicked, &dialog, [&] { dialog.done(kImagesClosed); });

  grid.onClick = [&](CQvGridCtrl&, CQvTRow* row, int column, bool& startEdit) {
    GxDbImage* r = recordOf(row);
    showRecord(r);
    // A click in another column breaks the pair: name, status, name does not start an edit, while
    // name, name on the same row does.
    if (column != 0) {
      lastClicked = nullptr;
      return;
    }
    // A second click on the name of the row clicked last renames it.
    startEdit = r && r == lastClicked;
    lastClicked = r;
  };
  grid.onDblClick = [&](CQvGridCtrl&, CQvTRow*, int, bool&) { dialog.done(kImagesInsert); };
  grid.onEnter = [](CQvGridCtrl&, CQvTRow*, int, bool&) {};  // names are edited by a second click
  // The row's menu (only Exit below the rows), at the pointer.
  grid.onRightClick = [&](CQvGridCtrl&, CQvTRow* row, int) {
    GxDbImage* r = recordOf(row);
    std::vector<GxMenuItem> items;
    if (r) {
      // The row becomes the table's current image before the menu opens, so Insert and the other
      // commands act on the row under the pointer.
      showRecord(r);
      if (!(r->state & GxDbImage::kEmbedded)) {
        items.push_back({kRowEmbed, GetLangStr(u"DG_IMG_M_EMBED")});
        items.push_back({0, {}});
      }
      items.push_back({kRowInsert, GetLangStr(u"DG_IMG_M_INSERT")});
      items.push_back({0, {}});
      items.push_back({kRowReload, GetLangStr(u"DG_IMG_M_RELOAD")});
      items.push_back({kRowUnload, GetLangStr(u"DG_IMG_M_UNLOAD")});
      items.push_back({kRowDelete, GetLangStr(u"DG_IMG_M_DELETE")});
      items.push_back({0, {}});
    }
    items.push_back({kRowExit, GetLangStr(u"DG_IMG_M_EXIT")});
    auto* view = static_cast<QWidget*>(window.View());
    const QPoint global = QCursor::pos();
    const QPoint local = view ? view->mapFromGlobal(global) : global;
    switch (CommandMenuService().Show(window, items, GxPixel{local.x(), local.y()})) {
      case kRowInsert: dialog.done(kImagesInsert); break;
      case kRowReload: doReload(); break;
      case kRowUnload: doUnload(); break;
      case kRowDelete: doDelete(); break;
      case kRowExit: dialog.done(kImagesExit); break;
      case kRowEmbed:
        // Only pixels in memory can go into the drawing.
        if (r && (r->state & GxDbImage::kLoaded)) {
          r->state |= GxDbImage::kEmbedded;
          // Refilling replaces the path with the embedded text.
          fill();
        }
        break;
      default: break;
    }
  };

  fill();
  // The row selected at opening does not count as clicked, so the first click on its name does not
  // start a rename.
  lastClicked = nullptr;
  const int code = dialog.Run();
  // Refreshing waits until the dialog has ended and covers all reloads and unloads together.
  if (changed) drawing->RefreshChangedImages();
  // Widths are read while the columns still exist, so those the user dragged are there at the next
  // opening.
  for (int c = 0; c < kImageColumns && c < grid.ColumnCount(); ++c)
    Library().imagesDialog.columns[std::size_t(c)] = grid.GetColumn(c)->width;
  window.TakeFocus();
  return code;
}

}  // namespace gx::dlg
