/*
 * Shows log messages as coloured rich text in a window that can open itself when a message comes
 * in. A message enters through output, which drops levels below 1 and hands the line to the UI
 * thread when called from another one; Append then opens the window if wanted and writes the line
 * at the end. Whether it opens is read from the settings for each line; the check box edits that
 * value and the destructor saves it.
 */
#include "app/factory/output_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

#include "app/factory/viewer_widgets.h"
#include "app/params/settings.h"
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"

COutputDialog::COutputDialog(CSettings* settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setObjectName(QString::number(IDD_OUTPUT_DIALOG));
  setWindowTitle(QString::fromUtf8(res::DialogText("输出窗口")));
  text_ = Named(new QTextEdit(this), IDC_OUTPUT_TEXT);
  text_->setReadOnly(true);
  auto* copy = Named(new QPushButton(QString::fromUtf8(res::DialogText("复制")), this), IDC_OUTPUT_COPY);
  auto* clear = Named(new QPushButton(QString::fromUtf8(res::DialogText("清除")), this), IDC_OUTPUT_CLEAR);
  autoShow_ = Named(new QCheckBox(QString::fromUtf8(res::DialogText("有消息时自动打开此窗口。")), this),
                    IDC_OUTPUT_AUTO_SHOW);
  autoShow_->setChecked(AutoShow());
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy);
  buttons->addWidget(clear);
  buttons->addWidget(autoShow_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addLayout(buttons);
  resize(480, 260);
  // Taken while the box is still empty, so it is the plain format that level 1 lines return to.
  defaultFormat_ = text_->currentCharFormat();
  format_ = defaultFormat_;

  connect(copy, &QPushButton::clicked, this, &COutputDialog::OnCopy);
  connect(clear, &QPushButton::clicked, this, &COutputDialog::OnClear);
  // clicked fires on user action only, so the setChecked calls here and in showEvent do not write
  // back to the settings.
  connect(autoShow_, &QCheckBox::clicked, this, [this](bool on) {
    if (settings_) settings_->Info.AutoShowOutputDialog = on ? 1 : 0;
  });
}

COutputDialog::~COutputDialog() {
  if (settings_) settings_->Save();
}

// Without settings the window opens itself for every accepted line and the tick has no effect.
bool COutputDialog::AutoShow() const { return settings_ ? settings_->Info.AutoShowOutputDialog.Get() != 0 : true; }

void COutputDialog::showEvent(QShowEvent* event) {
  autoShow_->setChecked(AutoShow());
  QDialog::showEvent(event);
}

void COutputDialog::output(const std::string& text, int level) {
  if (level < 1) return;
  const QString line = QString::fromStdString(text);
  if (QThread::currentThread() == thread()) {
    Append(line, level);
  } else {
    // The lambda holds its own copy of the line, and calls still queued when the dialog is
    // destroyed are dropped with it.
    QMetaObject::invokeMethod(
        this, [this, line, level] { Append(line, level); }, Qt::QueuedConnection);
  }
}

void COutputDialog::Append(const QString& text, int level) {
  if (AutoShow()) {
    if (!isVisible()) show();
    if (!isActiveWindow()) activateWindow();
  }
  if (level == 1) {
    format_ = defaultFormat_;
  } else {
    const QColor colour = level == 2 ? QColor(0, 0, 255) : level == 3 ? QColor(255, 0, 153) : QColor(255, 0, 0);
    format_.setForeground(colour);
    format_.setFontWeight(QFont::Bold);
    format_.setFontStrikeOut(false);
  }
  QTextCursor cursor = text_->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text, format_);
  cursor.insertText(QStringLiteral("\n"), format_);
  // textCursor() returns a copy, so the moved cursor must be set back before the view can scroll
  // to it.
  text_->setTextCursor(cursor);
  text_->ensureCursorVisible();
}

void COutputDialog::OnCopy() { QApplication::clipboard()->setText(text_->toPlainText()); }

void COutputDialog::OnClear() { text_->clear(); }
