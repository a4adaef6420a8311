/*
 * Builds the alarm window once in the constructor, with a headline above a detail text and one
 * confirming button, and leaves both texts empty until SetAlarmText fills them. The interface
 * language is read during construction, so a later change does not reach an existing dialog. The
 * child widgets belong to the dialog and are deleted with it.
 */
#include "app/process/alarm_info_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/res/string_table.h"

CAlarmInfoDlg::CAlarmInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("585");
  const int language = res::InterfaceLanguage();
  setWindowTitle(QString::fromUtf8(res::SelectLangText(language, "报警信息", "Alarm Info", "報警資訊")));
  setStyleSheet("CAlarmInfoDlg { background-color: #F2F2F2; }");
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(this);
  m_headline = new QLabel(this);
  m_headline->setObjectName("2169");
  m_headline->setTextFormat(Qt::PlainText);
  m_headline->setWordWrap(true);
  // A headline of several lines wraps inside its box instead of widening the window.
  m_headline->setFixedWidth(420);
  m_headline->setMinimumHeight(72);
  m_headline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont font(QString::fromUtf8("新宋体"));
  font.setPointSize(15);
  m_headline->setFont(font);
  m_headline->setStyleSheet("color: #FF0000; background: transparent;");
  column->addWidget(m_headline);
  m_detail = new QLabel(this);
  m_detail->setObjectName("2168");
  m_detail->setTextFormat(Qt::PlainText);
  m_detail->setWordWrap(true);
  m_detail->setMinimumSize(380, 186);
  m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The stretch factor gives spare height to the detail text.
  column->addWidget(m_detail, 1);
  auto* ok = new QPushButton(QString::fromUtf8(res::SelectLangText(language, "确   定", "OK", "確   定")), this);
  ok->setObjectName("1");
  // As the default button it also reacts to Enter.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignHCenter);
}

// Replaces both texts at once. fromStdString decodes UTF-8, so GBK text must be converted before
// it is passed in.
void CAlarmInfoDlg::SetAlarmText(const std::string& headline, const std::string& detail) {
  m_headline->setText(QString::fromStdString(headline));
  m_detail->setText(QString::fromStdString(detail));
}
