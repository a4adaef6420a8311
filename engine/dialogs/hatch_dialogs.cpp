/*
 * Lets the user pick a hatch pattern from a pattern file, either in a plain chooser or together
 * with angle and scale for a hatch. Both dialogs share a base whose FillList reads the file and
 * whose Selected handles each choice: it stores the name, redraws the preview and then calls
 * onSelect. Entry 0 is the solid fill, and patterns follow it. The current file and the remembered
 * entry live outside the dialogs behind functions that return references, so a change made while a
 * dialog is open remains after Cancel.
 */
#include "engine/dialogs/hatch_dialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/api/library_settings.h"
#include "engine/api/vextral64.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/hatch_pattern_model.h"
#include "engine/entities/hatch.h"
#include "engine/kernel/hatch_pattern.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_point.h"

namespace gx::dlg {

namespace {

// The preview: one hatch in a drawing of its own, shown in a view-only engine
// window, so the edited drawing gets no block, no undo step and no modified mark.
class HatchPreview {
 public:
  // The boundary is a rectangle in frame pixels: a frame of 200 by 100 gives right 199, bottom 99
  // and a width of 199.01. The lower limit of 1 keeps it from collapsing when the frame has no
  // size yet.
  explicit HatchPreview(QWidget* frame) : frame_(frame) {
    scratch_.InitNew();
    hatch_ = static_cast<GxDbHatch*>(scratch_.ModelSpace()->NewEntity(kTypeHatch));
    if (hatch_) {
      const double right = std::max(1, frame->width() - 1), bottom = std::max(1, frame->height() - 1);
      hatch_->BeginBoundary();
      for (const CGePoint& p : {CGePoint(-0.01, 0), CGePoint(-0.01, bottom), CGePoint(right, bottom), CGePoint(right, 0)})
        hatch_->AddBoundaryPoint(p);
      hatch_->EndLoop();
      hatch_->EndBoundary();
      width_ = right + 0.01;
    }
    window_ = gxCreateWindow(frame, 0);
    if (window_) {
      gxPropPutBool(window_, 356, 1);
      gxPropPutBool(window_, 352, 0);
      // The window shows the scratch drawing's own model space, so later changes to the hatch need
      // only a redraw.
      gxWndSetBlock(window_, HandleOf(scratch_.ModelSpace()));
    }
  }
  // Runs before the members are destroyed, so the window is gone before the drawing it shows.
  ~HatchPreview() {
    if (window_) gxDeleteWindow(window_);
  }
  // The object owns a window handle; a copy would delete the same window twice.
  HatchPreview(const HatchPreview&) = delete;
  HatchPreview& operator=(const HatchPreview&) = delete;

  /// Shows a list entry: the solid one, or the named pattern of the file.
  void Show(int index, const std::u16string& entry) {
    if (!hatch_) return;
    std::u16string lines;
    // The tests run in order: an entry other than the first, found in the file, with a definition
    // the hatch accepts. If one fails, the preview falls back to solid.
    if (index > 0 && ReadHatchPatternFile(CurrentPatternFile(), entry, lines) && hatch_->SetPatternDef(lines)) {
      hatch_->SetPatternName(entry);
    } else {
      hatch_->SetSolid();
    }
    // Scales the pattern so that its largest dimension fits about five times across the frame. For
    // a size of 10 the scale is 199.01 / 10 / 5.123, about 3.88. A size of 0 would divide by zero,
    // so it gets 1.
    const double size = hatch_->LargestPatternDimension();
    hatch_->SetScale(size > 0 ? width_ / size / 5.123 : 1.0);
    // Dashes depend on the scale and extents on the result, so this order must stay.
    hatch_->GenerateDashes();
    hatch_->UpdateExtents();
    scratch_.ModelSpace()->RecalcExtents();
    if (window_) {
      // The size is taken from the frame on each call, so the view follows the frame as it is now.
      gxWndResize(window_, 0, 0, frame_->width(), frame_->height());
      gxWndExeCommand(window_, 403, 0);
      gxWndRedraw(window_);
    }
  }
  double PatternSize() const { return hatch_ ? hatch_->LargestPatternDimension() : 0.0; }
  bool Solid() const { return !hatch_ || hatch_->IsSolid(); }

 private:
  QWidget* frame_;
  GxDrawing scratch_;
  GxDbHatch* hatch_ = nullptr;
  double width_ = 100.0;
  GXHANDLE window_ = nullptr;
};

// Asks for a pattern file starting in `folder` with `name`; a chosen file becomes
// the current one.
bool AskPatternFile(QWidget* owner, std::u16string folder, std::u16string name) {
  GxFileRequest request;
  request.filter = u"Hatch pattern file  (*.pat)|*.pat|";
  request.defaultExt = u"pat";
  request.folder = std::move(folder);
  request.path = std::move(name);
  request.owner = owner;
  // Cancel or an empty path leaves the current file as it was.
  if (!FileDialogService().OpenFile(request) || request.path.empty()) return false;
  // At most 255 characters of the path are kept.
  CurrentPatternFile() = request.path.substr(0, 255);
  return true;
}

// The browse button: starts at the current file, and a new file's list opens on
// the solid entry.
bool BrowsePatternFile(QWidget* owner) {
  const std::u16string& current = CurrentPatternFile();
  // Folder and name are passed by value, so the reference to the current file can be used here
  // although the call may replace that file.
  if (!AskPatternFile(owner, current.empty() ? Library().programFolder : FolderOf(current), current)) return false;
  // The old index counted rows of the previous file. It is reset only after a new file was chosen.
  RememberedPatternIndex() = 0;
  return true;
}

// What both dialogs share: file row, pattern list, preview.
class HatchDialogBase : public GxEngineDialog {
 public:
  // Exactly one of combo_ and list_ is created and the other stays null; later code tests combo_
  // to know which one is in use.
  HatchDialogBase(QWidget* owner, int resourceId, bool dropDown)
      : GxEngineDialog(owner, resourceId, 54, &PlaceOf(resourceId)), dropDown_(dropDown) {
    SetCloseCode(0);
    auto* fileLabel = new QLabel(Text(u"DG_HAT_FILE"), this);
    fileLabel->setObjectName(QStringLiteral("102"));
    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("101"));
    // The path cannot be typed; it changes only through the browse button.
    file_->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("103"));
    auto* patternLabel = new QLabel(Text(u"DG_HAT_PATTERN"), this);
    patternLabel->setObjectName(QStringLiteral("104"));
    if (dropDown) {
      combo_ = new QComboBox(this);
      combo_->setObjectName(QStringLiteral("105"));
      connect(combo_, &QComboBox::currentIndexChanged, this, [this](int i) { Selected(i); });
    } else {
      list_ = new QListWidget(this);
      list_->setObjectName(QStringLiteral("120"));
      connect(list_, &QListWidget::currentRowChanged, this, [this](int i) { Selected(i); });
    }
    auto* viewLabel = new QLabel(Text(u"DG_HAT_VIEW"), this);
    viewLabel->setObjectName(QStringLiteral("106"));
    frame_ = new QWidget(this);
    frame_->setObjectName(QStringLiteral("107"));
    // The preview takes its boundary from this size, so it is fixed before FillList creates the
    // preview.
    frame_->setFixedSize(200, 100);
    connect(browse, &QPushButton::clicked, this, [this] {
      if (!BrowsePatternFile(this)) return;
      // After browsing, the remembered index is 0, so -1 selects the solid entry of the new file.
      FillList(-1);
    });
    // Created without a parent: the user of this class must add it to the dialog's main layout.
    grid_ = new QGridLayout;
    grid_->addWidget(fileLabel, 0, 0);
    grid_->addWidget(file_, 0, 1);
    grid_->addWidget(browse, 0, 2);
    grid_->addWidget(patternLabel, 1, 0);
    // One branch needs the cast because the two widget types have no common type for the
    // conditional.
    grid_->addWidget(dropDown ? static_cast<QWidget*>(combo_) : list_, 1, 1, 1, 2);
    grid_->addWidget(viewLabel, 2, 0);
    grid_->addWidget(frame_, 2, 1, 1, 2);
  }

  /// Fills the list and selects `select` (-1: the remembered index).
  void FillList(int select) {
    entries_ = PatternEntries(CurrentPatternFile());
    file_->setText(QString::fromStdU16String(CurrentPatternFile()));
    // Created on the first fill and reused when another file is loaded.
    if (!preview_) preview_ = std::make_unique<HatchPreview>(frame_);
    int index = select >= 0 ? select : RememberedPatternIndex();
    // An index remembered from a longer file may not exist here: 12 in a list of 8 entries falls
    // back to 0.
    if (index < 0 || index >= static_cast<int>(entries_.size())) index = 0;
    // Clearing and adding items moves the widget's current row. The flag makes Selected ignore
    // those signals, which would otherwise overwrite the remembered index.
    filling_ = true;
    if (combo_) {
      combo_->clear();
      for (const auto& e : entries_) combo_->addItem(QString::fromStdU16String(e));
    } else {
      list_->clear();
      for (const auto& e : entries_) list_->addItem(QString::fromStdU16String(e));
    }
    filling_ = false;
    if (combo_) combo_->setCurrentIndex(index);
    else list_->setCurrentRow(index);
    // Called directly because a widget already on this row sends no signal, as with a combo box
    // that selected its first item while being filled. If the signal did come, the same selection
    // is just applied again.
    Selected(index);
  }

  QGridLayout* Grid() const { return grid_; }
  const std::u16string& Chosen() const { return chosen_; }
  int ChosenIndex() const { return chosenIndex_; }
  const std::vector<std::u16string>& Entries() const { return entries_; }
  // Optional hook for a derived dialog, called with the shortened name and the index.
  std::function<void(const std::u16string&, int)> onSelect;

 protected:
  void Selected(int index) {
    // An index of -1 means that nothing is selected.
    if (filling_ || index < 0 || index >= static_cast<int>(entries_.size())) return;
    // The stored name is cut to 63 characters, but the preview gets the whole entry because it
    // looks it up in the file.
    chosen_ = entries_[static_cast<std::size_t>(index)].substr(0, 63);
    chosenIndex_ = index;
    // Remembered on selection and not on OK, so a cancelled dialog also reopens on this entry.
    RememberedPatternIndex() = index;
    if (preview_) preview_->Show(index, entries_[static_cast<std::size_t>(index)]);
    // Comes after the preview, because the hook in HatchParamsDialog reads the pattern size from
    // it.
    if (onSelect) onSelect(chosen_, index);
  }

  bool dropDown_;
  QLineEdit* file_;
  QComboBox* combo_ = nullptr;
  QListWidget* list_ = nullptr;
  QWidget* frame_;
  QGridLayout* grid_;
  // As a member it is destroyed before the base class deletes the child widgets, so the frame
  // still exists when the preview window is removed.
  std::unique_ptr<HatchPreview> preview_;
  std::vector<std::u16string> entries_;
  std::u16string chosen_;
  int chosenIndex_ = 0;
  bool filling_ = false;
};

void AddButtonsRow(GxEngineDialog& d, QVBoxLayout* layout) {
  QPushButton* ok = d.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = d.AddButton(2, u"DG_CANCEL");
  QPushButton* help = d.AddButton(9, u"DG_HELP");
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(help);
  layout->addLayout(row);
}

// Adds angle, scale and a density line to the shared part. The pattern name goes into the caller's
// parameters with each selection, the two numbers only on Confirm.
class HatchParamsDialog : public HatchDialogBase {
 public:
  HatchParamsDialog(QWidget* owner, GxDrawing& drawing, GxHatchParams& params, const GxExtents& region)
      : HatchDialogBase(owner, 1971, true), drawing_(drawing), params_(params), region_(region) {
    setWindowTitle(Text(u"DG_HATCH"));
    auto* angleLabel = new QLabel(Text(u"DG_HAT_ANGLE"), this);
    angleLabel->setObjectName(QStringLiteral("108"));
    angle_ = new QLineEdit(QString::fromStdU16String(AngleText(drawing, params.angle)), this);
    angle_->setObjectName(QStringLiteral("109"));
    auto* scaleLabel = new QLabel(Text(u"DG_HAT_SCALE"), this);
    scaleLabel->setObjectName(QStringLiteral("110"));
    scale_ = new QLineEdit(QString::fromStdU16String(LengthText(params.scale, 5)), this);
    scale_->setObjectName(QStringLiteral("111"));
    density_ = new QLabel(this);
    density_->setObjectName(QStringLiteral("112"));
    grid_->addWidget(angleLabel, 3, 0);
    grid_->addWidget(angle_, 3, 1, 1, 2);
    grid_->addWidget(scaleLabel, 4, 0);
    grid_->addWidget(scale_, 4, 1, 1, 2);
    grid_->addWidget(density_, 5, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid_);
    AddButtonsRow(*this, layout);
    connect(scale_, &QLineEdit::textChanged, this, [this] { UpdateDensity(); });
    // Must be set before FillList below, which already reports its first selection through it. A
    // solid fill uses neither angle nor scale, so both fields are disabled for index 0.
    onSelect = [this](const std::u16string& name, int index) {
      params_.patternName = name;
      angle_->setEnabled(index != 0);
      scale_->setEnabled(index != 0);
      UpdateDensity();
    };
    FillList(-1);
    HideHelpWithoutHost({1, 2});
  }

  bool Confirm() override {
    double scale = 0.0;
    ReadDouble(scale_->text().toStdU16String(), scale, 12);
    // The angle is always taken and normalised; a negative scale keeps the previous one.
    params_.angle = NormalizeAngle(AngleFromText(drawing_, angle_->text().toStdU16String(), 12));
    if (scale >= 0) params_.scale = scale;
    return true;
  }

 private:
  void UpdateDensity() {
    if (!density_ || !preview_) return;
    // Gets the scale as typed text, so the line follows each keystroke without changing the
    // parameters.
    density_->setText(QString::fromStdU16String(DensityLine(preview_->PatternSize(), region_.xMax - region_.xMin,
                                                            region_.yMax - region_.yMin,
                                                            scale_->text().toStdU16String())));
  }

  GxDrawing& drawing_;
  GxHatchParams& params_;
  GxExtents region_;
  QLineEdit* angle_;
  QLineEdit* scale_;
  QLabel* density_ = nullptr;
};

}  // namespace

// The name is both input and output: it chooses the opening entry and is replaced only on OK. An
// empty result stands for the solid fill.
bool DlgSelectHatchPattern(QWidget* owner, std::u16string& name) {
  if (!gx::WidgetsAvailableFor("hatch pattern chooser")) return false;
  int code = 0;
  std::u16string chosen;
  {
    HatchDialogBase dialog(owner, 1972, false);
    dialog.setWindowTitle(Text(u"DG_HATCH2"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(dialog.Grid());
    AddButtonsRow(dialog, layout);
    // The name is cut to 63 characters like the stored choice. An index below 0 would open the
    // remembered entry.
    dialog.FillList(EntryIndexOf(PatternEntries(CurrentPatternFile()), name.substr(0, 63)));
    dialog.HideHelpWithoutHost({1, 2});
    code = dialog.Run();
    // Copied out here because the dialog ends with this block.
    chosen = dialog.Chosen();
  }
  // Done after Cancel too, since browsing may already have changed the current file.
  SetCurrentHatchFile(&CurrentPatternFile());
  if (code != kEndOk) return false;
  name = chosen == kSolidEntry ? std::u16string() : chosen;
  return true;
}

bool HatchDialog(GxWindow& window, GxHatchParams& params, const GxExtents& selection) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("hatch dialog")) return false;
  // The returned state is given back on both ways out below, so events that were off before the
  // call stay off.
  const int events = gxEventsEnable(0);
  // A file gone since it was chosen is asked for again from the engine's folder; the
  // remembered entry stays, so the dialog opens where it was left.
  if (!QFileInfo::exists(QString::fromStdU16String(CurrentPatternFile())) &&
      !AskPatternFile(static_cast<QWidget*>(window.View()), Library().programFolder, {})) {
    gxEventsEnable(events);
    return false;
  }
  int code = 0;
  {
    HatchParamsDialog dialog(static_cast<QWidget*>(window.View()), *drawing, params, selection);
    code = dialog.Run();
  }
  SetCurrentHatchFile(&CurrentPatternFile());
  // Set whatever the result; the return value tells the caller whether OK was pressed.
  params.patternFile = CurrentPatternFile();
  window.Redraw();
  window.TakeFocus();
  // Comes after the redraw and the focus change, so both still run with events off.
  gxEventsEnable(events);
  return code == kEndOk;
}

}  // namespace gx::dlg
