/*
 * Runs three modal dialogs over a view window: object snap, magnifier and line array. The object
 * snap dialog edits a copy of the window's snap record and writes it back on OK, while the marker
 * colour and the two sizes go straight into the shared library settings as they are changed. The
 * magnifier dialog collects its values in local variables and hands them to the window in one
 * call. After Run each dialog gives the focus back to the window and then tests how it ended.
 */
#include "engine/dialogs/snap_magnifier_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <functional>

#include "engine/api/library_settings.h"
#include "engine/database/engine_context.h"
#include "engine/database/view_settings.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/widget_texts.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/snap_marks.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// Red is in the lowest byte, then green, then blue: 0xFF8040 gives red 64, green 128 and blue 255.
QColor FromRgb(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of FromRgb; the shifts bind tighter than the ors. The colour's alpha is dropped.
std::int32_t ToRgb(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

// A label does not fill its background unless told to, so without the first line the palette
// colour would not show.
void Swatch(QLabel* label, std::int32_t color) {
  label->setAutoFillBackground(true);
  QPalette p = label->palette();
  p.setColor(QPalette::Window, FromRgb(color));
  label->setPalette(p);
}


// An owner-painted control: the view's own marker drawing on a small widget.
class MarkPicture : public QWidget {
 public:
  using Paint = std::function<void(GxPaintDevice&, int width, int height)>;
  // The fixed size keeps the layouts from stretching the picture, so the callback is given the
  // same width and height each time.
  MarkPicture(QWidget* parent, int id, int width, int height, Paint paint) : QWidget(parent), paint_(std::move(paint)) {
    Named(this, id);
    setFixedSize(width, height);
  }

 protected:
  // The painter and the device around it exist for this one event only, so the callback must not
  // keep a reference to the device.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    GxQtPaintDevice dc(p, width(), height());
    paint_(dc, width(), height());
  }

 private:
  // Runs again at each repaint and looks up its values then, so a changed setting needs just an
  // update() call. Whatever it captures by reference must outlive the widget.
  Paint paint_;
};

GxRgb ToGx(const QColor& c) { return MakeRgb(c.red(), c.green(), c.blue()); }

// The mode glyph of a check box: thin and black on the button face.
MarkPicture* ModeGlyph(QWidget* parent, int id, std::uint32_t bit) {
  // The parent is captured for its palette, read at each repaint; it owns this widget and so
  // outlives it. At 18 by 18 the glyph is centred on (9, 9) with size (18 - 6) / 2 = 6.
  return new MarkPicture(parent, id, 18, 18, [parent, bit](GxPaintDevice& dc, int w, int h) {
    dc.FillRect({0, 0, w, h}, ToGx(parent->palette().color(QPalette::Button)));
    DrawSnapGlyph(dc, GxPixel{w / 2, h / 2}, bit, (w - 6) / 2, MakeRgb(0, 0, 0), true);
  });
}

}  // namespace

// Returns true only when the snap record was written back. The marker colour and the sizes may
// have changed even when the result is false.
bool OsnapDialog(GxWindow& window) {
  if (!window.osnapPrm || !gx::WidgetsAvailableFor("object snap")) return false;
  // The boxes and buttons change this copy only, so Cancel needs no undo for the record.
  GxOsnapPrm work = *window.osnapPrm;
  int code = 0;
  {
    // This object lives as long as the inner block. It is gone before the focus, the change notice
    // and the redraw below, and the dialog, declared after it, is destroyed first.
    EventsOff quiet;
    GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 1915, 63, nullptr);
    dialog.SetCloseCode(0);
    dialog.setWindowTitle(Text(u"DG_OSNAP"));
    // While this is true the toggle handlers ignore their signals. It stays true until the first
    // fillBoxes call near the end of the set-up.
    bool filling = true;
    auto* on = static_cast<QCheckBox*>(Named(new QCheckBox(Text(u"DG_OSNAP_ON"), &dialog), 101));
    auto* modes = static_cast<QGroupBox*>(Named(new QGroupBox(Text(u"DG_OSNAP_MODES"), &dialog), 151));
    const std::u16string_view keys[10] = {u"DG_OSNAP_END",   u"DG_OSNAP_MID",   u"DG_OSNAP_CENTER", u"DG_OSNAP_NODE",
                                          u"DG_OSNAP_QUAD",  u"DG_OSNAP_INTER", u"DG_OSNAP_INS",    u"DG_OSNAP_PERP",
                                          u"DG_OSNAP_TANG",  u"DG_OSNAP_NEAR"};
    QCheckBox* boxes[10] = {};
    auto* modeGrid = new QGridLayout(modes);
    // Two columns of five, each box with its glyph on the left. For i = 7 the row is 2, the glyph
    // is in column 2 and the box in column 3, with ids 138 and 118.
    for (int i = 0; i < 10; ++i) {
      boxes[i] = static_cast<QCheckBox*>(Named(new QCheckBox(Text(keys[i]), modes), 111 + i));
      modeGrid->addWidget(ModeGlyph(modes, 131 + i, kSnapBoxBits[i]), i % 5, (i / 5) * 2);
      modeGrid->addWidget(boxes[i], i % 5, (i / 5) * 2 + 1);
      // The index is captured by value because it changes with the loop; the rest are locals of
      // the enclosing block, which last until Run has returned.
      QObject::connect(boxes[i], &QCheckBox::toggled, &dialog, [&, i](bool) {
        // Flipping is enough because fillBoxes has made box and bit agree. Bits that belong to
        // other boxes are left alone.
        if (!filling) work.modes ^= kSnapBoxBits[i];
      });
    }
    // The guard is needed because setChecked also sends toggled. After "select all", for example,
    // each box that turned on would otherwise flip its bit in work.modes and clear it again.
    auto fillBoxes = [&] {
      filling = true;
      on->setChecked(work.on != 0);
      for (int i = 0; i < 10; ++i) boxes[i]->setChecked((work.modes & kSnapBoxBits[i]) != 0);
      filling = false;
    };
    QObject::connect(on, &QCheckBox::toggled, &dialog, [&](bool) {
      // The value is a number rather than a bool: anything but 0 counts as on and becomes 0, and 0
      // becomes 1.
      if (!filling) work.on = work.on ? 0 : 1;
    });
    QPushButton* all = dialog.AddButton(103, u"DG_OSNAP_SELALL");
    QPushButton* none = dialog.AddButton(102, u"DG_OSNAP_CLEAR");
    // In a dialog Qt lets a focused auto-default button take the Enter key; switching that off
    // leaves Enter to OK.
    for (QPushButton* b : {all, none}) b->setAutoDefault(false);
    // Sets the copy first and then brings the boxes into line with it. The second set of modes has
    // no boxes, so it is cleared here without a visible sign.
    QObject::connect(all, &QPushButton::clicked, &dialog, [&] {
      work.modes2 = 0;
      work.modes = kAllSnapModes;
      fillBoxes();
    });
    QObject::connect(none, &QPushButton::clicked, &dialog, [&] {
      work.modes2 = 0;
      work.modes = 0;
      fillBoxes();
    });

    // A reference to the shared settings, not a copy: what is written through it below stays after
    // Cancel.
    LibrarySettings& lib = Library();
    // No variable holds this label; the layout code below finds it again by its id.
    Named(new QLabel(Text(u"DG_OSNAP_MARKCOL"), &dialog), 210);
    auto* colour = static_cast<QLabel*>(Named(new QLabel(&dialog), 211));
    colour->setFixedSize(40, 18);
    Swatch(colour, lib.osnapMarkerColor);
    auto* pick = static_cast<QPushButton*>(Named(new QPushButton(QStringLiteral("<"), &dialog), 212));
    pick->setAutoDefault(false);
    QObject::connect(pick, &QPushButton::clicked, &dialog, [&] {
      const QColor chosen = QColorDialog::getColor(FromRgb(lib.osnapMarkerColor), &dialog);
      // The colour picker returns an invalid colour when it is cancelled; the setting then stays
      // as it is.
      if (!chosen.isValid()) return;
      lib.osnapMarkerColor = ToRgb(chosen);
      Swatch(colour, lib.osnapMarkerColor);
      // The marker preview is created further down, so the handler looks it up by id when the
      // button is clicked.
      dialog.Control(222)->update();
    });
    // The previews show the marker and the aperture as the view draws them.
    const GxRgb background = window.background;
    // The previews capture the window's colours by value but the library settings by reference, so
    // only the latter can change what they draw while the dialog is open.
    const GxRgb foreground = window.foreground;
    auto* markerPreview = new MarkPicture(&dialog, 222, 40, 40, [&lib, background](GxPaintDevice& dc, int w, int h) {
      dc.FillRect({0, 0, w, h}, background);
      const int s = lib.osnapMarkerSize;
      const GxPixel c{w / 2, h / 2};
      // A size of 0 is drawn as a single pixel. The slider cannot produce it, but the setting may
      // hold it when the dialog opens.
      if (s == 0) {
        dc.SetPixel(c.x, c.y, GxRgb(lib.osnapMarkerColor));
        return;
      }
      dc.SetPen({GxRgb(lib.osnapMarkerColor), 1, GxPenStyle::kSolid});
      // The first corner is repeated to close the square. With size 15, the slider's maximum, it
      // runs from 5 to 35 and so fits the 40 pixel picture.
      const GxPixel square[5] = {{c.x - s, c.y - s}, {c.x + s, c.y - s}, {c.x + s, c.y + s}, {c.x - s, c.y + s},
                                 {c.x - s, c.y - s}};
      dc.Polyline(square, 5);
    });
    auto* aperturePreview = new MarkPicture(&dialog, 232, 40, 40, [&lib, background, foreground](GxPaintDevice& dc,
                                                                                                  int w, int h) {
      dc.FillRect({0, 0, w, h}, background);
      dc.SetPen({foreground, 1, GxPenStyle::kSolid});
      DrawApertureBox(dc, GxPixel{w / 2, h / 2}, lib.osnapApertureSize);
    });
    // Builds one group with a preview and a slider bound to a library setting. The setting is
    // passed by reference and captured that way, so the handler writes to the setting itself after
    // this lambda has returned.
    auto slider = [&](int groupId, std::u16string_view key, int id, std::int32_t& value, QWidget* preview) {
      auto* g = static_cast<QGroupBox*>(Named(new QGroupBox(Text(key), &dialog), groupId));
      auto* s = static_cast<QSlider*>(Named(new QSlider(Qt::Horizontal, g), id));
      s->setRange(1, 15);
      // Set before the signal is connected: a size outside 1 to 15 is limited in the slider only,
      // and the setting keeps its value until the bar is moved.
      s->setValue(value);
      // The library's size changes as the bar moves, whatever the dialog's end.
      QObject::connect(s, &QSlider::valueChanged, &dialog, [&value, preview](int v) {
        value = v;
        preview->update();
      });
      auto* row = new QHBoxLayout(g);
      preview->setParent(g);
      row->addWidget(preview);
      row->addWidget(s);
      return g;
    };
    QGroupBox* markerSize = slider(221, u"DG_OSNAP_MARKSIZE", 223, lib.osnapMarkerSize, markerPreview);
    QGroupBox* apertureSize = slider(231, u"DG_OSNAP_APERSIZE", 233, lib.osnapApertureSize, aperturePreview);
    QPushButton* ok = dialog.AddButton(1, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
    QPushButton* help = dialog.AddButton(9, u"DG_HELP");
    // The first fill shows the copied record and ends the filling state; from here on the user's
    // clicks change the copy.
    fillBoxes();

    auto* markerRow = new QHBoxLayout;
    markerRow->addWidget(dialog.Control(210));
    markerRow->addWidget(colour);
    markerRow->addWidget(pick);
    markerRow->addStretch();
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(all);
    selectRow->addWidget(none);
    selectRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(on);
    layout->addWidget(modes);
    layout->addLayout(selectRow);
    layout->addLayout(markerRow);
    layout->addWidget(markerSize);
    layout->addWidget(apertureSize);
    layout->addLayout(buttons);
    code = dialog.Run();
  }
  window.TakeFocus();
  if (code != kEndOk) return false;
  // Reached on OK only. This dialog does not edit oneShot and settings, so they go back as they
  // were when it opened.
  GxOsnapPrm& record = *window.osnapPrm;
  record.modes = work.modes;
  record.modes2 = work.modes2;
  record.on = work.on;
  record.oneShot = work.oneShot;
  record.settings = work.settings;
  // Sent after all fields are written, so whoever is told finds the complete record; the redraw
  // follows.
  record.NotifyChanged();
  window.Redraw();
  return true;
}

// Works on a snapshot of the magnifier's state and calls SetMagnifier only after OK, so a
// cancelled dialog leaves the window's magnifier as it was.
bool MagnifierDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("magnifier")) return false;
  const GxWindow::MagnifierState m = window.Magnifier();
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 2021, 0, nullptr);
  dialog.SetCloseCode(kEndCancel);
  dialog.setWindowTitle(Text(u"DG_MAGPRM"));
  auto* on = static_cast<QCheckBox*>(Named(new QCheckBox(QStringLiteral("Display magnifier window"), &dialog), 101));
  on->setChecked(m.on);
  auto* marker = static_cast<QCheckBox*>(Named(new QCheckBox(QStringLiteral("Display center marker"), &dialog), 108));
  // Bit 0 of the options stands for the centre marker.
  marker->setChecked(m.options & 1);
  auto* width = static_cast<QLineEdit*>(Named(new QLineEdit(QString::number(m.width), &dialog), 103));
  auto* height = static_cast<QLineEdit*>(Named(new QLineEdit(QString::number(m.height), &dialog), 105));
  auto* zoom = static_cast<QComboBox*>(Named(new QComboBox(&dialog), 107));
  for (std::u16string_view key : {u"x 4", u"x 6", u"x 8", u"x 10", u"x 12", u"x 14"}) zoom->addItem(Text(key));
  // The list index is the step itself: step 0 is x 4 and each further step adds 2, so step 3 is x
  // 10. A step outside 0 to 5 shows no selection.
  zoom->setCurrentIndex(m.step >= 0 && m.step <= 5 ? m.step : -1);
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  // The step and the options start from the current state, so parts the user does not change are
  // handed back as they came.
  int step = m.step, w = 0, h = 0;
  bool shown = m.on;
  int options = m.options;
  dialog.SetConfirm([&] {
    // With nothing selected the index is -1; the old step is then kept, even one the list cannot
    // show.
    if (zoom->currentIndex() >= 0) step = zoom->currentIndex();
    shown = on->isChecked();
    // Changes bit 0 and keeps the others: options 6 become 7 with the marker ticked and stay 6
    // without it.
    options = marker->isChecked() ? (options | 1) : (options & ~1);
    ReadInt(width->text().toStdU16String(), w, 5);
    ReadInt(height->text().toStdU16String(), h, 5);
    return true;
  });
  auto* grid = new QGridLayout(&dialog);
  grid->addWidget(on, 0, 0, 1, 2);
  grid->addWidget(Named(new QLabel(Text(u"DG_MAG_W"), &dialog), 102), 1, 0);
  grid->addWidget(width, 1, 1);
  grid->addWidget(Named(new QLabel(Text(u"DG_MAG_H"), &dialog), 104), 2, 0);
  grid->addWidget(height, 2, 1);
  grid->addWidget(Named(new QLabel(QStringLiteral("Zoom value :"), &dialog), 106), 3, 0);
  grid->addWidget(zoom, 3, 1);
  grid->addWidget(marker, 4, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 5, 0, 1, 2);
  const int code = dialog.Run();
  window.TakeFocus();
  if (code != kEndOk) return false;
  window.SetMagnifier(shown, w, h, step, options);
  return true;
}

// Shows the form for a base line and its array, and tells the caller only whether it ended with
// OK.
bool LineMeshDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("line array")) return false;
  GxEngineDialog dialog(static_cast<QWidget*>(window.View()), 2031, 72, nullptr);
  dialog.SetCloseCode(0);
  dialog.setWindowTitle(Text(u"DG_LMESH"));
  auto* basic = static_cast<QGroupBox*>(Named(new QGroupBox(QStringLiteral("Basic Line"), &dialog), 101));
  auto* basicGrid = new QGridLayout(basic);
  // Each pair holds a field's id and its caption. The loop below creates one grid row from each,
  // so the order here is the order on screen.
  const std::pair<int, const char*> basicFields[] = {{102, "X1 :"}, {103, "Y1 :"}, {104, "X1 :"}, {105, "Y1 :"},
                                                     {107, "Offset Left :"}, {109, "Offset Right :"}};
  int row = 0;
  for (const auto& [id, label] : basicFields) {
    basicGrid->addWidget(new QLabel(QString::fromUtf8(label), basic), row, 0);
    // The row number moves on only after the field is placed, so the caption above shares the
    // field's row.
    basicGrid->addWidget(Named(new QLineEdit(basic), id), row++, 1);
  }
  auto* array = static_cast<QGroupBox*>(Named(new QGroupBox(QStringLiteral("Array"), &dialog), 110));
  auto* arrayGrid = new QGridLayout(array);
  const std::pair<int, const char*> arrayFields[] = {{112, "Number of lines :"}, {114, "Angle :"}, {116, "Distance :"}};
  // The second group has a grid of its own, so its rows count from 0 again.
  row = 0;
  for (const auto& [id, label] : arrayFields) {
    arrayGrid->addWidget(new QLabel(QString::fromUtf8(label), array), row, 0);
    arrayGrid->addWidget(Named(new QLineEdit(array), id), row++, 1);
  }
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(basic);
  layout->addWidget(array);
  layout->addLayout(buttons);
  const int code = dialog.Run();
  // Comes before the result is returned, so the view gets the focus after OK and Cancel alike.
  window.TakeFocus();
  return code == kEndOk;
}

}  // namespace gx::dlg
