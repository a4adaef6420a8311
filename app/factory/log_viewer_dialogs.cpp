/*
 * Builds the three record viewers on one base dialog, which carries values between its widgets and
 * a rules object that queries, exports and clears. Query and Reset copy the pickers into the
 * rules, let the rules work and then call the virtual ShowResult to fill the list and the count;
 * the production log adds its totals there. Each subclass hands its rules to the base constructor,
 * together with a delete action that holds the writer by reference, so the writer must outlive the
 * dialog.
 */
#include "app/factory/log_viewer_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/factory/core/cap_log_writer.h"
#include "app/factory/core/record_writers.h"
#include "app/factory/db_list_ctrl.h"
#include "app/factory/operator_prompt.h"
#include "app/factory/viewer_widgets.h"
#include "app/params/global_para.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"

namespace {

QLineEdit* LogReadOnlyField(int id, QWidget* parent) {
  auto* field = Named(new QLineEdit(parent), id);
  field->setReadOnly(true);
  return field;
}

// The texts of one viewer dialog in the interface language.
struct TViewerTexts {
  // The functions below fill these members by position. A new or moved member has to be matched in
  // all three lists, and since every member is a QString the compiler would not notice a swap.
  QString caption, query, from, to, rows, exportText, reset;
};

TViewerTexts OpLogTexts(int language) {
  return {LangText(language, "日志记录", "日誌記錄", "Log"),
          LangText(language, "查询", "查詢", "Query"),
          LangText(language, "从", "從", "From"),
          LangText(language, "到", "到", "to"),
          LangText(language, "记录总数：", "記錄總數：", "Tatal all:"),
          LangText(language, "导出...", "匯出...", "Export..."),
          LangText(language, "数据重置", "資料重置", "Reset")};
}

TViewerTexts QrLogTexts() {
  // This dialog exists in simplified Chinese only.
  return {QStringLiteral("二维码记录"), QStringLiteral("查询"),    QStringLiteral("从"),      QStringLiteral("到"),
          QStringLiteral("记录总数："), QStringLiteral("导出..."), QStringLiteral("数据重置")};
}

TViewerTexts CapLogTexts(int language) {
  return {LangText(language, "生产记录", "生產記錄", "Produce Record"),
          LangText(language, "查询", "查詢", "Qurey"),
          LangText(language, "从", "從", "From"),
          LangText(language, "到", "到", "to"),
          LangText(language, "总文件数：", "總檔案數：", "Total file:"),
          LangText(language, "导出...", "匯出...", "Export..."),
          LangText(language, "数据重置", "資料重置", "Data Reset")};
}

// Ids other than the QR and production logs get the operation log's texts, so a further viewer
// needs its own branch here.
TViewerTexts TextsOf(int dialogId, int language) {
  if (dialogId == IDD_QR_LOG) return QrLogTexts();
  if (dialogId == IDD_CAP_LOG) return CapLogTexts(language);
  return OpLogTexts(language);
}

}  // namespace

// Takes over the rules, which must not be null because the pickers are filled from them. A null
// prompt selects the default one; a given prompt is kept by reference and must outlive the dialog.
// The object name is the numeric dialog id, by which the window can be found among its parent's
// children.
CLogViewerDialog::CLogViewerDialog(int dialogId, int listId, std::unique_ptr<CRecordViewerRules> rules, int language,
                                   IOperatorPrompt* prompt, QWidget* parent)
    : QDialog(parent), language_(language), rules_(std::move(rules)), prompt_(prompt ? *prompt : DefaultPrompt()) {
  setObjectName(QString::number(dialogId));
  const TViewerTexts texts = TextsOf(dialogId, language);
  setWindowTitle(texts.caption);

  fromDate_ = Named(new QDateEdit(this), IDC_FROM_DATE);
  fromTime_ = Named(new QTimeEdit(this), IDC_FROM_TIME);
  toDate_ = Named(new QDateEdit(this), IDC_TO_DATE);
  toTime_ = Named(new QTimeEdit(this), IDC_TO_TIME);
  for (QDateEdit* date : {fromDate_, toDate_}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  for (QTimeEdit* time : {fromTime_, toTime_}) time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  // Opening shows the last seven days; nothing is listed until Query.
  fromDate_->setDate(ToQDate(rules_->From()));
  fromTime_->setTime(ToQTime(rules_->From()));
  toDate_->setDate(ToQDate(rules_->To()));
  toTime_->setTime(ToQTime(rules_->To()));

  list_ = new CDBListCtrl(listId, this);
  rowCount_ = LogReadOnlyField(IDC_ROW_COUNT, this);
  auto* query = Named(new QPushButton(texts.query, this), IDC_QUERY);
  // As the default button, Query also answers the Enter key unless another button has the focus.
  query->setDefault(true);
  auto* exportButton = Named(new QPushButton(texts.exportText, this), IDC_EXPORT);
  auto* reset = Named(new QPushButton(texts.reset, this), IDC_DATA_RESET);

  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel(texts.from, this));
  range->addWidget(fromDate_);
  range->addWidget(fromTime_);
  range->addWidget(new QLabel(texts.to, this));
  range->addWidget(toDate_);
  range->addWidget(toTime_);
  range->addStretch();
  range->addWidget(query);
  // Still empty at this point. Subclasses add their controls after this constructor has run, and
  // the row already has its place between the range and the list.
  extras_ = new QGridLayout;
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(texts.rows, this));
  bottom->addWidget(rowCount_);
  bottom->addStretch();
  bottom->addWidget(exportButton);
  bottom->addWidget(reset);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(range);
  layout->addLayout(extras_);
  // The list alone has a stretch factor, so it takes the extra height when the dialog grows.
  layout->addWidget(list_, 1);
  layout->addLayout(bottom);
  resize(760, 480);

  connect(query, &QPushButton::clicked, this, &CLogViewerDialog::Query);
  connect(exportButton, &QPushButton::clicked, this, &CLogViewerDialog::Export);
  connect(reset, &QPushButton::clicked, this, &CLogViewerDialog::Reset);
}

// The rules learn of the pickers only through SetRange, so it has to come before the query;
// otherwise the previous range would be listed again.
void CLogViewerDialog::Query() {
  rules_->SetRange(FromPickers(fromDate_->date(), fromTime_->time()), FromPickers(toDate_->date(), toTime_->time()));
  rules_->Query();
  ShowResult();
}

// Shows what the rules already hold and starts no query itself, so it must follow a query or a
// reset. Scrolling to the end brings the last row into view.
void CLogViewerDialog::ShowResult() {
  list_->ShowContent(rules_->List().Content());
  list_->ScrollToEnd();
  rowCount_->setText(QString::number(rules_->RowCount()));
}

// The pickers are not read here: a range changed since the last Query or Reset does not reach the
// export until one of them runs again.
void CLogViewerDialog::Export() {
  const std::optional<std::string> path = prompt_.SaveFileName(this, rules_->ExportFileName(), kExportFilter);
  // Without a path the export ends silently.
  if (!path) return;
  switch (rules_->Export(*path)) {
    case EExportResult::NoFileName:
      prompt_.Message(this,
                      LangText(language_, "未指定文件名！", "未指定檔案名稱！", "No filename specified!").toStdString(),
                      IOperatorPrompt::EIcon::Warning);
      break;
    // Both failures share one message.
    case EExportResult::OpenFailed:
    case EExportResult::WriteFailed:
      prompt_.Message(this, LangText(language_, "打开文件失败！", "開啟檔案失敗！", "Open file failed!").toStdString(),
                      IOperatorPrompt::EIcon::Warning);
      break;
    case EExportResult::Saved:
      prompt_.Message(this, res::LoadText(IDS_SAVE_SUCCESS, language_), IOperatorPrompt::EIcon::Information);
      break;
    // An empty export gets no message. The switch has no default, so a compiler can warn when a
    // new result is added without a case.
    case EExportResult::Empty:
      break;
  }
}

// A No leaves the records, the range and the list as they were. After a Yes the pickers are copied
// in before the rules reset, so what ShowResult displays afterwards belongs to the range on
// screen.
void CLogViewerDialog::Reset() {
  if (!prompt_.AskYesNo(this, res::LoadText(IDS_CONFIRM_CLEAR_RECORDS, language_))) return;
  rules_->SetRange(FromPickers(fromDate_->date(), fromTime_->time()), FromPickers(toDate_->date(), toTime_->time()));
  rules_->Reset();
  ShowResult();
}

// ---- Operation log ------------------------------------------------------------

COpLogDialog::COpLogDialog(int language, COpLogWriter& writer, CGlobalPara* globalPara, QWidget* parent,
                           IOperatorPrompt* prompt, const std::filesystem::path& dir)
    : CLogViewerDialog(IDD_OP_LOG, IDC_LOG_LIST,
                       std::make_unique<COpLogViewerRules>(
                           language, [&writer] { writer.DeleteAll(); }, dir),
                       language, prompt, parent) {
  level_ = Named(new QComboBox(this), IDC_LEVEL_FILTER);
  for (const std::string& entry : COpLogViewerRules::LevelFilterEntries())
    level_->addItem(QString::fromStdString(entry));
  // Nothing is connected yet, so filling the box and choosing its first entry do not reach the
  // rules, which start with their own filter.
  level_->setCurrentIndex(0);
  // A new filter goes to the rules at once, but the list on screen stays as it is until the next
  // Query or Reset. The cast holds because this constructor gave the base a COpLogViewerRules.
  connect(level_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { static_cast<COpLogViewerRules&>(Rules()).SetLevelFilter(text.toStdString()); });
  // The English layout has no label for the filter; its entries are the stored texts.
  Extras()->addWidget(new QLabel(LangText(language, "按报警类型查询：", "按報警型別查詢：", "Level:"), this), 0, 0);
  Extras()->addWidget(level_, 0, 1);
  // The empty third column takes the remaining width and keeps the label and the box together on
  // the left.
  Extras()->setColumnStretch(2, 1);

  // Kept hidden, as the dialog has always carried them.
  auto* group = new QGroupBox(QStringLiteral("记录选择"), this);
  auto* info = Named(new QCheckBox(QStringLiteral("记录一般信息"), group), IDC_RECORD_INFO);
  auto* alarm = Named(new QCheckBox(QStringLiteral("记录报警信息"), group), IDC_RECORD_ALARM);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(info);
  groupLayout->addWidget(alarm);
  group->hide();
  // Without parameters the boxes stay unticked and a click on them is not stored.
  if (globalPara) {
    info->setChecked(globalPara->Info.SelectInfo.Get() != 0);
    alarm->setChecked(globalPara->Info.SelectAlarm.Get() != 0);
    // One action serves both boxes, so a click on either stores and saves both values. It copies
    // the pointers because it runs after the constructor has returned; globalPara therefore has to
    // outlive the dialog.
    auto store = [globalPara, info, alarm] {
      globalPara->Info.SelectInfo = info->isChecked() ? 1 : 0;
      globalPara->Info.SelectAlarm = alarm->isChecked() ? 1 : 0;
      globalPara->Save();
    };
    // Unlike toggled, clicked is not emitted by setChecked, so setting a box from code does not
    // save the parameters.
    connect(info, &QCheckBox::clicked, this, store);
    connect(alarm, &QCheckBox::clicked, this, store);
  }
}

// ---- QR-code log --------------------------------------------------------------

CQRLogDialog::CQRLogDialog(int language, CQRLogWriter& writer, QWidget* parent, IOperatorPrompt* prompt,
                           const std::filesystem::path& dir)
    : CLogViewerDialog(IDD_QR_LOG, IDC_QR_LIST,
                       // The reset empties the table this viewer lists, QRLog, and leaves
                       // the operation log alone: clearing OpLog from here would wipe the
                       // machine's history while the codes the operator asked to clear stay.
                       std::make_unique<CQRLogViewerRules>(
                           language, [&writer] { writer.DeleteAll(); }, dir),
                       language, prompt, parent) {}

// ---- Production log -----------------------------------------------------------

CCapLogDialog::CCapLogDialog(int language, bool showLength, CCapLogWriter& writer, QWidget* parent,
                             IOperatorPrompt* prompt, const std::filesystem::path& dir)
    : CLogViewerDialog(IDD_CAP_LOG, IDC_LOG_LIST,
                       std::make_unique<CCapLogViewerRules>(
                           language, showLength, [&writer] { writer.DeleteAll(); }, dir),
                       language, prompt, parent) {
  // The three totals stay blank until the first Query or Reset calls ShowResult.
  pieces_ = LogReadOnlyField(IDC_CAP_PIECE_TOTAL, this);
  area_ = LogReadOnlyField(IDC_CAP_AREA_TOTAL, this);
  length_ = LogReadOnlyField(IDC_CAP_LENGTH_TOTAL, this);
  auto* lengthLabel =
      Named(new QLabel(LangText(language, "总加工长度：", "總加工長度：", "Process all length："), this),
            IDC_CAP_LENGTH_LABEL);
  Extras()->addWidget(new QLabel(LangText(language, "总加工数：", "總加工數：", "Total count:"), this), 0, 0);
  Extras()->addWidget(pieces_, 0, 1);
  Extras()->addWidget(new QLabel(LangText(language, "总加工面积：", "總加工面積：", "Total area:"), this), 0, 2);
  Extras()->addWidget(area_, 0, 3);
  Extras()->addWidget(lengthLabel, 0, 4);
  Extras()->addWidget(length_, 0, 5);
  // Only the visibility depends on showLength. The field itself is there in both cases, so
  // ShowResult can write to it without a check.
  lengthLabel->setVisible(showLength);
  length_->setVisible(showLength);
}

// The cast holds because the constructor passed a CCapLogViewerRules to the base; other rules must
// not be put in its place.
CCapLogViewerRules& CCapLogDialog::CapRules() { return static_cast<CCapLogViewerRules&>(Rules()); }

// The base version goes first, because it fills the list whose column title is changed afterwards.
// It is reached from Query and Reset through the virtual call, so the totals follow both.
void CCapLogDialog::ShowResult() {
  CLogViewerDialog::ShowResult();
  CCapLogViewerRules& rules = CapRules();
  // Index 5 is the sixth column. A list of five columns fails the test 5 > 5 and keeps its titles,
  // while six or more pass.
  if (rules.ShowLength() && List()->columnCount() > 5)
    List()->SetColumnTitle(5, QString::fromStdString(rules.AreaTitle()));
  pieces_->setText(QString::number(rules.PieceTotal()));
  area_->setText(QString::fromStdString(CCapLogViewerRules::TotalText(rules.AreaTotal())));
  length_->setText(QString::fromStdString(CCapLogViewerRules::TotalText(rules.LengthTotal())));
}
