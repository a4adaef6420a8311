/*
 * Edits six optimisation settings held in the parameter store and writes them to the settings
 * file. The constructor builds four check boxes and two number fields and ends by calling
 * LoadOptions, which copies the stored values in; OnSave copies the controls back and saves. The
 * controls touch the store nowhere else, so ticking a box has no effect until Save is pressed.
 * RegisterDataOptimizeDialog connects the dialog to a view, whose job context supplies the
 * parameters and the prompts.
 */
#include "app/shell/data_optimize_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"
#include "app/shell/prompt_service.h"

namespace {

// Serves both as the registry key and, in decimal, as the window's object name.
constexpr int kDataOptimizeTemplate = 533;
constexpr int kSavedNoticeMs = 500;

// The window's texts in the interface language.
QString OptimizeText(const char* simplified, const char* english, const char* traditional) {
  return QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional));
}

// The box starts without a parent. The layout already belongs to the dialog, so adding the box to
// it makes the dialog its owner, and Qt deletes the two together.
QCheckBox* Check(QVBoxLayout* box, int id, const QString& text) {
  auto* check = new QCheckBox(text);
  check->setObjectName(QString::number(id));
  box->addWidget(check);
  return check;
}

QLineEdit* Edit(QFormLayout* form, int id, const QString& label) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::number(id));
  form->addRow(label, edit);
  return edit;
}

// Always six decimals: 0.05 gives "0.050000". Text longer than the buffer is cut by snprintf
// rather than overrunning it.
QString Fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return QString::fromLatin1(text);
}

// Text that is no number reads as 0.
double Parse(const QLineEdit* edit) { return std::strtod(edit->text().toUtf8().constData(), nullptr); }

}  // namespace

CDataOptimizeDlg::CDataOptimizeDlg(CParaStore& params, IPromptService& prompts, QWidget* parent)
    : QDialog(parent), m_params(params), m_prompts(prompts) {
  setObjectName(QString::number(kDataOptimizeTemplate));
  setWindowTitle(OptimizeText("数据优化", "Data Optimize", "資料最佳化"));
  auto* top = new QVBoxLayout(this);
  m_eraseRepeat = Check(top, 1937, OptimizeText("删除重复线", "Erase repeat line", "刪除重複線"));
  m_join = Check(top, 1953, OptimizeText("连接图形", "Join drill", "連線圖形"));
  m_compare = Check(top, 2111, OptimizeText("数据检查", "Data check", "資料檢查"));
  m_vertexOptimize = Check(top, 2506, OptimizeText("顶点优化", "Vertex optimize", "頂點最佳化"));
  auto* form = new QFormLayout;
  top->addLayout(form);
  m_joinOffset = Edit(form, 2120, OptimizeText("连接偏差：", "Join offset:", "連線偏差："));
  m_vertexOffset = Edit(form, 2121, OptimizeText("顶点偏差：", "Vertex offset：", "頂點偏差："));
  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  auto add = [buttons](int id, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::number(id));
    // Push buttons in a QDialog are auto-default, so Enter in a number field would otherwise press
    // one of them.
    button->setAutoDefault(false);
    buttons->addWidget(button);
    return button;
  };
  connect(add(1612, OptimizeText("保存", "Save", "儲存")), &QPushButton::clicked, this, [this] { OnSave(); });
  connect(add(1376, OptimizeText("结果", "Result", "結果")), &QPushButton::clicked, this, [this] {
    // Tested at the click because showResult is assigned only after construction; calling an empty
    // std::function would throw.
    if (showResult) showResult();
  });
  connect(add(2, OptimizeText("取消", "Cancel", "取消")), &QPushButton::clicked, this, [this] { hide(); });
  LoadOptions();
}

void CDataOptimizeDlg::LoadOptions() {
  const auto& s = m_params.Settings.Info;
  // Any value other than 0 ticks the box, while OnSave writes back only 1 or 0, so a stored 2
  // becomes 1 after a save.
  m_eraseRepeat->setChecked(s.EraseRepeatLine.Get() != 0);
  m_join->setChecked(s.JoinDirll.Get() != 0);
  m_compare->setChecked(s.DataCompare.Get() != 0);
  m_vertexOptimize->setChecked(s.VertexCountOptimize.Get() != 0);
  // Up to ten significant digits without trailing zeros: 0.05 shows as "0.05" here, but as
  // "0.050000" in the vertex field below.
  m_joinOffset->setText(QString::number(s.DataJoinOffset.Get(), 'g', 10));
  m_vertexOffset->setText(Fixed(s.VertexCountOptimizeOffset.Get()));
}

void CDataOptimizeDlg::OnSave() {
  auto& s = m_params.Settings.Info;
  // The store is changed before the file is written, so after a failed save the new values still
  // apply in memory.
  s.EraseRepeatLine = m_eraseRepeat->isChecked() ? 1 : 0;
  s.JoinDirll = m_join->isChecked() ? 1 : 0;
  s.DataCompare = m_compare->isChecked() ? 1 : 0;
  s.VertexCountOptimize = m_vertexOptimize->isChecked() ? 1 : 0;
  // strtod takes the leading number and ignores the rest: "0.5mm" is stored as 0.5, an empty field
  // as 0.
  s.DataJoinOffset = Parse(m_joinOffset);
  s.VertexCountOptimizeOffset = Parse(m_vertexOffset);
  // A file that cannot be written is said so: the options would be lost at the next start.
  if (m_params.Settings.Save() == 0) {
    m_prompts.Message(res::SelectLangText(res::InterfaceLanguage(), "无法保存PrefSys.ini",
                                          "PrefSys.ini cannot be saved", "無法儲存PrefSys.ini"),
                      IPromptService::IconError, 0);
    return;
  }
  m_prompts.Message(res::LoadText(IDS_SAVE_SUCCESS), IPromptService::IconInformation, kSavedNoticeMs);
}

void RegisterDataOptimizeDialog() {
  CDialogRegistry::Instance().Register(kDataOptimizeTemplate, [](QWidget* parent) -> QWidget* {
    // The cast yields null for a null parent as well as for another kind of widget; the factory
    // then makes no dialog.
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    TJobContext& context = view->JobContext();
    // The dialog keeps references to the parameters and the prompts, so both must outlive it.
    auto* dialog = new CDataOptimizeDlg(context.app.Params(), context.prompts, parent);
    // The view is also the dialog's parent and deletes it at the latest with itself, so the
    // captured pointer stays valid for the dialog's life.
    dialog->showResult = [view] { view->ShowCompareResultDialog(); };
    return dialog;
  });
}
