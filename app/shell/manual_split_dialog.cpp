/*
 * Builds a window of numeric fields and buttons that puts a block around the selection, lays out a
 * grid of blocks, or takes blocks back. The line edits hold the working values: a click that needs
 * numbers has them checked, turned into a TManualSplitFields and passed on, and the two fetch
 * buttons write the adjusted values back. The block work itself is done by free functions, which
 * get a context built afresh at the click. They run under the drawing lock, and a text they report
 * waits in a member until that lock is released. A split that made something also changes the
 * document's extension.
 */
#include "app/shell/manual_split_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/editing/cad_bridge.h"
#include "app/editing/editor.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_block_split.h"
#include "app/shell/job_context.h"
#include "app/shell/prompt_service.h"
#include "platform/core/paths.h"

namespace {

// Serves both as the key in the dialog registry and as the dialog's object name.
constexpr int kManualSplitTemplate = 541;

// Rounds to four decimals: 12.34567 becomes "12.3457".
QString Fixed4(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return QString::fromLatin1(text);
}

// Does no checking: text that does not start with a number reads as 0, and anything after the
// number is ignored, so "12.5mm" gives 12.5.
double Read(const QLineEdit* edit) { return std::strtod(edit->text().toUtf8().constData(), nullptr); }

// Rows and columns are whole numbers and the margin a number: a text that is none is
// refused with a message, the edit focused, before anything is read.
bool ManualSplitFieldsValid(QLineEdit* rows, QLineEdit* columns, QLineEdit* margin, IPromptService& prompts) {
  // Stops at the first field that fails, so the operator gets one message at a time.
  for (QLineEdit* edit : {rows, columns, margin}) {
    bool ok = false;
    const QString text = edit->text().trimmed();
    // The margin may be a fraction. "2.5" passes here but is refused as a row or column count, and
    // an empty text is refused in all three.
    if (edit == margin) text.toDouble(&ok);
    else text.toInt(&ok);
    if (ok) continue;
    prompts.Message(res::DialogText(edit == margin ? "请输入一个数字。" : "请输入一个整数。"),
                    IPromptService::IconWarning);
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  return true;
}

}  // namespace

CManualSplitBlockDlg::CManualSplitBlockDlg(TJobContext& context, QWidget* parent) : QDialog(parent), m_context(context) {
  setObjectName(QString::number(kManualSplitTemplate));
  setWindowTitle(QString::fromUtf8(
      res::SelectLangText(res::InterfaceLanguage(), "手动分块", "Manual Split Block", "手動分塊")));
  auto* top = new QVBoxLayout(this);
  // Two halves: one block at a time around the selection, and a whole grid at once.
  auto* single = new QGroupBox(QString::fromUtf8(res::DialogText("单个添加块")));
  single->setObjectName("single");
  auto* grid = new QGroupBox(QString::fromUtf8(res::DialogText("一键分块")));
  grid->setObjectName("grid");
  top->addWidget(single);
  top->addWidget(grid);
  auto* singleForm = new QFormLayout;
  auto* singleButtons = new QGridLayout;
  auto* singleBox = new QVBoxLayout(single);
  singleBox->addLayout(singleForm);
  singleBox->addLayout(singleButtons);
  auto* gridForm = new QFormLayout;
  auto* gridButtons = new QGridLayout;
  auto* gridBox = new QVBoxLayout(grid);
  gridBox->addLayout(gridForm);
  gridBox->addLayout(gridButtons);
  // The id becomes the object name, by which a field can be found from outside. The group box owns
  // the edit through its layout; the members set below are plain pointers to it.
  auto edit = [](QFormLayout* form, int id, const char* label, const QString& value) {
    auto* e = new QLineEdit(value);
    e->setObjectName(QString::number(id));
    form->addRow(QString::fromUtf8(res::DialogText(label)), e);
    return e;
  };
  const auto& device = context.app.Params().DevicePara.Info;
  // Stands in the upper group, but ReadFields takes it along for the grid as well.
  m_margin = edit(singleForm, 2184, "分块大小余量：", "0.5");
  m_width = edit(gridForm, 1352, "最大分块宽度：", Fixed4(device.MaxBlockWidth.Get()));
  m_height = edit(gridForm, 1362, "最大分块高度：", Fixed4(device.MaxBlockHeight.Get()));
  m_baseX = edit(gridForm, 2174, "基准中心X：", Fixed4(0));
  m_baseY = edit(gridForm, 2175, "基准中心Y：", Fixed4(0));
  m_rows = edit(gridForm, 1403, "行:", "0");
  m_columns = edit(gridForm, 1412, "列:", "0");
  m_stepX = edit(gridForm, 1404, "X间距:", Fixed4(0));
  m_stepY = edit(gridForm, 1413, "Y间距:", Fixed4(0));
  auto button = [this](QGridLayout* buttons, int id, const char* text, int row, int column,
                       void (CManualSplitBlockDlg::*slot)()) {
    auto* b = new QPushButton(QString::fromUtf8(res::DialogText(text)));
    b->setObjectName(QString::number(id));
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter in a field would press
    // one and could change the drawing.
    b->setAutoDefault(false);
    buttons->addWidget(b, row, column);
    connect(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
  };
  button(singleButtons, 1376, "添加数据到块", 0, 0, &CManualSplitBlockDlg::OnAddSelection);
  button(singleButtons, 1377, "撤销最近分块", 0, 1, &CManualSplitBlockDlg::OnUndoLast);
  button(singleButtons, 1378, "撤销所有分块", 0, 2, &CManualSplitBlockDlg::OnUndoAll);
  button(gridButtons, 2103, "获取数据", 0, 0, &CManualSplitBlockDlg::OnGetData);
  button(gridButtons, 2176, "获取间距", 0, 1, &CManualSplitBlockDlg::OnGetStep);
  button(gridButtons, 2067, "一键分块", 0, 2, &CManualSplitBlockDlg::OnOneKeySplit);
}

// Expects ManualSplitFieldsValid to have passed: a row or column text that is not a whole number
// would silently become 0 here.
TManualSplitFields CManualSplitBlockDlg::ReadFields() const {
  TManualSplitFields f;
  f.fMaxWidth = Read(m_width);
  f.fMaxHeight = Read(m_height);
  f.fMargin = Read(m_margin);
  f.fBaseX = Read(m_baseX);
  f.fBaseY = Read(m_baseY);
  f.nRows = m_rows->text().toInt();
  f.nColumns = m_columns->text().toInt();
  f.fStepX = Read(m_stepX);
  f.fStepY = Read(m_stepY);
  return f;
}

// Overwrites what was typed with the formatted value, so digits beyond the fourth decimal are lost
// and a later read gets the rounded number.
void CManualSplitBlockDlg::ShowFields(const TManualSplitFields& f) {
  m_width->setText(Fixed4(f.fMaxWidth));
  m_height->setText(Fixed4(f.fMaxHeight));
  m_margin->setText(QString::number(f.fMargin));
  m_baseX->setText(Fixed4(f.fBaseX));
  m_baseY->setText(Fixed4(f.fBaseY));
  m_rows->setText(QString::number(f.nRows));
  m_columns->setText(QString::number(f.nColumns));
  m_stepX->setText(Fixed4(f.fStepX));
  m_stepY->setText(Fixed4(f.fStepY));
}

void CManualSplitBlockDlg::OnGetData() {
  if (!ManualSplitFieldsValid(m_rows, m_columns, m_margin, m_context.prompts)) return;
  TManualSplitFields f = ReadFields();
  TBoundRect r;
  bool selected = false;
  {
    // The lock covers just the read of the selection; the box is copied to r, and the fields are
    // filled after the release.
    CJobLock lock(m_context);
    selected = m_context.pEditor && m_context.pEditor->GetSelectionRect(r);
  }
  // Without a selection the fields are only shown again.
  if (selected) FieldsFromSelection(f, r);
  ShowFields(f);
}

// Works as OnGetData does, but derives the spacing from the selection's box. With nothing selected
// the fields are rewritten with their own values.
void CManualSplitBlockDlg::OnGetStep() {
  if (!ManualSplitFieldsValid(m_rows, m_columns, m_margin, m_context.prompts)) return;
  TManualSplitFields f = ReadFields();
  TBoundRect r;
  bool selected = false;
  {
    CJobLock lock(m_context);
    selected = m_context.pEditor && m_context.pEditor->GetSelectionRect(r);
  }
  if (selected) StepFromSelection(f, r);
  ShowFields(f);
}

// Holds pointers into the document, the application and the view state, and callbacks bound to
// this dialog, so it is meant for one click and must not be kept. The device limits and the layer
// count are read now, so a change of settings counts from the next click on.
TManualSplitContext CManualSplitBlockDlg::Context() {
  TManualSplitContext c;
  c.pJob = &m_context.doc.m_jobData;
  c.pLayers = &m_context.app.LayerTable();
  c.pContourMaker = &m_context.app;
  c.pEditor = m_context.pEditor;
  c.hWindow = m_context.Window();
  const auto& device = m_context.app.Params().DevicePara.Info;
  c.fDeviceMaxWidth = device.MaxBlockWidth.Get();
  c.fDeviceMaxHeight = device.MaxBlockHeight.Get();
  c.nFlyCutType = device.FlyCutType.Get();
  c.pManualMode = &m_context.state.bManualSplit;
  c.bPathOpt = m_context.app.Params().Settings.Info.PathOpt.Get();
  c.nProcessLayerCount = m_context.app.LayerTable().CountVisibleLayers();
  // Null when the parent does not implement the progress interface.
  c.pProgress = dynamic_cast<IProgressInfo*>(parentWidget());
  c.saveDrawing = [this] { KeepUnsplitDrawing(m_context.app.ProgramDir()); };
  // A box runs a message loop of its own: it is shown once the drawing lock is
  // released (ShowTold), so a paint of the canvas meanwhile does not wait on it.
  c.tell = [this](const std::string& text) { m_told = text; };
  return c;
}

void CManualSplitBlockDlg::ShowTold() {
  if (m_told.empty()) return;
  // Taken out and cleared before the box opens, since its message loop can let another click run
  // and store a new text. The explicit clear is needed because a moved-from string has no
  // guaranteed content.
  const std::string text = std::move(m_told);
  m_told.clear();
  m_context.prompts.Message(text, IPromptService::IconInformation);
}

// Checks the fields before the lock is taken, as a refusal opens a message. Rows and columns are
// checked too, although they belong to the grid group.
void CManualSplitBlockDlg::OnAddSelection() {
  if (!ManualSplitFieldsValid(m_rows, m_columns, m_margin, m_context.prompts)) return;
  TManualSplitContext c = Context();
  int made = 0;
  {
    CJobLock lock(m_context);
    made = AddSelectionAsBlock(c, ReadFields());
  }
  ShowTold();
  // Done when at least one block was made; with a result of 0 the document keeps its extension.
  if (made) m_context.doc.ReplaceExtension(".cvn");
}

// Takes the same steps as OnAddSelection: check, context, work under the lock, then the message
// and the extension.
void CManualSplitBlockDlg::OnOneKeySplit() {
  if (!ManualSplitFieldsValid(m_rows, m_columns, m_margin, m_context.prompts)) return;
  TManualSplitContext c = Context();
  int made = 0;
  {
    CJobLock lock(m_context);
    made = OneKeySplit(c, ReadFields());
  }
  ShowTold();
  if (made) m_context.doc.ReplaceExtension(".cvn");
}

// Needs no field check, as undoing reads none of the fields. The document's extension is left as
// it is.
void CManualSplitBlockDlg::OnUndoLast() {
  TManualSplitContext c = Context();
  {
    CJobLock lock(m_context);
    UndoLastBlock(c);
  }
  ShowTold();
}

void CManualSplitBlockDlg::OnUndoAll() {
  TManualSplitContext c = Context();
  {
    CJobLock lock(m_context);
    UndoAllBlocks(c);
  }
  ShowTold();
}

void RegisterManualSplitDialog() {
  CDialogRegistry::Instance().Register(kManualSplitTemplate, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    // The dialog works on the view's job context, so any other parent gets no dialog.
    if (!view) return nullptr;
    // The view owns the dialog as its parent, which keeps the context reference valid for the
    // dialog's lifetime.
    return new CManualSplitBlockDlg(view->JobContext(), parent);
  });
}
