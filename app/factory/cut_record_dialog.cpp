/*
 * Shows the cut records of a chosen period with their totals, and exports or clears them. The
 * constructor fills the fields from rules_. After that ApplyFields copies the fields into rules_,
 * rules_ does the work, and ShowResult copies rows and totals back to the window. Query and Reset
 * both take this path, so a typed filter has no effect until one of them runs. A change of the
 * time unit rewrites the total time alone, without a new query.
 */
#include "app/factory/cut_record_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/factory/db_list_ctrl.h"
#include "app/factory/operator_prompt.h"
#include "app/factory/viewer_widgets.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"

namespace {

// For results: the text can still be selected and copied, but not typed over.
QLineEdit* ReadOnlyField(int id, QWidget* parent) {
  auto* field = Named(new QLineEdit(parent), id);
  field->setReadOnly(true);
  return field;
}

}  // namespace

// rules_ is complete before the body runs, because the pickers and the run time fields take their
// first values from it. The dialog keeps a reference to the prompt, so a prompt passed in must
// outlive it; null selects DefaultPrompt().
CCutRecordDlg::CCutRecordDlg(int language, std::function<void()> deleteAll, QWidget* parent, IOperatorPrompt* prompt,
                             const std::filesystem::path& dir)
    : QDialog(parent),
      language_(language),
      rules_(language, std::move(deleteAll), dir),
      prompt_(prompt ? *prompt : DefaultPrompt()) {
  setObjectName(QString::number(IDD_CUT_RECORD));
  setWindowTitle(LangText(language, "切割记录", "切割記錄", "Cut Record"));
  auto text = [language](const char* s, const char* t, const char* e) { return LangText(language, s, t, e); };

  fromDate_ = Named(new QDateEdit(this), IDC_FROM_DATE);
  fromTime_ = Named(new QTimeEdit(this), IDC_FROM_TIME);
  toDate_ = Named(new QDateEdit(this), IDC_TO_DATE);
  toTime_ = Named(new QTimeEdit(this), IDC_TO_TIME);
  for (QDateEdit* date : {fromDate_, toDate_}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  for (QTimeEdit* time : {fromTime_, toTime_}) time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  // Each limit is split over a date and a time widget; ApplyFields joins the two again with
  // FromPickers.
  fromDate_->setDate(ToQDate(rules_.From()));
  fromTime_->setTime(ToQTime(rules_.From()));
  toDate_->setDate(ToQDate(rules_.To()));
  toTime_->setTime(ToQTime(rules_.To()));

  fileFilter_ = Named(new QLineEdit(this), IDC_CUT_FILE_FILTER);
  group_ = Named(new QCheckBox(text("按文件名分组统计", "按檔名分組統計", "Group count by filename"), this),
                 IDC_CUT_GROUP_BY_FILE);
  runtimeMin_ = Named(new QLineEdit(QString::fromStdString(rules_.RuntimeMin()), this), IDC_CUT_RUNTIME_MIN);
  runtimeMax_ = Named(new QLineEdit(QString::fromStdString(rules_.RuntimeMax()), this), IDC_CUT_RUNTIME_MAX);
  useRuntime_ = Named(new QCheckBox(text("考虑切割时间范围", "考慮切割時間範圍", "Consider Run time"), this),
                      IDC_CUT_USE_RUNTIME);
  list_ = new CDBListCtrl(IDC_CUT_LIST, this);
  records_ = ReadOnlyField(IDC_ROW_COUNT, this);
  totalTime_ = ReadOnlyField(IDC_CUT_TOTAL_TIME, this);
  unit_ = Named(new QComboBox(this), IDC_CUT_TIME_UNIT);
  // The position in the list stands for the unit: the names must come in the order of the EUnit
  // values, since the index is cast to EUnit in the handler below.
  for (const std::string& name : CCutRecordViewerRules::UnitNames()) unit_->addItem(QString::fromStdString(name));
  // Runs before the handler is connected, so it does not call SetUnit; rules_ keeps its own
  // starting unit until the selection changes.
  unit_->setCurrentIndex(static_cast<int>(CCutRecordViewerRules::EUnit::Minutes));
  drills_ = ReadOnlyField(IDC_CUT_TOTAL_DRILLS, this);
  firstStart_ = ReadOnlyField(IDC_CUT_FIRST_START, this);
  lastEnd_ = ReadOnlyField(IDC_CUT_LAST_END, this);
  // No query has run yet: the counts show 0, while total time, start and end stay blank until
  // ShowResult.
  records_->setText(QStringLiteral("0"));
  drills_->setText(QStringLiteral("0"));
  auto* query = Named(new QPushButton(text("查询", "查詢", "Query"), this), IDC_QUERY);
  // Enter in a text field presses this button, so a filter can be typed and run from the keyboard.
  query->setDefault(true);
  auto* exportButton = Named(new QPushButton(text("导出...", "匯出...", "Export..."), this), IDC_EXPORT);
  auto* reset = Named(new QPushButton(text("数据重置", "資料重置", "Reset"), this), IDC_DATA_RESET);
  auto* close = Named(new QPushButton(text("退出", "退出", "Exit"), this), IDC_CLOSE);

  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel(text("从", "從", "From"), this));
  range->addWidget(fromDate_);
  range->addWidget(fromTime_);
  range->addWidget(new QLabel(text("到", "到", "to"), this));
  range->addWidget(toDate_);
  range->addWidget(toTime_);
  range->addStretch();
  range->addWidget(query);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(text("文件名：", "檔名：", "Filename:"), this));
  filters->addWidget(fileFilter_, 1);
  filters->addWidget(group_);
  filters->addWidget(new QLabel(text("切割时间(S)：从", "切割時間(S)：從", "Run time: From"), this));
  filters->addWidget(runtimeMin_);
  filters->addWidget(new QLabel(text("秒 到", "秒 到", "to"), this));
  filters->addWidget(runtimeMax_);
  filters->addWidget(useRuntime_);
  auto* totals = new QGridLayout;
  totals->addWidget(new QLabel(text("记录总数：", "記錄總數：", "Total records"), this), 0, 0);
  totals->addWidget(records_, 0, 1);
  totals->addWidget(new QLabel(text("总时间：", "總時間：", "Total times:"), this), 0, 2);
  totals->addWidget(totalTime_, 0, 3);
  totals->addWidget(unit_, 0, 4);
  totals->addWidget(new QLabel(text("钻孔总数：", "總鑽孔數：", "Total drills:"), this), 0, 5);
  totals->addWidget(drills_, 0, 6);
  totals->addWidget(new QLabel(text("起始时间：", "起始時間：", "Start time:"), this), 1, 0);
  // The spans line the second row up with the seven columns of the first: this field covers
  // columns 1 and 2, the end time columns 4 to 6.
  totals->addWidget(firstStart_, 1, 1, 1, 2);
  totals->addWidget(new QLabel(text("结束时间：", "結束時間：", "End time:"), this), 1, 3);
  totals->addWidget(lastEnd_, 1, 4, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(exportButton);
  buttons->addWidget(reset);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(range);
  layout->addLayout(filters);
  // Only the list has a stretch factor, so it takes the extra height when the window grows.
  layout->addWidget(list_, 1);
  layout->addLayout(totals);
  layout->addLayout(buttons);
  resize(860, 520);

  connect(query, &QPushButton::clicked, this, &CCutRecordDlg::Query);
  connect(exportButton, &QPushButton::clicked, this, &CCutRecordDlg::Export);
  connect(reset, &QPushButton::clicked, this, &CCutRecordDlg::Reset);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(unit_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Qt reports -1 when the combo box has no selection, which is no valid EUnit.
    if (index < 0) return;
    rules_.SetUnit(static_cast<CCutRecordViewerRules::EUnit>(index));
    ShowTotalTime();
  });
}

void CCutRecordDlg::Query() {
  ApplyFields();
  rules_.Query();
  ShowResult();
}

// Must run before any rules_ call that depends on the filter, since no field reports its edits by
// itself.
void CCutRecordDlg::ApplyFields() {
  rules_.SetRange(FromPickers(fromDate_->date(), fromTime_->time()), FromPickers(toDate_->date(), toTime_->time()));
  rules_.SetFileFilter(fileFilter_->text().toStdString());
  rules_.SetGroupByFile(group_->isChecked());
  // The limits go over as typed text together with the check box state, even when the box is not
  // ticked.
  rules_.SetRuntimeRange(useRuntime_->isChecked(), runtimeMin_->text().toStdString(),
                         runtimeMax_->text().toStdString());
}

void CCutRecordDlg::ShowResult() {
  list_->ShowContent(rules_.List().Content());
  records_->setText(QString::number(rules_.RecordCount()));
  drills_->setText(QString::number(rules_.TotalDrills()));
  firstStart_->setText(QString::fromStdString(rules_.FirstStart()));
  lastEnd_->setText(QString::fromStdString(rules_.LastEnd()));
  ShowTotalTime();
}

// Separate from ShowResult because the unit handler needs this field alone; the text is formed by
// rules_ in the unit last set.
void CCutRecordDlg::ShowTotalTime() { totalTime_->setText(QString::fromStdString(rules_.TotalTimeText())); }

// Does not call ApplyFields, so fields edited since the last Query or Reset do not reach rules_
// here. Without a path from the prompt it ends silently.
void CCutRecordDlg::Export() {
  const std::optional<std::string> path = prompt_.SaveFileName(this, "CutRecord.csv", kExportFilter);
  if (!path) return;
  switch (rules_.Export(*path)) {
    case EExportResult::NoFileName:
      prompt_.Message(this, res::LoadText(IDS_NO_FILE_NAME, language_), IOperatorPrompt::EIcon::Warning);
      break;
    case EExportResult::OpenFailed:
    case EExportResult::WriteFailed:
      prompt_.Message(this, res::LoadText(IDS_OPEN_FILE_FAILED, language_), IOperatorPrompt::EIcon::Warning);
      break;
    case EExportResult::Saved:
      prompt_.Message(this, res::LoadText(IDS_SAVE_SUCCESS, language_), IOperatorPrompt::EIcon::Information);
      break;
    // Empty gives the operator no message, neither of success nor of failure.
    case EExportResult::Empty:
      break;
  }
}

void CCutRecordDlg::Reset() {
  // Asked before anything changes: on No, the records, rules_ and the shown result all stay as
  // they were.
  if (!prompt_.AskYesNo(this, res::LoadText(IDS_CONFIRM_CLEAR_RECORDS, language_))) return;
  // Gives rules_ the filter now on screen, so that what ShowResult displays afterwards belongs to
  // the visible fields.
  ApplyFields();
  rules_.Reset();
  ShowResult();
}
