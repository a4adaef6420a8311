/*
 * Builds the free split dialog in the interface language, turns its fields into a
 * TFreeSplitRequest and hands that to FreeSplitJob. RegisterFreeSplitDialog gives the dialog
 * registry a factory that takes the job context from the parent view. The dialog keeps a reference
 * to that context, which therefore has to outlive it. Closing by either button only hides the
 * window, so the typed values remain while the object lives.
 */
#include "app/shell/free_split_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/editing/split_into_blocks.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_block_split.h"
#include "app/shell/job_context.h"
#include "app/shell/prompt_service.h"

namespace {

constexpr int kFreeSplitTemplate = 245;

// The three texts are UTF-8 literals, hence fromUtf8; SelectLangText picks one by the current
// interface language. Texts are chosen when the dialog is built, so a later change of language
// does not reach an existing window.
QString FreeSplitLang(const char* simplified, const char* english, const char* traditional) {
  return QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional));
}

}  // namespace

CFreeSplitBlockDialog::CFreeSplitBlockDialog(TJobContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
  // The template number and the control ids serve as object names, by which a caller can find the
  // window and its fields with findChild.
  setObjectName(QString::number(kFreeSplitTemplate));
  setWindowTitle(FreeSplitLang("独立分块", "Free Split Block", "獨立分塊"));
  auto* top = new QVBoxLayout(this);
  auto* frame = new QGroupBox(FreeSplitLang("分块参数", "Split block para", "分塊參數"));
  top->addWidget(frame);
  auto* form = new QFormLayout(frame);
  // Makes one labelled row and returns its edit, so the members can be read later in OnSplit.
  // Adding the row to the form puts the edit under the group box, which then owns it.
  auto edit = [form](int id, const QString& label, const QString& value) {
    auto* e = new QLineEdit(value);
    e->setObjectName(QString::number(id));
    form->addRow(label, e);
    return e;
  };
  const auto& device = context.app.Params().DevicePara.Info;
  // The size starts at the device's largest block and the grid at 1 by 1.
  m_width = edit(1402, FreeSplitLang("块宽度：", "Block weidth:", "塊寬度："), QString::number(device.MaxBlockWidth.Get()));
  m_height = edit(1411, FreeSplitLang("块高度：", "Block height:", "塊高度："), QString::number(device.MaxBlockHeight.Get()));
  m_rows = edit(1403, FreeSplitLang("行：", "Row:", "行："), "1");
  m_columns = edit(1412, FreeSplitLang("列：", "COL:", "列："), "1");
  m_cutOrder = new QComboBox;
  m_cutOrder->setObjectName("2059");
  // The position in this list is the value sent as nCutOrder: "Left bottom to right" is 0 and
  // "Default" is 8. Reordering or inserting entries changes what FreeSplitJob receives. The combo
  // box starts at entry 0, not at "Default".
  const char* orders[][3] = {{"左下到右", "Left bottom to right", "左下到右"}, {"左下到上", "Left bottom to up", "左下到上"},
                             {"左上到下", "Left up to bottom", "左上到下"},   {"左上到右", "left up to right", "左上到右"},
                             {"右下到左", "Right bottom to left", "右下到左"}, {"右下到上", "Right bottom to up", "右下到上"},
                             {"右上到下", "Right up to bottom", "右上到下"},  {"右上到左", "Right up to left", "右上到左"},
                             {"默认", "Default", "預設"}};
  for (const auto& order : orders) m_cutOrder->addItem(FreeSplitLang(order[0], order[1], order[2]));
  form->addRow(FreeSplitLang("切割顺序：", "Cut order:", "切割順序："), m_cutOrder);
  // What the split is for: few contours, many passes, high quality.
  auto* note = new QLabel(FreeSplitLang("注：适用于孔少，切割次数多，对品质要求高的情况！",
                                         "Note: for jobs with few contours, many cutting passes and high quality demands!",
                                         "註：適用於孔少，切割次數多，對品質要求高的情況！"));
  note->setObjectName("note");
  note->setWordWrap(true);
  top->addWidget(note);
  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  auto* split = new QPushButton(FreeSplitLang("分块", "Split", "分塊"));
  split->setObjectName("1");
  auto* cancel = new QPushButton(FreeSplitLang("取消", "CANCEL", "取消"));
  cancel->setObjectName("2");
  buttons->addWidget(split);
  buttons->addWidget(cancel);
  connect(split, &QPushButton::clicked, this, [this] { OnSplit(); });
  connect(cancel, &QPushButton::clicked, this, [this] { hide(); });
}

void CFreeSplitBlockDialog::OnSplit() {
  bool ok = true;
  TFreeSplitRequest request;
  bool each = false;
  request.fBlockWidth = m_width->text().toDouble(&each);
  ok = ok && each;
  request.fBlockHeight = m_height->text().toDouble(&each);
  ok = ok && each;
  request.nRows = m_rows->text().toInt(&each);
  ok = ok && each;
  request.nColumns = m_columns->text().toInt(&each);
  ok = ok && each;
  if (!ok) {
    // As the framework's number exchange: the split waits for valid numbers.
    m_context.prompts.Message(FreeSplitLang("请输入一个数字。", "Please enter a number.", "請輸入一個數字。").toStdString(),
                              IPromptService::IconWarning);
    return;
  }
  request.nCutOrder = m_cutOrder->currentIndex();
  // Any result other than SPLIT_DONE leaves the window open with its values, ready for another
  // try.
  if (FreeSplitJob(m_context, request) == SPLIT_DONE) hide();
}

void RegisterFreeSplitDialog() {
  CDialogRegistry::Instance().Register(kFreeSplitTemplate, [](QWidget* parent) -> QWidget* {
    // The job context comes from the view, so a parent of another type, or none, yields no dialog.
    // The new dialog is owned by its Qt parent.
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CFreeSplitBlockDialog(view->JobContext(), parent);
  });
}
