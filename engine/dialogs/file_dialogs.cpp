/*
 * Asks the user for a drawing file to open or save, and draws the preview shown while opening. The
 * plugin host supplies a table of file types; it is numbered and joined into a list separated by
 * bars, which is split again into the labels Qt shows. The 1-based number of the chosen type then
 * leads back to its table entry, so the same table must serve before and after the dialog.
 * Previews arrive as bitmap bytes that are checked before Qt decodes them. The last folder and
 * type live in the library settings and carry over between dialogs.
 */
#include "engine/dialogs/file_dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include "engine/api/library_settings.h"
#include "engine/database/db_helpers.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/widget_application.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace gx::dlg {

namespace {

// Where the open dialog was last accepted, kept as long as the process runs. Cancelling does not
// change it, and the save dialog does not use it.
DialogPlace g_openPlace;

// Longest side of a preview picture drawn; larger ones are taken as damaged.
constexpr std::int64_t kMaxPictureSide = 8192;
// Extensions are compared in their first 7 characters, as the type setting keeps them.
constexpr std::size_t kTypeCompare = 7;

// Assembles little-endian bytes one at a time, so the result depends neither on the machine's byte
// order nor on alignment. The bytes 36 04 00 00 in hex give 54 + 4 * 256 = 1078.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Changes A to Z and nothing else, independent of the locale.
std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// The label Qt shows for a (description, pattern) pair; Qt takes the patterns from
// the label's last parentheses, separated by spaces.
QString QtFilterLabel(const std::u16string& description, const std::u16string& pattern) {
  // "Vextral drawing  (*.vxl)" with the pattern "*.vxl" becomes "Vextral drawing (*.vxl)": the old
  // parentheses are cut off first, or the pattern would appear twice. A pattern "*.a;*.b" ends up
  // as "(*.a *.b)".
  QString patterns = QString::fromStdU16String(pattern);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  QString label = QString::fromStdU16String(description).trimmed();
  if (label.endsWith(QLatin1Char(')'))) {
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    if (open >= 0) label = label.left(open).trimmed();
  }
  return label + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
}

QString QtPath(std::u16string_view path) {
  if (path.empty()) return {};
  return QString::fromStdString(platform::MapPath(platform::Utf16ToUtf8Lossy(path)).string());
}

QRect PrimaryScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The filter index of the dialog's current type (1-based); the combo box tells
// apart types whose labels are alike.
int CurrentFilterIndex(const QFileDialog& dialog, const QStringList& filters) {
  // The combo box is a child of Qt's own dialog, not of a native one. Without it the label is
  // searched for, and an unknown label gives -1 + 1 = 0, meaning no type.
  if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) return combo->currentIndex() + 1;
  return static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
}

void SelectFilterIndex(QFileDialog& dialog, const QStringList& filters, int index) {
  // An index out of range falls back to the first type. The test for an empty list must come
  // before the access below, since even index 1 has no entry then.
  if (index < 1 || index > filters.size()) index = 1;
  if (filters.isEmpty()) return;
  dialog.selectNameFilter(filters[index - 1]);
  // Selecting by label finds the first of several equal labels, so the position is corrected here.
  if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    if (combo->currentIndex() != index - 1 && index - 1 < combo->count()) {
      combo->setCurrentIndex(index - 1);
      // The combo's own signal is what makes the dialog switch its patterns.
      emit combo->activated(index - 1);
    }
  }
}

void RememberFolderOf(const QString& file) {
  Library().lastFolder = QFileInfo(file).absolutePath().toStdU16String();
}

}  // namespace

// ---- Filter tables ------------------------------------------------------------------------

OpenFilterChoice BuildOpenFilterList(std::vector<GxFileFilter>& table, std::u16string_view defaultType) {
  // Numbers the table in its own order from 1, matching the order of the joined list, and looks
  // for the entry of the default type. The first match wins; without one, the first entry's
  // extension is the default and the index keeps its initial value.
  OpenFilterChoice choice;
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i].filterIndex = static_cast<int>(i) + 1;
    choice.list += table[i].filter;
  }
  if (!table.empty()) choice.defaultExt = table[0].extension;
  // Both sides are cut to 7 characters, so a stored type that was shortened still finds its longer
  // extension.
  const std::u16string_view wanted = defaultType.substr(0, std::min(defaultType.size(), kTypeCompare));
  for (const GxFileFilter& f : table) {
    const std::u16string_view ext = std::u16string_view(f.extension).substr(0, std::min(f.extension.size(), kTypeCompare));
    if (!wanted.empty() && platform::EqualsNoCase(ext, wanted)) {
      choice.defaultExt = f.extension;
      choice.index = f.filterIndex;
      break;
    }
  }
  return choice;
}

// An index that belongs to no entry, such as 0, leaves the default type as it was.
void StoreChosenType(const std::vector<GxFileFilter>& table, int index, std::u16string& defaultType) {
  for (const GxFileFilter& f : table) {
    if (f.filterIndex == index) {
      defaultType = f.extension;
      return;
    }
  }
}

std::u16string BuildSaveFilterList(std::vector<GxFileFilter>& table, std::u16string_view initialName) {
  std::u16string ext;
  if (initialName.size() >= 3) {
    const std::size_t dot = initialName.rfind(u'.');
    // Takes at most 5 characters after the last dot: "plan.VXL" gives "vxl".
    if (dot != std::u16string_view::npos) ext = Lower(initialName.substr(dot + 1, 5));
  }
  std::size_t first = 0;
  if (!ext.empty()) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (platform::EqualsNoCase(table[i].extension, ext)) {
        first = i;
        break;
      }
    }
  }
  std::u16string list;
  if (table.empty()) return list;
  int index = 1;
  // The type matching the name goes first, so that it can be preselected as number 1. Only the
  // numbers change, not the table's order: for A, B, C with B matching, B gets 1, A gets 2 and C
  // gets 3.
  table[first].filterIndex = index++;
  list += table[first].filter;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (i == first) continue;
    table[i].filterIndex = index++;
    list += table[i].filter;
  }
  return list;
}

// Keeps a path whose extension belongs to any type in the table, even if another type is selected.
// Otherwise the selected type's extension is appended and nothing is removed: "plan.old" becomes
// "plan.old.vxl" when "old" is not in the table. An unknown index leaves the path unchanged.
std::u16string CompleteSavePath(const std::vector<GxFileFilter>& table, std::u16string path, int index) {
  const std::u16string ext = GetFileExt(path);
  for (const GxFileFilter& f : table)
    if (!ext.empty() && platform::EqualsNoCase(f.extension, ext)) return path;
  for (const GxFileFilter& f : table) {
    if (f.filterIndex == index) {
      path += u'.';
      path += f.extension;
      break;
    }
  }
  return path;
}

std::vector<std::pair<std::u16string, std::u16string>> SplitFilterList(std::u16string_view list) {
  list = list.substr(0, std::min(list.size(), kMaxFilterList));
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  // "A|*.a|B|*.b|" gives four parts; the closing bar adds no empty fifth one, because the loop
  // ends once start reaches the length.
  while (start < list.size()) {
    std::size_t end = list.find(u'|', start);
    const bool cut = end == std::u16string_view::npos;
    if (cut) end = list.size();
    parts.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  // Stepping by two with i + 1 in range drops a description left without a pattern, and a pair
  // with an empty half is skipped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].empty() && !parts[i + 1].empty()) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

// ---- Preview pictures -------------------------------------------------------------------

QImage DecodePreviewBmp(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kFileHeader = 14;
  // 14 + 40 = 54 bytes cover the fixed fields read below, the last of which ends at byte 50.
  if (data == nullptr || size < kFileHeader + 40) return {};
  if (data[0] != 'B' || data[1] != 'M') return {};
  const std::uint64_t bitsOffset = U32(data + 10);
  const std::uint64_t infoSize = U32(data + 14);
  if (infoSize < 40 || infoSize > 124 || kFileHeader + infoSize > size) return {};
  const std::int64_t width = I32(data + 18);
  const std::int64_t height = I32(data + 22);
  const unsigned planes = U16(data + 26);
  const unsigned bits = U16(data + 28);
  const std::uint32_t compression = U32(data + 30);
  const std::uint64_t colorsUsed = U32(data + 46);
  // A negative height marks rows stored from the top down. The 64-bit type matters: negating the
  // smallest 32-bit value would overflow in 32 bits.
  const std::int64_t rows = height < 0 ? -height : height;
  if (width <= 0 || rows <= 0 || width > kMaxPictureSide || rows > kMaxPictureSide || planes != 1) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  // Run-length pictures are not drawn: their rows cannot be checked before decoding.
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) return {};
  std::uint64_t tableBytes = 0;
  if (bits <= 8) {
    // Zero colours used means a full table: 8 bits give 256 entries of 4 bytes, 1024 in all, so
    // with a 40-byte header the pixels cannot start before 14 + 40 + 1024 = 1078.
    const std::uint64_t entries = colorsUsed != 0 ? colorsUsed : (1ULL << bits);
    if (entries > (1ULL << bits)) return {};
    tableBytes = entries * 4;
  } else if (compression == 3 && infoSize == 40) {
    tableBytes = 12;  // the three masks follow the short header
  }
  if (bitsOffset < kFileHeader + infoSize + tableBytes) return {};
  // Rows are padded to whole groups of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
  // = 8 groups, so 32 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  // The offset is compared with the size first, since the unsigned subtraction after it would wrap
  // round if the offset were larger.
  if (bitsOffset > size || stride * static_cast<std::uint64_t>(rows) > size - bitsOffset) return {};
  QImage image;
  if (!image.loadFromData(data, static_cast<int>(size), "BMP")) return {};
  if (image.width() != width || image.height() != rows) return {};
  return image;
}

FitRect FitPreview(int w, int h, int pictureW, int pictureH) {
  if (w <= 0 || h <= 0 || pictureW <= 0 || pictureH <= 0) return {0, 0, 0, 0};
  const double sx = static_cast<double>(w) / pictureW;
  const double sy = static_cast<double>(h) / pictureH;
  if (sy > sx) {
    const int fh = static_cast<int>(static_cast<double>(pictureH) * w / pictureW + 0.5);
    return {0, (h - fh) / 2, w, fh};
  }
  const int fw = static_cast<int>(static_cast<double>(pictureW) * h / pictureH + 0.5);
  return {(w - fw) / 2, 0, fw, h};
}

QImage FilePreview(std::u16string_view path) {
  if (path.empty()) return {};
  std::error_code ec;
  const std::filesystem::path file = platform::MapPath(platform::Utf16ToUtf8Lossy(path));
  // The error-code form reports an unreadable path as no regular file instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  // Zero-filled, as a picture shorter than it claims must not show stale bytes.
  std::vector<std::uint8_t> block(kPreviewCapacity, 0);
  const int n = PluginHost().LoadFilePreview(path, block.data());
  // The result is the number of bytes to decode, so a value below 1 or above the buffer's capacity
  // means no preview.
  if (n <= 0 || n > kPreviewCapacity) return {};
  return DecodePreviewBmp(block.data(), static_cast<std::size_t>(n));
}

// ---- Dialogs ------------------------------------------------------------------------------

namespace {

// Sizes the open dialog's preview frame from the file list's height whenever the
// list changes size.
class PreviewFrameSizer : public QObject {
 public:
  PreviewFrameSizer(QObject* parent, std::function<void(int)> size) : QObject(parent), size_(std::move(size)) {}
  // Answering false passes the event on, so the list still handles its own resize. The cast
  // requires that the filter is installed on widgets only.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) size_(static_cast<QWidget*>(watched)->height());
    return false;
  }

 private:
  std::function<void(int)> size_;
};

}  // namespace

void ForgetOpenDialogPlace() { g_openPlace = DialogPlace{}; }

// Answers 1 with path and index set, or 0 when cancelled or when no widgets are available. On 0
// the path is empty, because it is cleared at the start, and index keeps the caller's value.
int DlgOpenFilePreview(QWidget* owner, std::u16string_view filterList, std::u16string_view defaultExt,
                       std::u16string& path, int& index) {
  path.clear();
  if (!gx::WidgetsAvailableFor("open file")) return 0;
  QStringList filters;
  for (const auto& [description, pattern] : SplitFilterList(filterList))
    filters << QtFilterLabel(description, pattern);

  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("openFileDialog"));
  // Qt's own dialog is required: the type box, file list and name field are looked up below as its
  // child widgets, and the preview goes into its layout.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QString title = Text(u"DG_OPENFILE");
  if (!title.isEmpty()) dialog.setWindowTitle(title);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  SelectFilterIndex(dialog, filters, index);
  if (!defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdU16String(std::u16string(defaultExt)));
  const QString folder = QtPath(Library().lastFolder);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);

  // The preview frame beside the file list: a square as tall as the list plus one
  // pixel, the picture inside it inset by a margin of a third of a text line.
  auto* frame = new QGroupBox(Text(u"DG_OF_PREVIEW"), &dialog);
  frame->setObjectName(QStringLiteral("previewFrame"));
  auto* picture = new QLabel(frame);
  picture->setObjectName(QStringLiteral("preview"));
  picture->setAlignment(Qt::AlignCenter);
  picture->setAutoFillBackground(true);
  QWidget* list = dialog.findChild<QWidget*>(QStringLiteral("stackedWidget"));
  // A text line of 16 pixels gives (16 + 3) / 3 = 6.
  const int margin = (QFontMetrics(dialog.font()).height() + 3) / 3;
  auto sizeFrame = [frame, picture, margin](int listHeight) {
    // The lower bound leaves the picture at least one pixel high: with a margin of 6 the side is
    // at least 31, and 31 - 30 = 1. A list 180 high gives a side of 181 and a picture of 169 by
    // 151.
    const int side = std::max(listHeight + 1, 5 * margin + 1);
    frame->setFixedSize(side, side);
    picture->setGeometry(margin, 3 * margin, side - 2 * margin, side - 5 * margin);
  };
  sizeFrame(list ? list->sizeHint().height() : 180);
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid && list) {
    // Beside the list's row and the rows under it, top-aligned with the list, so its
    // height never feeds back into the list's.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The layout knows just the widgets it holds directly, so the search climbs from the list to
    // its ancestor that is a child of the dialog.
    QWidget* listRow = list;
    while (listRow->parentWidget() && listRow->parentWidget() != &dialog) listRow = listRow->parentWidget();
    const int at = grid->indexOf(listRow);
    if (at >= 0) grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
    grid->addWidget(frame, row, grid->columnCount(), grid->rowCount() - row, 1, Qt::AlignTop);
    // The filter is a child of the list and goes with it; its function holds copies of the frame
    // and picture pointers, both owned by the dialog.
    list->installEventFilter(new PreviewFrameSizer(list, sizeFrame));
  } else if (grid) {
    grid->addWidget(frame, 0, grid->columnCount(), grid->rowCount(), 1);
  }

  auto showPreview = [picture](const QString& file) {
    const QImage image = FilePreview(file.toStdU16String());
    if (image.isNull()) {
      picture->clear();
      return;
    }
    const FitRect fit = FitPreview(picture->width(), picture->height(), image.width(), image.height());
    // The fitted size already keeps the proportions, so scaling must take it exactly.
    picture->setPixmap(QPixmap::fromImage(
        image.scaled(fit.w, fit.h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  };
  QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, showPreview);
  // A typed or set name shows its preview too, before the list has caught up.
  if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    QObject::connect(name, &QLineEdit::textChanged, &dialog, [&dialog, showPreview](const QString& text) {
      if (text.isEmpty()) return;
      // A bare name is resolved against the folder the dialog shows, not the process's working
      // directory.
      const QFileInfo info(QDir(dialog.directory()).absoluteFilePath(text));
      if (info.isFile()) showPreview(info.absoluteFilePath());
    });
  }

  // The size must be settled with the preview frame in place, because the centring below uses it.
  dialog.adjustSize();
  DialogPlace place = g_openPlace;
  if (!place.Remembered()) {
    const QRect screen = PrimaryScreen();
    place = CentredPlace(screen.width(), screen.height(), dialog.width(), dialog.height());
  }
  dialog.move(place.x, place.y);

  if (dialog.exec() != QDialog::Accepted) return 0;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return 0;
  g_openPlace = DialogPlace{dialog.x(), dialog.y()};
  path = chosen.first().toStdU16String();
  RememberFolderOf(chosen.first());
  index = CurrentFilterIndex(dialog, filters);
  return 1;
}

// Offers the type used last, or vxl if none is set. The setting is held by reference, so
// StoreChosenType updates the library itself, and it is reached only after a file was chosen.
bool DlgOpenDrawingFile(QWidget* owner, std::u16string& path) {
  std::vector<GxFileFilter> table = PluginHost().OpenFilters();
  if (table.empty()) table.push_back({0, u"vxl", u"Vextral drawing  (*.vxl)|*.vxl|"});
  std::u16string& defaultType = Library().drawingExt;
  OpenFilterChoice choice = BuildOpenFilterList(table, defaultType.empty() ? u"vxl" : defaultType);
  int index = choice.index;
  if (DlgOpenFilePreview(owner, choice.list, choice.defaultExt, path, index) != 1) return false;
  StoreChosenType(table, index, defaultType);
  return true;
}

// The path serves as the proposed name on entry, with defaultName used when it is empty, and
// receives the result. It stays unchanged when false is returned.
bool DlgSaveDrawingFile(QWidget* owner, std::u16string& path, std::u16string_view defaultName) {
  if (!gx::WidgetsAvailableFor("save file")) return false;
  std::u16string initial = !path.empty() ? path : std::u16string(defaultName);
  std::vector<GxFileFilter> table = PluginHost().SaveFilters();
  if (table.empty()) table.push_back({0, u"vxl", u"Vextral drawing  (*.vxl)|*.vxl|"});
  const std::u16string list = BuildSaveFilterList(table, initial);
  QStringList filters;
  for (const auto& [description, pattern] : SplitFilterList(list)) filters << QtFilterLabel(description, pattern);

  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("saveFileDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setWindowTitle(Text(u"DG_SAVEFILE"));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // Number 1 is the type that matches the proposed name, as BuildSaveFilterList put it first.
  SelectFilterIndex(dialog, filters, 1);
  const QString folder = QtPath(Library().lastFolder);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
  // Just the file name is proposed; a folder in the initial path is dropped in favour of the last
  // folder used.
  if (!initial.empty()) dialog.selectFile(QFileInfo(QString::fromStdU16String(initial)).fileName());
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  RememberFolderOf(chosen.first());
  // The index is read from the dialog after it closes and refers to the numbers
  // BuildSaveFilterList wrote into this same table.
  path = CompleteSavePath(table, chosen.first().toStdU16String(), CurrentFilterIndex(dialog, filters));
  return true;
}

}  // namespace gx::dlg
