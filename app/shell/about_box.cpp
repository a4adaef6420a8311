/*
 * Gathers the version text from the libraries and the motion controller, and shows a finished text
 * in a dialog. ProgramVersionText passes each library's version through LibraryVersionLine, which
 * may raise a notice while the text is still being built. The dialog queries nothing itself, so
 * its caller has to supply the text.
 */
#include "app/shell/about_box.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/res/string_table.h"
#include "engine/api/vextral64.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "platform/core/text.h"
#include "platform/varnel/varnel.h"
#include "platform/vision/ir_dialog.h"

namespace {
constexpr int kEngineVersionProp = 2;
constexpr int kControllerReplyBytes = 260;
}  // namespace

// The result is never empty and ends its own line, so callers append it unchecked.
std::string LibraryVersionLine(const std::string& library, const std::string& version, IPromptService* prompts) {
  if (!version.empty()) return version + "  \n";
  // The English text stays the one operators know, spelling included.
  const std::string notice =
      res::SelectLangText(res::InterfaceLanguage(), "没有版本信息", "None VerSion Supprot", "沒有版本資訊");
  if (prompts) {
    prompts->Message(notice, IPromptService::IconInformation);
  } else {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s: %s", library.c_str(), notice.c_str());
  }
  return "Version 1.0  \n";
}

std::string ProgramVersionText(DVCutter* cutter, IPromptService* prompts) {
  // The engine may return null; that becomes an empty string and takes the same notice path as a
  // library without a version.
  const char16_t* engineVersion = gxPropGetStr(nullptr, kEngineVersionProp);
  const std::string engine = engineVersion ? platform::Utf16ToUtf8Lossy(engineVersion) : std::string();
  std::string text = "Corvane " + QCoreApplication::applicationVersion().toStdString() + "  \n\n";
  text += LibraryVersionLine("Vistrel", vistrel::ProductVersion(), prompts);
  text += LibraryVersionLine("Varnel", platform::varnel::ProductVersion(), prompts);
  // The name is put in front here, so the fallback reads "Vextral64 Version 1.0".
  text += "Vextral64 " + LibraryVersionLine("Vextral64", engine, prompts);
  XIMCC* mcc = cutter ? cutter->Mcc() : nullptr;
  // Without a cutter, a controller or an open connection the library lines are the whole text.
  if (!mcc || !mcc->IsOpened()) return text;
  // Zeroed first, so a query that writes nothing reads as an empty answer; the last byte is
  // cleared afterwards to keep the string inside the buffer.
  char reply[kControllerReplyBytes] = {};
  mcc->Query(reply, sizeof reply, "ver");
  reply[sizeof reply - 1] = 0;
  const std::string answer(reply);
  if (answer.empty()) return text;
  const std::size_t mccAt = answer.find("MCC:");
  if (mccAt == std::string::npos) return text + answer + "\n";
  // "A1 MCC:B2" becomes the lines "A1 " and "MCC:B2"; an answer that starts with "MCC:" gets an
  // empty line before it.
  return text + answer.substr(0, mccAt) + "\n" + answer.substr(mccAt) + "\n";
}

// The object names are the control numbers, by which the widgets can be found. Qt's parent chain
// owns the layout and the widgets, so nothing is deleted here.
CAboutDlg::CAboutDlg(const std::string& versionText, QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  setWindowTitle(
      QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "关于 Corvane", "About Corvane", "關於 Corvane")));
  auto* layout = new QVBoxLayout(this);
  auto* version = new QLabel(QString::fromStdString(versionText), this);
  version->setObjectName("1746");
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(version);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
