/*
 * Draws the engine's pixel-based primitives through a QPainter that the caller owns. Pen and brush
 * are kept in engine form and pushed to the painter whenever they change, so the drawing calls
 * simply use what the painter holds; the text colour is applied only while a text is drawn. Lines
 * and outlines go through pixel centres, while rectangles, clips and images use whole pixel edges
 * with right and bottom exclusive. Clip polygons are stacked, and every push needs its matching
 * pop.
 */
#include "engine/view/qt_paint_device.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <vector>

namespace {

QColor ToQColor(GxRgb c, int alpha = 255) { return QColor(RgbRed(c), RgbGreen(c), RgbBlue(c), alpha); }

// Styles without a case of their own are drawn solid.
Qt::PenStyle ToQtStyle(GxPenStyle s) {
  switch (s) {
    case GxPenStyle::kDot: return Qt::DotLine;
    case GxPenStyle::kDashDotDot: return Qt::DashDotDotLine;
    case GxPenStyle::kDash: return Qt::DashLine;
    case GxPenStyle::kDashDot: return Qt::DashDotLine;
    case GxPenStyle::kNull: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// -1 means no fill and 1 to 6 select a pattern. 0 and every other value give a solid fill.
Qt::BrushStyle ToQtBrush(int hatch) {
  switch (hatch) {
    case -1: return Qt::NoBrush;
    case 1: return Qt::HorPattern;
    case 2: return Qt::VerPattern;
    case 3: return Qt::FDiagPattern;
    case 4: return Qt::BDiagPattern;
    case 5: return Qt::CrossPattern;
    case 6: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// GDI pixels are the centres of unit squares; offsetting by half a pixel makes a
// 1-pixel cosmetic line cover exactly the pixels GDI would set.
QPointF Centre(const GxPixel& p) { return QPointF(p.x + 0.5, p.y + 0.5); }

}  // namespace

// Pushes the default pen and brush at once, so that the painter agrees with pen_ and brush_ before
// the first Set call. Antialiasing is off so that lines set whole pixels.
GxQtPaintDevice::GxQtPaintDevice(QPainter& painter, int width, int height)
    : p_(painter), width_(width), height_(height) {
  p_.setRenderHint(QPainter::Antialiasing, false);
  p_.setBackgroundMode(Qt::TransparentMode);
  ApplyPen();
  ApplyBrush();
}

GxQtPaintDevice::~GxQtPaintDevice() = default;

void GxQtPaintDevice::ApplyPen() {
  // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any transform. Widths of 0 and
  // 1 both end up there; wider pens keep their width and get round caps below.
  QPen pen(ToQColor(pen_.color), pen_.width <= 1 ? 0 : pen_.width, ToQtStyle(pen_.style), Qt::FlatCap, Qt::MiterJoin);
  if (pen_.width > 1) pen.setCapStyle(Qt::RoundCap);
  p_.setPen(pen);
}

void GxQtPaintDevice::ApplyBrush() {
  // Alpha applies to solid fills only (hatch 0); patterns are drawn opaque.
  p_.setBrush(QBrush(ToQColor(brush_.color, brush_.hatch == 0 ? brush_.alpha : 255), ToQtBrush(brush_.hatch)));
}

void GxQtPaintDevice::SetPen(const GxPen& pen) {
  pen_ = pen;
  ApplyPen();
}

void GxQtPaintDevice::SetBrush(const GxBrush& brush) {
  brush_ = brush;
  ApplyBrush();
}

// On any other paint engine kNotXorPen falls back to ordinary painting, so drawing something twice
// does not remove it there.
void GxQtPaintDevice::SetRasterOp(GxRasterOp op) {
  // The inverting operation exists only on the raster paint engine (images).
  if (op == GxRasterOp::kNotXorPen && p_.paintEngine() && p_.paintEngine()->type() == QPaintEngine::Raster) {
    p_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  } else {
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

// In opaque mode Qt fills the gaps of dashed lines and hatch patterns with this colour; otherwise
// they let the picture show through.
void GxQtPaintDevice::SetBackground(GxRgb color, bool opaque) {
  p_.setBackground(QBrush(ToQColor(color)));
  p_.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
}

// Replaces the current clip instead of narrowing it, and null switches clipping off. The right and
// bottom edges are exclusive: left 10 and right 20 clip to columns 10 to 19.
void GxQtPaintDevice::SetClip(const GxPixelRect* rect) {
  if (rect) {
    p_.setClipRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
  } else {
    p_.setClipping(false);
  }
}

void GxQtPaintDevice::PushClipPolygon(const GxPixel* pts, int count) {
  // The old state must be saved before the clip changes. The flag is kept beside the region
  // because an empty region alone could not tell "no clipping" from "everything clipped away".
  clips_.emplace_back(p_.hasClipping(), p_.clipRegion());
  QPolygon poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly.append(QPoint(pts[i].x, pts[i].y));
  const QRegion region(poly, Qt::OddEvenFill);
  // Nested polygons only narrow the visible area; without an earlier clip the polygon becomes the
  // clip itself.
  p_.setClipRegion(region, p_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void GxQtPaintDevice::PopClip() {
  if (clips_.empty()) return;
  const auto [had, region] = clips_.back();
  clips_.pop_back();
  if (had) {
    p_.setClipRegion(region);
  } else {
    p_.setClipping(false);
  }
}

void GxQtPaintDevice::Polyline(const GxPixel* pts, int count) {
  if (count < 2 || pen_.style == GxPenStyle::kNull) return;
  // Reused between calls to save an allocation per polyline, and kept per thread because devices
  // may paint on several threads at once.
  thread_local std::vector<QPointF> buf;
  buf.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) buf[static_cast<std::size_t>(i)] = Centre(pts[i]);
  // A line whose two ends fall on the same pixel has no length, so it is drawn as a point to leave
  // a mark.
  if (count == 2 && pts[0] == pts[1]) {
    p_.drawPoint(buf[0]);
    return;
  }
  p_.drawPolyline(buf.data(), count);
}

void GxQtPaintDevice::PolyPolyline(const GxPixel* pts, const int* counts, int polylines) {
  // One drawPolyline per item measured faster than one drawLines for all
  // segments once polylines have more than a couple of points.
  for (int i = 0; i < polylines; ++i) {
    Polyline(pts, counts[i]);
    // Advances even when Polyline skipped the item as too short, otherwise all later items would
    // read the wrong points.
    pts += counts[i];
  }
}

void GxQtPaintDevice::Polygon(const GxPixel* pts, int count) {
  if (count < 2) return;
  QPolygonF poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly << Centre(pts[i]);
  // Filled with the current brush and outlined with the current pen. Under the odd-even rule,
  // areas the outline covers twice stay empty.
  p_.drawPolygon(poly, Qt::OddEvenFill);
}

// All rings go into one path, so the odd-even rule turns a ring inside another into a hole.
// Filling them one by one would paint over the holes.
void GxQtPaintDevice::FillPath(const GxPixel* pts, const int* counts, int rings, bool outline) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (int r = 0; r < rings; ++r) {
    const int n = counts[r];
    if (n > 0) {
      path.moveTo(Centre(pts[0]));
      for (int i = 1; i < n; ++i) path.lineTo(Centre(pts[i]));
      path.closeSubpath();
    }
    pts += n;
  }
  p_.fillPath(path, p_.brush());
  if (outline) p_.strokePath(path, p_.pen());
}

void GxQtPaintDevice::Ellipse(const GxPixelRect& box, bool filled) {
  // Right and bottom are exclusive, hence the -1: a box from 0 to 10 gives an outline from 0.5 to
  // 9.5, through the centres of pixels 0 and 9.
  const QRectF r(box.left + 0.5, box.top + 0.5, box.right - box.left - 1, box.bottom - box.top - 1);
  if (filled) {
    p_.drawEllipse(r);
  } else {
    // Only the painter's brush is swapped; brush_ stays as it is, so the painter's brush must be
    // put back to match it.
    const QBrush keep = p_.brush();
    p_.setBrush(Qt::NoBrush);
    p_.drawEllipse(r);
    p_.setBrush(keep);
  }
}

// A one-pixel fill leaves the current pen and brush alone, yet still obeys the clip and the raster
// operation.
void GxQtPaintDevice::SetPixel(int x, int y, GxRgb color) { p_.fillRect(QRect(x, y, 1, 1), ToQColor(color)); }

void GxQtPaintDevice::FillRect(const GxPixelRect& rect, GxRgb color) {
  p_.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), ToQColor(color));
}

void GxQtPaintDevice::Text(int x, int y, std::u16string_view text, const GxFontSpec& font) {
  // Fonts need the application object; without one (a bare worker program) texts
  // are left out rather than aborting the whole picture.
  if (!QGuiApplication::instance()) return;
  const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  // Font, pen and transform all change below. The matching restore brings back the pen that later
  // lines rely on.
  p_.save();
  QFont f = p_.font();
  if (font.heightPx > 0) f.setPixelSize(font.heightPx);
  if (!font.face.empty()) f.setFamily(QString::fromUtf16(font.face.data(), static_cast<qsizetype>(font.face.size())));
  // A requested average character width becomes a stretch against the face's own
  // average width at that size.
  if (font.widthPx > 0 && font.heightPx > 0) {
    const double natural = QFontMetricsF(f).averageCharWidth();
    const double base = natural > 0.0 ? natural : font.heightPx / 2.0;
    // The stretch is a percentage: a requested width of 6 against a natural 8 gives 75.5, cut to
    // 75. The clamp keeps it in the range Qt accepts.
    f.setStretch(std::clamp(static_cast<int>(100.0 * font.widthPx / base + 0.5), 1, 4000));
  }
  p_.setFont(f);
  p_.setPen(ToQColor(textColor_));
  p_.translate(x, y);
  // The angle is in radians and counter-clockwise, while Qt turns clockwise in degrees, hence the
  // minus sign.
  if (font.angle != 0.0) p_.rotate(-font.angle * 180.0 / 3.14159265358979323846);
  // Measured after the stretch is set, so the alignment offsets fit the text as drawn. They apply
  // in the rotated system, which keeps the anchor at x, y for any angle.
  const QFontMetrics fm(f);
  const int w = fm.horizontalAdvance(s);
  double dx = 0;
  if (font.align & kTextCenter) dx = -w / 2.0;
  // Later flags win: right overrides centre, and bottom overrides baseline below.
  if (font.align & kTextRight) dx = -w;
  double dy = fm.ascent();  // top by default
  if (font.align & kTextBaseline) dy = 0;
  if (font.align & kTextBottom) dy = -fm.descent();
  p_.drawText(QPointF(dx, dy), s);
  p_.restore();
}

GxPixel GxQtPaintDevice::TextSize(std::u16string_view text, const GxFontSpec& font) const {
  if (!QGuiApplication::instance()) return GxPaintDevice::TextSize(text, font);
  QFont f = p_.font();
  if (font.heightPx > 0) f.setPixelSize(font.heightPx);
  const QFontMetrics fm(f);
  // The height is that of a whole font line, whatever characters the text contains.
  return {fm.horizontalAdvance(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))), fm.height()};
}

void GxQtPaintDevice::DrawImage(const GxImageView& image, const GxPixelRect& dest) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return;
  // QImage wraps the caller's pixels without copying them, so they need to stay valid only during
  // this call. The stride is given in pixels and QImage wants bytes, hence the 4.
  const QImage img(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height,
                   image.stridePixels * 4, QImage::Format_ARGB32);
  p_.drawImage(QRect(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top), img);
}
