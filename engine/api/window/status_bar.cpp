// The host's status bar: a strip of text cells in a child widget of the host,
// with its look set through properties 501-507.

#include "engine/api/window/status_bar.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/ui_exports.h"
#include "engine/api/window/window_api.h"
#include "engine/core/object_registry.h"

namespace {

QColor ToQColor(GxRgb c) { return QColor(RgbRed(c), RgbGreen(c), RgbBlue(c)); }

// A font given by its face and a height as the system takes it: a negative height is
// the characters' own height, a positive one the whole cell including the leading.
QFont CellFont(const std::u16string& face, int height) {
  QFont font(QString::fromStdU16String(face));
  font.setPixelSize(std::max(1, std::abs(height)));
  if (height > 0) {
    const int cell = QFontMetrics(font).height();
    if (cell > 0 && cell != height) font.setPixelSize(std::max(1, height * height / cell));
  }
  return font;
}

// Paints the cells of its bar; the bar outlives it or takes it along.
class StatusBarWidget : public QWidget {
 public:
  StatusBarWidget(GxStatusBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    setObjectName(QStringLiteral("QVStatusBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Drawn off the screen and put up in one copy, so frequent texts do not flicker.
    const int w = bar_->width;
    const int h = bar_->height;
    QImage picture(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    picture.fill(ToQColor(bar_->background));
    QPainter p(&picture);
    std::vector<GxStatusBar::Cell>& cells = bar_->cells;
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
      // A cell runs up to one pixel before the next; a next cell to its left leaves
      // it open (the unsigned width is then far above the limit).
      const unsigned gap = static_cast<unsigned>(cells[i + 1].left - cells[i].left - 1);
      if (cells[i].width == 0 && gap < 2000) cells[i].width = static_cast<int>(gap);
    }
    p.setPen(ToQColor(bar_->frameColor));
    const QPoint frame[5] = {{1, 1}, {w - 2, 1}, {w - 2, h - 3}, {1, h - 3}, {1, 1}};
    p.drawPolyline(frame, 5);
    for (const GxStatusBar::Cell& c : cells)
      if (c.width != 0) p.drawLine(c.left + c.width, 1, c.left + c.width, h - 3);
    const bool custom = !bar_->fontFace.empty() && bar_->fontHeight != 0;
    const QFont font = custom ? CellFont(bar_->fontFace, bar_->fontHeight) : QApplication::font();
    const int y = !custom ? 5 : bar_->textOffset > h - 5 ? 0 : bar_->textOffset;
    p.setFont(font);
    const int ascent = QFontMetrics(font).ascent();
    for (const GxStatusBar::Cell& c : cells) {
      const int cellWidth = c.width != 0 ? c.width : w - c.left - 2;
      p.setClipRect(QRect(c.left, 2, std::max(0, cellWidth - 2), std::max(0, h - 4)));
      p.setPen(ToQColor(bar_->textColor));
      // The text's top at y, as the system draws it.
      p.drawText(c.left + 5, y + ascent, QString::fromStdU16String(c.text));
      p.setClipping(false);
    }
    p.end();
    QPainter screen(this);
    // A widget the host made larger than the bar's size shows the background there.
    if (width() > w || height() > h) screen.fillRect(rect(), ToQColor(bar_->background));
    screen.drawImage(0, 0, picture);
  }

 private:
  GxStatusBar* bar_;
};

GxStatusBar* Bar(GXHANDLE handle) {
  return static_cast<GxStatusBar*>(gx::ResolveHandle(gx::ObjectKind::kStatusBar, handle));
}

QWidget* WidgetOf(const GxStatusBar& bar) { return static_cast<QPointer<QWidget>*>(bar.widget)->data(); }

}  // namespace

GxStatusBar::GxStatusBar() {
  const QColor face = QApplication::palette().color(QPalette::Button);
  background = MakeRgb(face.red(), face.green(), face.blue());
  widget = new QPointer<QWidget>();
  gx::RegisterObject(gx::ObjectKind::kStatusBar, this);
}

GxStatusBar::~GxStatusBar() {
  gx::UnregisterObject(gx::ObjectKind::kStatusBar, this);
  marker = 0;
  auto* slot = static_cast<QPointer<QWidget>*>(widget);
  // The bar's window goes with the record, so it never paints a freed record.
  delete slot->data();
  delete slot;
}

namespace gx {

int GetStatusBarProp(void* handle, int id, int type) {
  (void)type;
  const GxStatusBar* b = Bar(handle);
  if (!b) return 0;
  GxPropRegister& reg = PropRegister();
  switch (id) {
    case 501: reg.intValue = b->height; return 1;
    case 502: reg.SetText(b->fontFace); return 1;
    case 503: reg.intValue = b->fontHeight; return 1;
    case 504: reg.intValue = b->textOffset; return 1;
    case 505: reg.intValue = static_cast<int>(b->textColor); return 1;
    case 506: reg.intValue = static_cast<int>(b->background); return 1;
    case 507: reg.intValue = static_cast<int>(b->frameColor); return 1;
    default: return 0;
  }
}

int PutStatusBarProp(void* handle, int id, int type) {
  GxStatusBar* b = Bar(handle);
  if (!b) return 0;
  const GxPropRegister& reg = PropRegister();
  if (id == 502) {
    if (type != kPropString) return 0;
    b->fontFace = std::u16string(reg.Text().substr(0, 31));
    return 1;
  }
  if (type != kPropInt) return 0;
  const int v = reg.intValue;
  switch (id) {
    case 501:
      if (v <= 5) return 0;
      b->height = v;
      return 1;
    case 503:
      if (v == 5) return 0;
      b->fontHeight = v;
      return 1;
    case 504: b->textOffset = v; return 1;
    case 505: b->textColor = static_cast<GxRgb>(v) & 0xFFFFFF; return 1;
    case 506: b->background = static_cast<GxRgb>(v) & 0xFFFFFF; return 1;
    case 507: b->frameColor = static_cast<GxRgb>(v) & 0xFFFFFF; return 1;
    default: return 0;
  }
}

}  // namespace gx

GX_API GXHANDLE gxCreateStatbar(GXHANDLE parent) try {
  GX_ENTRY_GUARD();
  bool ok = false;
  QWidget* owner = parent ? gx::ParentWidget(parent, ok) : nullptr;
  if (!owner) return nullptr;
  auto* bar = new GxStatusBar();
  auto* w = new StatusBarWidget(bar, owner);
  *static_cast<QPointer<QWidget>*>(bar->widget) = w;
  w->resize(bar->width, bar->height);
  w->show();
  return gx::HandleOf(bar);
} GX_EXPORT_CATCH()

GX_API int gxDeleteStatbar(GXHANDLE bar) try {
  GX_ENTRY_GUARD();
  GxStatusBar* b = Bar(bar);
  if (!b) return 0;
  delete b;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxStatbarCell(GXHANDLE bar, int id, int left) try {
  GX_ENTRY_GUARD();
  GxStatusBar* b = Bar(bar);
  if (!b) return 0;
  b->cells.push_back({id, std::max(2, left), 0, {}});
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxStatbarText(GXHANDLE bar, int id, const char16_t* text) try {
  GX_ENTRY_GUARD();
  GxStatusBar* b = Bar(bar);
  if (!b) return 0;
  for (GxStatusBar::Cell& c : b->cells) {
    if (c.id != id) continue;
    c.text = text ? std::u16string(text) : std::u16string();
    return 1;
  }
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxStatbarResize(GXHANDLE bar, int x, int y, int width, int height) try {
  GX_ENTRY_GUARD();
  GxStatusBar* b = Bar(bar);
  if (!b) return 0;
  QWidget* w = WidgetOf(*b);
  if (!w) return 0;
  if (height < 6) height = 23;
  b->width = width;
  b->height = height;
  w->setGeometry(x, y, std::max(1, width), height);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxStatbarRedraw(GXHANDLE bar) try {
  GX_ENTRY_GUARD();
  GxStatusBar* b = Bar(bar);
  if (!b) return 0;
  if (QWidget* w = WidgetOf(*b)) w->update();
  return 1;
} GX_EXPORT_CATCH()
