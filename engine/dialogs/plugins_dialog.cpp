/*
 * Lists the plug-in host's records with a check box each, shows the details of the current one and
 * lets the user switch records on or off. PluginsDialog fills in missing column widths, runs the
 * widget, stores the widths back and then rebuilds the drawing file filter. Inside the widget a
 * changed box, a new current row and the toggle button all end in RowChanged, which writes the
 * record's flag at once and refreshes the details. Rows carry only a record's id, and the current
 * record is borrowed from the host.
 */
#include "engine/dialogs/plugins_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>

#include "engine/api/library_settings.h"
#include "engine/api/plugin_host.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/widget_texts.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kRecordKeyRole = Qt::UserRole + 1;
constexpr int kDefaultWidths[4] = {200, 80, 100, 70};
// The library's own extension where the original named its DLLs.
constexpr char16_t kLibraryExt[] = u"so";

// Position of the row that was current last, or -1 for none, which opens on the first row. It is
// not an id, so it can meet a different record once the list changes.
int g_rememberedRow = -1;



GxPlugin* RecordWithKey(std::int64_t key) {
  for (const auto& r : PluginHost().Records())
    if (r->id == key) return r.get();
  return nullptr;
}

class PluginsDialogWidget : public GxEngineDialog {
 public:
  explicit PluginsDialogWidget(QWidget* owner) : GxEngineDialog(owner, 2040, 0, &PlaceOf(2040)) {
    SetCloseCode(16);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("102"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAllColumnsShowFocus(true);
    // A stretched last column would report its stretched width to KeepColumnWidths instead of the
    // width the user set.
    list_->header()->setStretchLastSection(false);
    list_->setHeaderLabels({Text(u"DG_PLG_HFUNC"), Text(u"DG_PLG_HVER"), Text(u"DG_PLG_HFILENAME"),
                            Text(u"DG_PLG_HFILESIZE")});
    const auto& widths = Library().pluginColumns;
    for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);

    auto* details = new QGroupBox(Text(u"DG_PLG_DETAILS"), this);
    details->setObjectName(QStringLiteral("110"));
    auto* grid = new QGridLayout(details);
    const std::pair<int, std::u16string_view> captions[] = {{111, u"DG_PLG_FILENAME"}, {113, u"DG_PLG_VER"},
                                                            {115, u"DG_PLG_TIME"},     {117, u"DG_PLG_DESC"},
                                                            {119, u"DG_PLG_AUTHOR"},   {121, u"DG_PLG_COPYRIGHT"}};
    int row = 0;
    for (const auto& [id, key] : captions) {
      auto* caption = new QLabel(Text(key), details);
      caption->setObjectName(QString::number(id));
      grid->addWidget(caption, row, 0, Qt::AlignTop);
      QWidget* value = nullptr;
      if (id == 117) {
        auto* edit = new QPlainTextEdit(details);
        edit->setReadOnly(true);
        edit->setMaximumHeight(60);
        value = edit;
      } else {
        value = new QLabel(details);
      }
      // The value takes its caption's id plus 1, so caption 117 has its text in 118; ShowDetails
      // finds the widgets by these numbers.
      value->setObjectName(QString::number(id + 1));
      grid->addWidget(value, row++, 1);
    }
    toggle_ = AddButton(131, u"DG_PLG_DISABLE");
    toggle_->setAutoDefault(false);
    options_ = AddButton(132, u"DG_PLG_OPTIONS");
    options_->setAutoDefault(false);
    connect(toggle_, &QPushButton::clicked, this, [this] { Toggle(); });
    connect(options_, &QPushButton::clicked, this, [this] { Options(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(toggle_);
    buttons->addWidget(options_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(details);
    layout->addLayout(buttons);
    resize(660, 480);
    setWindowTitle(Text(u"DG_PLUGINS"));

    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { RowChanged(item); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { RowChanged(item); });
    FillRows();
  }

  /// The widths the user left, kept for the next opening and the settings file.
  void KeepColumnWidths() {
    for (int c = 0; c < 4; ++c) Library().pluginColumns[static_cast<std::size_t>(c)] = list_->columnWidth(c);
  }

 private:
  void FillRows() {
    // Each change to an item emits itemChanged, the first one before the box has its state and
    // still reads as unchecked. Without the guard RowChanged would then switch the record off
    // before its flag is copied to the box.
    filling_ = true;
    list_->clear();
    for (const auto& r : PluginHost().Records()) {
      auto* item = new QTreeWidgetItem(list_);
      item->setData(0, kRecordKeyRole, static_cast<qlonglong>(r->id));
      item->setText(0, Q(r->interfaceName));
      item->setText(1, Q(PluginVersionText(*r)));
      item->setText(2, Q(PluginFileText(*r)));
      item->setText(3, Q(PluginSizeText(r->fileSize)));
      item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
      item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, r->enabled ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    const int row = g_rememberedRow < 0 ? 0 : g_rememberedRow;
    // A remembered row past the end gives no item: with three records and row 5 nothing is
    // selected, current_ stays null and the details are blank.
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
      list_->setCurrentItem(item);
      current_ = RecordWithKey(item->data(0, kRecordKeyRole).toLongLong());
      g_rememberedRow = row;
    }
    ShowDetails();
  }

  // Serves both signals and takes the flag from the box, with no later step to confirm it. Ticking
  // a row that is not current changes that record but leaves the details on the current one,
  // unless there is none yet.
  void RowChanged(QTreeWidgetItem* item) {
    if (filling_ || !item) return;
    GxPlugin* record = RecordWithKey(item->data(0, kRecordKeyRole).toLongLong());
    if (!record) return;
    record->enabled = item->checkState(0) != Qt::Unchecked;
    if (item == list_->currentItem() || !current_) {
      current_ = record;
      g_rememberedRow = list_->indexOfTopLevelItem(item);
    }
    ShowDetails();
  }

  // Ends with the guard cleared whatever it was before, so it must not run while FillRows is still
  // adding rows. Without a current record the texts are empty and the options button is disabled.
  void ShowDetails() {
    filling_ = true;
    auto set = [this](int id, const std::u16string& text) {
      if (auto* l = Control<QLabel>(id)) l->setText(Q(text));
    };
    const GxPlugin* r = current_;
    set(112, r ? PluginFileText(*r) : std::u16string());
    set(114, r ? PluginVersionText(*r) : std::u16string());
    set(116, r ? PluginTimeText(r->fileTime) : std::u16string());
    set(122, r ? r->copyright : std::u16string());
    set(120, r ? r->author : std::u16string());
    if (auto* d = Control<QPlainTextEdit>(118)) d->setPlainText(r ? Q(r->description) : QString());
    options_->setEnabled(r && r->hasOptions);
    toggle_->setText(Text(r && !r->enabled ? u"DG_PLG_ENABLE" : u"DG_PLG_DISABLE"));
    filling_ = false;
  }

  // Flips only the box. For an enabled record the box is unticked, itemChanged runs RowChanged,
  // and that clears the flag and changes the button's caption.
  void Toggle() {
    if (filling_ || !current_) return;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list_->topLevelItem(i);
      if (item->data(0, kRecordKeyRole).toLongLong() == current_->id) {
        // The box follows the flag, and its change refreshes the details.
        item->setCheckState(0, current_->enabled ? Qt::Unchecked : Qt::Checked);
        return;
      }
    }
  }

  void Options() {
    if (filling_ || !current_) return;
    // The button is enabled by hasOptions alone, so the module is checked here; a record without
    // one opens nothing.
    if (current_->hasOptions && current_->module) current_->ShowOptionsDialog(this, true);
    ShowDetails();
  }

  QTreeWidget* list_ = nullptr;
  QPushButton* toggle_ = nullptr;
  QPushButton* options_ = nullptr;
  GxPlugin* current_ = nullptr;
  bool filling_ = false;
};

}  // namespace

// Four numbers of up to 11 characters, three dots and the terminator come to exactly 48.
std::u16string PluginVersionText(const GxPlugin& r) {
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", r.version[0], r.version[1], r.version[2], r.version[3]);
  return Ascii(text);
}

std::u16string PluginFileText(const GxPlugin& r) {
  // Without this a nameless record would show as ".so".
  if (r.name.empty()) return {};
  return r.name + u"." + kLibraryExt;
}

std::u16string PluginSizeText(std::int32_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%d K", bytes / 1024);
  return Ascii(text);
}

std::u16string PluginTimeText(std::uint64_t fileTime) {
  // FILETIME counts 100 ns steps from 1601, time_t seconds from 1970; the constant is the gap in
  // seconds. 116444736000000000 gives 0, the start of 1970 in UTC. The subtraction is signed so
  // that earlier times go negative instead of wrapping.
  const std::time_t seconds = static_cast<std::time_t>(static_cast<std::int64_t>(fileTime / 10000000ULL) -
                                                       static_cast<std::int64_t>(11644473600LL));
  std::tm t{};
  if (localtime_r(&seconds, &t) == nullptr) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d.%d  %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                t.tm_min);
  return Ascii(text);
}

void ForgetPluginsDialogRow() { g_rememberedRow = -1; }

bool PluginsDialog(QWidget* owner) {
  auto& widths = Library().pluginColumns;
  for (std::size_t c = 0; c < 4; ++c)
    if (widths[c] == 0) widths[c] = kDefaultWidths[c];
  if (gx::WidgetsAvailableFor("plug-ins")) {
    PluginsDialogWidget dialog(owner);
    dialog.Run();
    dialog.KeepColumnWidths();
  }
  // Runs even when no dialog could be shown, so the filter is rebuilt on every call.
  PluginHost().BuildDrawingFileFilter();
  return true;
}

bool PluginsDialog(GxWindow& window) {
  PluginsDialog(static_cast<QWidget*>(window.View()));
  window.Redraw();
  window.TakeFocus();
  return true;
}

}  // namespace gx::dlg
