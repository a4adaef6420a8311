/*
 * Asks for the two start blocks in a modal dialog and judges them once it has closed. The edits
 * are filled from the parameter object's fields, and confirming or closing writes them back
 * through one shared routine. That routine checks only that the texts are integers; the range is
 * checked afterwards against the block count, so the dialog itself can close with a number outside
 * the array.
 */
#include "app/process/start_block_dialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "app/params/dpa_para.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"

namespace ptx = production_text;

namespace {

// A fixed text of the start block window in the interface language.
QString StartBlockText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

// The whole trimmed text must be one int: "12a" stops at the "a" and fails, and a value too large
// for int fails as well, while "-1" passes. A failed parse can still have written to out, as "12a"
// does with 12.
bool ParseStartBlockInteger(const QString& text, int* out) {
  const std::string s = text.trimmed().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

CDpaHaveCcdAxisStartCutDlg::CDpaHaveCcdAxisStartCutDlg(CDpaPara& dpa, IPromptService* prompts, QWidget* parent)
    : QDialog(parent), m_dpa(dpa), m_prompts(prompts) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(StartBlockText("选择起始阵列"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // The control number becomes the object name, by which StoreNumbers finds the edit again.
  auto edit = [this](int id, int value) {
    auto* e = new QLineEdit(QString::number(value), this);
    e->setObjectName(QString::number(id));
    return e;
  };
  form->addRow(StartBlockText("平台1阵列起始切割块:"), edit(kPlatform1Edit, m_dpa.Info.Plat1StartBlock));
  form->addRow(StartBlockText("平台2阵列起始切割块:"), edit(kPlatform2Edit, m_dpa.Info.Plat2StartBlock));
  top->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText(StartBlockText("确定"));
  ok->setObjectName("1");
  // accept is virtual, so this connection to the base slot runs the override below with its number
  // check.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  top->addWidget(buttons);
}

// Both texts are parsed into locals before either field is written, so one bad number cannot leave
// a half-changed pair.
bool CDpaHaveCcdAxisStartCutDlg::StoreNumbers() {
  int first = 0, second = 0;
  if (!ParseStartBlockInteger(findChild<QLineEdit*>(QString::number(kPlatform1Edit))->text(), &first) ||
      !ParseStartBlockInteger(findChild<QLineEdit*>(QString::number(kPlatform2Edit))->text(), &second))
    return false;
  m_dpa.Info.Plat1StartBlock = first;
  m_dpa.Info.Plat2StartBlock = second;
  return true;
}

void CDpaHaveCcdAxisStartCutDlg::accept() {
  if (!StoreNumbers()) {
    ptx::ShowBox(m_prompts,
                 res::SelectLangText(res::InterfaceLanguage(), "请输入一个整数。", "Please enter an integer.",
                                     "請輸入一個整數。"),
                 IPromptService::IconWarning);
    // Returning without the base call keeps the dialog open for another try.
    return;
  }
  QDialog::accept();
}

void CDpaHaveCcdAxisStartCutDlg::closeEvent(QCloseEvent* event) {
  // The close box keeps the typed numbers as the confirm button does; text that is no
  // number leaves the fields as they were (the line's check then refuses them).
  StoreNumbers();
  QDialog::closeEvent(event);
}

bool CDpaHaveCcdAxisStartCutDlg::StartBlocksValid(int first, int second, int blockCount) {
  return first >= 1 && first <= blockCount && second >= 1 && second <= blockCount;
}

bool CDpaHaveCcdAxisStartCutDlg::AskStartBlocks(CDpaPara& dpa, int blockCount, IPromptService* prompts,
                                                QWidget* parent) {
  // Numbers from an earlier start are dropped here, before the constructor copies the fields into
  // the edits.
  dpa.Info.Plat1StartBlock = 1;
  dpa.Info.Plat2StartBlock = 1;
  CDpaHaveCcdAxisStartCutDlg dialog(dpa, prompts, parent);
  dialog.exec();
  // The fields decide, not the result of exec, because the close box stores numbers too. With a
  // block count of 0 no pair passes.
  if (StartBlocksValid(dpa.Info.Plat1StartBlock, dpa.Info.Plat2StartBlock, blockCount)) return true;
  ptx::ShowBox(prompts, res::DialogText("设置阵列起始位置不对，不能加工"), IPromptService::IconWarning);
  return false;
}
