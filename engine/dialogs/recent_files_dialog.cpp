/*
 * Shows the recent drawings in a list and hands back the path of the one confirmed. Each list item
 * stores its entry's number, and painting, details and confirmation look the entry up again in the
 * shared recent list through that number. A change of row refreshes the preview, path, size and
 * dates. Confirming an existing file of a supported type stores its path for the caller, while
 * another entry leads to a question about removing its kind and a refilled list. Small formatting
 * and colour functions stand apart from the dialog, so they can be called without it.
 */
#include "engine/dialogs/recent_files_dialog.h"

#include <sys/stat.h>

#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>
#include <vector>

#include "engine/api/recent_files.h"
#include "engine/api/lang_format.h"
#include "engine/database/db_helpers.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/widget_texts.h"
#include "engine/dialogs/file_dialogs.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/zlib_codec.h"

namespace gx::dlg {

namespace {

// Item data role holding the entry's number. Numbers are stored instead of pointers because the
// recent list can shrink while the dialog is open.
constexpr int kEntryKeyRole = Qt::UserRole + 1;
constexpr std::size_t kThumbnailCapacity = 512000;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kFileTimeEpoch = 11644473600ULL;


// Month counts from 0 and year from 1900 in std::tm, so tm_mon 0 with tm_year 100 prints as 01 and
// 2000. A time that cannot be converted gives a date of zeros.
std::u16string LocalDate(std::time_t seconds) {
  std::tm t{};
  if (localtime_r(&seconds, &t) == nullptr) return RecentDateText(0, 0, 0, 0, 0);
  return RecentDateText(t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min);
}

// Splits a packed 0xRRGGBB value: 0x3399FF becomes red 51, green 153 and blue 255.
QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The thumbnail's BMP, uncompressed into a bounded buffer and checked whole.
QImage Thumbnail(const RecentEntry& entry) {
  if (entry.thumbnail.empty()) return {};
  std::vector<std::uint8_t> buffer(kThumbnailCapacity);
  // The buffer size bounds the unpacking, and n is the number of bytes it produced. Only those n
  // bytes go to the decoder, since the rest of the buffer is just zero fill.
  const int n = ZlibUncompress(buffer.data(), buffer.size(), entry.thumbnail.data(), entry.thumbnail.size());
  if (n <= 0) return {};
  return DecodePreviewBmp(buffer.data(), static_cast<std::size_t>(n));
}

bool Supported(const RecentEntry& e) { return RecentFiles().IsExtEnabled(GetFileExt(e.path)); }

// Items are painted in the colours of their entry's kind.
class RecentItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Finds the entry by its number on each paint, so the colours follow the list's present state.
  // An item whose number is no longer found keeps the two true defaults and is drawn as an
  // ordinary entry.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const std::int64_t key = index.data(kEntryKeyRole).toLongLong();
    bool exists = true, supported = true;
    for (const RecentEntry& e : RecentFiles().Entries()) {
      if (e.number == key) {
        exists = e.exists;
        supported = Supported(e);
        break;
      }
    }
    const bool selected = option.state & QStyle::State_Selected;
    const RecentItemColors colors = RecentColors(exists, supported, selected);
    // The view uses one painter for its items, so the pen, brush and clip set below must be undone
    // by the matching restore.
    painter->save();
    painter->fillRect(option.rect, Rgb(colors.back));
    painter->setPen(Rgb(colors.text));
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(5, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    // The item with the keyboard focus shows the dotted focus rectangle over its colours.
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(Rgb(colors.text), 0, Qt::DotLine));
      painter->setBrush(Qt::NoBrush);
      // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's right and
      // bottom. Shrinking by one keeps those sides inside the clip.
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }
};

class RecentFilesDialog : public GxEngineDialog {
 public:
  explicit RecentFilesDialog(QWidget* owner) : GxEngineDialog(owner, 1912, 0, nullptr) {
    SetCloseCode(16);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("101"));
    list_->setItemDelegate(new RecentItemDelegate(list_));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("102"));
    preview_ = new QLabel(group);
    preview_->setObjectName(QStringLiteral("103"));
    preview_->setFixedSize(160, 120);
    preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("104"));
    path_->setReadOnly(true);
    auto label = [this](int id) {
      auto* l = new QLabel(this);
      l->setObjectName(QString::number(id));
      return l;
    };
    // The index is the id less 105. Even slots are captions and odd slots their values: 105 and
    // 106 form the size row, 107 and 108 the file date, 109 and 110 the entry's own time.
    for (int id : {105, 106, 107, 108, 109, 110}) labels_[id - 105] = label(id);
    QPushButton* ok = AddButton(1, u"DG_OK");
    ok->setDefault(true);
    AddButton(2, u"DG_CANCEL");

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(preview_);
    auto* facts = new QGridLayout;
    for (int row = 0; row < 3; ++row) {
      facts->addWidget(labels_[row * 2], row, 0);
      facts->addWidget(labels_[row * 2 + 1], row, 1);
    }
    auto* right = new QVBoxLayout;
    right->addWidget(group);
    right->addWidget(path_);
    right->addLayout(facts);
    right->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(Control(2));
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(right);
    resize(660, 400);

    // Fill selects a row and so reaches ShowSelection, which writes to the labels, path field and
    // preview. These must all exist before Fill is called.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { ShowSelection(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnOk(); });
    Fill();
    setWindowTitle(Text(u"MRU_DG_TITLE"));
    labels_[0]->setText(Text(u"MRU_DG_SIZE"));
    labels_[2]->setText(Text(u"MRU_DG_DATE"));
    labels_[4]->setText(Text(u"MRU_DG_DATE2"));
    group->setTitle(Text(u"MRU_DG_PREVIEW"));
  }

  // Returns true only after chosen_ has been set. A missing file is asked about as missing even if
  // its type is unsupported too, because existence is tested first.
  bool Confirm() override {
    const RecentEntry* e = Selected();
    if (!e) return false;
    const bool supported = Supported(*e);
    if (e->exists && supported) {
      chosen_ = e->path;
      return true;
    }
    const std::u16string caption(GetLangStr(u"MRU_MSGTITLE"));
    const std::u16string_view question = e->exists ? u"MRU_NOEXT" : u"MRU_NOTEXIST";
    if (MessageBoxService().Show(this, GetLangStr(question), caption, kMbYesNo | kMbIconError) != kIdYes) return false;
    // The exists flag picks the removal just as it picked the question, so the two choices must
    // stay in step. The entry pointer leads into the list being shortened and must not be used
    // after this call.
    const int removed = e->exists ? RecentFiles().RemoveDisabled() : RecentFiles().RemoveMissing();
    MessageBoxService().Show(this, FormatLangText(u"MRU_NDELS", removed), caption, kMbOk | kMbIconInformation);
    // The items still carry the numbers of removed entries, so the list is rebuilt before it can
    // be used again.
    Fill();
    return false;
  }

  const std::u16string& Chosen() const { return chosen_; }

 private:
  // Gives null when no item is current or its entry has gone. The pointer is good only until the
  // recent list changes, so callers fetch it afresh.
  const RecentEntry* Selected() const {
    const QListWidgetItem* item = list_->currentItem();
    if (!item) return nullptr;
    const std::int64_t key = item->data(kEntryKeyRole).toLongLong();
    for (const RecentEntry& e : RecentFiles().Entries())
      if (e.number == key) return &e;
    return nullptr;
  }

  void Fill() {
    list_->clear();
    for (const RecentEntry& e : RecentFiles().Entries()) {
      auto* item = new QListWidgetItem(QString::fromStdU16String(DisplayFileName(e.path)), list_);
      item->setData(kEntryKeyRole, static_cast<qlonglong>(e.number));
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
    // With an empty list no row gets selected, so the details need this direct call to drop the
    // previous entry's path and preview.
    ShowSelection();
  }

  void ShowSelection() {
    const RecentEntry* e = Selected();
    if (!e) {
      path_->setText(QStringLiteral("***"));
      labels_[1]->setText(QStringLiteral("***"));
      labels_[3]->setText(QStringLiteral("***"));
      preview_->clear();
      return;
    }
    path_->setText(QString::fromStdU16String(e->path));
    // This time is stored in the entry itself, so it can be shown even when the file is missing.
    labels_[5]->setText(QString::fromStdU16String(RecentDateText(e->time)));
    // The flag records what was known when the list was read, whereas stat looks at the file now.
    // Both are consulted because the file may have gone in between.
    if (e->exists) {
      struct stat st {};
      const std::string file = platform::MapPath(platform::Utf16ToUtf8Lossy(e->path)).string();
      if (::stat(file.c_str(), &st) == 0) {
        labels_[1]->setText(QString::fromStdU16String(RecentSizeText(static_cast<std::uint64_t>(st.st_size))));
        labels_[3]->setText(QString::fromStdU16String(LocalDate(st.st_mtime)));
      } else {
        // Vanished since the list was read: a size of nothing and a date of zeros.
        labels_[1]->setText(QString::fromStdU16String(RecentSizeText(0)));
        labels_[3]->setText(QString::fromStdU16String(RecentDateText(0, 0, 0, 0, 0)));
      }
    } else {
      labels_[1]->setText(QStringLiteral(" "));
      labels_[3]->setText(QStringLiteral(" "));
    }
    // The picture comes from the entry, not from the drawing file, so a missing file can still
    // show its preview.
    const QImage thumbnail = Thumbnail(*e);
    if (thumbnail.isNull()) {
      preview_->clear();
    } else {
      // Copied 1:1 from the top-left corner, cut to the control.
      preview_->setPixmap(QPixmap::fromImage(thumbnail.copy(0, 0, std::min(thumbnail.width(), preview_->width()),
                                                            std::min(thumbnail.height(), preview_->height()))));
    }
  }

  QListWidget* list_ = nullptr;
  QLabel* preview_ = nullptr;
  QLineEdit* path_ = nullptr;
  QLabel* labels_[6] = {};
  std::u16string chosen_;
};

}  // namespace

// 1536 bytes give "1.5 Kb". Masking to 32 bits limits the number to 4194304.0, which fits the
// buffer easily.
std::u16string RecentSizeText(std::uint64_t bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f Kb", static_cast<double>(bytes & 0xFFFFFFFFu) / 1024.0);
  return Ascii(text);
}

// Fields are padded with zeros, so five zeros give "00/00/0000  00:00", the text used for a date
// that cannot be read.
std::u16string RecentDateText(int day, int month, int year, int hour, int minute) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d  %02d:%02d", day, month, year, hour, minute);
  return Ascii(text);
}

// A FILETIME counts steps of 100 nanoseconds, hence the division by ten million. The value
// 116444736000000000 becomes 11644473600 seconds and, less the epoch, 0, the start of 1970 in UTC.
// The subtraction is signed so that earlier dates turn negative instead of wrapping.
std::u16string RecentDateText(std::uint64_t fileTime) {
  const std::uint64_t seconds = fileTime / 10000000ULL;
  const std::int64_t unix = static_cast<std::int64_t>(seconds) - static_cast<std::int64_t>(kFileTimeEpoch);
  return LocalDate(static_cast<std::time_t>(unix));
}

// The first value is the text colour and the second the background. Missing and unsupported
// entries differ only while unselected; once selected they share one pair, distinct from that of
// an ordinary selected entry.
RecentItemColors RecentColors(bool exists, bool supported, bool selected) {
  if (exists && supported) return selected ? RecentItemColors{0xFFFFFF, 0x3399FF} : RecentItemColors{0x000000, 0xFFFFFF};
  if (selected) return {0xC8C8C8, 0xFF6464};
  return exists ? RecentItemColors{0xFFC8C8, 0xFFFFFF} : RecentItemColors{0xB4B4B4, 0xFFFFFF};
}

int DlgRecentFiles(QWidget* owner, std::u16string& path) {
  // Cleared before anything can return, so the caller finds an empty path after each outcome but
  // OK.
  path.clear();
  if (RecentFiles().Entries().empty()) {
    MessageBoxService().Show(owner, GetLangStr(u"MRU_NORECENT"), GetLangStr(u"MRU_MSGTITLE"), kMbOk | kMbIconError);
    return 0;
  }
  // Without widgets the call reports a cancel, which callers can tell from the 0 of an empty list.
  if (!gx::WidgetsAvailableFor("recent files")) return kEndCancel;
  RecentFilesDialog dialog(owner);
  const int code = dialog.Run();
  if (code == kEndOk) path = dialog.Chosen();
  return code;
}

}  // namespace gx::dlg
