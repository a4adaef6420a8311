/*
 * Asks the user through a replaceable message box service and keeps the engine's caption and
 * version texts. The built-in service turns the type bits into Qt buttons and an icon, runs a
 * modal box and maps the pressed button back to an engine answer. A scripted service can take its
 * place, recording each question and answering from a queue.
 */
#include "engine/view/message_box.h"

#include "engine/view/widget_application.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace {

QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The low four bits choose the buttons; an unknown value gets a lone OK.
QMessageBox::StandardButtons ButtonsOf(unsigned type) {
  switch (type & 0xF) {
    case gx::kMbOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case gx::kMbAbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case gx::kMbYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case gx::kMbYesNo: return QMessageBox::Yes | QMessageBox::No;
    case gx::kMbRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

// Bits 4 to 7 choose the icon, independently of the buttons.
QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0) {
    case gx::kMbIconError: return QMessageBox::Critical;
    case gx::kMbIconQuestion: return QMessageBox::Question;
    case gx::kMbIconWarning: return QMessageBox::Warning;
    case gx::kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The type matters only when no button was pressed: a closed Yes/No box answers No, a closed
// Abort/Retry/Ignore box answers Abort.
int AnswerOf(int button, unsigned type) {
  switch (button) {
    case QMessageBox::Ok: return gx::kIdOk;
    case QMessageBox::Cancel: return gx::kIdCancel;
    case QMessageBox::Abort: return gx::kIdAbort;
    case QMessageBox::Retry: return gx::kIdRetry;
    case QMessageBox::Ignore: return gx::kIdIgnore;
    case QMessageBox::Yes: return gx::kIdYes;
    case QMessageBox::No: return gx::kIdNo;
    default:
      // Closed without a button (Esc or the close box): Cancel where the box
      // has one, otherwise its only sensible answer.
      switch (type & 0xF) {
        case gx::kMbOk: return gx::kIdOk;
        case gx::kMbYesNo: return gx::kIdNo;
        case gx::kMbAbortRetryIgnore: return gx::kIdAbort;
        default: return gx::kIdCancel;
      }
  }
}

class QtMessageBoxes : public GxMessageBoxService {
 public:
  // The owner must be a pointer to a QWidget converted to void*, or null for a box without a
  // parent. The call blocks in the box's own event loop until it is answered.
  int Show(void* owner, std::u16string_view text, std::u16string_view caption, unsigned type) override {
    // Without the application the box is not shown and answers as if closed.
    if (!gx::WidgetsAvailableFor("message box")) return AnswerOf(QMessageBox::NoButton, type);
    QMessageBox box(IconOf(type), ToQ(caption), ToQ(text), ButtonsOf(type), static_cast<QWidget*>(owner));
    box.setObjectName(QStringLiteral("GxMessageBox"));
    return AnswerOf(box.exec(), type);
  }
};

QtMessageBoxes& QtBoxes() {
  static QtMessageBoxes boxes;
  return boxes;
}

// Not owned: a service set here must live until it is replaced. Null selects the Qt boxes.
GxMessageBoxService* g_messageBoxService = nullptr;
// Set by the library's load step, which may run before this file's globals are
// built: made on first use.
std::u16string& CaptionCopy() {
  static std::u16string caption = u"Vextral";  // the base name until the library sets it
  return caption;
}
std::u16string& VersionCopy() {
  static std::u16string version;
  return version;
}

}  // namespace

// Chosen anew on each call, so a reference kept from earlier does not follow a later
// SetMessageBoxService.
GxMessageBoxService& MessageBoxService() { return g_messageBoxService ? *g_messageBoxService : QtBoxes(); }

void SetMessageBoxService(GxMessageBoxService* service) { g_messageBoxService = service; }

// The answer for a box nobody sees, used by the scripted service when its queue is empty. It
// differs from closing a box: Yes/No gives Yes here, while AnswerOf gives No.
int DefaultAnswer(unsigned type) {
  switch (type & 0xF) {
    case gx::kMbAbortRetryIgnore: return gx::kIdAbort;
    case gx::kMbYesNoCancel:
    case gx::kMbYesNo: return gx::kIdYes;
    case gx::kMbRetryCancel: return gx::kIdRetry;
    default: return gx::kIdOk;
  }
}

int GxScriptedMessageBoxes::Show(void*, std::u16string_view text, std::u16string_view caption, unsigned type) {
  // The question is recorded before the answer is picked, as copies, because the views may not
  // outlive the call.
  asked.push_back({std::u16string(text), std::u16string(caption), type});
  if (answers.empty()) return DefaultAnswer(type);
  // Queued answers are used in order and are not checked against the buttons of the box.
  const int a = answers.front();
  answers.pop_front();
  return a;
}

// Keeps at most the first 31 UTF-16 units; a shorter caption is taken whole.
void SetEngineCaption(std::u16string_view caption) { CaptionCopy().assign(caption.substr(0, 31)); }

// Refers to the one stored string, so a later SetEngineCaption changes what the caller sees.
const std::u16string& EngineCaption() { return CaptionCopy(); }

// Cut to 15 UTF-16 units in the same way; the text is empty until this is called.
void SetVersionText(std::u16string_view version) { VersionCopy().assign(version.substr(0, 15)); }

const std::u16string& VersionText() { return VersionCopy(); }
