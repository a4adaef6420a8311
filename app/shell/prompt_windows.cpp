/*
 * Builds three small dialogs in code and runs the two that keep their caller waiting. The password
 * prompt waits in a nested event loop, and AskSettingsPassword turns its public fields into an
 * optional. The fading prompt changes its own opacity and pumps events between steps. Both waits
 * let other handlers run, so program state may change before the call returns.
 */
#include "app/shell/prompt_windows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include "app/res/dialog_texts.h"

namespace {

constexpr int kLoadingDialogId = 212;
constexpr int kLoadingPictureId = 213;
constexpr int kPasswordDialogId = 476;
constexpr int kPasswordEditId = 1507;
constexpr int kPasswordOkId = 1376;

// Runs the event loop for a while so the window keeps painting.
void PumpFor(int ms) {
  // The clock is read only between passes, so a wait can overrun: 2 ms still takes a whole pass
  // with its 5 ms sleep, while 0 returns without handling events.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

}  // namespace

CLoadingDialog::CLoadingDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kLoadingDialogId));
  setModal(false);
  auto* layout = new QHBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setObjectName(QString::number(kLoadingPictureId));
  picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
  layout->addWidget(picture);
  layout->addWidget(new QLabel(QString::fromUtf8(res::DialogText("正在初始化图像识别模块，请稍后...")), this));
}

CPasswordFactory::CPasswordFactory(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kPasswordDialogId));
  setWindowTitle(QString::fromUtf8(res::DialogText("密码")));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QString::fromUtf8(res::DialogText("输入密码：")), this));
  m_pEdit = new QLineEdit(this);
  m_pEdit->setObjectName(QString::number(kPasswordEditId));
  m_pEdit->setEchoMode(QLineEdit::Password);
  row->addWidget(m_pEdit);
  layout->addLayout(row);
  auto* ok = new QPushButton(QString::fromUtf8(res::DialogText("确定")), this);
  ok->setObjectName(QString::number(kPasswordOkId));
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &CPasswordFactory::accept);
}

void CPasswordFactory::accept() {
  // Both fields are set before the base call, which closes the dialog and ends exec(); reject()
  // does not come here and leaves them at their defaults.
  m_bAccepted = 1;
  m_strPassword = m_pEdit->text();
  QDialog::accept();
}

std::optional<std::string> AskSettingsPassword(QWidget* parent) {
  // On the heap and watched: a parent that goes while the prompt waits takes the prompt
  // with it, and that counts as cancelled.
  QPointer<CPasswordFactory> prompt = new CPasswordFactory(parent);
  prompt->exec();
  if (!prompt) return std::nullopt;
  std::optional<std::string> typed;
  // A confirmed empty edit gives an empty string, which differs from the nullopt of a cancelled
  // prompt.
  if (prompt->m_bAccepted) typed = prompt->m_strPassword.toStdString();
  delete prompt.data();
  return typed;
}

CBitmapGrapPrompt::CBitmapGrapPrompt(QWidget* parent) : QDialog(parent) {
  setObjectName("BitmapGrapPrompt");
  setWindowFlag(Qt::FramelessWindowHint);
}

void CBitmapGrapPrompt::FadePrompt(int fadeMs, int holdMs) {
  // A smooth fade from clear to opaque and back.
  constexpr int kSteps = 20;
  // Clear before show(), so the window does not flash up opaque.
  setWindowOpacity(0.0);
  show();
  for (int i = 1; i <= kSteps; ++i) {
    setWindowOpacity(static_cast<double>(i) / kSteps);
    // Integer division: 400 ms gives 20 waits of 20 ms, and a fade under 20 ms gives waits of 0.
    PumpFor(fadeMs / kSteps);
  }
  PumpFor(holdMs);
  for (int i = kSteps - 1; i >= 0; --i) {
    setWindowOpacity(static_cast<double>(i) / kSteps);
    PumpFor(fadeMs / kSteps);
  }
  hide();
}
