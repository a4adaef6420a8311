/*
 * Runs the multi-line styles dialog and records what it changed for undo. MlineStylesDialog takes
 * a snapshot of each style, builds the model and runs MlineStylesWidget on it. The widget passes
 * the user's actions to the model and then reloads its controls from the model through Refresh,
 * while MlinePreview draws the edited style in a separate drawing. The filling_ flag tells the
 * widget's own writes to its controls from the user's. Once the widget is gone the model is
 * finished, and only then are the snapshots compared.
 */
#include "engine/dialogs/mline_styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "engine/database/palette.h"
#include "engine/database/record_undo.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/color_picker.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/dialogs/linetype_choice.h"
#include "engine/dialogs/mline_styles_model.h"
#include "engine/entities/mline.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// The preview: one multi-line in a drawing of its own (with a copy of the edited
// style), shown in a view-only engine window. The edited drawing, its block table
// and its record ids stay as they are.
class MlinePreview {
 public:
  // The scratch drawing must be initialised before its model space can take the multi-line. The
  // multi-line and the window may each be null, so later uses test for that.
  MlinePreview(QWidget* frame, GxDrawing& source) : frame_(frame), source_(source) {
    scratch_.InitNew();
    mline_ = BlockAddMline(scratch_.ModelSpace(), 0, false);
    // The host hears of the preview's colour as of any entity's.
    if (mline_ && mline_->color != PaletteColor(7)) {
      const std::int32_t was = mline_->color;
      mline_->color = PaletteColor(7);
      NotifyEntPropInt(&scratch_, mline_, kPropEntColor, was, mline_->color);
    }
    window_ = gxCreateWindow(frame, 0);
    if (window_) {
      gxPropPutBool(window_, 356, 1);
      gxPropPutBool(window_, 351, 0);
      gxPropPutBool(window_, 352, 0);
      gxWndSetBlock(window_, HandleOf(scratch_.ModelSpace()));
    }
  }
  // This body runs before the members are destroyed, so the window goes first, while the block it
  // shows still exists.
  ~MlinePreview() {
    if (window_) gxDeleteWindow(window_);
  }
  // The object owns a window handle and a multi-line inside its own drawing; a copy would delete
  // the same window twice.
  MlinePreview(const MlinePreview&) = delete;
  MlinePreview& operator=(const MlinePreview&) = delete;

  void Show(const GxDbMlineStyle* style) {
    if (!mline_ || !style) return;
    // This may return the copy made by an earlier call, so CopyFrom then brings it up to the
    // style's present state.
    auto* copy = static_cast<GxDbMlineStyle*>(scratch_.MlineStyles().FindOrCopy(*style));
    if (!copy) return;
    copy->CopyFrom(*style);
    copy->BindRefs(&source_);
    mline_->SetStyle(copy);
    // The line's length follows the style's width, which keeps the proportions of the picture
    // alike for narrow and wide styles. Offsets from -0.5 to 0.5 give d = 1 and vertices at x =
    // -3, 0 and 3.
    const double d = style->maxOffset - style->minOffset;
    mline_->DeleteAllVertices();
    for (double x : {-3 * d, 0.0, 3 * d}) mline_->AddVertex(CGePoint(x, 0), 0.0);
    // The multi-line's extents come first, then those of the block that holds it, because the zoom
    // below works from the extents.
    mline_->UpdateExtents();
    scratch_.ModelSpace()->RecalcExtents();
    if (window_) {
      // The frame gets its size from the layout, so the window is fitted to it again each time a
      // style is shown.
      gxWndResize(window_, 0, 0, frame_->width(), frame_->height());
      // The extents, then a margin: the lines fill 90 % of the frame.
      if (GxWindow* w = gx::WindowOfHandle(window_)) {
        w->ZoomExtents();
        w->ZoomBy(0.9);
      }
      gxWndRedraw(window_);
    }
  }

 private:
  QWidget* frame_;
  GxDrawing& source_;
  GxDrawing scratch_;
  GxDbMline* mline_ = nullptr;
  GXHANDLE window_ = nullptr;
};

QString Decimals5(double v) { return QString::fromStdU16String(LengthText(v, 5)); }

// The dialog's controls. Most edits reach the model as soon as they are made; the scale is the
// exception and is read when OK is pressed. The widget does not undo anything itself: its caller
// passes the closing code to the model.
class MlineStylesWidget : public GxEngineDialog {
 public:
  MlineStylesWidget(GxWindow& window, MlineStylesModel& model, GxDrawing& drawing)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 2015, 18, &PlaceOf(2015)),
        window_(window), model_(model) {
    SetCloseCode(16);
    setWindowTitle(Text(u"DG_MLSTYLES"));
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("101"));
    // Each control has its numeric id as its object name, so it can be found by that id whatever
    // its caption says.
    auto label = [this](int id, std::u16string_view key) {
      auto* l = new QLabel(Text(key), this);
      l->setObjectName(QString::number(id));
      return l;
    };
    scale_ = new QLineEdit(this);
    scale_->setObjectName(QStringLiteral("141"));
    just_ = new QComboBox(this);
    just_->setObjectName(QStringLiteral("142"));
    just_->addItems({Text(u"DG_MLS_TOP"), Text(u"DG_MLS_CENTER"), Text(u"DG_MLS_BOTTOM")});
    styles_ = new QListWidget(this);
    styles_->setObjectName(QStringLiteral("102"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("104"));
    auto check = [this](int id, std::u16string_view key) {
      auto* c = new QCheckBox(Text(key), this);
      c->setObjectName(QString::number(id));
      return c;
    };
    joints_ = check(105, u"DG_MLS_JOINTS");
    caps_[0] = check(111, u"DG_MLS_LINE");
    caps_[1] = check(112, u"DG_MLS_OUTARC");
    caps_[2] = check(113, u"DG_MLS_LINE");
    caps_[3] = check(114, u"DG_MLS_OUTARC");
    previewFrame_ = new QWidget(this);
    previewFrame_->setObjectName(QStringLiteral("122"));
    previewFrame_->setMinimumSize(200, 60);
    elements_ = new QTableWidget(0, 3, this);
    elements_->setObjectName(QStringLiteral("127"));
    elements_->setHorizontalHeaderLabels({Text(u"DG_MLS_OFFSET"), Text(u"DG_MLS_COLOR"), Text(u"DG_MLS_LINETYPE")});
    elements_->verticalHeader()->hide();
    elements_->setSelectionBehavior(QAbstractItemView::SelectRows);
    elements_->setSelectionMode(QAbstractItemView::SingleSelection);
    elements_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPushButton* addLine = AddButton(128, u"DG_MLS_ADDLINE");
    delLine_ = AddButton(129, u"DG_MLS_DELLINE");
    QPushButton* add = AddButton(133, u"DG_MLS_ADD");
    del_ = AddButton(134, u"DG_MLS_DELETE");
    QPushButton* cur = AddButton(135, u"DG_MLS_BTNCUR");
    QPushButton* ok = AddButton(1, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");

    auto* grid = new QGridLayout;
    grid->addWidget(current_, 0, 0, 1, 4);
    grid->addWidget(label(151, u"DG_MLS_CSCALE"), 1, 0);
    grid->addWidget(scale_, 1, 1);
    grid->addWidget(label(152, u"DG_MLS_CJUST"), 1, 2);
    grid->addWidget(just_, 1, 3);
    grid->addWidget(styles_, 2, 0, 4, 2);
    grid->addWidget(label(103, u"DG_MLS_NAME"), 2, 2);
    grid->addWidget(name_, 2, 3);
    grid->addWidget(joints_, 3, 2, 1, 2);
    auto* capsRow = new QHBoxLayout;
    capsRow->addWidget(label(107, u"DG_MLS_START"));
    capsRow->addWidget(caps_[0]);
    capsRow->addWidget(caps_[1]);
    capsRow->addWidget(label(108, u"DG_MLS_END"));
    capsRow->addWidget(caps_[2]);
    capsRow->addWidget(caps_[3]);
    grid->addLayout(capsRow, 4, 2, 1, 2);
    grid->addWidget(previewFrame_, 5, 2, 1, 2);
    auto* styleButtons = new QHBoxLayout;
    styleButtons->addWidget(add);
    styleButtons->addWidget(del_);
    styleButtons->addWidget(cur);
    grid->addLayout(styleButtons, 6, 0, 1, 2);
    grid->addWidget(elements_, 7, 0, 1, 4);
    auto* lineButtons = new QHBoxLayout;
    lineButtons->addWidget(addLine);
    lineButtons->addWidget(delLine_);
    lineButtons->addStretch();
    grid->addLayout(lineButtons, 8, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Refresh uses the preview without testing it, so it must exist before the first Refresh at
    // the end of this constructor.
    preview_ = std::make_unique<MlinePreview>(previewFrame_, drawing);
    connect(styles_, &QListWidget::currentRowChanged, this, [this](int row) {
      // Clearing and refilling the list also changes the current row. Without the flag, those
      // signals would make the wrong style the edited one in the middle of FillStyles. The row is
      // -1 when the list has no current item.
      if (filling_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
      model_.SetEdited(rows_[static_cast<std::size_t>(row)]);
      Refresh();
    });
    // The first click of the pair has already made the row current, so the edited style is the one
    // under the mouse.
    connect(styles_, &QListWidget::itemDoubleClicked, this, [this] {
      model_.MakeCurrent();
      Refresh();
    });
    // Renames at every keystroke. Only the list texts are repainted, because a full Refresh would
    // set this field's text again and move the cursor while the user types.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
      if (!filling_ && model_.Rename(text.toStdU16String())) RepaintStyles();
    });
    // Refresh reads the same bits to set the boxes, so the two lists have to stay in step.
    const std::pair<QCheckBox*, std::uint32_t> flags[] = {
        {joints_, 0x2}, {caps_[0], 0x10}, {caps_[1], 0x40}, {caps_[2], 0x100}, {caps_[3], 0x400}};
    for (const auto& [box, flag] : flags)
      connect(box, &QCheckBox::clicked, this, [this, flag = flag] {
        model_.ToggleFlag(flag);
        Refresh();
      });
    connect(addLine, &QPushButton::clicked, this, [this] {
      if (!model_.AddLine()) return;
      Refresh();
      // Selecting the row and enabling the button must follow Refresh, which clears the selection
      // and disables the button.
      elements_->selectRow(elements_->rowCount() - 1);
      delLine_->setEnabled(model_.Edited()->count > 2);
    });
    connect(delLine_, &QPushButton::clicked, this, [this] {
      if (model_.DeleteLine(elements_->currentRow())) Refresh();
    });
    // A new style only joins the list: the style being edited stays, and so
    // does the rest of the panel.
    connect(add, &QPushButton::clicked, this, [this] {
      if (model_.New()) FillStyles();
    });
    connect(cur, &QPushButton::clicked, this, [this] {
      if (model_.MakeCurrent()) Refresh();
    });
    connect(just_, &QComboBox::currentIndexChanged, this, [this](int i) {
      // The index set during construction is clamped to 0..2. The flag keeps that clamped value
      // from being written to the model when the user chose nothing.
      if (!filling_) model_.WorkingJustification() = i;
    });
    connect(elements_, &QTableWidget::cellClicked, this, [this](int row, int column) { ElementClicked(row, column); });
    connect(ok, &QPushButton::clicked, this, [this] {
      double v = 0.0;
      ReadDouble(scale_->text().toStdU16String(), v, 10);
      model_.WorkingScale() = v;
      done(kEndOk);
    });

    filling_ = true;
    just_->setCurrentIndex(std::clamp(model_.WorkingJustification(), 0, 2));
    filling_ = false;
    // FillStyles settles which style is being edited, and Refresh then shows that style, so this
    // order matters.
    FillStyles();
    Refresh();
  }

 private:
  // Rebuilds the list from the model and keeps the edited style selected. If that style is no
  // longer among the rows, the first one becomes the edited style; with no rows at all, the
  // selection is -1.
  void FillStyles() {
    filling_ = true;
    model_.EditedBecomesCurrent();
    rows_ = model_.Rows();
    styles_->clear();
    int selected = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      styles_->addItem(QString::fromStdU16String(rows_[i]->GetDisplayName()));
      if (rows_[i] == model_.Edited()) selected = static_cast<int>(i);
    }
    if (selected < 0 && !rows_.empty()) {
      selected = 0;
      model_.SetEdited(rows_.front());
    }
    styles_->setCurrentRow(selected);
    filling_ = false;
  }

  // Relies on list item i standing for rows_[i]. It leaves the order and the selection alone, so a
  // renamed style stays where it is.
  void RepaintStyles() {
    for (std::size_t i = 0; i < rows_.size() && i < static_cast<std::size_t>(styles_->count()); ++i)
      styles_->item(static_cast<int>(i))->setText(QString::fromStdU16String(rows_[i]->GetDisplayName()));
  }

  // Loads all controls from the model's edited style and redraws the preview. With no edited
  // style, only the current line and the scale are updated, and the preview ignores the null.
  void Refresh() {
    filling_ = true;
    GxDbMlineStyle* s = model_.Edited();
    current_->setText(QString::fromStdU16String(model_.CurrentLine()));
    scale_->setText(Decimals5(model_.WorkingScale()));
    if (s) {
      name_->setText(QString::fromStdU16String(s->GetDisplayName()));
      joints_->setChecked(s->flags & 0x2);
      const std::uint32_t capFlags[4] = {0x10, 0x40, 0x100, 0x400};
      for (int i = 0; i < 4; ++i) caps_[i]->setChecked(s->flags & capFlags[i]);
      // Table row r stands for element r of the style, so the sort has to come before the cells
      // are written. Row numbers given to the model later then mean the same element.
      s->SortElements();
      elements_->setRowCount(s->count);
      PaintElements(*s);
      elements_->clearSelection();
      // A style with this bit set can be neither renamed nor deleted from here, though its flags
      // and elements are not disabled.
      const bool editable = !(s->flags & 0x1000);
      name_->setEnabled(editable);
      del_->setEnabled(editable);
    }
    // Nothing is selected after a refresh, so deleting a line has to wait for a click on an
    // element.
    delLine_->setEnabled(false);
    filling_ = false;
    preview_->Show(s);
  }

  // Writes the elements' cells in the style's present order.
  void PaintElements(const GxDbMlineStyle& s) {
    // Bounded by both counts, because it is also called without a refresh and must not reach past
    // the table's rows.
    for (int r = 0; r < s.count && r < elements_->rowCount(); ++r) {
      const GxDbMlineStyle::Element& e = s.elements[static_cast<std::size_t>(r)];
      auto cell = [this, r](int column) {
        QTableWidgetItem* item = elements_->item(r, column);
        // Items are created once and reused, so repainting a row does not disturb its selection.
        if (!item) {
          item = new QTableWidgetItem;
          elements_->setItem(r, column, item);
        }
        return item;
      };
      cell(0)->setText(Decimals5(e.offset));
      QTableWidgetItem* color = cell(1);
      color->setText(QString::fromStdU16String(ColorToDisplayName(e.color)));
      // Colour 7 is shown in the window's foreground colour. The value holds red in its low byte,
      // so 0x0000FF gives QColor(255, 0, 0).
      const std::uint32_t rgb = e.color == PaletteColor(7) ? window_.foreground : ColorToRgb(e.color, nullptr);
      color->setData(Qt::DecorationRole, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
      cell(2)->setText(QString::fromStdU16String(e.linetype ? e.linetype->GetDisplayName() : u""));
    }
  }

  // The first click on a row only selects it, and a further click on that row edits the cell. If
  // the last row was 0, a click on row 2 just stores 2; the next click there opens the prompt for
  // its column.
  void ElementClicked(int row, int column) {
    GxDbMlineStyle* s = model_.Edited();
    if (!s) return;
    // A style keeps at least two lines, so with exactly two the button stays disabled.
    delLine_->setEnabled(s->count > 2);
    if (row == lastElement_) {
      bool changed = false;
      if (column == 0) {
        // Each prompt works on a local copy, and the style changes only through the model once the
        // prompt is confirmed.
        std::u16string text = LengthText(s->elements[static_cast<std::size_t>(row)].offset, 5);
        // The prompt opens at the mouse position, converted to the coordinates of the table's
        // viewport.
        const QPoint at = elements_->viewport()->mapFromGlobal(QCursor::pos());
        if (DlgInputText(elements_, at.x(), at.y(), GetLangStr(u"MLS_OFF_TITLE"), GetLangStr(u"MLS_OFF_PROMPT"),
                         text, 30))
          changed = model_.SetOffset(row, text);
      } else if (column == 1) {
        std::int32_t color = s->elements[static_cast<std::size_t>(row)].color;
        if (DlgSelectColor(this, &window_, color, false)) changed = model_.SetColor(row, color);
      } else {
        GxDbLinetype* lt = s->elements[static_cast<std::size_t>(row)].linetype;
        if (DlgSelectLinetype(this, &window_, lt)) changed = model_.SetLinetype(row, lt);
      }
      // The edited row keeps its place and its selection until the next
      // refresh sorts the elements.
      if (changed) {
        PaintElements(*s);
        preview_->Show(s);
      }
    }
    lastElement_ = row;
  }

  GxWindow& window_;
  MlineStylesModel& model_;
  QLabel* current_;
  QLineEdit* scale_;
  QComboBox* just_;
  QListWidget* styles_;
  QLineEdit* name_;
  QCheckBox* joints_;
  QCheckBox* caps_[4];
  QWidget* previewFrame_;
  QTableWidget* elements_;
  QPushButton* delLine_;
  QPushButton* del_;
  std::unique_ptr<MlinePreview> preview_;
  // Bare pointers to the drawing's style records, in the order of the list; FillStyles renews them
  // whenever a style joins.
  std::vector<GxDbMlineStyle*> rows_;
  bool filling_ = false;
  static inline int lastElement_ = -1;  // kept from one opening to the next
};

}  // namespace

// Returns true only when the dialog was closed with OK. Without a drawing or available widgets it
// returns false before touching anything.
bool MlineStylesDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("multi-line styles")) return false;
  // Host events stay on. The preview lives in a drawing of its own, so the edited
  // drawing never holds the preview block: a block of the user's that bears the
  // reserved name is neither used nor removed with the preview.
  MlineStylesModel model(*drawing);
  // The styles as they were: what the manager changed in them is one undo step.
  std::vector<std::unique_ptr<gx::RecordStateStep>> styles;
  // The snapshots must be taken before the dialog opens, since edits go straight into these
  // records. They cover the styles that exist at this moment.
  for (GxDbTableRecord* r = drawing->MlineStyles().First(); r; r = GxDbSymbolTable::NextOf(r))
    styles.push_back(std::make_unique<gx::RecordStateStep>(*r, 0, true));
  int code = 0;
  {
    // The inner scope destroys the dialog and its preview before the model is finished, so no
    // control is left holding pointers to styles by then.
    MlineStylesWidget dialog(window, model, *drawing);
    code = dialog.Run();
  }
  // Called however the dialog was closed, and ahead of the comparison below, so that whatever it
  // changes in the styles is part of what gets compared.
  model.Finish(code == kEndOk);
  // If no style differs from its snapshot, no group is opened and the undo list gets no empty
  // step.
  if (std::any_of(styles.begin(), styles.end(), [](const auto& s) { return s->Changed(); })) {
    drawing->Undo().BeginGroup();
    for (auto& s : styles) s->Record();
    drawing->Undo().EndGroup();
  }
  window.Redraw();
  window.TakeFocus();
  return code == kEndOk;
}

}  // namespace gx::dlg
