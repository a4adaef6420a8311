/*
 * Shows the dimension style manager and its geometry, text and units pages for the drawing of a
 * window. DimStylesDialog prepares the use counts, the model and the undo step, then runs
 * DimStylesWidget, whose buttons call the model and refill the list from it. The pages are built
 * on DimPage and receive the selected style by reference: some lists write to it at once, the
 * other fields on OK. All of this happens between the creation of the undo step and its Record
 * call, so a new way to change styles belongs inside that span.
 */
#include "engine/dialogs/dim_styles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "engine/api/vextral64.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dim_style_model.h"
#include "engine/dialogs/dim_style_preview.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/dialogs/table_session_step.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace gx::dlg {

namespace {

// The arrowhead of a list entry, 11 x 11, pointing right with its tip at the right
// edge and the dimension line coming in from the left.
QIcon ArrowheadIcon(int index) {
  QPixmap picture(11, 11);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(Qt::black);
  p.setPen(QPen(ink, 1));
  p.setBrush(Qt::NoBrush);
  // The shapes share this point and the centre line at y 5.5, so the head meets the dimension line
  // without a step.
  const QPointF tip(10, 5.5);
  // The end of the line decides what shows through the head: it stops at the back of a filled or
  // blank shape and runs on to 10 where the line is meant to cross it. That is the difference
  // between entries 1 and 2, which use the same triangle.
  const auto line = [&](double toX) { p.drawLine(QPointF(0, 5.5), QPointF(toX, 5.5)); };
  // The half width is measured from the centre line, so a back at 3 with half width 3 puts the
  // corners at (3, 2.5) and (3, 8.5).
  const auto triangle = [&](double backX, double halfWidth, bool filled) {
    p.setBrush(filled ? QBrush(ink) : Qt::NoBrush);
    p.drawPolygon(QPolygonF({tip, QPointF(backX, 5.5 - halfWidth), QPointF(backX, 5.5 + halfWidth)}));
  };
  const auto circle = [&](QPointF centre, double radius, bool filled) {
    p.setBrush(filled ? QBrush(ink) : Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
  };
  // Like the triangle but without its back edge, which leaves two strokes from the tip.
  const auto open = [&](double backX, double halfWidth) {
    p.drawLine(tip, QPointF(backX, 5.5 - halfWidth));
    p.drawLine(tip, QPointF(backX, 5.5 + halfWidth));
  };
  // The case numbers are the arrowhead numbers stored in a style and also the numbers at the end
  // of the DIMS_ARR_ text keys, so the order cannot change on its own.
  switch (index) {
    case 0:
      line(3);
      triangle(3, 3, true);
      break;  // closed filled
    case 1:
      line(3);
      triangle(3, 3, false);
      break;  // closed blank
    case 2:
      line(10);
      triangle(3, 3, false);
      break;  // closed
    case 3:
      line(5);
      circle(QPointF(7.5, 5.5), 2.5, true);
      break;  // dot
    case 4:
      line(10);
      // The thicker pen sets this tick apart from the oblique stroke in the next entry.
      p.setPen(QPen(ink, 2));
      p.drawLine(QPointF(7, 9), QPointF(10, 2));
      break;  // architectural tick
    case 5:
      line(10);
      p.drawLine(QPointF(6.5, 9.5), QPointF(10.5, 1.5));
      break;  // oblique
    case 6:
      line(10);
      open(3, 3);
      break;  // open
    case 7:
      line(10);
      circle(QPointF(7, 5.5), 3, false);
      break;  // origin indicator
    case 8:
      line(10);
      circle(QPointF(7, 5.5), 3, false);
      circle(QPointF(7, 5.5), 1, false);
      break;  // origin indicator 2
    case 9:
      line(10);
      open(5.5, 4.5);
      break;  // right angle
    case 10:
      line(10);
      open(2, 2);
      break;  // open 30
    case 11:
      line(8);
      circle(QPointF(9, 5.5), 1.5, true);
      break;  // dot small
    case 12:
      line(5);
      circle(QPointF(7.5, 5.5), 2.5, false);
      break;  // dot blank
    case 13:
      line(8);
      circle(QPointF(9, 5.5), 1.5, false);
      break;  // dot small blank
    case 14:
      line(5);
      p.drawRect(QRectF(5, 3, 5, 5));
      break;  // box
    case 15:
      line(5);
      p.setBrush(ink);
      p.drawRect(QRectF(5, 3, 5, 5));
      break;  // box filled
    case 16:
      line(5);
      p.drawPolygon(QPolygonF({QPointF(10, 1.5), QPointF(10, 9.5), QPointF(5, 5.5)}));
      break;  // datum triangle
    case 17:
      line(5);
      p.setBrush(ink);
      p.drawPolygon(QPolygonF({QPointF(10, 1.5), QPointF(10, 9.5), QPointF(5, 5.5)}));
      break;    // datum triangle filled
    case 18: {  // integral
      line(10);
      QPainterPath s(QPointF(6, 10));
      s.cubicTo(QPointF(9, 10), QPointF(7, 1), QPointF(10, 1));
      p.drawPath(s);
      break;
    }
    // Entry 19 ends up here, as would any number outside the list, and shows the bare line.
    default:
      line(10);
      break;  // none
  }
  return QIcon(picture);
}

// The role of a style item's usage count, drawn at the item's right edge.
constexpr int kDimStyleCountRole = Qt::UserRole + 1;

// Style names at the left, usage counts lined up at the right edge.
class DimStyleItemPainter : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class draws background, selection and name first; the count then goes on top of
    // them.
    QStyledItemDelegate::paint(painter, option, index);
    const QString count = index.data(kDimStyleCountRole).toString();
    // An item without a count is left as the base class drew it.
    if (count.isEmpty()) return;
    // The view uses the same painter for other items, so pen and font are restored afterwards.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // On a selected row the text colour has to change with the highlight, or the count could
    // vanish against it.
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, count);
    painter->restore();
  }
};

// Gives numbers the form the edit fields show. FieldValue reads that text back on OK, so a field
// the user never touched is still stored again from its displayed text.
QString Five(double v) { return QString::fromStdU16String(LengthText(v, 5)); }
// The value starts at 0, so there is a defined result to return whatever the field holds.
double FieldValue(const QLineEdit* e) {
  double v = 0.0;
  ReadDouble(e->text().toStdU16String(), v, 11);
  return v;
}

// A page opens at the top left of its owner's client area; OK keeps its own text,
// Escape and the close box end with 0.
class DimPage : public GxEngineDialog {
 public:
  // Builds the frame common to the three pages: an open form at the top and the OK row at the
  // bottom. The page functions then add groups and controls, which are placed above the OK row.
  DimPage(QWidget* owner, int resourceId, std::u16string_view captionKey)
      : GxEngineDialog(owner, resourceId, 0, nullptr), owner_(owner) {
    SetCloseCode(0);
    setWindowTitle(Text(captionKey));
    layout_ = new QVBoxLayout(this);
    // Creates the first form, so that a control added before any group has somewhere to go. The OK
    // row does not exist yet, which is why okRowAdded_ is still false here.
    EndGroup();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Object names throughout hold the control numbers as text, so a control can be found by its
    // number.
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout_->addLayout(row);
    okRowAdded_ = true;
  }
  /// The controls made next go into a group box with the key's text.
  void Group(int id, std::u16string_view key) {
    auto* box = new QGroupBox(Text(key), this);
    box->setObjectName(QString::number(id));
    // With the OK row present, the insert position is one before the end. After the constructor
    // the layout holds the first form and the OK row, so the count is 2 and the first group goes
    // in at 1, the next at 2.
    layout_->insertWidget(layout_->count() - (okRowAdded_ ? 1 : 0), box);
    form_ = new QFormLayout(box);
    parent_ = box;
  }
  /// The controls made next stand outside every group.
  void EndGroup() {
    // A fresh form is made each time, so controls added after a group appear below it and not in
    // the form at the top.
    form_ = new QFormLayout;
    layout_->insertLayout(layout_->count() - (okRowAdded_ ? 1 : 0), form_);
    parent_ = this;
  }
  // The field and its label go into whichever form was opened last, so the order of these calls in
  // a page is the order on the screen.
  QLineEdit* Edit(int id, int labelId, std::u16string_view key, const QString& text) {
    auto* e = new QLineEdit(text, parent_);
    e->setObjectName(QString::number(id));
    form_->addRow(Label(labelId, key), e);
    return e;
  }
  QComboBox* Combo(int id, int labelId, std::u16string_view key) {
    auto* c = new QComboBox(parent_);
    c->setObjectName(QString::number(id));
    form_->addRow(Label(labelId, key), c);
    return c;
  }
  QCheckBox* Check(int id, std::u16string_view key) {
    auto* c = new QCheckBox(Text(key), parent_);
    c->setObjectName(QString::number(id));
    form_->addRow(c);
    return c;
  }
  // Qt sends Escape through reject, and ending with 0 keeps it distinct from the OK code that the
  // page functions test for.
  void reject() override { done(0); }

 protected:
  void showEvent(QShowEvent* event) override {
    // Qt may position the dialog while handling this event, so the move to the owner's corner has
    // to come after it.
    QDialog::showEvent(event);
    if (owner_) move(owner_->mapToGlobal(QPoint(0, 0)));
  }

 private:
  QLabel* Label(int id, std::u16string_view key) {
    auto* l = new QLabel(Text(key), parent_);
    l->setObjectName(QString::number(id));
    return l;
  }
  QWidget* owner_;
  QVBoxLayout* layout_ = nullptr;
  QFormLayout* form_ = nullptr;
  // Parent of the next control: the page itself, or the group box opened last.
  QWidget* parent_ = this;
  // Tells Group and EndGroup whether the last layout item is the OK row and has to stay last.
  bool okRowAdded_ = false;
};

}  // namespace

// Edits lines, centre mark and arrowheads of one style and returns true only when the page was
// closed with OK. The handlers capture locals by reference, which works because Run returns before
// the function ends.
bool DlgDimStyleGeometry(QWidget* owner, GxDrawing& drawing, GxDbDimStyle& style) {
  DimPage page(owner, 2007, u"DG_DS_CAPGEOM");
  // Read once for the whole page. When it is set the page can still be opened and looked through,
  // but the handlers leave the style alone.
  const bool locked = drawing.IsLocked();
  page.Group(211, u"DG_DS_EXT");
  QLineEdit* beyond = page.Edit(217, 216, u"DG_DS_EXTEXT", Five(style.extBeyond));
  QLineEdit* offset = page.Edit(219, 218, u"DG_DS_EXTOFF", Five(style.extOffset));
  page.Group(231, u"DG_DS_CMARK");
  QComboBox* markKind = page.Combo(233, 232, u"DG_DS_CMARKTYPE");
  markKind->addItems({Text(u"DIMS_NONE"), Text(u"DIMS_MARK"), Text(u"DIMS_LINE")});
  // The stored number is split over two controls: -2.5 shows as Line with size 2.5. The confirm
  // step joins them again through CentreMarkSize.
  markKind->setCurrentIndex(CentreMarkKind(style.centreMark));
  QLineEdit* markSize = page.Edit(235, 234, u"DG_DS_CMARKSIZE", Five(std::fabs(style.centreMark)));
  page.Group(241, u"DG_DS_ARROW");
  QComboBox* arrows[3] = {page.Combo(243, 242, u"DG_DS_ARR1"), page.Combo(245, 244, u"DG_DS_ARR2"),
                          page.Combo(247, 246, u"DG_DS_ARRLEADER")};
  const std::int64_t stored[3] = {style.arrow1, style.arrow2, style.arrowLeader};
  for (int a = 0; a < 3; ++a) {
    arrows[a]->setIconSize(QSize(11, 11));
    for (int i = 0; i < 20; ++i) arrows[a]->addItem(ArrowheadIcon(i), Text(u"DIMS_ARR_" + IntText(i)));
    // A stored number outside 0 to 19 has no entry and shows as entry 0.
    arrows[a]->setCurrentIndex(stored[a] >= 0 && stored[a] <= 19 ? static_cast<int>(stored[a]) : 0);
  }
  QLineEdit* size = page.Edit(249, 248, u"DG_DS_ARRSIZE", Five(style.arrowSize));
  // The first two arrowhead lists act at once.
  QObject::connect(arrows[0], &QComboBox::activated, &page, [&](int i) {
    if (locked) return;
    // The second arrowhead may follow the first, so its list is set again from the style just
    // below. The activated signal comes from user choices only, so that update does not trigger
    // the other handler.
    SetFirstArrow(style, i);
    arrows[1]->setCurrentIndex(style.arrow2 >= 0 && style.arrow2 <= 19 ? style.arrow2 : 0);
  });
  QObject::connect(arrows[1], &QComboBox::activated, &page, [&](int i) {
    if (!locked) style.arrow2 = i;
  });
  // Returning true lets the page close, which is also the answer under the lock, where nothing is
  // written.
  page.SetConfirm([&] {
    if (locked) return true;
    style.extBeyond = FieldValue(beyond);
    style.extOffset = FieldValue(offset);
    style.arrowSize = FieldValue(size);
    style.centreMark = CentreMarkSize(markKind->currentIndex(), markSize->text().toStdU16String());
    // A list with nothing chosen has index -1, which must not be stored as an arrowhead.
    if (arrows[2]->currentIndex() >= 0) style.arrowLeader = arrows[2]->currentIndex();
    return true;
  });
  return page.Run() == kEndOk;
}

// Edits the text style, height, frame and placement. Nothing is written before OK, in contrast to
// the other two pages.
bool DlgDimStyleText(QWidget* owner, GxDrawing& drawing, GxDbDimStyle& style) {
  DimPage page(owner, 2008, u"DG_DS_CAPTEXT");
  const bool locked = drawing.IsLocked();
  page.Group(301, u"DG_DS_TEXT");
  QComboBox* styles = page.Combo(303, 302, u"DG_DS_TSTYLE");
  QStringList names;
  for (GxDbTableRecord* r = drawing.TextStyles().First(); r; r = GxDbSymbolTable::NextOf(r))
    names << QString::fromStdU16String(r->GetDisplayName());
  // Sorting separates list positions from table positions, so on OK the record has to be found
  // again by its name.
  names.sort();
  styles->addItems(names);
  // A style without a text style shows the first entry. If its name is not in the list, indexOf
  // gives -1 and nothing is selected, and OK then keeps the stored text style.
  styles->setCurrentIndex(style.textStyle ? static_cast<int>(names.indexOf(QString::fromStdU16String(
                                                style.textStyle->GetDisplayName())))
                                          : 0);
  QLineEdit* height = page.Edit(307, 306, u"DG_DS_TH", Five(style.textHeight));
  QCheckBox* frame = page.Check(308, u"DG_DS_TRECT");
  // The sign of the gap stores the frame: -0.625 means a frame with a gap of 0.625. The gap field
  // below shows the size without its sign.
  frame->setChecked(style.textGap < 0);
  page.Group(311, u"DG_DS_TPLACE");
  QComboBox* vertical = page.Combo(313, 312, u"DG_DS_TVERT");
  vertical->addItems({Text(u"DIMS_CENTERED"), Text(u"DIMS_ABOVE")});
  vertical->setCurrentIndex(style.textVertical != 0 ? 1 : 0);
  QComboBox* align = page.Combo(315, 314, u"DG_DS_TALIGN");
  align->addItems({Text(u"DIMS_HORIZ"), Text(u"DIMS_ALIGNED")});
  // The list runs opposite to the stored flag: entry 0 is horizontal, which is stored as 1, and
  // entry 1 is aligned, stored as 0.
  align->setCurrentIndex(style.textHorizontal ? 0 : 1);
  QLineEdit* gap = page.Edit(317, 316, u"DG_DS_TOFF", Five(std::fabs(style.textGap)));
  page.SetConfirm([&] {
    if (locked) return true;
    style.textHeight = FieldValue(height);
    // A minus typed into the field is dropped, so the check box alone decides the sign. A gap of 0
    // cannot carry the frame, as negative zero is not below zero.
    const double g = std::fabs(FieldValue(gap));
    style.textGap = frame->isChecked() ? -g : g;
    const std::u16string chosen = styles->currentText().toStdU16String();
    // The index test in the loop condition skips the search when no entry is chosen.
    for (GxDbTableRecord* r = drawing.TextStyles().First(); r && styles->currentIndex() >= 0;
         r = GxDbSymbolTable::NextOf(r))
      if (CQvStr::EqualsNoCase(r->GetDisplayName(), chosen)) {
        style.textStyle = r;
        break;
      }
    if (vertical->currentIndex() >= 0) style.textVertical = vertical->currentIndex() != 0 ? 1 : 0;
    if (align->currentIndex() >= 0) style.textHorizontal = align->currentIndex() == 0 ? 1 : 0;
    return true;
  });
  return page.Run() == kEndOk;
}

// Edits number formats, affixes and scales. The format, precision and separator lists write to the
// style at once; the edit fields and check boxes wait for OK.
bool DlgDimStyleUnits(QWidget* owner, GxDrawing& drawing, GxDbDimStyle& style) {
  DimPage page(owner, 2009, u"DG_DS_CAPUNIT");
  const bool locked = drawing.IsLocked();
  page.Group(401, u"DG_DS_LUNIT");
  QComboBox* linear = page.Combo(403, 402, u"DG_DS_LUFMT");
  linear->addItems({Text(u"DIMS_SCIENTIFIC"), Text(u"DIMS_DECIMAL"), Text(u"DIMS_ENGINEER"), Text(u"DIMS_ARCHITEC"),
                    Text(u"DIMS_FRACTION")});
  QComboBox* linearPrec = page.Combo(405, 404, u"DG_DS_LUPREC");
  QComboBox* separator = page.Combo(407, 406, u"DG_DS_LUDEC");
  separator->addItems({Text(u"DIMS_PERIOD"), Text(u"DIMS_COMMA"), Text(u"DIMS_SPACE")});
  QLineEdit* round = page.Edit(409, 408, u"DG_DS_ROUND", Five(style.roundOff));
  std::u16string prefix, suffix;
  // The style holds prefix and suffix as one text; it is split for the two fields and joined again
  // on OK.
  SplitAffix(style.affix, prefix, suffix);
  QLineEdit* pre = page.Edit(411, 410, u"DG_DS_PREFIX", QString::fromStdU16String(prefix));
  QLineEdit* suf = page.Edit(413, 412, u"DG_DS_SUFFIX", QString::fromStdU16String(suffix));
  QLineEdit* measure = page.Edit(415, 414, u"DG_DS_MSCALE", Five(style.measureScale));
  QCheckBox* linearZeros = page.Check(416, u"DG_DS_SUPZERO");
  // One bit of the flags belongs to this check box; on OK the other bits are carried over
  // unchanged.
  linearZeros->setChecked(style.linearFlags & 0x8);
  page.Group(421, u"DG_DS_AUNITS");
  QComboBox* angular = page.Combo(423, 422, u"DG_DS_AUFMT");
  angular->addItems({Text(u"AUNIT_DEGREE"), Text(u"AUNIT_DMS"), Text(u"AUNIT_GRAD"), Text(u"AUNIT_RADIAN")});
  QComboBox* angularPrec = page.Combo(425, 424, u"DG_DS_AUPREC");
  QCheckBox* angularZeros = page.Check(426, u"DG_DS_SUPZERO");
  angularZeros->setChecked(style.angularFlags & 0x2);
  page.EndGroup();
  QLineEdit* overall = page.Edit(452, 451, u"DG_DS_SCALE", Five(style.overallScale));

  auto fillSamples = [](QComboBox* combo, const std::vector<std::u16string>& samples, int select) {
    // Refilling changes the current index several times, since Qt selects the first item added to
    // an empty list. Unblocked, the precision handler would store that 0 over the style's
    // precision before it could be selected again.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const auto& s : samples) combo->addItem(QString::fromStdU16String(s));
    // A stored precision outside the nine samples selects nothing, and the style keeps its value
    // until the user picks an entry.
    combo->setCurrentIndex(select >= 0 && select <= 8 ? select : -1);
  };
  {
    const QSignalBlocker q1(linear), q2(angular), q3(separator);
    // Linear formats are stored from 1 and angular ones from 0, so the decimal entry at index 1 is
    // unit 2, while degrees at index 0 are unit 0.
    linear->setCurrentIndex(style.linearUnit - 1);
    angular->setCurrentIndex(style.angularUnit);
    separator->setCurrentIndex(SeparatorEntry(style.decimalSep));
  }
  fillSamples(linearPrec, LinearPrecisionSamples(style.linearUnit), style.linearPrec);
  fillSamples(angularPrec, AngularPrecisionSamples(style.angularUnit), style.angularPrec);
  // The lists act at once, before OK.
  QObject::connect(linear, &QComboBox::currentIndexChanged, &page, [&](int i) {
    if (i < 0 || locked) return;
    style.linearUnit = i + 1;
    // The precision number survives a change of format and takes on the new list's meaning:
    // precision 4 shows as "0.0000" in decimal and as "0 1/16" in fractions.
    fillSamples(linearPrec, LinearPrecisionSamples(style.linearUnit), style.linearPrec);
  });
  QObject::connect(linearPrec, &QComboBox::currentIndexChanged, &page, [&](int i) {
    if (i >= 0 && !locked) style.linearPrec = i;
  });
  QObject::connect(separator, &QComboBox::currentIndexChanged, &page, [&](int i) {
    // An index of -1 needs no test here, since SeparatorOf turns it into a period.
    if (!locked) style.decimalSep = SeparatorOf(i);
  });
  QObject::connect(angular, &QComboBox::currentIndexChanged, &page, [&](int i) {
    if (i < 0 || locked) return;
    style.angularUnit = i;
    // As with the linear list, the samples are replaced and the same precision number is selected
    // in them.
    fillSamples(angularPrec, AngularPrecisionSamples(style.angularUnit), style.angularPrec);
  });
  QObject::connect(angularPrec, &QComboBox::currentIndexChanged, &page, [&](int i) {
    if (i >= 0 && !locked) style.angularPrec = i;
  });
  page.SetConfirm([&] {
    if (locked) return true;
    style.roundOff = FieldValue(round);
    // Each part is limited to 11 characters, but JoinAffix also cuts the whole to 15, so a long
    // prefix shortens the suffix: "R" and "mm" are stored as "R<>mm".
    style.affix = JoinAffix(pre->text().left(11).toStdU16String(), suf->text().left(11).toStdU16String());
    style.measureScale = FieldValue(measure);
    style.overallScale = FieldValue(overall);
    style.linearFlags = linearZeros->isChecked() ? (style.linearFlags | 0x8) : (style.linearFlags & ~0x8);
    style.angularFlags = angularZeros->isChecked() ? (style.angularFlags | 0x2) : (style.angularFlags & ~0x2);
    return true;
  });
  return page.Run() == kEndOk;
}

namespace {

class DimStylesWidget : public GxEngineDialog {
 public:
  // Builds the controls first, connects them next and fills the list last, so that Fill finds
  // every label, button and the preview in place.
  DimStylesWidget(GxWindow& window, DimStylesModel& model, GxDrawing& drawing)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 2006, 17, &PlaceOf(2006)), model_(model),
        drawing_(drawing) {
    SetCloseCode(0);
    setWindowTitle(Text(u"DG_DIMSTYLE"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("102"));
    list_->setItemDelegate(new DimStyleItemPainter(list_));
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("107"));
    kind_->addItems({QStringLiteral("Preview: Mix"), QStringLiteral("Preview: Linear"),
                     QStringLiteral("Preview: Angular"), QStringLiteral("Preview: Radius"),
                     QStringLiteral("Preview: Ordinate"), QStringLiteral("Preview: Leader")});
    // Set before the list is connected, so restoring the last kind does not draw a preview yet.
    kind_->setCurrentIndex(PreviewKind());
    auto* preview = new PreviewFrame(this, 0.95);
    preview->setObjectName(QStringLiteral("109"));
    preview->setMinimumSize(200, 120);
    // The samples are drawn in a separate drawing owned by this object; the frame only displays
    // them.
    preview_ = std::make_unique<DimStylePreview>(preview, drawing);
    auto* currentLabel = new QLabel(Text(u"DG_DS_CURRENT"), this);
    currentLabel->setObjectName(QStringLiteral("105"));
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("106"));
    QPushButton* add = AddButton(110, u"DG_NEW");
    del_ = AddButton(111, u"DG_DELETE");
    QPushButton* setCur = AddButton(112, u"DG_DS_SETCUR");
    rename_ = AddButton(113, u"DG_RENAME");
    auto* geometry = new QPushButton(QStringLiteral("Geometry"), this);
    geometry->setObjectName(QStringLiteral("114"));
    auto* text = new QPushButton(QStringLiteral("Text"), this);
    text->setObjectName(QStringLiteral("115"));
    auto* units = new QPushButton(QStringLiteral("Units"), this);
    units->setObjectName(QStringLiteral("116"));
    QPushButton* ok = AddButton(1, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    // Removes whatever the button was already connected to on this dialog, so that Cancel ends
    // with 0 through the one handler below and nothing else.
    disconnect(cancel, nullptr, this, nullptr);
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
    QPushButton* help = AddButton(9, u"DG_HELP");

    auto* left = new QVBoxLayout;
    left->addWidget(list_);
    auto* curRow = new QHBoxLayout;
    curRow->addWidget(currentLabel);
    curRow->addWidget(current_, 1);
    left->addLayout(curRow);
    auto* right = new QVBoxLayout;
    right->addWidget(kind_);
    right->addWidget(preview, 1);
    for (QPushButton* b : {add, del_, setCur, rename_, geometry, text, units}) right->addWidget(b);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      // While the list is being filled its row signals do not stand for a user choice. The range
      // test covers an empty list, whose row is -1.
      if (filling_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
      model_.Select(rows_[static_cast<std::size_t>(row)]);
      ShowLabels();
      RefreshPreview();
    });
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int i) {
      // The kind is remembered for the next opening, except under the lock.
      if (i >= 0 && !model_.Locked()) PreviewKind() = i;
      RefreshPreview();
    });
    connect(add, &QPushButton::clicked, this, [this] {
      // When the model refuses, the list is left as it is; otherwise Fill shows the new style and
      // selects it.
      if (model_.New()) Fill();
    });
    connect(del_, &QPushButton::clicked, this, [this] {
      if (model_.Delete()) Fill();
    });
    connect(setCur, &QPushButton::clicked, this, [this] {
      // Making a style current changes neither the rows nor the selection, so updating the labels
      // is enough.
      if (model_.MakeCurrent()) ShowLabels();
    });
    connect(rename_, &QPushButton::clicked, this, [this] { Rename(); });
    // Opens one of the three page functions on the selected style and redraws the samples when it
    // ends with OK. The connections below copy this lambda, because the local goes away with the
    // constructor while the buttons live on.
    auto page = [this](bool (*open)(QWidget*, GxDrawing&, GxDbDimStyle&)) {
      if (GxDbDimStyle* s = model_.Selected(); s && open(this, drawing_, *s)) RefreshPreview();
    };
    connect(geometry, &QPushButton::clicked, this, [page] { page(&DlgDimStyleGeometry); });
    connect(text, &QPushButton::clicked, this, [page] { page(&DlgDimStyleText); });
    connect(units, &QPushButton::clicked, this, [page] { page(&DlgDimStyleUnits); });
    Fill();
    HideHelpWithoutHost({1, 2});
  }

  // Index into the kind list, shared by all managers the program opens, so the choice outlasts a
  // single dialog. Its values have to follow the order of DimPreviewKind, to which RefreshPreview
  // casts it.
  static int& PreviewKind() {
    static int kind = 0;
    return kind;
  }

 private:
  // Rebuilds the list from the model and brings selection, labels and preview into line with it.
  // It is called after each change that can alter names, order or the set of styles.
  void Fill() {
    // Clearing and refilling move the current row, and the row handler would otherwise select
    // styles in the model along the way.
    filling_ = true;
    rows_ = model_.Rows();
    list_->clear();
    int selected = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      auto* item = new QListWidgetItem(QString::fromStdU16String(rows_[i]->GetDisplayName()), list_);
      item->setData(kDimStyleCountRole, QString::fromStdU16String(IntText(rows_[i]->useCount)));
      if (rows_[i] == model_.Selected()) selected = static_cast<int>(i);
    }
    // The selected style may be missing from the rows, for instance when it is erased or there was
    // none. The first row then becomes the selection in the model too, so that list and model
    // agree.
    if (selected < 0 && !rows_.empty()) {
      selected = 0;
      model_.Select(rows_.front());
    }
    list_->setCurrentRow(selected);
    filling_ = false;
    // The row handler was silenced above, so its two updates are made here.
    ShowLabels();
    RefreshPreview();
  }

  void RefreshPreview() {
    // Under the lock the kind stays as it was, and so does the preview.
    preview_->Show(model_.Selected(), static_cast<DimPreviewKind>(PreviewKind()));
  }

  void ShowLabels() {
    current_->setText(QString::fromStdU16String(model_.CurrentName()));
    // Only the standard style disables the buttons. Current or used styles leave Delete enabled,
    // and the model refuses them.
    const bool standard = model_.Selected() && (model_.Selected()->flags & kRecStandard);
    del_->setEnabled(!standard);
    rename_->setEnabled(!standard);
  }

  // Asks for a name until it is accepted, refused or the prompt is cancelled. A duplicate brings a
  // warning and another prompt.
  void Rename() {
    GxDbDimStyle* s = model_.Selected();
    if (!s || model_.Locked()) return;
    // Declared outside the loop, so after a duplicate the prompt opens again with the text last
    // typed.
    std::u16string name = s->Name();
    const std::u16string title = GetLangStr(u"DG_DS_RENAME");
    while (DlgInputText(this, -1, -1, title, GetLangStr(u"DG_DS_NEWNAME"), name, 255)) {
      // A refusal ends the loop just as success does; only a duplicate asks again.
      if (model_.Rename(name) != DimStylesModel::RenameResult::kDuplicate) break;
      MessageBoxService().Show(this, GetLangStr(u"DG_DS_DUPNAME"), title, kMbOk | kMbIconWarning);
    }
    // A new name can move the style within the sorted list, so the rows are read again.
    Fill();
  }

  DimStylesModel& model_;
  GxDrawing& drawing_;
  QListWidget* list_;
  QComboBox* kind_;
  QLabel* current_;
  QPushButton* del_;
  QPushButton* rename_;
  // Matches the list widget row for row; the row handler uses the row number as an index here, so
  // both must be refilled together.
  std::vector<GxDbDimStyle*> rows_;
  // As a member it is destroyed before Qt deletes the child widgets, so its destructor can still
  // reach the preview frame to take the block off it.
  std::unique_ptr<DimStylePreview> preview_;
  bool filling_ = false;
};

}  // namespace

bool DimStylesDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  // Without a drawing or without widgets the call ends here, before events are switched off, so
  // there is nothing to restore.
  if (!drawing || !gx::WidgetsAvailableFor("dimension styles")) return false;
  // The former setting is kept and put back at the end, so a caller that already had events off
  // finds them still off.
  const int events = gxEventsEnable(0);
  // Must come before the dialog: the counts appear beside the names and decide whether a style may
  // be deleted.
  drawing->CountUsage();
  DimStylesModel model(*drawing);
  // Every command acts on the styles at once and stays on Cancel: what the session
  // changed is one undo step.
  TableSessionStep step(*drawing, {&drawing->DimStyles()});
  int code = 0;
  {
    // The inner block destroys the dialog, and its preview with it, before the undo step is
    // recorded.
    DimStylesWidget dialog(window, model, *drawing);
    code = dialog.Run();
  }
  // Runs whatever the closing code was, because changes already made in the dialog are kept on
  // Cancel as well.
  step.Record();
  window.Redraw();
  window.TakeFocus();
  gxEventsEnable(events);
  // False means the dialog was not closed with OK; it does not mean that the styles are unchanged.
  return code == kEndOk;
}

}  // namespace gx::dlg
