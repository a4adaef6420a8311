// The host's status bar: a strip of text cells in a child widget of the host,
// with its look set through properties 501-507.

#include "engine/api/window/status_bar.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/ui_exports.h"
#include "engine/api/window/window_api.h"
#include "engine/core/object_registry.h"

namespace {

QColor ToQColor(GxRgb c) { return QColor(RgbRed(c), RgbGreen(c), RgbBlue(c)); }

// Paints the cells of its bar; the bar outlives it or takes it along.
class StatusBarWidget : public QWidget {
 public:
  StatusBarWidget(GxStatusBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    setObjectName(QStringLiteral("QVStatusBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(bar_->background));
    p.setPen(ToQColor(bar_->frameColor));
    p.drawLine(0, 0, width(), 0);
    QFont font = QApplication::font();
    if (!bar_->fontFace.empty() && bar_->fontHeight != 0) {
      font.setFamily(QString::fromStdU16String(bar_->fontFace));
      font.setPixelSize(std::abs(bar_->fontHeight));
    }
    p.setFont(font);
    // The offset only while it leaves room for the text.
    const int top = bar_->textOffset <= height() - 5 ? bar_->textOffset : 0;
    for (std::size_t i = 0; i < bar_->cells.size(); ++i) {
      const GxStatusBar::Cell& c = bar_->cells[i];
      int right = width();
      if (c.width > 0) right = c.left + c.width;
      else if (i + 1 < bar_->cells.size()) right = bar_->cells[i + 1].left;
      p.setPen(ToQColor(bar_->frameColor));
      if (c.left > 2) p.drawLine(c.left - 2, 2, c.left - 2, height() - 2);
      p.setPen(ToQColor(bar_->textColor));
      p.drawText(QRect(c.left, top, std::max(0, right - c.left - 3), height() - top), Qt::AlignLeft | Qt::AlignTop,
                 QString::fromStdU16String(c.text));
    }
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
