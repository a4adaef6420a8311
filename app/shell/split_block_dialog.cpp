/*
 * Runs the dialog that splits a job into scanner blocks, undoes a split, and works out block sizes
 * from figures selected in the drawing. The settings fill the controls whenever the dialog is
 * built, shown or hidden; edits stay in the controls until OnSplit copies them to the settings,
 * which the split reads. Splitting and both undos can load the job again, so each turns the global
 * automatic split off around that load and puts the old value back. The measuring buttons collect
 * their results in m_figures, which OnCalcSplitParams turns into field values.
 */
#include "app/shell/split_block_dialog.h"

#include <array>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "app/editing/cad_bridge.h"
#include "app/editing/editor.h"
#include "app/editing/split_block_rules.h"
#include "app/editing/split_into_blocks.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_block_split.h"
#include "app/shell/job_context.h"
#include "app/shell/prompt_service.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

// The traditional text is the dialog table's for the simplified one.
QString SplitBlockLang(const char* simplified, const char* english) {
  const int language = res::InterfaceLanguage();
  return QString::fromUtf8(
      res::SelectLangText(language, simplified, english, res::DialogText(simplified, language)));
}

// Languages 1 and 2 get the Chinese layout, with framed groups and the smart split box; other
// values get the English one.
bool SplitBlockChinese() { return res::InterfaceLanguage() == 1 || res::InterfaceLanguage() == 2; }

// Gives the shortest form with up to six significant digits: 2.5 becomes "2.5", where Number gives
// "2.500".
QString SplitNumberG(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return QString::fromLatin1(text);
}

QString Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return QString::fromLatin1(text);
}

// A plain text-to-number reading: text that is no number reads as 0.
double ReadFigure(const QLineEdit* edit) { return std::strtod(edit->text().toUtf8().constData(), nullptr); }

// Messages 33029 (a figure below the minima) and 33030 (above the maxima).
std::string FigureSizeText(bool tooSmall, double width, double height) {
  // The three texts share one argument list, so each must take the width first and then the
  // height, both as %f. A limit of 50 prints as "50.000000".
  const char* format =
      tooSmall ? res::SelectLangText(res::InterfaceLanguage(), "图像区域小于%f mm × %f mm，请选择较大的对象！",
                                     "Figure block area is small than %f mm * %f mm. Please select a bigger area!",
                                     "圖像區域小於%f mm × %f mm，請選擇較大的對象！")
               : res::SelectLangText(res::InterfaceLanguage(), "图像区域大于%f mm × %f mm，请选择较小的对象！",
                                     "Figure block area is bigger than %f mm * %f mm. Please select a smaller area!",
                                     "圖像區域大於%f mm × %f mm，請選擇較小的對象！");
  char text[512];
  std::snprintf(text, sizeof text, format, width, height);
  return text;
}

// The control's number becomes its object name, so it can be looked up by that number.
QCheckBox* AddCheck(QVBoxLayout* box, int id, const QString& text) {
  auto* check = new QCheckBox(text);
  check->setObjectName(QString::number(id));
  box->addWidget(check);
  return check;
}

QPushButton* AddButton(QBoxLayout* box, int id, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(QString::number(id));
  // Push buttons in a QDialog are auto-default unless told otherwise; Enter typed in a number
  // field would then press one of them, perhaps starting a split or an undo.
  button->setAutoDefault(false);
  box->addWidget(button);
  return button;
}

}  // namespace

// A parent that is not a CCorvaneView leaves m_view null, and the methods that use it test for
// that.
CSplitBlockDialog::CSplitBlockDialog(TJobContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_view(dynamic_cast<CCorvaneView*>(parent)) {
  setObjectName(QString::number(IDD_SPLIT_BLOCK));
  setWindowTitle(SplitBlockLang("振镜分块", "Scanner Split Block"));
  auto* top = new QVBoxLayout(this);
  // The Chinese layouts frame the scanner block's size and the margins; the English
  // one shows the fields without frames.
  QGridLayout* scanner = new QGridLayout;
  // Both branches below hang these two grids into the window, so the fields are added by the same
  // code in either layout.
  QGridLayout* advanced = new QGridLayout;
  if (SplitBlockChinese()) {
    auto* scannerBox = new QGroupBox(SplitBlockLang("振镜参数", "Scanner parameters"));
    scannerBox->setLayout(scanner);
    top->addWidget(scannerBox);
    auto* advancedBox = new QGroupBox(SplitBlockLang("高级设置参数", "Advanced parameters"));
    auto* advancedLayout = new QVBoxLayout(advancedBox);
    auto* hint = new QLabel(SplitBlockLang("适当扩大总外框范围以避免孔在总外框边附近。如不需要增加该边空白，输入0。",
                                           "Widen the outer frame a little to keep drills off its edges. Enter 0 "
                                           "where no margin is needed."));
    hint->setWordWrap(true);
    advancedLayout->addWidget(hint);
    advancedLayout->addLayout(advanced);
    top->addWidget(advancedBox);
  } else {
    top->addLayout(scanner);
    top->addLayout(advanced);
  }
  auto* grid = new QGridLayout;
  top->addLayout(grid);
  // Row numbers run on from 0 to 12 across the three grids, so a row is not used twice even where
  // grids share a layout.
  m_width = AddEdit(scanner, 0, 32885, SplitBlockLang("振镜块的宽度：", "Block Width:"));
  m_height = AddEdit(scanner, 1, 32886, SplitBlockLang("振镜块的高度：", "Block Height:"));
  m_overlap = AddEdit(scanner, 2, 32887, SplitBlockLang("块与块重叠：", "Overlap:"));
  m_top = AddEdit(advanced, 3, 32888, SplitBlockLang("顶端空白：", "Top Margin:"));
  m_bottom = AddEdit(advanced, 4, 32889, SplitBlockLang("底部空白：", "Bottom Margin:"));
  m_left = AddEdit(advanced, 5, 32890, SplitBlockLang("左边空白：", "Left Margin:"));
  m_right = AddEdit(advanced, 6, 32891, SplitBlockLang("右边空白：", "Right Margin:"));
  // The allowances are read-only: they come from ComputeAllowances, the figure calculation or the
  // settings, yet ReadFields reads them back like the other fields.
  m_lrAllowance = AddEdit(advanced, 7, 1318, SplitBlockLang("左右余量：", "Left && right offset:"), true);
  m_tbAllowance = AddEdit(advanced, 8, 1316, SplitBlockLang("上下余量：", "Top && bottom offset:"), true);
  m_baseWidth = AddEdit(grid, 9, 1276, SplitBlockLang("宽度", "Width"), true);
  m_baseHeight = AddEdit(grid, 10, 1278, SplitBlockLang("高度", "Height"), true);
  m_groupWidth = AddEdit(grid, 11, 1280, SplitBlockLang("宽度", "Width"), true);
  m_groupHeight = AddEdit(grid, 12, 1282, SplitBlockLang("高度", "Height"), true);

  auto* checks = new QVBoxLayout;
  top->addLayout(checks);
  m_centre = AddCheck(checks, 1257, SplitBlockLang("调整总外框使数据居中", "Adjust the data to be center"));
  m_avoidSplice = AddCheck(checks, 1301, SplitBlockLang("尽量避免拼接（以下默认为最大允许的余量，用户可根据情况使用较小的值）",
                                                          "Avoid drills splicing(Default as maximum values. A smaller "
                                                          "value is allowed.)"));
  m_breakDuplicates = AddCheck(checks, 1386, SplitBlockLang("分块前拆分重线", "Break duplicate segment before split"));
  m_checkAfter = AddCheck(checks, 1394, SplitBlockLang("分块后检查错误", "Check error after split"));
  m_smart = AddCheck(checks, 1892, SplitBlockLang("智能分块", "Auto Split"));
  // The English layout hides the smart split.
  m_smart->setVisible(SplitBlockChinese());
  m_pathOpt = AddCheck(checks, 1893, SplitBlockLang("切割路径优化", "Path Opt"));
  m_optimiseSize = AddCheck(checks, 1295, SplitBlockLang("自动优化分块大小", "Optimize size of block"));
  m_cutOrder = new QComboBox;
  m_cutOrder->setObjectName("2059");
  // The position in this list is the value stored as CutOrder, from 0 for the first entry to 8 for
  // the default one. Moving an entry would change the meaning of saved settings.
  const char* orders[][2] = {{"左下到右", "Left bottom to right"}, {"左下到上", "Left bottom to up"},
                             {"左上到下", "Left up to bottom"},   {"左上到右", "left up to right"},
                             {"右下到左", "Right bottom to left"}, {"右下到上", "Right bottom to up"},
                             {"右上到下", "Right up to bottom"},  {"右上到左", "Right up to left"},
                             {"默认", "Default"}};
  for (const auto& order : orders) m_cutOrder->addItem(SplitBlockLang(order[0], order[1]));
  checks->addWidget(new QLabel(SplitBlockLang("切割顺序：", "Cut order:")));
  checks->addWidget(m_cutOrder);

  // The regular-figure group: its four steps, each with its control.
  auto* regular = new QGroupBox(
      SplitBlockLang("规则图形自动计算分块参数", "Automatically calculate the block parameters to regular figures"));
  top->addWidget(regular);
  auto* figures = new QVBoxLayout(regular);
  figures->addWidget(new QLabel(SplitBlockLang("1、获取分块区域左下角基本规则图形大小:",
                                     "1. Get the size of basic regular figure on the lower left corner of the split area:")));
  connect(AddButton(figures, 1284, SplitBlockLang("获取大小", "Get size")), &QPushButton::clicked, this,
          [this] { OnGetBaseFigureSize(); });
  figures->addWidget(new QLabel(
      SplitBlockLang("2、获取2×2或1×2或2×1块基本规则图形大小:", "2. Get the size of a 2*2 or 1*2 or 2*1 size of basic regular figure:")));
  // The group is measured once the base figure is.
  m_groupButton = AddButton(figures, 1286, SplitBlockLang("获取大小", "Get size"));
  m_groupButton->setEnabled(false);
  connect(m_groupButton, &QPushButton::clicked, this, [this] { OnGetGroupFigureSize(); });
  figures->addWidget(
      new QLabel(SplitBlockLang("3、选择是否自动优化分块大小:", "3. Whether to automatically optimize the size of block:")));
  figures->addWidget(new QLabel(SplitBlockLang("4、选择要分块的图形区域，然后计算分块参数:",
                                     "4. Please select the area of the figures to split, and then calculate the block parameters:")));
  connect(AddButton(figures, 1287, SplitBlockLang("计算分块参数", "Calculate block parameter")), &QPushButton::clicked, this,
          [this] { OnCalcSplitParams(); });

  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  connect(AddButton(buttons, 1, SplitBlockLang("分块", "Split")), &QPushButton::clicked, this, [this] { OnSplit(); });
  connect(AddButton(buttons, 1376, SplitBlockLang("撤销分块", "Undo split")), &QPushButton::clicked, this,
          [this] { OnUndoSplit(); });
  connect(AddButton(buttons, 2568, SplitBlockLang("撤销分块保留数据", "Undo split retain data")), &QPushButton::clicked, this,
          [this] { OnUndoSplitKeepData(); });
  // The note that the undo overwrites the operator's drawing, in every language.
  auto* overwriteNote = new QLabel(SplitBlockLang("注意：此操作会覆盖同等目录下dxf文件",
                                                  "Note: this overwrites the .dxf file of the same name in that folder"));
  overwriteNote->setObjectName("overwriteNote");
  buttons->addWidget(overwriteNote);
  // Exit hides the dialog rather than destroying it; hideEvent then drops edits that were not used
  // for a split.
  connect(AddButton(buttons, 2, SplitBlockLang("退出", "Exit")), &QPushButton::clicked, this, [this] { hide(); });

  // Width, height and overlap change the allowances at once; a width or height above
  // the scanner's limit is told, in one text for every interface language, and changes
  // nothing.
  for (QLineEdit* edit : {m_width, m_height, m_overlap}) {
    // textEdited fires for typing but not for setText, so filling the fields from the settings or
    // from a calculation does not come through here.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
      TSplitFields f = ReadFields();
      const TBlockLimits limits = Limits();
      // Only the field being typed in is held against its limit. With a maximum of 50, typing 600
      // passes at "6" and is told at "60"; the allowances then stay as they were for "6".
      if (edit == m_width && limits.fMaxWidth < f.fBlockWidth) {
        Tell(platform::FormatC("当前块宽度值（ %gmm ）大于最大宽度值（ %gmm）.", f.fBlockWidth,
                               limits.fMaxWidth));
        return;
      }
      if (edit == m_height && limits.fMaxHeight < f.fBlockHeight) {
        Tell(platform::FormatC("当前块高度值（ %gmm ）大于最大允许高度值（ %gmm）!", f.fBlockHeight,
                               limits.fMaxHeight));
        return;
      }
      ComputeAllowances(f, limits);
      m_lrAllowance->setText(SplitNumberG(f.fLeftRightAllowance));
      m_tbAllowance->setText(SplitNumberG(f.fTopBottomAllowance));
    });
  }
  // This comes last because it writes to nearly all the controls made above.
  LoadFromSettings();
}

QLineEdit* CSplitBlockDialog::AddEdit(QGridLayout* grid, int row, int id, const QString& label, bool readOnly) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::number(id));
  edit->setReadOnly(readOnly);
  grid->addWidget(new QLabel(label), row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

// Worked out afresh on each call, so a change in the parameters counts from the next check on.
TBlockLimits CSplitBlockDialog::Limits() const { return SplitLimits(m_context.app.Params()); }

// Puts the dialog back to the stored state: fields and options from the settings, measured figures
// and size optimisation cleared. Typed values that were not split with are lost.
void CSplitBlockDialog::LoadFromSettings() {
  const auto& s = m_context.app.Params().Settings.Info;
  const TSplitFields f = SettingsSplitFields(m_context.app.Params());
  ShowFields(f);
  m_avoidSplice->setChecked(s.AvoidSpliceEnabled.Get() != 0);
  m_breakDuplicates->setChecked(s.BreakDuplicateSegmentBeforeSplit.Get() != 0);
  m_checkAfter->setChecked(s.CheckErrorAfterSplit.Get() != 0);
  m_smart->setChecked(s.AutoSplitBlock.Get() != 0);
  m_pathOpt->setChecked(s.PathOpt.Get() != 0);
  const int order = s.CutOrder.Get();
  // An index outside 0 to 8 would leave the box without a selection, and OnSplit would then store
  // -1. A stored 12 therefore shows as entry 0.
  m_cutOrder->setCurrentIndex(order >= 0 && order <= 8 ? order : 0);
  m_figures = TRegularFigures{};
  m_optimiseSize->setChecked(false);
  // The four displays go to zero together with m_figures, so they do not show sizes that are no
  // longer kept.
  for (QLineEdit* edit : {m_baseWidth, m_baseHeight, m_groupWidth, m_groupHeight}) edit->setText(Number(0));
}

// Values are shown to three decimals and ReadFields parses that text, so a pass through the dialog
// rounds them: 12.34567 is shown as "12.346" and comes back as 12.346.
void CSplitBlockDialog::ShowFields(const TSplitFields& f) {
  m_width->setText(Number(f.fBlockWidth));
  m_height->setText(Number(f.fBlockHeight));
  m_overlap->setText(Number(f.fOverlap));
  m_top->setText(Number(f.fTopMargin));
  m_bottom->setText(Number(f.fBottomMargin));
  m_left->setText(Number(f.fLeftMargin));
  m_right->setText(Number(f.fRightMargin));
  m_lrAllowance->setText(Number(f.fLeftRightAllowance));
  m_tbAllowance->setText(Number(f.fTopBottomAllowance));
  m_centre->setChecked(f.bCenterData != 0);
}

// The reverse of ShowFields. The texts are the source of the values, so an empty field counts as 0
// and it is left to the callers' checks to refuse it.
TSplitFields CSplitBlockDialog::ReadFields() const {
  TSplitFields f;
  f.fBlockWidth = ReadFigure(m_width);
  f.fBlockHeight = ReadFigure(m_height);
  f.fOverlap = ReadFigure(m_overlap);
  f.fTopMargin = ReadFigure(m_top);
  f.fBottomMargin = ReadFigure(m_bottom);
  f.fLeftMargin = ReadFigure(m_left);
  f.fRightMargin = ReadFigure(m_right);
  f.fLeftRightAllowance = ReadFigure(m_lrAllowance);
  f.fTopBottomAllowance = ReadFigure(m_tbAllowance);
  f.bCenterData = m_centre->isChecked() ? 1 : 0;
  return f;
}

void CSplitBlockDialog::Tell(const std::string& text) {
  m_context.prompts.Message(text, IPromptService::IconWarning);
}

void CSplitBlockDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The same dialog can be shown again after a hide, and the settings may have changed in between.
  LoadFromSettings();
}

void CSplitBlockDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  LoadFromSettings();
}

// Works in a fixed order: check the fields, undo the earlier split, wait for any reload, put the
// fields into the settings, split. A refusal by the check leaves the job and the settings alone; a
// failed split puts the settings back, but the undo before it stands.
void CSplitBlockDialog::OnSplit() {
  const TSplitFields f = ReadFields();
  const TBlockLimits limits = Limits();
  // Any nonzero result is the number of a message, whose text is built with the same limits.
  if (const int refusal = CheckSplitFields(f, limits)) {
    Tell(SplitMessageText(refusal, limits));
    return;
  }
  CParaStore& params = m_context.app.Params();
  // The undo may read the job again: that read must not split on its own.
  auto& autoSplit = params.GlobalPara.Info.AutoSplitBlock;
  // Each way out from here on must put this value back, the early return included, or automatic
  // splitting would stay off.
  const int kept = autoSplit.Get();
  autoSplit = 0;
  const int undone = UndoAutoSplit(m_context);
  if (!undone) {
    autoSplit = kept;
    return;
  }
  // A job read again from its drawing finishes loading first, without a split of its own.
  WaitForLoad();
  // Put back only after the wait: loading goes on while WaitForLoad handles events, and it must
  // still find the flag off.
  autoSplit = kept;

  // The split reads its sizes from the settings: the fields go there first, and are
  // written to the file once the split is done.
  auto& s = params.Settings.Info;
  // Filled by position, so the order here must follow the members of TSplitFields: three block
  // sizes, four margins, the centring flag, then the two allowances.
  const TSplitFields before{s.BlockWidth.Get(),   s.BlockHeight.Get(),  s.BlockOverlap.Get(),
                            s.TopMargin.Get(),    s.BottomMargin.Get(), s.LeftMargin.Get(),
                            s.RightMargin.Get(),  s.AdjustDataEnabled.Get(), s.LeftAndRightOffset.Get(),
                            s.TopAndBottomOffset.Get()};
  const int cutOrderBefore = s.CutOrder.Get();
  // Used for the new values and again for the old ones after a failure; a field added here must be
  // in the saved copy too.
  auto apply = [&s](const TSplitFields& v) {
    s.BlockWidth = v.fBlockWidth;
    s.BlockHeight = v.fBlockHeight;
    s.BlockOverlap = v.fOverlap;
    s.TopMargin = v.fTopMargin;
    s.BottomMargin = v.fBottomMargin;
    s.LeftMargin = v.fLeftMargin;
    s.RightMargin = v.fRightMargin;
    s.AdjustDataEnabled = v.bCenterData;
    s.LeftAndRightOffset = v.fLeftRightAllowance;
    s.TopAndBottomOffset = v.fTopBottomAllowance;
  };
  // The options too: the split reads avoid stitching, smart split and path
  // optimisation from the settings.
  const std::array<int, 5> optionsBefore{s.AvoidSpliceEnabled.Get(), s.BreakDuplicateSegmentBeforeSplit.Get(),
                                         s.CheckErrorAfterSplit.Get(), s.AutoSplitBlock.Get(), s.PathOpt.Get()};
  // The order is that of optionsBefore and of the list passed below: avoid splicing, break
  // duplicates, check afterwards, smart split, path optimisation.
  auto applyOptions = [&s](const std::array<int, 5>& o) {
    s.AvoidSpliceEnabled = o[0];
    s.BreakDuplicateSegmentBeforeSplit = o[1];
    s.CheckErrorAfterSplit = o[2];
    // This is the dialog's smart split setting, a different value from the GlobalPara flag of the
    // same name that was turned off for the undo.
    s.AutoSplitBlock = o[3];
    s.PathOpt = o[4];
  };
  apply(f);
  applyOptions({m_avoidSplice->isChecked() ? 1 : 0, m_breakDuplicates->isChecked() ? 1 : 0,
                m_checkAfter->isChecked() ? 1 : 0, m_smart->isChecked() ? 1 : 0, m_pathOpt->isChecked() ? 1 : 0});
  s.CutOrder = m_cutOrder->currentIndex();
  const int result = SplitJobIntoBlocks(m_context);
  if (result != SPLIT_DONE) {
    // The dialog stays open with the operator's entries still in the controls, so they can be
    // corrected and tried again.
    apply(before);
    applyOptions(optionsBefore);
    s.CutOrder = cutOrderBefore;
    return;
  }
  // A failed check of the split shows its difference picture.
  if (params.Settings.Info.DataCompare.Get() && CCorvaneView::DataCheckFlag() == 0 && m_view) {
    m_view->ShowCompareResultDialog();
  }
  // Set back whether or not the picture was shown, so that a failure found now is not taken for
  // one of a later split.
  CCorvaneView::SetDataCheckFlag(1);
  // hideEvent reloads the controls, now from the settings this split has just used.
  hide();
}

void CSplitBlockDialog::WaitForLoad() {
  for (int wait = 0; wait < 27 && !m_context.doc.m_strPendingDrawing.empty(); ++wait) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200 && !m_context.doc.m_strPendingDrawing.empty()) {
      // Events are handled during the wait, so that loading that depends on this thread's event
      // loop can go on. The 20 is a limit in milliseconds, and the short sleep after it keeps the
      // loop from taking a full processor core.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
  }
}

int CSplitBlockDialog::OpenDocument(const std::string& path) {
  // With a view the opening is left to it; without one the document is opened directly and the
  // wait is done here.
  if (m_view) return m_view->OpenJobFile(path);
  const int opened = m_context.doc.OnOpenDocument(path);
  WaitForLoad();
  return opened;
}

// Removes the blocks but keeps the current data: it saves the job, opens it again with automatic
// splitting off, writes the result as a DXF drawing and opens that drawing. The document thus ends
// up on the drawing instead of the job file.
void CSplitBlockDialog::OnUndoSplitKeepData() {
  if (!m_context.BlockMode()) return;
  CCorvaneDoc& doc = m_context.doc;
  // A copy, since the document is opened twice below and the names must still come from the path
  // it had at the start.
  const std::string path = doc.m_strPathName;
  // The files are named after the path less its four-character extension.
  if (path.size() < 4) return;
  // For "/jobs/board.dxf" the stem is "/jobs/board", the title "board.dxf" and the job file
  // "/jobs/board.cvn". Either kind of slash ends the folder part, and a path without one is used
  // whole.
  const std::string stem = path.substr(0, path.size() - 4);
  const std::size_t slash = stem.find_last_of("/\\");
  const std::string title = (slash == std::string::npos ? stem : stem.substr(slash + 1)) + ".dxf";
  const bool isJobFile = path.find(".cvn") != std::string::npos || path.find(".CVN") != std::string::npos;
  const std::string job = isJobFile ? path : stem + ".cvn";
  // Without the job file written the drawing is not overwritten either.
  if (!doc.OnSaveDocument(job)) return;
  // The job comes back without blocks: the reloads do not split on their own.
  auto& autoSplit = m_context.app.Params().GlobalPara.Info.AutoSplitBlock;
  const int kept = autoSplit.Get();
  // The flag stays off across both openings below, since either could otherwise start a split.
  autoSplit = 0;
  OpenDocument(job);
  doc.SetTitle(title);
  const std::string dxf = stem + ".dxf";
  CCadBridge::Instance().SaveDrawing(platform::MapPath(dxf).u16string());
  // Cleared after the drawing is written and before it is opened in place of the job.
  doc.m_bModified = 0;
  OpenDocument(dxf);
  autoSplit = kept;
  doc.ReplaceExtension(".dxf");
}

// The undo step of OnSplit on its own. Its result is not needed here, because the flag goes back
// in either case and nothing follows that depends on the undo.
void CSplitBlockDialog::OnUndoSplit() {
  CParaStore& params = m_context.app.Params();
  auto& autoSplit = params.GlobalPara.Info.AutoSplitBlock;
  const int kept = autoSplit.Get();
  autoSplit = 0;
  UndoAutoSplit(m_context);
  WaitForLoad();
  autoSplit = kept;
}

void CSplitBlockDialog::OnGetBaseFigureSize() {
  TBoundRect r;
  // The editor is tested first because the context may have none; that case and an empty selection
  // get the same message.
  if (!m_context.pEditor || !m_context.pEditor->GetSelectionRect(r)) {
    Tell(SplitBlockLang("未选择操作对象！", "No object selected!").toStdString());
    return;
  }
  // A selection from (10, 20) to (60, 50) gives width 50, height 30, left 10 and bottom 20. The
  // corner is kept along with the size because the calculation receives it too.
  m_figures.fBaseWidth = r.fMaxX - r.fMinX;
  m_figures.fBaseHeight = r.fMaxY - r.fMinY;
  m_figures.fBaseBottom = r.fMinY;
  m_figures.fBaseLeft = r.fMinX;
  m_groupButton->setEnabled(true);
  m_baseWidth->setText(Number(m_figures.fBaseWidth));
  m_baseHeight->setText(Number(m_figures.fBaseHeight));
  // The values stay: the operator is only told.
  const TBlockLimits limits = Limits();
  // The margin of 1e-6 keeps rounding from turning a figure exactly at a limit into a wrong one.
  // One dimension is enough for a message, and the minima come first: a figure too narrow and too
  // tall is told just that it is too small.
  if (m_figures.fBaseWidth < limits.fMinWidth - 1e-6 || m_figures.fBaseHeight < limits.fMinHeight - 1e-6) {
    Tell(FigureSizeText(true, limits.fMinWidth, limits.fMinHeight));
  } else if (m_figures.fBaseWidth > limits.fMaxWidth + 1e-6 || m_figures.fBaseHeight > limits.fMaxHeight + 1e-6) {
    Tell(FigureSizeText(false, limits.fMaxWidth, limits.fMaxHeight));
  }
}

// Measures like the base figure, but stores no corner and compares with the minima alone, so a
// group larger than one block's maximum brings no message.
void CSplitBlockDialog::OnGetGroupFigureSize() {
  TBoundRect r;
  if (!m_context.pEditor || !m_context.pEditor->GetSelectionRect(r)) {
    Tell(SplitBlockLang("未选择操作对象！", "No object selected!").toStdString());
    return;
  }
  m_figures.fGroupWidth = r.fMaxX - r.fMinX;
  m_figures.fGroupHeight = r.fMaxY - r.fMinY;
  m_groupWidth->setText(Number(m_figures.fGroupWidth));
  m_groupHeight->setText(Number(m_figures.fGroupHeight));
  const TBlockLimits limits = Limits();
  if (m_figures.fGroupWidth < limits.fMinWidth - 1e-6 || m_figures.fGroupHeight < limits.fMinHeight - 1e-6)
    Tell(FigureSizeText(true, limits.fMinWidth, limits.fMinHeight));
}

void CSplitBlockDialog::OnCalcSplitParams() {
  TBoundRect r;
  if (!m_context.pEditor || !m_context.pEditor->GetSelectionRect(r)) {
    Tell(SplitBlockLang("没有选择要分块的区域，请选择之后重新进行计算。",
              "No area to split is selected: select it, then calculate again.")
             .toStdString());
    return;
  }
  // Only the region's lower left corner is taken from the selection; its width and height do not
  // enter the calculation.
  m_figures.fRegionBottom = r.fMinY;
  m_figures.fRegionLeft = r.fMinX;
  // The box is read at this moment, so ticking it after a calculation has no effect until the
  // button is pressed again.
  m_figures.bOptimizeSize = m_optimiseSize->isChecked() ? 1 : 0;
  // The calculation starts from what the fields hold, so a value it does not change keeps what was
  // typed.
  TSplitFields f = ReadFields();
  const TBlockLimits limits = Limits();
  const bool fits = CalcSplitParamsFromFigures(f, m_figures, limits);
  // The results are shown even when they do not fit, before the message, so the operator sees the
  // values it is about. The settings are not touched until the split.
  ShowFields(f);
  if (!fits) Tell(SplitMessageText(SPLIT_MSG_SIZE_TOO_BIG, limits));
}

// Gives the registry a function that builds the dialog on request. It returns null for a parent
// that is not a view, because the job context comes from the view; as the Qt parent, the view also
// deletes the dialog.
void RegisterSplitBlockDialog() {
  CDialogRegistry::Instance().Register(IDD_SPLIT_BLOCK, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CSplitBlockDialog(view->JobContext(), parent);
  });
}
