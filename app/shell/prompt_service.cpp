/*
 * Puts questions, notices and alarms to the operator through three interchangeable services: one
 * that follows a script, one that shows Qt windows and one that answers by rule and logs. In the
 * Qt service a question from a worker thread is handed to the application's thread while the
 * worker blocks; there the message boxes are shown one after another and the pressed button is
 * turned into the service's answer number. The list of open boxes has no lock because only code on
 * that thread touches it. Device notices are routed into whichever service is installed.
 */
#include "app/shell/prompt_service.h"

#include "app/process/alarm_info_dialog.h"

#include <algorithm>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "app/devices/device_notice.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"

// Leaves the buttons at the prompt's default, a single OK, and goes through the virtual Ask, so
// scripted and default services see these messages like any other prompt.
int IPromptService::Message(const std::string& text, EIcon icon, int timeoutMs, const std::string& caption) {
  TPrompt prompt;
  prompt.text = text;
  prompt.caption = caption;
  prompt.icon = icon;
  prompt.timeoutMs = timeoutMs;
  return Ask(prompt);
}

// ---- scripted

int CScriptedPrompts::Ask(const TPrompt& prompt) {
  // Copied under the lock but called after it is released: a hook that calls ScriptAnswer or
  // Prompts takes the same non-recursive mutex and would otherwise deadlock.
  std::function<void(const TPrompt&)> hook;
  int answer = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Recorded before the hook runs, so the hook finds this prompt in Prompts(). The answer is
    // also taken by then, so one scripted inside the hook serves the next prompt.
    m_prompts.push_back(prompt);
    if (m_answers.empty()) {
      answer = m_nDefaultAnswer;
    } else {
      answer = m_answers.front();
      m_answers.pop_front();
    }
    hook = m_onPrompt;
  }
  if (hook) hook(prompt);
  return answer;
}

// The request is recorded even when no name is left. A scripted nullopt uses up its place in the
// queue and plays a cancelled dialog; an empty queue also cancels.
std::optional<std::string> CScriptedPrompts::SaveFileName(const std::string& proposed, const std::string& filter) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_fileRequests.push_back(proposed);
  m_saveFilters.push_back(filter);
  if (m_fileNames.empty()) return std::nullopt;
  std::optional<std::string> name = m_fileNames.front();
  m_fileNames.pop_front();
  return name;
}

std::optional<std::string> CScriptedPrompts::OpenFileName(const std::string& filter) {
  std::lock_guard<std::mutex> guard(m_lock);
  // An open dialog proposes no name; the empty entry keeps m_fileRequests at one entry per dialog,
  // in the order asked. Save and open dialogs also draw their names from one common queue.
  m_fileRequests.push_back(std::string());
  m_openFilters.push_back(filter);
  if (m_fileNames.empty()) return std::nullopt;
  std::optional<std::string> name = m_fileNames.front();
  m_fileNames.pop_front();
  return name;
}

void CScriptedPrompts::ScriptAnswer(int answer) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_answers.push_back(answer);
}

void CScriptedPrompts::ScriptFileName(std::optional<std::string> name) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_fileNames.push_back(std::move(name));
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// asking.
std::vector<IPromptService::TPrompt> CScriptedPrompts::Prompts() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_prompts;
}

std::vector<std::string> CScriptedPrompts::FileNameRequests() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_fileRequests;
}

std::vector<std::string> CScriptedPrompts::OpenFilters() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_openFilters;
}

std::vector<std::string> CScriptedPrompts::SaveFilters() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_saveFilters;
}

// ---- Qt

namespace {

// Becomes null by itself when the window is destroyed; later boxes then open without a parent
// instead of using a dangling pointer.
QPointer<QWidget> g_promptParent;

QMessageBox::Icon BoxIcon(IPromptService::EIcon icon) {
  switch (icon) {
    case IPromptService::IconInformation: return QMessageBox::Information;
    case IPromptService::IconWarning: return QMessageBox::Warning;
    case IPromptService::IconError: return QMessageBox::Critical;
    case IPromptService::IconQuestion: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// The boxes on show, oldest first. A box asked for while another is open (a message
// that arrives while the operator reads a box) waits until the others are answered,
// so that two boxes never lie over each other.
std::vector<QPointer<QMessageBox>>& OpenBoxes() {
  static std::vector<QPointer<QMessageBox>> boxes;
  return boxes;
}

// Must run on the UI thread. It keeps events flowing in a local loop while it waits, and checks
// the list afresh after each wake-up because another box may have opened meanwhile. The waiting
// call is nested in the earlier box's own event loop, so that box's Ask returns to its caller only
// after the later box has been answered too.
void WaitForOpenBoxes() {
  std::vector<QPointer<QMessageBox>>& boxes = OpenBoxes();
  for (;;) {
    // Nothing removes an entry when its box closes, so this is where they go: a null pointer is a
    // destroyed box, an invisible one has been answered.
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [](const QPointer<QMessageBox>& b) { return b.isNull() || !b->isVisible(); }),
                boxes.end());
    if (boxes.empty()) return;
    QEventLoop wait;
    QPointer<QMessageBox> earlier = boxes.back();
    QObject::connect(earlier.data(), &QDialog::finished, &wait, &QEventLoop::quit);
    // Ends the wait also for a box that is destroyed without emitting finished.
    QObject::connect(earlier.data(), &QObject::destroyed, &wait, &QEventLoop::quit);
    wait.exec();
  }
}

// Runs one prompt from waiting its turn to the translated answer. Must be called on the UI thread,
// since it creates widgets and uses the unlocked list of open boxes.
int ShowBoxOnThisThread(const IPromptService::TPrompt& prompt) {
  WaitForOpenBoxes();
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (prompt.buttons == IPromptService::ButtonsOkCancel) buttons = QMessageBox::Ok | QMessageBox::Cancel;
  if (prompt.buttons == IPromptService::ButtonsYesNo) buttons = QMessageBox::Yes | QMessageBox::No;
  if (prompt.buttons == IPromptService::ButtonsYesNoCancel)
    buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  if (prompt.buttons == IPromptService::ButtonsRetryCancel) buttons = QMessageBox::Retry | QMessageBox::Cancel;
  if (prompt.buttons == IPromptService::ButtonsAbortRetryIgnore)
    buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  // A notice without buttons still goes by itself; the OK it keeps lets the operator close
  // it sooner.
  QMessageBox box(BoxIcon(prompt.icon), QString::fromStdString(prompt.caption), QString::fromStdString(prompt.text),
                  buttons, g_promptParent.data());
  // The buttons speak the interface language, also before Qt's own translation is loaded.
  const int language = res::InterfaceLanguage();
  const struct {
    QMessageBox::StandardButton button;
    const char* simplified;
    const char* english;
    const char* traditional;
  } captions[] = {{QMessageBox::Ok, "确定", "OK", "確定"},         {QMessageBox::Cancel, "取消", "Cancel", "取消"},
                  {QMessageBox::Yes, "是", "Yes", "是"},           {QMessageBox::No, "否", "No", "否"},
                  {QMessageBox::Abort, "中止", "Abort", "中止"},   {QMessageBox::Retry, "重试", "Retry", "重試"},
                  {QMessageBox::Ignore, "忽略", "Ignore", "忽略"}};
  for (const auto& c : captions) {
    // button() gives null for a button this box does not have, so one table serves every
    // combination.
    if (QAbstractButton* b = box.button(c.button))
      b->setText(QString::fromUtf8(res::SelectLangText(language, c.simplified, c.english, c.traditional)));
  }
  bool timedOut = false;
  if (prompt.timeoutMs > 0) {
    // The box is the timer's context object: once it is destroyed the callback cannot run, and its
    // references to these locals are not used after they are gone. The time counts from here, so
    // waiting for earlier boxes does not shorten it.
    QTimer::singleShot(prompt.timeoutMs, &box, [&box, &timedOut] {
      timedOut = true;
      box.done(0);
    });
  }
  // The box lives on the stack. The list holds a QPointer, which turns null when this function
  // returns, and the next WaitForOpenBoxes drops it.
  OpenBoxes().push_back(&box);
  const int result = box.exec();
  // Checked before the result, because the 0 passed to done() is no button and would otherwise
  // come out as a cancel or an abort.
  if (timedOut) return IPromptService::kTimedOut;
  switch (result) {
    case QMessageBox::Ok: return IPromptService::kOk;
    case QMessageBox::Yes: return IPromptService::kYes;
    case QMessageBox::No: return IPromptService::kNo;
    case QMessageBox::Abort: return IPromptService::kAbort;
    case QMessageBox::Retry: return IPromptService::kRetry;
    case QMessageBox::Ignore: return IPromptService::kIgnore;
    // Cancel has no case of its own and arrives here as well.
    default:
      // Closing an Abort/Retry/Ignore box with Escape is not possible; were it closed
      // otherwise, it aborts.
      return prompt.buttons == IPromptService::ButtonsAbortRetryIgnore ? IPromptService::kAbort
                                                                       : IPromptService::kCancel;
  }
}

// Holds no state of its own; the parent window and the open boxes are shared by the whole file.
class CQtPromptService final : public IPromptService {
 public:
  int Ask(const TPrompt& prompt) override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
      // No user interface (a tool run): the text is not lost, it is logged.
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s: %s", prompt.caption.c_str(), prompt.text.c_str());
      return kOk;
    }
    // A blocking queued call from the UI thread to itself would deadlock, so here the box is shown
    // directly.
    if (QThread::currentThread() == app->thread()) return ShowBoxOnThisThread(prompt);
    int answer = kCancel;
    // Capturing by reference works because the worker stays blocked until the box is answered,
    // which keeps both the prompt and the answer alive.
    QMetaObject::invokeMethod(
        app, [&answer, &prompt] { answer = ShowBoxOnThisThread(prompt); }, Qt::BlockingQueuedConnection);
    return answer;
  }

  void ShowAlarm(const std::string& headline, const std::string& detail) override {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s: %s", headline.c_str(), detail.c_str());
      return;
    }
    // The alarm window neither waits for the open message boxes nor joins their list, so it comes
    // up even while one of them is unanswered.
    auto show = [&headline, &detail] {
      CAlarmInfoDlg dialog(g_promptParent.data());
      dialog.SetAlarmText(headline, detail);
      dialog.exec();
    };
    if (QThread::currentThread() == app->thread()) show();
    else QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
  }

  // Unlike Ask, the file dialogs are not passed to the UI thread; they open on the calling thread,
  // so the caller must already be on the UI thread.
  std::optional<std::string> SaveFileName(const std::string& proposed, const std::string& filter) override {
    const QString name = QFileDialog::getSaveFileName(g_promptParent.data(), QString(), QString::fromStdString(proposed),
                                                      QString::fromStdString(filter));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
  }
  std::optional<std::string> OpenFileName(const std::string& filter) override {
    const QString name =
        QFileDialog::getOpenFileName(g_promptParent.data(), QString(), QString(), QString::fromStdString(filter));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
  }
};

}  // namespace

int CDefaultAnswers::DefaultAnswer(const TPrompt& prompt) {
  // Tested before the buttons, so a Yes/No box with a time-out of 100 ms answers kTimedOut and not
  // kYes.
  if (prompt.timeoutMs > 0) return kTimedOut;
  switch (prompt.buttons) {
    case ButtonsYesNo: return kYes;
    case ButtonsYesNoCancel: return kNo;
    case ButtonsRetryCancel: return kCancel;
    case ButtonsAbortRetryIgnore: return kAbort;
    default: return kOk;
  }
}

int CDefaultAnswers::Ask(const TPrompt& prompt) {
  const int answer = DefaultAnswer(prompt);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s: %s (answered %d without asking)", prompt.caption.c_str(),
                                    prompt.text.c_str(), answer);
  return answer;
}

std::optional<std::string> CDefaultAnswers::SaveFileName(const std::string& proposed, const std::string&) {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Save file %s: cancelled without asking", proposed.c_str());
  return std::nullopt;
}

std::optional<std::string> CDefaultAnswers::OpenFileName(const std::string&) {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Open file: cancelled without asking");
  return std::nullopt;
}

// Created at the first call and kept until the program ends, so callers may hold the reference.
IPromptService& QtPromptService() {
  static CQtPromptService service;
  return service;
}

// Takes a void pointer so that the header needs no Qt types. The pointer must really be a QWidget,
// as the cast does not check it.
void SetPromptParent(void* parentWidget) { g_promptParent = static_cast<QWidget*>(parentWidget); }

// The handler keeps the bare pointer, so the service must outlive it: call this with null before
// the service is destroyed.
void InstallDeviceNotices(IPromptService* service) {
  if (!service) {
    SetDeviceNoticeHandler({});
    return;
  }
  SetDeviceNoticeIconHandler([service](const std::string& text, const std::string& caption, int timeoutMs,
                                        EDeviceNoticeIcon icon) {
    const IPromptService::EIcon shown = icon == EDeviceNoticeIcon::Warning ? IPromptService::IconWarning
                                        : icon == EDeviceNoticeIcon::Error ? IPromptService::IconError
                                                                           : IPromptService::IconInformation;
    // An empty caption is replaced here because passing it on would override Message's own
    // default. The answer is dropped, as a device notice expects none.
    service->Message(text, shown, timeoutMs, caption.empty() ? "Corvane" : caption);
  });
}
