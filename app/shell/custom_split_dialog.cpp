/*
 * Builds a window around two lists of border positions and runs the split commands on the current
 * job. The lists are the only store of the positions: buttons append or replace three-decimal
 * texts, and OnSplit parses them back into numbers through Values. They fill in two ways, one
 * position at a time from a selected line, or all at once from a drawn grid. In the grid route
 * OnPreSplit leaves lines on layer 19 of the job, where they can be edited, and OnGetSplitLines
 * turns them into list entries and erases them. Pre-split, reading the lines and the split hold a
 * CJobLock while they work on the job.
 */
#include "app/shell/custom_split_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/editing/split_into_blocks.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"
#include "app/shell/prompt_service.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"

namespace {

constexpr int kCustomSplitTemplate = 621;
// OnPreSplit draws on this layer and OnGetSplitLines looks only here, so both must use the same
// number.
constexpr int kPreSplitLayer = 19;
// OnAddX and OnAddY pass over drills on this layer, so a border cannot be picked as a split
// position.
constexpr int kBorderLayer = 20;

// Rounds to three decimals, so a position of 12.34567 goes into a list as 12.346 and that is the
// value the split later receives.
QString Text3(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return QString::fromLatin1(text);
}

QString CustomSplitLang(const char* simplified, const char* english, const char* traditional) {
  return QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional));
}

}  // namespace

CSplitBlockCustomDlg::CSplitBlockCustomDlg(TJobContext& context, QWidget* parent) : QDialog(parent), m_context(context) {
  setObjectName(QString::number(kCustomSplitTemplate));
  setWindowTitle(CustomSplitLang("自定义分块", "Costom Split Block", "自訂分塊"));
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  m_xList = new QComboBox;
  m_xList->setObjectName("2512");
  m_yList = new QComboBox;
  m_yList->setObjectName("2513");
  form->addRow(CustomSplitLang("自定义块边界X:", "Block boundary X:", "自訂塊邊界X:"), m_xList);
  form->addRow(CustomSplitLang("自定义块边界Y:", "Block boundary Y:", "自訂塊邊界Y:"), m_yList);
  auto edit = [form](int id, const QString& label, const QString& value, bool readOnly) {
    auto* e = new QLineEdit(value);
    e->setObjectName(QString::number(id));
    e->setReadOnly(readOnly);
    form->addRow(label, e);
    return e;
  };
  m_overlap = edit(32887, CustomSplitLang("块与块重叠：", "Block over lap：", "塊與塊重疊："), Text3(context.app.Params().Settings.Info.BlockOverlap.Get()), false);
  m_lrAllowance = edit(1318, CustomSplitLang("左右余量：", "Left && right offset:", "左右餘量："), Text3(2.48), true);
  m_tbAllowance = edit(1316, CustomSplitLang("上下余量：", "Top && bottom offset:", "上下餘量："), Text3(2.48), true);
  auto* buttons = new QGridLayout;
  top->addLayout(buttons);
  int at = 0;
  // Places the buttons four to a row in the order of the calls: the fifth has at = 4 and lands in
  // row 1, column 0. The counter is captured by reference, which holds because the lambda runs
  // only inside the constructor.
  auto button = [buttons, this, &at](int id, const QString& text, auto slot) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::number(id));
    // A push button in a QDialog is auto-default otherwise, and Enter in the overlap field would
    // press one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b, at / 4, at % 4);
    ++at;
    connect(b, &QPushButton::clicked, this, slot);
  };
  button(1032, CustomSplitLang("重置", "Reset", "重置"), [this] { m_xList->clear(); });
  button(1031, CustomSplitLang("重置", "Reset", "重置"), [this] { m_yList->clear(); });
  button(2069, CustomSplitLang("X获取添加", "X Get add", "X獲取新增"), [this] { OnAddX(); });
  button(2070, CustomSplitLang("Y获取添加", "Y Get add", "Y獲取新增"), [this] { OnAddY(); });
  button(2620, CustomSplitLang("预分块", "Pre split", "預分塊"), [this] { OnPreSplit(); });
  button(2067, CustomSplitLang("获取分块线", "Get split line", "獲取分塊線"), [this] { OnGetSplitLines(); });
  button(2621, CustomSplitLang("平移", "Offset", "平移"), [this] { OnOffset(); });
  button(1, CustomSplitLang("分块", "Split", "分塊"), [this] { OnSplit(); });
  // Only the simplified Chinese layout carries the note on the pre-split layer.
  if (res::InterfaceLanguage() == 1) {
    auto* note = new QLabel(QString::fromUtf8("注：第12层为预分块线，切割孔不能有第12层的。"));
    note->setObjectName("note");
    top->addWidget(note);
  }
}

void CSplitBlockCustomDlg::Tell(const char* text, int timeoutMs) {
  m_context.prompts.Message(text, IPromptService::IconWarning, timeoutMs);
}

// Reads the texts in list order without sorting. A text that does not start with a number gives 0,
// and an empty list gives an empty vector.
std::vector<double> CSplitBlockCustomDlg::Values(const QComboBox* list) const {
  std::vector<double> values;
  for (int i = 0; i < list->count(); ++i) values.push_back(std::strtod(list->itemText(i).toUtf8().constData(), nullptr));
  return values;
}

void CSplitBlockCustomDlg::Fill(QComboBox* list, const std::vector<double>& values) {
  list->clear();
  for (double v : values) list->addItem(Text3(v));
  // Shows the last entry; for an empty list the index is -1, which means no selection in Qt.
  list->setCurrentIndex(list->count() - 1);
}

// Only the first usable selected drill off the border layer counts, and one with more than two
// vertices is turned down with "NG". A vertical line gives its X: from (12.5, 0) to (12.5, 80) the
// width is 0 and the height 80, so "12.500" is added. With nothing picked, or a line that is not
// vertical, the entry is "0.000".
void CSplitBlockCustomDlg::OnAddX() {
  std::vector<Handle(DVDrill)> picked;
  for (const Handle(DVDrill)& d : SelectedCanvasDrills(m_context.ShownBlock())) {
    if (IsDrillUsable(*d) && d->m_nLayerId != kBorderLayer) picked.push_back(d);
  }
  double position = 0;
  if (!picked.empty()) {
    if (picked.front()->m_seqVertex.Length() > 2) {
      Tell("NG");
      return;
    }
    const TBoundRect r = picked.front()->GetOutsideRect(1);
    if (r.fMaxX - r.fMinX < 0.01 && r.fMaxY - r.fMinY > 0) position = r.fMinX;
  }
  m_xList->addItem(Text3(position));
  m_xList->setCurrentIndex(m_xList->count() - 1);
  Tell("OK", 500);
}

void CSplitBlockCustomDlg::OnAddY() {
  double position = 0;
  for (const Handle(DVDrill)& d : SelectedCanvasDrills(m_context.ShownBlock())) {
    if (!IsDrillUsable(*d) || d->m_nLayerId == kBorderLayer) continue;
    const TBoundRect r = d->GetOutsideRect(1);
    if (r.fMaxY - r.fMinY < 0.01 && r.fMaxX - r.fMinX > 0) position = r.fMinY;
    // The first usable drill decides, whether or not it was horizontal; later ones are not looked
    // at.
    break;
  }
  m_yList->addItem(Text3(position));
  m_yList->setCurrentIndex(m_yList->count() - 1);
  Tell("OK", 1000);
}

// Refuses when the job is already in block mode or a usable line is left on the pre-split layer,
// so a second grid is never laid over the first. Both checks come before the lock and before the
// selection is touched.
void CSplitBlockCustomDlg::OnPreSplit() {
  DVJobData& job = m_context.doc.m_jobData;
  if (job.m_nBlockMode == 2) {
    Tell("已经是块模式，不能再预分块");
    return;
  }
  for (const Handle(GxEntity)& o : job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill) {
    Handle(DVDrill) d = Handle(DVDrill)::DownCast(o);
    if (!d.IsNull() && d->m_nLayerId == kPreSplitLayer && IsDrillUsable(*d)) {
      Tell("已经存在分块线，不能再预分块");
      return;
    }
  }
  CJobLock lock(m_context);
  // Everything drawn is selected so that the selection rectangle below covers the whole job. While
  // processing runs the selection is left as it is.
  if (!m_context.app.IsProcessing()) SelectAllDrawnDrills(m_context.Window());
  TBoundRect r{0, 0, 0, 0};
  // A failed call puts the rectangle back to zero, so nothing it may have written to r is used.
  if (m_context.pEditor && !m_context.pEditor->GetSelectionRect(r)) r = TBoundRect{0, 0, 0, 0};
  const auto& s = m_context.app.Params().Settings.Info;
  std::vector<double> xs, ys;
  PreSplitLines(r.fMinX, r.fMinY, r.fMaxX, r.fMaxY, s.BlockWidth.Get(), s.BlockHeight.Get(), xs, ys);
  std::vector<Handle(DVDrill)> lines;
  auto line = [this, &job, &lines](TPoint2d from, TPoint2d to) {
    Handle(DVDrill) d = m_context.app.CreateDrill(0, 0);
    d->SetLayer(kPreSplitLayer);
    d->AddLineVertex(from);
    d->AddLineVertex(to);
    AttachDrillToLayer(d, *job.GetCurrentImage()->GetCurrentLayer());
    d->m_nColor = 256;
    m_context.app.LayerTable().DrawDrill(*d, 0);
    lines.push_back(d);
  };
  // Each vertical line spans from the first to the last Y and each horizontal one from the first
  // to the last X, so neither vector may be empty while the other has values. With xs 0, 50, 100
  // and ys 0, 40 this draws three lines from Y 0 to 40 and two from X 0 to 100.
  for (double x : xs) line({x, ys.front()}, {x, ys.back()});
  for (double y : ys) line({xs.front(), y}, {xs.back(), y});
  // The lines are one step: undo takes them out again.
  if (m_context.pEditor && !lines.empty()) m_context.pEditor->RecordReplace(lines, {});
  UnselectAndRedraw(m_context.Window(), m_context.ShownBlock(), 1);
}

void CSplitBlockCustomDlg::OnGetSplitLines() {
  DVJobData& job = m_context.doc.m_jobData;
  if (job.m_nBlockMode == 2) {
    Tell("已经是块模式，不能再预分块");
    return;
  }
  CJobLock lock(m_context);
  std::vector<double> xs, ys;
  GxEngineHandle shown = m_context.ShownBlock();
  for (const Handle(GxEntity)& o : job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill) {
    Handle(DVDrill) d = Handle(DVDrill)::DownCast(o);
    if (d.IsNull() || d->m_nLayerId != kPreSplitLayer || !IsDrillUsable(*d)) continue;
    // A height under 1e-4 makes the line horizontal and stores its Y; any other line goes to the X
    // list with its left edge. A line from (0, 40) to (100, 40) adds 40 to ys. Each line is also
    // selected, because the erase at the end works on the selection.
    const TBoundRect r = d->GetOutsideRect(1);
    (r.fMaxY - r.fMinY < 1e-4 ? ys : xs).push_back(r.fMaxY - r.fMinY < 1e-4 ? r.fMinY : r.fMinX);
    gxBlockSelectEnt(shown, d->m_hEntity, 1);
  }
  // Without a horizontal line the lists keep their old entries and nothing is erased.
  if (ys.empty()) return;
  // Lines come in the layer's drill order, so the positions are sorted to fill the lists in
  // ascending order.
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  Fill(m_xList, xs);
  Fill(m_yList, ys);
  // The lines go with an erase record: undo brings them back.
  if (m_context.pEditor) {
    m_context.pEditor->ClearRedo();
    m_context.pEditor->EraseSelection();
  }
}

void CSplitBlockCustomDlg::OnOffset() {
  // The view's data offset command, with its own rights and busy checks.
  if (auto* view = dynamic_cast<CCorvaneView*>(parentWidget())) view->Dispatch(ID_BTN_DATA_OFFSET);
}

// Works in a fixed order: rebuild the marks, clear the selection, split, then publish the result.
// The lock is taken twice in short scopes, and the fields and the message box are updated only
// after the second is released.
void CSplitBlockCustomDlg::OnSplit() {
  const double overlap = std::strtod(m_overlap->text().toUtf8().constData(), nullptr);
  // The marks found before belong to the unsplit job.
  if (m_context.pLocator) m_context.pLocator->RebuildMarkList();
  {
    CJobLock lock(m_context);
    UnselectAndRedraw(m_context.Window(), m_context.ShownBlock());
  }
  TSplitContext split;
  split.pJob = &m_context.doc.m_jobData;
  split.pParams = &m_context.app.Params();
  split.pContourMaker = &m_context.app;
  split.pLayers = &m_context.app.LayerTable();
  split.hWindow = m_context.Window();
  split.pEditor = m_context.pEditor;
  split.notProcessing = [this] { return !m_context.app.IsProcessing(); };
  split.reorderBlocks = [this] { m_context.doc.ApplyBlockOrder(1); };
  split.nProcessLayerCount = m_context.app.LayerTable().CountVisibleLayers();
  // Null when the parent does not implement IProgressInfo.
  split.pProgress = dynamic_cast<IProgressInfo*>(parentWidget());
  std::string refusal;
  // Only stores the text, the last one winning, so that no message box opens while the job is
  // locked.
  split.tell = [&refusal](const std::string& text) { refusal = text; };
  int result = SPLIT_FAILED;
  // The -1 stands for "not reported": the allowance fields change only if the split wrote a
  // left-right value of 0 or more.
  TSplitAllowances allowances{-1, -1};
  {
    CJobLock lock(m_context);
    result = CustomSplitIntoBlocks(split, Values(m_xList), Values(m_yList), overlap, &allowances);
  }
  if (allowances.fLeftRight >= 0) {
    m_lrAllowance->setText(Text3(allowances.fLeftRight));
    m_tbAllowance->setText(Text3(allowances.fTopBottom));
  }
  // Any other result leaves the document's extension, block snapshot and read flag as they were.
  if (result == SPLIT_DONE) {
    m_context.doc.ReplaceExtension(".cvn");
    // The block sort starts from these blocks, not from an earlier split's.
    m_context.doc.m_blockSnapshot = m_context.doc.m_jobData.m_blockData.m_seqBlocks;
    m_context.doc.m_bReadDone = 1;
  }
  if (!refusal.empty()) m_context.prompts.Message(refusal, IPromptService::IconWarning);
}

// The factory gives no dialog for a parent that is not the view, since the job context comes from
// there. The view becomes the Qt parent, so it deletes the dialog with itself, and OnOffset and
// the split's progress display find it through parentWidget().
void RegisterCustomSplitDialog() {
  CDialogRegistry::Instance().Register(kCustomSplitTemplate, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CSplitBlockCustomDlg(view->JobContext(), parent);
  });
}
