// The property window's widgets: the frame with the filter list and the tool
// buttons, the grid that paints the sheet and takes the mouse and keys, the
// scroll bar, and the in-place editors. The sheet itself is GxPropSheet.

#include "engine/api/window/prop_window.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/prop_window_items.h"
#include "engine/api/window/ui_exports.h"
#include "engine/api/window/window_api.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/view/message_box.h"
#include "engine/view/prop_sheet.h"
#include "engine/view/window.h"

namespace {

// Colours of the sheet as 0x00BBGGRR.
constexpr std::uint32_t kFrameBack = 0xEAECED;
constexpr std::uint32_t kGridLines = 0xBAC2C6;
constexpr std::uint32_t kGroupBand = 0x968080;
constexpr std::uint32_t kLightText = 0xFFFFFF;
constexpr std::uint32_t kNormalText = 0x000000;
constexpr std::uint32_t kNameCell = 0xEAECED;
constexpr std::uint32_t kSelectedName = 0x6A240A;
constexpr std::uint32_t kValueCell = 0xFFFFFF;
constexpr std::uint32_t kReadOnlyValue = 0xEAECED;

// Red is taken from the low byte, the reverse of Qt's own order: kSelectedName, 0x6A240A, becomes
// red 10, green 36, blue 106.
QColor Bgr(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// One set of dialogs shared by the property windows, built on first use. SetPropDialogs replaces
// it as a whole; where an entry is empty the caller falls back on the Qt function of the same
// purpose.
GxPropDialogs& Dialogs() {
  static GxPropDialogs dialogs;
  return dialogs;
}

// The colour dialog's custom colours last as long as the engine.
bool QtChooseColor(void* parent, int x, int y, std::uint32_t& rgb) {
  QColorDialog dialog(Bgr(rgb), static_cast<QWidget*>(parent));
  dialog.move(x, y);
  // A cancelled dialog leaves the caller's colour as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor c = dialog.selectedColor();
  // Packs the colour the way Bgr unpacks it: pure red becomes 0x0000FF, pure blue 0xFF0000.
  rgb = static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
        (static_cast<std::uint32_t>(c.blue()) << 16);
  return true;
}

// The text is both the start value and the result. It is written only after OK, and an empty text
// confirmed with OK counts as an answer.
bool QtEditText(void* parent, const std::u16string& title, std::u16string& text, bool multiLine) {
  bool ok = false;
  const QString current = QString::fromStdU16String(text);
  const QString result =
      multiLine ? QInputDialog::getMultiLineText(static_cast<QWidget*>(parent), QString::fromStdU16String(title),
                                                 QString(), current, &ok)
                : QInputDialog::getText(static_cast<QWidget*>(parent), QString::fromStdU16String(title), QString(),
                                        QLineEdit::Normal, current, &ok);
  if (ok) text = result.toStdU16String();
  return ok;
}

// The pattern is typed by name. As with QtEditText, a cancel leaves the name untouched.
bool QtChoosePattern(void* parent, std::u16string& name) {
  bool ok = false;
  const QString result = QInputDialog::getText(static_cast<QWidget*>(parent), QString(), QString(), QLineEdit::Normal,
                                               QString::fromStdU16String(name), &ok);
  if (ok) name = result.toStdU16String();
  return ok;
}

class PropFrame;

// The window object keeps its frame as an untyped pointer to a QPointer on the heap. The slot
// lives as long as the object, but its content turns null when Qt destroys the frame along with
// the host's widget, so test it before use.
QPointer<QWidget>& PropFrameSlot(const CPropWnd& wnd) { return *static_cast<QPointer<QWidget>*>(wnd.frame); }

// The sheet of one property window; its changes reach the widgets.
class PropWndSheet : public GxPropSheet {
 public:
  // Runs inside the constructor of CPropWnd, when that object is not finished and has no frame.
  // Only the reference may be kept here.
  explicit PropWndSheet(CPropWnd& wnd) : wnd_(wnd) {}

 protected:
  // The sheet calls these hooks when its state changes. Each looks the frame up anew and does
  // nothing without one, so a sheet works with no widgets at all.
  void Repaint() override;
  void CloseEditor() override;
  void FilterListChanged() override;
  void ScrollBarChanged() override;
  void FrameMoved() override;

 private:
  PropFrame* Frame() const;
  CPropWnd& wnd_;
};

// ---- The grid ---------------------------------------------------------------------------------

class PropGrid : public QWidget {
 public:
  PropGrid(PropFrame& frame, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void PaintGroup(QPainter& p, const CPropRow& row, int top, const QFont& bold);
  void PaintRow(QPainter& p, int index, const CPropRow& row, int top);
  PropFrame& frame_;
  // Set by the last mouse move over the split line and read by the next press, which starts a drag
  // instead of selecting a row.
  bool splitHover_ = false;
  // True from a press on the split line to the next release. Meanwhile moves change the split and
  // leave splitHover_ and the cursor alone.
  bool splitDrag_ = false;
};

// ---- The frame --------------------------------------------------------------------------------

class PropFrame : public QWidget {
 public:
  PropFrame(CPropWnd& wnd, QWidget* parent);
  ~PropFrame() override;

  // The frame holds no sheet of its own. The destructor of CPropWnd deletes the frame before the
  // sheet, which keeps this reference valid for the frame's whole life.
  GxPropSheet& Sheet() const { return *wnd_.sheet; }
  GxWindow* Owner() const { return Sheet().Owner(); }
  // Gate for painting and input: while the owner shows no block, the frame and grid paint plain
  // background and ignore mouse and keys.
  bool Active() const { return Sheet().OwnerShowsBlock(); }
  PropGrid* Grid() const { return grid_; }
  QComboBox* FilterList() const { return filter_; }
  QScrollBar* ScrollBar() const { return scroll_; }
  QWidget* Editor() const { return editor_; }
  int RowHeight() const { return Sheet().RowHeight(); }

  void PlaceWidgets();
  void RefillFilterList();
  void SyncScrollBar();

  // Opens an editor or dialog for the selected row. The flag tells that the row was selected
  // already, or that Enter was pressed; several dialog rows open only then.
  void BeginEdit(bool secondClick);
  void EndEdit(bool accept);
  void CommitList(int item);
  /// Right-click action: attribute values in the text dialog, else the sheet's command.
  void RowAction(int index);
  /// Tab, Enter, Esc, Up and Down while an editor or the grid has the keys.
  bool OnKey(int key);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintToolButtons(QPainter& p);
  void RunToolButton(int button);
  void OpenDialogRow(int index, const CPropRow& row, bool secondClick);
  QPoint EditorOrigin(const CPropRow& row) const;

  CPropWnd& wnd_;
  QComboBox* filter_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  PropGrid* grid_ = nullptr;
  // Null means that no editor is open. EndEdit clears it before the widget is deleted.
  QPointer<QWidget> editor_;
  // Row the open editor belongs to, -1 without one. It is set and cleared together with editor_.
  int editRow_ = -1;
  // True while the code itself fills the filter list or sets the scroll bar, so that their signals
  // are not taken for a user's choice.
  bool syncing_ = false;
  // The button pressed last, kept to hold back its tip; -1 once the cursor has moved off it.
  int hoveredButton_ = -1;
  bool pressed_[3] = {false, false, false};
};

// The cast holds because gxCreateProps puts nothing but a PropFrame into the slot. The result is
// null before that and after the frame is gone.
PropFrame* PropWndSheet::Frame() const { return static_cast<PropFrame*>(PropFrameSlot(wnd_).data()); }

// The grid is an opaque child with a paint event of its own, so it is scheduled apart from the
// frame.
void PropWndSheet::Repaint() {
  if (PropFrame* f = Frame()) {
    f->update();
    f->Grid()->update();
  }
}

// When the sheet itself asks for the editor to close, typed text is dropped, not committed.
void PropWndSheet::CloseEditor() {
  if (PropFrame* f = Frame()) f->EndEdit(false);
}

void PropWndSheet::FilterListChanged() {
  if (PropFrame* f = Frame()) f->RefillFilterList();
}

void PropWndSheet::ScrollBarChanged() {
  if (PropFrame* f = Frame()) f->SyncScrollBar();
}

// A hidden frame keeps its old geometry. The widgets are placed by a call made while the sheet is
// shown.
void PropWndSheet::FrameMoved() {
  if (PropFrame* f = Frame()) {
    f->setVisible(Shown());
    if (Shown()) f->PlaceWidgets();
  }
}

PropFrame::PropFrame(CPropWnd& wnd, QWidget* parent) : QWidget(parent), wnd_(wnd) {
  setObjectName(QStringLiteral("GxPropWnd"));
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // Moves must arrive with no button held, or the tips of the tool buttons would not follow the
  // cursor.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  filter_ = new QComboBox(this);
  filter_->setObjectName(QStringLiteral("701"));
  filter_->setEditable(false);
  filter_->setFont(font());
  // The signal also fires while RefillFilterList clears and fills the list; without the syncing_
  // test those indices would reach the sheet as choices.
  QObject::connect(filter_, &QComboBox::currentIndexChanged, this, [this](int item) {
    if (!syncing_ && Active()) Sheet().ChooseFilterItem(item);
  });
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("PropScrollBar"));
  // Qt emits this signal after it has moved the slider position but before the value follows. That
  // gap lets the sheet work out the real position from the action, and the handler writes it back.
  QObject::connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) {
    if (syncing_) return;
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: code = kPropLineUp; break;
      case QAbstractSlider::SliderSingleStepAdd: code = kPropLineDown; break;
      case QAbstractSlider::SliderPageStepSub: code = kPropPageUp; break;
      case QAbstractSlider::SliderPageStepAdd: code = kPropPageDown; break;
      case QAbstractSlider::SliderMove: code = kPropThumbTrack; break;
      default: return;
    }
    // The editor was placed with the scroll position at its opening and would stay behind when the
    // rows move, so it closes first, without a commit.
    EndEdit(false);
    Sheet().Scroll(code, scroll_->sliderPosition());
    // Replaces the position Qt proposed with the one the sheet settled on, so that bar and rows
    // agree.
    scroll_->setSliderPosition(Sheet().ScrollPos());
  });
  grid_ = new PropGrid(*this, this);
  // The row height follows the font: a font 15 pixels high gives rows of 19. The window's slot is
  // still empty here, so any hook the sheet calls finds no frame.
  Sheet().SetRowHeight(QFontMetrics(font()).height() + 4);
}

PropFrame::~PropFrame() {
  // The editor is a child of the grid and goes with it; the sheet must not reach it.
  editor_ = nullptr;
  editRow_ = -1;
}

// Takes over the rectangles the sheet has laid out. The frame's is in the coordinates of the
// host's widget, the grid's in those of the frame. Sizes are held at 0 or more because a very
// small window makes the differences negative.
void PropFrame::PlaceWidgets() {
  const GxPropSheet& s = Sheet();
  const GxPropSheet::Rect& f = s.FrameRect();
  const GxPropSheet::Rect& g = s.GridRect();
  setGeometry(f.x, f.y, f.width, f.height);
  // With a frame 200 pixels wide the list gets 105, from 5 to 110, and the rest of the row stays
  // free. Below 95 its width is 0.
  filter_->setGeometry(5, 6, std::max(0, f.width - 95), filter_->sizeHint().height());
  scroll_->setGeometry(f.width - GxPropSheet::kScrollBarWidth - 6, g.y, GxPropSheet::kScrollBarWidth,
                       std::max(0, g.height));
  grid_->setGeometry(g.x, g.y, std::max(0, g.width), std::max(0, g.height));
  SyncScrollBar();
  update();
}

// Rebuilds the list from the sheet. Clearing, adding the first item and choosing one each change
// the current index, so syncing_ has to cover the whole sequence.
void PropFrame::RefillFilterList() {
  syncing_ = true;
  filter_->clear();
  for (const std::u16string& item : Sheet().FilterItems()) filter_->addItem(QString::fromStdU16String(item));
  // Comes after the items, since Qt cannot make an index current that the list does not hold yet.
  filter_->setCurrentIndex(Sheet().ChosenFilterItem());
  filter_->setEnabled(Sheet().FilterEnabled());
  syncing_ = false;
}

void PropFrame::SyncScrollBar() {
  const GxPropSheet& s = Sheet();
  const GxPropSheet::Rect& g = s.GridRect();
  syncing_ = true;
  scroll_->setVisible(s.ScrollBarNeeded());
  // The farthest scroll position: rows 400 high in a grid of 250 give 153, the 3 being spare space
  // below the last row. Rows that fit give 0.
  scroll_->setRange(0, std::max(0, s.RowsHeight() - g.height + 3));
  scroll_->setPageStep(std::max(1, g.height));
  scroll_->setSingleStep(10);
  // The range is set before the value, because Qt clamps a value to the range in force and would
  // cut a position beyond the old one.
  scroll_->setValue(s.ScrollPos());
  syncing_ = false;
  // Repeated here because ScrollBarChanged comes to this method directly, without PlaceWidgets.
  grid_->setGeometry(g.x, g.y, std::max(0, g.width), std::max(0, g.height));
  grid_->update();
}

// ---- Painting ------------------------------------------------------------------------------------

void PropFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Bgr(kFrameBack));
  if (Active()) PaintToolButtons(p);
}

// Pictures of the three buttons: selection with Shift (lit while on), the
// selection options and the selection filter.
void DrawButtonPicture(QPainter& p, int button, bool shiftOn, const QRect& r) {
  // Saved and restored so that the funnel's brush and the black pen do not carry over to the edges
  // of the next button.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::black);
  switch (button) {
    case 0:
      // The light goes under the lines; filled later it would cover them.
      if (shiftOn) p.fillRect(r.adjusted(1, 1, -1, -1), QColor(255, 255, 160));
      p.drawRect(r.adjusted(2, 4, -3, -5));
      p.drawLine(r.left() + 5, r.top() + 8, r.right() - 5, r.top() + 8);
      break;
    case 1:
      p.drawRect(r.adjusted(2, 2, -3, -3));
      p.drawLine(r.left() + 4, r.top() + 8, r.left() + 7, r.bottom() - 4);
      p.drawLine(r.left() + 7, r.bottom() - 4, r.right() - 3, r.top() + 4);
      break;
    default: {
      const QPoint funnel[] = {{r.left() + 2, r.top() + 3}, {r.right() - 2, r.top() + 3},
                               {r.center().x() + 1, r.center().y()}, {r.center().x() + 1, r.bottom() - 2},
                               {r.center().x() - 1, r.bottom() - 3}, {r.center().x() - 1, r.center().y()}};
      p.setBrush(QColor(128, 128, 128));
      p.drawPolygon(funnel, 6);
      break;
    }
  }
  p.restore();
}

// Draws the three raised boxes and their pictures at the places the sheet gives. The sheet also
// does the hit test, so size and spacing here have to match HitToolButton.
void PropFrame::PaintToolButtons(QPainter& p) {
  const int b = Sheet().ToolButtonSize();
  const int x0 = Sheet().ToolButtonsX();
  // The option works in reverse: pickAdd at 0 is the state that lights the button.
  const bool shiftOn = EngineCtx().selOptions.pickAdd == 0;
  for (int k = 0; k < 3; ++k) {
    // Each box is b + 2 wide and the step is b + 4, so 2 pixels stay between them: with b = 20 the
    // boxes start at 0, 24 and 48 from x0.
    const int x = x0 + k * (b + 4);
    const QRect box(x, 0, b + 2, b + 2);
    const bool down = pressed_[k];
    // A raised button is white at the top and left and grey at the bottom and right. Pressed, it
    // turns black and white and its picture moves one pixel down and right.
    p.setPen(down ? Qt::black : Qt::white);
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(down ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    const int shift = down ? 1 : 0;
    DrawButtonPicture(p, k, shiftOn, QRect(x + 4 + shift, 9 + shift - 6, 16, 16));
  }
}

// The collapse glyph, 8 columns by 9 rows, drawn bottom-up for a collapsed group.
constexpr std::uint8_t kGlyphRows[9] = {0x18, 0x3C, 0x66, 0xC3, 0x81, 0x18, 0x3C, 0x66, 0xC3};

PropGrid::PropGrid(PropFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName(QStringLiteral("GxPropGridWnd"));
  setMouseTracking(true);
  // A click gives the grid the keyboard, while the Tab key does not lead into it.
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Paints a group's header: a band with its two upper corners cut off, the glyph at the right and
// the name in front of it.
void PropGrid::PaintGroup(QPainter& p, const CPropRow& row, int top, const QFont& bold) {
  const int w = width();
  const int h = frame_.RowHeight();
  const QPoint band[] = {{0, top + 4}, {4, top}, {w - 5, top}, {w - 1, top + 4}, {w - 1, top + h}, {0, top + h}};
  p.setPen(Bgr(kGroupBand));
  p.setBrush(Bgr(kGroupBand));
  p.drawPolygon(band, 6);
  const bool collapsed = frame_.Sheet().IsCollapsed(row.group);
  const int gx0 = w - 16;
  // Centres the 9 glyph rows in the band: with rows of 19 they start 5 pixels below the top.
  const int gy0 = top + (h - 9) / 2;
  p.setPen(Bgr(kLightText));
  for (int r = 0; r < 9; ++r) {
    // Reading the rows from the last to the first flips the glyph, so one table serves both
    // states: when collapsed, r = 0 takes row 8. In a row the highest bit is the leftmost pixel.
    const std::uint8_t bits = kGlyphRows[collapsed ? 8 - r : r];
    for (int c = 0; c < 8; ++c)
      if (bits & (0x80 >> c)) p.drawPoint(gx0 + c, gy0 + r);
  }
  p.setFont(bold);
  // The name starts at 9 and ends 3 pixels before the glyph: in a grid 180 wide the glyph is at
  // 164 and the text gets 152 pixels.
  p.drawText(QRect(9, top + 2, std::max(0, gx0 - 12), h - 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
             QString::fromStdU16String(row.name));
}

// Paints one property in three passes: the name cell up to the split line, the value cell clipped
// to its own area, then the edges over both.
void PropGrid::PaintRow(QPainter& p, int index, const CPropRow& row, int top) {
  GxPropSheet& sheet = frame_.Sheet();
  const int w = width();
  const int h = frame_.RowHeight();
  const int s = sheet.SplitX();
  const bool selected = index == sheet.SelectedRow();
  const QColor line = selected ? Bgr(kSelectedName) : Bgr(kGridLines);
  p.setFont(font());
  // Name cell.
  p.fillRect(QRect(QPoint(1, top), QPoint(s, top + h - 1)), selected ? Bgr(kSelectedName) : Bgr(kNameCell));
  p.setPen(selected ? Bgr(kLightText) : Bgr(kNormalText));
  p.drawText(QRect(2, top + 1, std::max(0, s - 6), h - 1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QString::fromStdU16String(row.name));
  // Value cell.
  const QRect value(QPoint(s + 1, top), QPoint(w - 2, top + h - 1));
  p.fillRect(value, row.readOnly ? Bgr(kReadOnlyValue) : Bgr(kValueCell));
  p.save();
  // Long values are not shortened, so the clip keeps them off the border and the name cell.
  p.setClipRect(value);
  p.setPen(Bgr(kNormalText));
  const QRect text(s + 2, top + 1, std::max(0, w - s - 4), h - 1);
  const auto draw = [&](const QString& t, int x = 0) {
    p.drawText(text.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
  };
  // Blank is tested first, then differing values, and only then the kind. A row whose values
  // differ therefore shows its text without swatch or arrow, even if it is a list or a colour.
  if (row.blank) {
    draw(QStringLiteral(" "));
  } else if (row.varies) {
    draw(QString::fromStdU16String(row.valueText));
  } else {
    switch (row.kind) {
      case kPkEdit:
      case kPkTextDlg: draw(QString::fromStdU16String(row.valueText)); break;
      case kPkList: {
        // BeginEdit describes its list entries with the same function, so the closed cell and the
        // open list show the same text and swatch.
        const gx::PropListItem item = gx::DescribeListItem(sheet, row, row.value);
        int x = 0;
        if (item.swatch) {
          const int sy = top + (h - 10) / 2;
          p.fillRect(QRect(s + 3, sy, 10, 10), Bgr(item.swatchColor));
          p.setPen(Qt::black);
          p.drawRect(QRect(s + 3, sy, 10, 10));
          x = 16;
        }
        draw(QString::fromStdU16String(item.text), x);
        // The drop-down arrow in the 11 pixels at the right.
        const int ax = w - 13;
        const int ay = top + h / 2 - 2;
        const QPoint arrow[] = {{ax, ay}, {ax + 8, ay}, {ax + 4, ay + 4}};
        p.setBrush(Qt::black);
        p.setPen(Qt::black);
        p.drawPolygon(arrow, 3);
        break;
      }
      // An empty pattern name is drawn as SOLID, but the row's value stays empty, and that is what
      // the pattern dialog starts with.
      case kPkHatchDlg: draw(row.valueText.empty() ? QStringLiteral("SOLID") : QString::fromStdU16String(row.valueText)); break;
      case kPkConfirm:
      case kPkChoice: draw(QString::fromStdU16String(row.GetStateName())); break;
      case kPkColor: {
        // Only the low 24 bits are the colour. 0x0000FF is drawn as a red swatch with the text
        // "255, 0, 0".
        const auto rgb = static_cast<std::uint32_t>(row.value) & 0xFFFFFF;
        const int sy = top + (h - 10) / 2;
        p.fillRect(QRect(s + 3, sy, 10, 10), Bgr(rgb));
        p.setPen(Qt::black);
        p.drawRect(QRect(s + 3, sy, 10, 10));
        draw(QStringLiteral("%1, %2, %3").arg(rgb & 0xFF).arg((rgb >> 8) & 0xFF).arg((rgb >> 16) & 0xFF), 16);
        break;
      }
      case kPkButton: draw(QStringLiteral("Click here")); break;
      default: break;
    }
  }
  // Ends the clip, which would otherwise cut off the split line and the outer edges.
  p.restore();
  // Edges: the selected row's top line, then left, bottom, right and the split line.
  p.setPen(line);
  // Other rows need no top line, as the bottom line of the row above stands there in the grid's
  // colour. The selected row draws its own over it.
  if (selected) p.drawLine(0, top, w - 1, top);
  p.drawLine(0, top, 0, top + h - 1);
  p.drawLine(0, top + h - 1, w - 1, top + h - 1);
  p.drawLine(w - 1, top, w - 1, top + h - 1);
  p.drawLine(s, top, s, top + h - 1);
}

void PropGrid::paintEvent(QPaintEvent*) {
  // Painted into one picture first so that a repaint does not flicker.
  QImage picture(size(), QImage::Format_RGB32);
  picture.fill(Bgr(kFrameBack));
  QPainter p(&picture);
  if (frame_.Active()) {
    GxPropSheet& sheet = frame_.Sheet();
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setWeight(QFont::Bold);
    bold.setPixelSize(std::max(1, frame_.RowHeight() - 4));
    for (int i = 0; i < sheet.RowCount(); ++i) {
      const CPropRow& row = sheet.Rows()[static_cast<std::size_t>(i)];
      if (row.hidden) continue;
      // A row's y counts from the top of all rows: y = 190 scrolled by 50 is painted at 140. Rows
      // wholly above or below the grid are skipped.
      const int top = row.y - sheet.ScrollPos();
      if (top + frame_.RowHeight() < 0 || top > height()) continue;
      // An id of 0 marks a group's header. Such rows have no value cell, and BeginEdit refuses
      // them too.
      if (row.id == 0) {
        PaintGroup(p, row, top, bold);
      } else {
        PaintRow(p, i, row, top);
      }
    }
  }
  // The painter has to be finished with the picture before the picture is drawn on the widget.
  p.end();
  QPainter out(this);
  out.drawImage(0, 0, picture);
}

// ---- Mouse and keys on the grid --------------------------------------------------------------------

void PropGrid::mousePressEvent(QMouseEvent* e) {
  if (!frame_.Active()) return;
  GxPropSheet& sheet = frame_.Sheet();
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    // A right click drops what was typed, a left click commits it.
    frame_.EndEdit(false);
    const int row = sheet.PropertyRowAt(at.x(), at.y());
    if (row >= 0) frame_.RowAction(row);
    update();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // Commits before the hit test, because a commit may change the sheet; the row is then looked up
  // in the sheet as it is now.
  frame_.EndEdit(true);
  if (splitHover_) {
    splitDrag_ = true;
    return;
  }
  const int group = sheet.GroupGlyphAt(at.x(), at.y());
  if (group >= 0) {
    sheet.ToggleGroup(group);
    return;
  }
  const int row = sheet.PropertyRowAt(at.x(), at.y());
  if (row >= 0) {
    // Read before the selection moves, or each click would look like a second one.
    const bool again = row == sheet.SelectedRow();
    sheet.SetSelectedRow(row);
    if (!sheet.RowAt(row)->readOnly) frame_.BeginEdit(again);
  }
  update();
}

void PropGrid::mouseMoveEvent(QMouseEvent* e) {
  if (!frame_.Active()) return;
  GxPropSheet& sheet = frame_.Sheet();
  const QPoint at = e->position().toPoint();
  if (splitDrag_) {
    // The cursor's place becomes a share of the grid's width: with the grid at 0 and 180 wide, x =
    // 90 gives 0.5. The max keeps an empty grid from dividing by zero, and a share the sheet turns
    // down causes no repaint.
    if (sheet.SetSplitRatio(static_cast<double>(at.x() - sheet.GridRect().x) / std::max(1, sheet.GridRect().width)))
      update();
    return;
  }
  splitHover_ = sheet.OnSplitLine(at.x(), at.y());
  setCursor(splitHover_ ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void PropGrid::mouseReleaseEvent(QMouseEvent*) { splitDrag_ = false; }

void PropGrid::keyPressEvent(QKeyEvent* e) {
  // A key that OnKey does not take goes on to Qt, which offers it to the parent widget.
  if (frame_.Active() && frame_.OnKey(e->key())) return;
  QWidget::keyPressEvent(e);
}

// ---- Tool buttons ------------------------------------------------------------------------------------

void PropFrame::mousePressEvent(QMouseEvent* e) {
  if (!Active() || e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  const int button = Sheet().HitToolButton(at.x(), at.y());
  hoveredButton_ = button;
  // The hit test gives -1 off the buttons, which must not be used as an index.
  if (button >= 0) pressed_[button] = true;
  update();
}

void PropFrame::mouseMoveEvent(QMouseEvent* e) {
  if (!Active()) return;
  const QPoint at = e->position().toPoint();
  const int button = Sheet().HitToolButton(at.x(), at.y());
  if (button != hoveredButton_) hoveredButton_ = -1;
  static const char16_t* const kTips[3] = {u"PROP_TIP_BUTTON1", u"PROP_TIP_BUTTON2", u"PROP_TIP_BUTTON3"};
  // The button pressed last shows no tip until the cursor has left it.
  const QString tip = button >= 0 && button != hoveredButton_ ? QString::fromStdU16String(GetLangStr(kTips[button]))
                                                              : QString();
  if (tip.compare(toolTip(), Qt::CaseInsensitive) != 0) setToolTip(tip);
}

void PropFrame::mouseReleaseEvent(QMouseEvent* e) {
  if (!Active() || e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  const int button = Sheet().HitToolButton(at.x(), at.y());
  // A button runs when it is released over itself; pressing one and releasing over another does
  // nothing. The state is read here because the next line clears it.
  const bool wasPressed = button >= 0 && pressed_[button];
  pressed_[0] = pressed_[1] = pressed_[2] = false;
  update();
  // Comes last, with the pressed state cleared and a repaint scheduled, because a command may do
  // lengthy work of its own.
  if (wasPressed) RunToolButton(button);
}

void PropFrame::RunToolButton(int button) {
  GxWindow* owner = Owner();
  if (!owner) return;
  switch (button) {
    case 0: {
      auto& pickAdd = EngineCtx().selOptions.pickAdd;
      // Any value other than 0 becomes 0, and 0 becomes 1. The option belongs to the engine's
      // context, not to this window.
      pickAdd = pickAdd ? 0 : 1;
      update();
      break;
    }
    case 1: owner->ExecCommand(104, 0); break;
    case 2: owner->ExecCommand(105, 0); break;
    default: break;
  }
}

// ---- Editors -------------------------------------------------------------------------------------------

QPoint PropFrame::EditorOrigin(const CPropRow& row) const {
  // In the grid's coordinates, as the editors are its children. The scroll position is taken off
  // just as in painting.
  return QPoint(Sheet().ValueColumnX(), row.y - Sheet().ScrollPos());
}

void PropFrame::BeginEdit(bool secondClick) {
  // One editor at a time: a caller that wants another row has to call EndEdit first.
  if (editor_) return;
  GxPropSheet& sheet = Sheet();
  const int index = sheet.SelectedRow();
  CPropRow* row = sheet.RowAt(index);
  // No selection, group headers, read-only rows and blank rows open nothing.
  if (!row || row->id == 0 || row->readOnly || row->blank) return;
  const QPoint o = EditorOrigin(*row);
  const int right = sheet.GridRect().x + sheet.GridRect().width;
  const int h = RowHeight();
  switch (row->kind) {
    case kPkEdit: {
      auto* edit = new QLineEdit(grid_);
      edit->setObjectName(QStringLiteral("PropEditField"));
      edit->setFrame(false);
      edit->setFont(font());
      // Kept inside the cell so that the grid lines around it stay visible.
      edit->setGeometry(o.x() + 1, o.y() + 2, std::max(0, right - o.x() - 2), std::max(1, h - 3));
      edit->setText(QString::fromStdU16String(row->valueText));
      edit->selectAll();
      editor_ = edit;
      break;
    }
    case kPkList: {
      auto* list = new QComboBox(grid_);
      list->setObjectName(QStringLiteral("702"));
      list->setFont(font());
      list->setGeometry(o.x(), o.y(), std::max(0, right - o.x() - 1), h);
      // Limits the open list to about 300 pixels: rows of 19 give 300 / 17 = 17 entries. Both
      // inner max calls guard against very small rows.
      list->setMaxVisibleItems(std::max(1, 300 / std::max(1, h - 2)));
      int chosen = -1;
      for (std::int64_t v : row->values) {
        const gx::PropListItem item = gx::DescribeListItem(sheet, *row, v);
        if (item.swatch) {
          QPixmap swatch(10, 10);
          swatch.fill(Bgr(item.swatchColor));
          // The value travels with the entry as its data, and CommitList reads it from there, so
          // the text shown need not be unique.
          list->addItem(QIcon(swatch), QString::fromStdU16String(item.text), QVariant::fromValue<qlonglong>(v));
        } else {
          list->addItem(QString::fromStdU16String(item.text), QVariant::fromValue<qlonglong>(v));
        }
        // The first match wins if a value is listed twice. Without a match the list opens with
        // nothing chosen.
        if (v == row->value && chosen < 0) chosen = list->count() - 1;
      }
      list->setCurrentIndex(chosen);
      // Connected after the filling and the first choice; earlier, opening the list would already
      // commit a value.
      QObject::connect(list, &QComboBox::currentIndexChanged, this, [this](int item) { CommitList(item); });
      editor_ = list;
      break;
    }
    // Dialog rows finish inside the call, so editor_ and editRow_ stay empty for them.
    default: OpenDialogRow(index, *row, secondClick); return;
  }
  editRow_ = index;
  // From here on eventFilter sees the editor's keys before the editor does.
  editor_->installEventFilter(this);
  editor_->show();
  editor_->setFocus();
}

// Handles the kinds that are edited in a dialog or by switching to the next state. Row 323 and the
// confirm and colour kinds act on the first click; the others wait for a second one.
void PropFrame::OpenDialogRow(int index, const CPropRow& row, bool secondClick) {
  GxPropSheet& sheet = Sheet();
  GxWindow* owner = Owner();
  if (!owner) return;
  const GxPropDialogs& dialogs = Dialogs();
  const std::int64_t id = row.id;
  switch (row.kind) {
    case kPkTextDlg: {
      if (id == 323) {
        // This row runs a command of the owner instead of a text dialog, and the sheet is then
        // read again in full to show its result.
        owner->ExecCommand(516, 0);
        sheet.Update(true);
        return;
      }
      if (!secondClick) return;
      int textId = 0;
      // The row does not say which text it stands for. The filter decides which id the new text is
      // applied under, and a filter not listed has nothing to edit here.
      switch (sheet.Filter()) {
        case 110: textId = 5402; break;
        case 111: textId = 5432; break;
        case 122: textId = 5452; break;
        case 123: textId = 5482; break;
        case 137: textId = 6203; break;
        case 150: textId = 5757; break;
        default: return;
      }
      // The dialog gets at most 7999 UTF-16 units; what lies beyond is not part of the text
      // applied afterwards.
      std::u16string text = row.valueText.substr(0, 7999);
      const bool multiLine = sheet.Filter() == 122 || sheet.Filter() == 137;
      auto* edit = dialogs.editText ? dialogs.editText : &QtEditText;
      if (edit(this, GetLangStr(u"TEXT_EDIT"), text, multiLine)) sheet.ApplyRowText(textId, text);
      return;
    }
    case kPkHatchDlg: {
      if (!secondClick) return;
      std::u16string name = row.valueText;
      auto* choose = dialogs.choosePattern ? dialogs.choosePattern : &QtChoosePattern;
      if (choose(this, name)) sheet.ApplyRowText(5631, name);
      // The dialog took the focus, so the owner gets it back after a cancel too.
      owner->TakeFocus();
      return;
    }
    case kPkConfirm: {
      // Worked out before the question is shown, so the row is not read again once the box has
      // closed.
      const std::int64_t next = row.NextState();
      const int answer = owner->MsgBox(GetLangStr(u"HAT_DEASSOC"), gx::kMbYesNo | gx::kMbIconWarning);
      owner->TakeFocus();
      if (answer == gx::kIdYes) sheet.ApplyRowValue(index, next);
      return;
    }
    case kPkChoice:
      // A second click moves straight to the next state, without a question.
      if (secondClick) sheet.ApplyRowValue(index, row.NextState());
      return;
    case kPkColor: {
      std::uint32_t rgb = static_cast<std::uint32_t>(row.value) & 0xFFFFFF;
      // The colour dialog opens at the value cell: the position is converted from the grid to the
      // screen, one pixel below the row's top.
      const QPoint at = grid_->mapToGlobal(QPoint(sheet.ValueColumnX(), row.y - sheet.ScrollPos() + 1));
      auto* choose = dialogs.chooseColor ? dialogs.chooseColor : &QtChooseColor;
      const bool chosen = choose(this, at.x(), at.y(), rgb);
      if (chosen) sheet.ApplyRowValue(index, static_cast<std::int64_t>(rgb));
      owner->TakeFocus();
      return;
    }
    default: return;
  }
}

// Closes the editor, if there is one, and on accept hands its text to the sheet. Calling it with
// none open does nothing, so callers need not check.
void PropFrame::EndEdit(bool accept) {
  QWidget* editor = editor_.data();
  if (!editor) return;
  const int row = editRow_;
  // Cleared before the commit, because the sheet may call CloseEditor from inside it; that inner
  // call then finds no editor and returns.
  editor_ = nullptr;
  editRow_ = -1;
  editor->removeEventFilter(this);
  editor->hide();
  // The editor may be inside one of its own event handlers: it goes once they returned.
  editor->deleteLater();
  if (accept) {
    // Only the text field commits here. An open list is just closed, as its choices go through
    // CommitList.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      const CPropRow* r = Sheet().RowAt(row);
      // The row is looked up again and must still be a text row. At most 500 characters are passed
      // on.
      if (r && r->kind == kPkEdit) Sheet().CommitEditText(row, edit->text().left(500).toStdU16String());
    }
  }
  grid_->update();
}

void PropFrame::CommitList(int item) {
  auto* list = qobject_cast<QComboBox*>(editor_.data());
  if (!list || item < 0) return;
  // Value and row are read before EndEdit, which lets go of the list and sets editRow_ back to -1.
  const std::int64_t value = list->itemData(item).toLongLong();
  const int row = editRow_;
  EndEdit(false);
  GxWindow* owner = Owner();
  if (!owner) return;
  // These three entries open a colour choice. The value is still applied below, and the command
  // follows from the event loop, after that has returned.
  if (value == kSelectColorWindow || value == kSelectColorEntity || value == kSelectFillColor) {
    // The colour command runs once this choice has been handled.
    QPointer<PropFrame> self(this);
    QTimer::singleShot(0, this, [self, owner] {
      // By then the frame may be gone, the sheet may have another owner, or the window may be
      // closed; in each case the command is dropped.
      if (self && self->Owner() == owner && GxWindow::IsLiveWindow(owner)) owner->OnCommand(32201);
    });
  }
  Sheet().ApplyRowValue(row, value);
}

void PropFrame::RowAction(int index) {
  GxPropSheet& sheet = Sheet();
  const CPropRow* row = sheet.RowAt(index);
  if (!row) return;
  // Ids 30100 to 30199, both included, are attribute values and open the text dialog. The sheet
  // handles the rest itself.
  if (row->id < 30100 || row->id > 30199) {
    sheet.RowAction(index);
    return;
  }
  // Id, text and title are copied before the dialog opens, so the row is not needed after it.
  const std::int64_t id = row->id;
  std::u16string text = row->valueText.substr(0, 7998);
  const std::u16string title = GetLangStr(u"DG_EDIT_ATT_VALUE") + u" \"" + row->name + u"\"";
  auto* edit = Dialogs().editText ? Dialogs().editText : &QtEditText;
  if (edit(this, title, text, true)) sheet.ApplyRowText(id, text);
}

// Answers true when the key is used up. Both the grid and the editor's event filter come here, and
// an open editor changes what the keys mean.
bool PropFrame::OnKey(int key) {
  GxPropSheet& sheet = Sheet();
  if (editor_) {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: EndEdit(true); return true;
      case Qt::Key_Escape: EndEdit(false); return true;
      // Up and Down commit and move the selection but open no editor on the new row; Enter does
      // that.
      case Qt::Key_Up: EndEdit(true); sheet.SelectPrevRow(); return true;
      case Qt::Key_Down: EndEdit(true); sheet.SelectNextRow(); return true;
      // Swallowed, so that Tab does not take the focus out of the open editor.
      case Qt::Key_Tab: return true;
      default: return false;
    }
  }
  switch (key) {
    case Qt::Key_Return:
    // Enter counts as a second click, so it also opens the rows that ignore a first one.
    case Qt::Key_Enter: BeginEdit(true); return true;
    case Qt::Key_Up: sheet.SelectPrevRow(); return true;
    case Qt::Key_Down: sheet.SelectNextRow(); return true;
    default: return false;
  }
}

// Stands in for the thread keyboard hook: while an editor is open its navigation
// keys are taken away from it and go to the grid.
bool PropFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_.data() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool navigation = key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter ||
                            key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down;
    if (navigation) {
      // While the owner shows no block the key does nothing, yet it is still kept from the editor.
      // OnKey may close the editor, which stays valid until this event is over because EndEdit
      // only deletes it later.
      if (Active()) OnKey(key);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Objects ---------------------------------------------------------------------------------------------

CPropWnd* LivePropWnd(GXHANDLE handle) {
  CPropWnd* wnd = gx::PropWndOfHandle(handle);
  // Null for a handle that does not resolve, for an object created without a host widget, and for
  // one whose frame went away with that widget.
  return wnd && wnd->HasFrame() ? wnd : nullptr;
}

}  // namespace

CPropWnd::CPropWnd() : frame(new QPointer<QWidget>()), sheet(std::make_unique<PropWndSheet>(*this)) {
  // From here on the host's handle resolves to this object.
  gx::RegisterObject(gx::ObjectKind::kPropWindow, this);
}

CPropWnd::~CPropWnd() {
  // Taken out first, so that the handle no longer resolves while the parts are being destroyed.
  gx::UnregisterObject(gx::ObjectKind::kPropWindow, this);
  marker = 0;
  // The widgets go first, so that nothing they do reaches a half-destroyed sheet.
  delete PropFrameSlot(*this).data();
  // The frame is deleted and its slot reads null by now, so hooks called from here do nothing.
  // They still read the slot, which is why it is freed last.
  sheet->SetOwner(nullptr);
  sheet.reset();
  delete &PropFrameSlot(*this);
}

// Turns false by itself when Qt destroys the frame with the host's widget, while the object and
// its sheet live on.
bool CPropWnd::HasFrame() const { return !PropFrameSlot(*this).isNull(); }

void* CPropWnd::FrameWidget() const { return PropFrameSlot(*this).data(); }

namespace gx {

CPropWnd* PropWndOfHandle(void* handle) {
  return static_cast<CPropWnd*>(ResolveHandle(ObjectKind::kPropWindow, handle));
}

// The value goes into the shared property register; the result only says whether the handle and
// the id were known. The type is not checked on reading.
int GetPropWndProp(void* handle, int id, int type) {
  (void)type;
  const CPropWnd* wnd = PropWndOfHandle(handle);
  if (!wnd) return 0;
  switch (id) {
    case 11002: PropRegister().boolValue = wnd->sheet->Shown() ? 1 : 0; return 1;
    case 11003: PropRegister().doubleValue = wnd->sheet->SplitRatio(); return 1;
    default: return 0;
  }
}

// Takes its value from the property register, which has to be filled before the call. Only 11002
// checks the type.
int PutPropWndProp(void* handle, int id, int type) {
  CPropWnd* wnd = PropWndOfHandle(handle);
  if (!wnd) return 0;
  switch (id) {
    case 11002:
      if (type != kPropBool) return 0;
      wnd->sheet->SetShown(PropRegister().boolValue != 0);
      if (wnd->sheet->Shown()) wnd->sheet->Update(true);  // catch up on what changed while hidden
      return 1;
    case 11003:
      // A share outside the sheet's range is ignored, but the put is still answered.
      if (wnd->sheet->SetSplitRatio(PropRegister().doubleValue))
        if (auto* frame = static_cast<QWidget*>(wnd->FrameWidget())) frame->update();
      return 1;
    default: return 0;
  }
}

void SetPropDialogs(const GxPropDialogs& dialogs) { Dialogs() = dialogs; }

}  // namespace gx

GX_API GXHANDLE gxCreateProps(GXHANDLE parent) try {
  GX_ENTRY_GUARD();
  bool ok = false;
  // A null parent and a parent that is refused end alike, with no owner.
  QWidget* owner = parent ? gx::ParentWidget(parent, ok) : nullptr;
  auto* wnd = new CPropWnd();
  // Without the host's widget the object has no windows and the exports that need
  // them refuse it; gxDeleteProps still frees it.
  if (!owner) return gx::HandleOf(wnd);
  auto* frame = new PropFrame(*wnd, owner);
  // The slot is filled before the first update and layout, so that the sheet's hooks already find
  // the frame and can place its widgets.
  PropFrameSlot(*wnd) = frame;
  const int filterHeight = frame->FilterList()->sizeHint().height();
  wnd->sheet->Update(true);
  // A first size until gxPropsResize is called. The height of the filter list is passed in, since
  // the sheet does not know the widget.
  wnd->sheet->Layout(0, 0, 200, 300, filterHeight);
  frame->RefillFilterList();
  frame->show();
  return gx::HandleOf(wnd);
} GX_EXPORT_CATCH()

GX_API int gxDeleteProps(GXHANDLE props) try {
  GX_ENTRY_GUARD();
  CPropWnd* wnd = gx::PropWndOfHandle(props);
  if (!wnd) return 0;
  if (GxWindow* owner = wnd->sheet->Owner()) {
    // The owner's pointer would dangle after the delete. It is cleared only if it names this
    // object, so another pane stays attached.
    if (owner->options.propPane == wnd) owner->options.propPane = nullptr;
  }
  delete wnd;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPropsResize(GXHANDLE props, int x, int y, int width, int height) try {
  GX_ENTRY_GUARD();
  CPropWnd* wnd = LivePropWnd(props);
  if (!wnd) return 0;
  // Not null here, because LivePropWnd has checked for a frame.
  auto* frame = static_cast<PropFrame*>(wnd->FrameWidget());
  wnd->sheet->Layout(x, y, width, height, frame->FilterList()->sizeHint().height());
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPropsUpdate(GXHANDLE props, int full) try {
  GX_ENTRY_GUARD();
  // An object without a frame is refused, although its sheet exists.
  CPropWnd* wnd = LivePropWnd(props);
  if (!wnd) return 0;
  wnd->sheet->Update(full != 0);
  return 1;
} GX_EXPORT_CATCH()
