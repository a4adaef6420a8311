// The locate-module windows: assigning selected holes to a module in its colour and
// keeping the module's mark points, and selecting holes by module.
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/vision/dialogs/dialog_parts.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "app/vision/locator_texts.h"
#include "app/vision/module_colours.h"
#include "engine/api/vextral64.h"

using vision_dialogs::Button;
using vision_dialogs::Lang;

namespace {

// Holes on this layer are mark holes and every other layer counts as cut holes when holes are
// added to a module.
constexpr int kModuleMarkLayer = 7;
constexpr int kBlockBorderLayer = 20;
constexpr int kDrawingColourProperty = 3081;

// Returns copies and leaves out null entries. Changing the result does not change the job, so
// OnAddSelected can try a registration on it before anything is stored.
std::vector<DVLocateModule> JobModules(const DVJobData& job) {
  std::vector<DVLocateModule> modules;
  for (const shared_ptr_s<DVLocateModule>& m : job.m_blockData.m_seqLocateModules)
    if (m) modules.push_back(*m);
  return modules;
}

// The middle of the hole's bounding box, which works for any outline: a box from 10 to 14 in X and
// 2 to 6 in Y gives (12, 4).
TPoint2d HoleCentre(DVDrill& drill) {
  const TBoundRect box = drill.GetOutsideRect(0);
  return {(box.fMaxX + box.fMinX) / 2, (box.fMaxY + box.fMinY) / 2};
}

// The engine takes the colour as decimal text. The string is kept in a local variable because the
// pointer passed on must stay valid during the call. Without a window or drawing nothing happens.
void SetDrawingColour(GxEngineHandle window, int colour) {
  GxEngineHandle drawing = window ? gxPropGetHandle(window, GXP_WND_DRAWING) : nullptr;
  if (!drawing) return;
  const std::u16string text = QString::number(colour).toStdU16String();
  gxPropPutStr(drawing, kDrawingColourProperty, text.c_str());
}

// The colour swatch: a click opens the colour dialog.
class CModuleSwatch : public QLabel {
 public:
  CModuleSwatch(QWidget* parent, std::function<void()> clicked) : QLabel(parent), m_clicked(std::move(clicked)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Only the left button counts, and an empty callback is never called, since calling an empty
    // std::function throws.
    if (event->button() == Qt::LeftButton && m_clicked) m_clicked();
  }

 private:
  std::function<void()> m_clicked;
};

constexpr int kColourDialogCommand = 503;

// The engine keeps palette entries as 0x80000000 + index and true colours as RGB; a
// module can only be drawn in a palette index, so RGB answers are not taken.
int DrawingColourIndex(GxEngineHandle window, int fallback) {
  GxEngineHandle drawing = window ? gxPropGetHandle(window, GXP_WND_DRAWING) : nullptr;
  if (!drawing) return fallback;
  const int32_t code = gxPropGetInt(drawing, kDrawingColourProperty);
  if (code < 0) return static_cast<int>(static_cast<uint32_t>(code) & 0x7FFFFFFFu);
  if (code <= 256) return code;
  return fallback;
}

// Orders the table by module number. The sort is stable, so entries with the same number keep
// their order.
void SortModules(std::vector<TLocateModuleMarks>& modules) {
  std::stable_sort(modules.begin(), modules.end(),
                   [](const TLocateModuleMarks& a, const TLocateModuleMarks& b) { return a.module < b.module; });
}

}  // namespace

// Builds the window with a proposed number and colour taken from the modules the job already has;
// without a job the proposal's default values are used. The drawing's colour, the swatch and the
// module list are brought in line at the end, when the widgets they need exist.
CAddToLocateModuleDlg::CAddToLocateModuleDlg(TVisionDialogContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)) {
  setObjectName("CAddToLocateModuleDlg");
  setWindowTitle(Lang("添加到定位模块", "Add Locate Module", "新增到定位模組"));
  auto* layout = new QVBoxLayout(this);
  // The module's number and colour, then the mark points, each in its frame.
  auto* moduleBox = new QGroupBox(Lang("模块参数", "Module Parameters", "模組引數"), this);
  layout->addWidget(moduleBox);
  auto* moduleLayout = new QVBoxLayout(moduleBox);
  auto* form = new QFormLayout;
  moduleLayout->addLayout(form);
  const TModuleProposal proposal = m_context.job ? ProposeModule(JobModules(*m_context.job)) : TModuleProposal{};
  m_colour = proposal.colour;
  m_number = vision_dialogs::Edit(form, 1358, Lang("模块编号：", "Module Number:", "模組編號："),
                                  QString::number(proposal.number));
  m_swatch = new CModuleSwatch(this, [this] { OnPickColour(); });
  m_swatch->setObjectName("1369");
  m_swatch->setMinimumSize(40, 16);
  m_swatch->setToolTip(QString::fromStdString(locator_text::Text(33039)));
  form->addRow(Lang("模块颜色：", "Module Color:", "模組顏色："), m_swatch);
  auto* hint = new QLabel(Lang("模块编号为从2开始的正整数，编号1模块约定为全局模块。请根据不同定位模块选择不同颜色值以示区别。",
                               "Please set module number as positive numbers from 2, 1 for global module. Select different "
                               "color to display different module.",
                               "模組編號為從2開始的正整數，編號1模組約定為全域性模組。請根據不同定位模組選擇不同顏色值以示區別。"),
                          moduleBox);
  hint->setWordWrap(true);
  moduleLayout->addWidget(hint);
  auto* markBox = new QGroupBox(Lang("定位点添加", "Add mark", "定位点添加"), this);
  layout->addWidget(markBox);
  auto* markLayout = new QVBoxLayout(markBox);
  auto* markForm = new QFormLayout;
  markLayout->addLayout(markForm);
  m_modules = new QComboBox(this);
  m_modules->setObjectName("2637");
  markForm->addRow(Lang("Mark点模块：", "Mark modlule：", "Mark点模块："), m_modules);
  auto* markToo = new QCheckBox(Lang("Mark孔也添加", "Mark drill", "Mark drill"), this);
  markToo->setObjectName("1937");
  moduleLayout->addWidget(markToo);
  auto* buttons = new QHBoxLayout;
  markLayout->addLayout(buttons);
  const auto add = [&](int id, const QString& text, auto&& handler) {
    QPushButton* b = Button(this, id, text);
    // Only the button with id 1 answers to Enter; keyPressEvent covers the languages in which it
    // is hidden.
    b->setAutoDefault(id == 1);
    b->setDefault(id == 1);
    connect(b, &QPushButton::clicked, this, handler);
    buttons->addWidget(b);
  };
  add(1, Lang("添加选择孔", "Add sel drills", "確定"), [this] { OnAddSelected(kAllHoles); });
  add(2634, Lang("添加选择切割孔", "Add sel drills", "添加选择切割孔"), [this] { OnAddSelected(kCutHoles); });
  add(2635, Lang("添加选择定位孔", "Add mark drills", "添加选择定位孔"), [this] { OnAddSelected(kMarkHoles); });
  add(2638, Lang("添加定位点 ", "", ""), [this] { OnMarkPoints(true); });
  // The simplified Chinese window adds all selected holes and offers adding points here;
  // the others add cut holes and mark holes apart.
  const bool simplified = res::InterfaceLanguage() == 1;
  // The buttons are looked up by object name, so they must have been added before these lines;
  // otherwise findChild returns null and the call on it fails.
  findChild<QPushButton*>("2638")->setVisible(simplified);
  findChild<QPushButton*>("1")->setVisible(simplified);
  findChild<QPushButton*>("2634")->setVisible(!simplified);
  findChild<QPushButton*>("2635")->setVisible(!simplified);
  add(2639, Lang("删除定位点 ", "Delete mark", "删除定位点 "), [this] { OnMarkPoints(false); });
  add(2640, Lang("更新模块", "Update module", "更新模块"), [this] { FillModuleList(); });
  add(2641, Lang("显示未添加模块孔", "Show not add drill", "显示未添加模块孔"), [this] {
    GxEngineHandle window = m_context.window ? m_context.window() : nullptr;
    // ShownBlock may return null, for instance with no window, so the block is tested before any
    // hole is touched.
    GxEngineHandle block = ShownBlock(window);
    if (!m_context.job || !block) return;
    // Shows which holes still need a local module. Visible holes with number 0 or 1 are selected
    // and those from 2 upwards are unselected, so an earlier selection does not mix in. Holes on
    // the mark and border layers keep their state.
    ForEachJobDrill(*m_context.job, [block](const Handle(DVDrill)& d) {
      if (d.IsNull() || !IsDrillVisible(*d) || d->m_nLayerId == kModuleMarkLayer || d->m_nLayerId == kBlockBorderLayer)
        return;
      gxBlockSelectEnt(block, d->m_hEntity, d->m_nLocateModule < 2 ? 1 : 0);
    });
    gxWndRedraw(window);
  });
  // textEdited fires only for typing, not for setText. Code that sets the number itself has to
  // call OnModuleNumberChanged afterwards, as OnAddSelected does.
  connect(m_number, &QLineEdit::textEdited, this, [this] { OnModuleNumberChanged(); });
  SetDrawingColour(m_context.window ? m_context.window() : nullptr, m_colour);
  PaintSwatch();
  FillModuleList();
}

void CAddToLocateModuleDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the number pad carries the keypad modifier; it is removed so that both Enter keys
  // count as unmodified.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  auto* add = findChild<QPushButton*>("1");
  // Qt presses only a default button that shows; the traditional and English windows
  // hide it and still add the selected holes on Enter.
  if (enter && mods == Qt::NoModifier && add && !add->isVisible()) {
    // click() goes through the same handler as a press with the mouse. The event is then accepted,
    // so QDialog does not look for another default button.
    if (add->isEnabled()) add->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The module colour is a palette index, while the style sheet needs red, green and blue, so the
// engine's palette translates it.
void CAddToLocateModuleDlg::PaintSwatch() {
  int r = 0, g = 0, b = 0;
  gxColorGetPalette(m_colour, &r, &g, &b);
  m_swatch->setStyleSheet(QString("background: rgb(%1, %2, %3); border: 1px solid black;").arg(r).arg(g).arg(b));
}

void CAddToLocateModuleDlg::OnPickColour() {
  GxEngineHandle window = m_context.window ? m_context.window() : nullptr;
  if (!window) return;
  // The engine's colour box paints the selection instead of setting the drawing's
  // colour when the block has one, and empties it: the holes the operator selected to
  // add would take a colour the job does not hold and the module colour would stay.
  // The selection is set aside while the box runs and given back after it.
  GxEngineHandle block = ShownBlock(window);
  std::vector<GxEngineHandle> selected;
  if (block) {
    // The handles are collected completely before the selection is cleared, because the loop walks
    // that very selection.
    for (GxEngineHandle e = gxBlockGetFirstSel(block); e; e = gxBlockGetNextSel(block)) selected.push_back(e);
    if (!selected.empty()) gxBlockUnselect(block);
  }
  GxEngineHandle drawing = gxPropGetHandle(window, GXP_WND_DRAWING);
  // Read before the command runs, as it is the only thing the result can be compared with
  // afterwards.
  const int32_t before = drawing ? gxPropGetInt(drawing, kDrawingColourProperty) : 0;
  gxWndExeCommand(window, kColourDialogCommand, 0);
  if (!selected.empty()) {
    // The selection is given back whether or not a colour was picked, so the operator can go on to
    // add the same holes.
    for (GxEngineHandle e : selected) gxBlockSelectEnt(block, e, 1);
    gxWndRedraw(window);
  }
  // The command answers alike for OK and Cancel: only a changed drawing colour is a
  // pick. Cancel keeps the module colour even where the drawing's colour was never
  // the module's.
  if (drawing && gxPropGetInt(drawing, kDrawingColourProperty) != before)
    m_colour = DrawingColourIndex(window, m_colour);
  PaintSwatch();
}

// Adds the centres of the selected mark holes to the module chosen in the list, or deletes them
// from it. Selected holes on other layers are passed over. Only the module table changes; the
// holes keep their module number and colour.
void CAddToLocateModuleDlg::OnMarkPoints(bool add) {
  CLocateModuleList* list = m_context.locator ? m_context.locator->LocateModules() : nullptr;
  const int at = m_modules->currentIndex();
  // The box can be out of step with the table, which other code may change, so the index is
  // checked against the present size before it is used.
  if (!list || at < 0 || at >= static_cast<int>(list->size())) return;
  GxEngineHandle window = m_context.window ? m_context.window() : nullptr;
  GxEngineHandle block = ShownBlock(window);
  if (!block) return;
  std::vector<TPoint2d> centres;
  for (const Handle(DVDrill)& d : SelectedCanvasDrills(block))
    if (!d.IsNull() && IsDrillUsable(*d) && d->m_nLayerId == kModuleMarkLayer) centres.push_back(HoleCentre(*d));
  // One press is one undo step of the module table (none when it changes nothing).
  const std::shared_ptr<void> step = m_context.beginModuleStep ? m_context.beginModuleStep() : nullptr;
  // The box is filled in table order, so its index is also the index of the entry. That is why
  // FillModuleList has to run after the table has been reordered or extended.
  TLocateModuleMarks& entry = (*list)[static_cast<size_t>(at)];
  if (add) AddModuleMarkPoints(entry.marks, centres, entry.module);
  else DeleteModuleMarkPoints(entry.marks, centres);
  UnselectAndRedraw(window, block);
}

// Follows the typing in the number edit and sets the colour belonging to that number, in the
// drawing and in the swatch. A colour picked by hand is replaced as soon as the number is edited.
void CAddToLocateModuleDlg::OnModuleNumberChanged() {
  GxEngineHandle window = m_context.window ? m_context.window() : nullptr;
  if (m_number->text().trimmed().isEmpty()) {
    // With an empty edit only the drawing's colour changes; m_colour and the swatch keep the last
    // module's colour until a number is typed.
    SetDrawingColour(window, 7);
    return;
  }
  int number = 0;
  // An entry that is not a whole number changes nothing, so half-typed text does not disturb the
  // colour.
  if (!vision_dialogs::Integer(m_number, number)) return;
  m_colour = ModuleColourOf(number);
  SetDrawingColour(window, m_colour);
  PaintSwatch();
}

// Clears and refills the box in the order of the locator's table and chooses the first entry, so
// an earlier choice is not kept. Without a locator the box stays empty, and OnMarkPoints then
// returns at once.
void CAddToLocateModuleDlg::FillModuleList() {
  m_modules->clear();
  if (!m_context.locator) return;
  const QString entry = Lang("模块%1", "Module %1", "模組%1");
  for (const TLocateModuleMarks& m : m_context.locator->m_LocateModules) m_modules->addItem(entry.arg(m.module));
  if (m_modules->count() > 0) m_modules->setCurrentIndex(0);
}

// Assigns the selected holes to the module in the edit. The entries and the module's number and
// colour are settled first, then the holes are changed, and the locator's table and the window
// follow. Everything that can refuse the press comes before the first change, so a refusal leaves
// the job as it was.
void CAddToLocateModuleDlg::OnAddSelected(EHoles which) {
  int number = 0;
  // Local modules begin at 2, because number 1 stands for the global module.
  if (!vision_dialogs::Integer(m_number, number) || number < 2) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33035));
    return;
  }
  GxEngineHandle window = m_context.window ? m_context.window() : nullptr;
  GxEngineHandle block = ShownBlock(window);
  // Leaving here for an empty selection keeps a module without holes from being registered.
  if (!block || !m_context.job || SelectionCount(block) == 0) return;
  std::vector<DVLocateModule> modules = JobModules(*m_context.job);
  const EModuleRegistration kind = ClassifyModule(modules, number, m_colour);
  if (kind == EModuleRegistration::kRefusedColour) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33036));
    return;
  }
  // The question is put only when the number and colour call for joining an existing module; in
  // every other case join is false and nobody is asked.
  const bool join = kind == EModuleRegistration::kAskJoinExisting &&
                    vision_dialogs::Question(m_context.services, locator_text::Text(33038));
  // This works on the copy from JobModules and decides whether to go on. The job itself gets an
  // entry further down, and only for a new module.
  if (!RegisterModule(modules, number, m_colour, join)) return;
  // One press is one undo step of the modules, taken when this returns.
  const std::shared_ptr<void> step = m_context.beginModuleStep ? m_context.beginModuleStep() : nullptr;
  if (kind == EModuleRegistration::kNew)
    m_context.job->m_blockData.m_seqLocateModules.Append(shared_ptr_s<DVLocateModule>(new DVLocateModule{number, m_colour}));

  // The operator is asked at most once per press, at the first hole that belongs to another
  // module, and the answer holds for the remaining ones. Adding to module 3, a hole with number 0
  // is taken without a question, one with 3 is skipped and one with 2 brings up the question.
  int moveOthers = -1;  // -1 not asked yet, 0 No, 1 Yes
  std::vector<TMark> recorded;
  for (const Handle(DVDrill)& d : SelectedCanvasDrills(block)) {
    if (d.IsNull() || !IsDrillUsable(*d)) continue;
    const bool mark = d->m_nLayerId == kModuleMarkLayer;
    // The cut hole button passes over mark holes and the mark hole button passes over all others;
    // the button for all holes takes both.
    if ((which == kCutHoles && mark) || (which == kMarkHoles && !mark)) continue;
    // A hole already in this module stays as it is.
    if (d->m_nLocateModule == number) continue;
    if (d->m_nLocateModule != 0) {
      if (moveOthers < 0) moveOthers = vision_dialogs::Question(m_context.services, locator_text::Text(33037)) ? 1 : 0;
      if (moveOthers == 0) continue;
    }
    d->m_nLocateModule = number;
    // When all holes are added at once, a mark hole keeps its colour and its centre is noted for
    // the module's mark points. Otherwise the hole takes the module's colour.
    if (which == kAllHoles && mark) {
      const TPoint2d c = HoleCentre(*d);
      recorded.push_back({c.x, c.y, "默认", number});
    } else {
      d->m_nColor = m_colour;
    }
    // Number and colour are set on the job's hole; this call comes after both, so that the
    // engine's entity is styled from the new values.
    d->ApplyEngineStyle();
  }
  std::vector<TLocateModuleMarks>* list = m_context.locator ? &m_context.locator->m_LocateModules : nullptr;
  if (list && which == kAllHoles) {
    const bool withMarks = findChild<QCheckBox*>("1937")->isChecked();
    // An existing entry is extended, not replaced. A missing one is created even when the check
    // box is off, then with no marks, so the module still appears in the list.
    auto entry = std::find_if(list->begin(), list->end(), [number](const TLocateModuleMarks& m) { return m.module == number; });
    if (entry == list->end()) {
      list->push_back({number, withMarks ? recorded : std::vector<TMark>{}});
    } else if (withMarks) {
      // Only centres the entry does not hold yet are added, so repeating the step with the same
      // mark holes gives no double points.
      for (const TMark& r : recorded)
        if (std::none_of(entry->marks.begin(), entry->marks.end(),
                         [&r](const TMark& m) { return SameMarkCentre(m.x, m.y, r.x, r.y); }))
          entry->marks.push_back(r);
    }
    SortModules(*list);
  } else if (list && which == kCutHoles) {
    // Here the table is built anew from the job's modules, one entry each with an empty mark list.
    // It reads the job again because a new module may just have been appended.
    list->clear();
    for (const DVLocateModule& m : JobModules(*m_context.job)) list->push_back({m.nNumber, {}});
    SortModules(*list);
  }
  // Adding only mark holes leaves the table alone, so neither the list nor the proposed number
  // needs to change.
  if (which != kMarkHoles) FillModuleList();
  UnselectAndRedraw(window, block);
  if (which != kMarkHoles) {
    // Moves on to the next number, so after module 3 the edit shows 4. setText does not raise
    // textEdited, so the colour is updated by the call that follows.
    m_number->setText(QString::number(number + 1));
    OnModuleNumberChanged();
  }
}

// Builds the window around two helpers, one testing the block mode and one selecting holes by a
// condition. The button handlers copy both helpers, because the constructor's local variables are
// gone by the time a button is pressed.
CSelectLocatorModuleDlg::CSelectLocatorModuleDlg(TVisionDialogContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)) {
  setObjectName("CSelectLocatorModuleDlg");
  setWindowTitle(Lang("选择定位模块", "Select locate module", "選擇定位模組"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  QLineEdit* number = vision_dialogs::Edit(form, 1358, Lang("模块编号：", "Module No：", "模組編號："), "2");
  // The numbering rule under the edit; the English window has none.
  if (res::InterfaceLanguage() == 1 || res::InterfaceLanguage() == 2)
    layout->addWidget(new QLabel(Lang("局部模块编号为从2开始的正整数.", "", "區域性模組編號為從2開始的正整數."), this));
  // True only with a job in block mode 2. The helper that selects holes uses the job without
  // testing it, so handlers must call this one first.
  const auto blockMode = [this] {
    if (m_context.job && m_context.job->m_nBlockMode == 2) return true;
    vision_dialogs::Notice(
        m_context.services,
        res::SelectLangText(res::InterfaceLanguage(), "不是局部定位模式，此操作无效",
                            "Not in local locate mode: this does nothing", "不是局部定位模式，此操作無效"));
    return false;
  };
  // Adds to the selection and never removes from it: holes already selected are skipped and those
  // that do not match keep their state. The window is redrawn once at the end, not for each hole.
  const auto selectWhere = [this](const std::function<bool(const DVDrill&)>& wanted) {
    GxEngineHandle window = m_context.window ? m_context.window() : nullptr;
    GxEngineHandle block = ShownBlock(window);
    if (!block) return;
    ForEachJobDrill(*m_context.job, [&](const Handle(DVDrill)& d) {
      if (!d.IsNull() && IsDrillUsable(*d) && !IsDrillSelected(*d) && wanted(*d)) gxBlockSelectEnt(block, d->m_hEntity, 1);
    });
    gxWndRedraw(window);
  };
  const auto add = [&](int id, const QString& text, auto&& handler) {
    QPushButton* b = Button(this, id, text);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    layout->addWidget(b);
  };
  add(2630, Lang("根据当前选择确定切割模块", "According to select module", "根據當前選擇確定切割模組"), [=, this] {
    if (!blockMode()) return;
    // The module numbers of the selected holes are collected first, and the selection is extended
    // in a second pass. With holes of modules 2 and 4 selected, all usable holes of both become
    // selected. A selected hole with number 0 brings in every hole that has no module. Doubles in
    // the list do no harm to the search.
    std::vector<int> chosen;
    ForEachJobDrill(*m_context.job, [&](const Handle(DVDrill)& d) {
      if (!d.IsNull() && IsDrillUsable(*d) && IsDrillSelected(*d)) chosen.push_back(d->m_nLocateModule);
    });
    selectWhere([&chosen](const DVDrill& d) { return std::find(chosen.begin(), chosen.end(), d.m_nLocateModule) != chosen.end(); });
  });
  add(1400, Lang("选择模块", "Select Module", "選擇模組"), [=, this] {
    int n = 0;
    // The number is read first, so a bad entry ends the step before the block mode is tested.
    if (!vision_dialogs::Integer(number, n) || !blockMode()) return;
    selectWhere([n](const DVDrill& d) { return d.m_nLocateModule == n; });
  });
  add(2067, Lang("添加定位点", "Add module", "新增定位點"), [=, this] {
    int n = 0;
    if (!vision_dialogs::Integer(number, n) || !m_context.locator) return;
    // With an empty table the module is made from the drawing; once the table has entries, the
    // marks are added through it.
    if (m_context.locator->m_LocateModules.empty()) m_context.locator->AddOneModuleFromDrawing(n);
    else m_context.locator->AddModuleMarks(n);
  });
  add(1031, Lang("重置", "Reset", "重置"), [this] {
    if (!m_context.job) return;
    // Takes the marked flag and the module colour from every valid hole. The module number of a
    // hole is not changed, so its assignment survives the reset.
    ForEachJobDrill(*m_context.job, [](const Handle(DVDrill)& d) {
      if (d.IsNull() || !IsDrillValid(*d)) return;
      d->m_bMarked = 0;
      d->m_nColor = 256;
      d->ApplyEngineStyle();
    });
    // Comes after the loop, so the list is rebuilt from holes whose marked flags are already
    // cleared.
    if (m_context.locator) m_context.locator->RebuildMarkList();
    GxEngineHandle window = m_context.window ? m_context.window() : nullptr;
    UnselectAndRedraw(window, ShownBlock(window));
  });
}

// Both create functions return a new window owned by its parent. The context is copied, so the
// caller's object need not outlive the call.
QWidget* CreateAddToLocateModuleDialog(const TVisionDialogContext& context, QWidget* parent) {
  return new CAddToLocateModuleDlg(context, parent);
}
QWidget* CreateSelectLocatorModuleDialog(const TVisionDialogContext& context, QWidget* parent) {
  return new CSelectLocatorModuleDlg(context, parent);
}
