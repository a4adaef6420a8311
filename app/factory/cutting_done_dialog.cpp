/*
 * Shows the finished job's name and time and lets the time be corrected in place. The label and
 * the editor share one spot in timeStack_, and tips_ holds the valid text. A double-click reaches
 * eventFilter, which calls EditTime; OnConfirm then hands the editor's text to tips_, whose answer
 * decides whether OK closes the dialog or just ends the editing.
 */
#include "app/factory/cutting_done_dialog.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/factory/viewer_widgets.h"
#include "app/res/resource.h"

CCuttingDoneTipsDialog::CCuttingDoneTipsDialog(const std::string& jobPath, const std::string& timeText, int language,
                                               bool whiteForPrinting, QWidget* parent)
    : QDialog(parent), tips_(jobPath, timeText) {
  setObjectName(QString::number(IDD_CUTTING_DONE_TIPS));
  setWindowTitle(LangText(language, "切割完成提示", "切割完成提示", "Cutting done Tips"));
  file_ = Named(new QPlainTextEdit(QString::fromStdString(tips_.FileName()), this), IDC_TIPS_FILE);
  file_->setReadOnly(true);
  file_->setMaximumHeight(60);
  time_ = Named(new QLabel(QString::fromStdString(tips_.Time()), this), IDC_TIPS_TIME);
  // QLabel has no double-click signal, so the dialog watches the label's events itself.
  time_->installEventFilter(this);
  timeEdit_ = Named(new QLineEdit(QString::fromStdString(tips_.Time()), this), IDC_TIPS_TIME_EDIT);
  auto* ok = Named(new QPushButton(LangText(language, "确定", "確定", "OK"), this), IDOK);
  ok->setDefault(true);

  // The editor takes the time's place while it is shown.
  timeStack_ = new QStackedLayout;
  timeStack_->addWidget(time_);
  timeStack_->addWidget(timeEdit_);
  timeStack_->setCurrentWidget(time_);
  auto* form = new QFormLayout;
  form->addRow(LangText(language, "切割文件名：", "切割檔名：", "Cutting name:"), file_);
  form->addRow(LangText(language, "切割用时：", "切割用時：", "Cutting time:"), timeStack_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ok, 0, Qt::AlignRight);

  if (whiteForPrinting) {
    QPalette white = palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
      white.setColor(role, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Must come after all controls are created, as findChildren sees just those that exist. Each
    // one also needs its background filled, or white would not be painted for every control.
    for (QWidget* child : findChildren<QWidget*>()) {
      child->setPalette(white);
      child->setAutoFillBackground(true);
    }
  }
  connect(ok, &QPushButton::clicked, this, &CCuttingDoneTipsDialog::OnConfirm);
}

bool CCuttingDoneTipsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == time_ && event->type() == QEvent::MouseButtonDblClick) {
    EditTime();
    // True stops the event here, so the label does not handle the double-click as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CCuttingDoneTipsDialog::EditTime() {
  tips_.BeginEdit();
  // Made current first, so that the focus goes to a visible editor and typing can start at once.
  timeStack_->setCurrentWidget(timeEdit_);
  timeEdit_->setFocus();
}

void CCuttingDoneTipsDialog::OnConfirm() {
  // The editor's text is passed even if it was never opened; it then still holds the starting
  // time.
  if (tips_.Confirm(timeEdit_->text().toStdString())) {
    accept();
    return;
  }
  // Not closed yet: the label takes the time from tips_, so the operator sees the corrected value
  // before the next OK.
  time_->setText(QString::fromStdString(tips_.Time()));
  timeStack_->setCurrentWidget(time_);
}
