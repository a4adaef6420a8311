/*
 * Paints the small toolbar and cell pictures on first request and caches them by number.
 * DialogPicture looks a number up and, on a miss, asks PicMake, which picks the size, the
 * background and the painter. PicCell and PicTool prepare the image and run that painter with the
 * number, so one painter can serve a group of related pictures. The painters combine shared shapes
 * and colours, and later strokes cover earlier ones, so the drawing order is part of each picture.
 */
#include "engine/dialogs/dialog_pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <map>

namespace gx::dlg {

namespace {

// The shared palette: a full-strength edge and fill for records in use, a pale pair for unused
// ones, and green and red for the marks.
const QColor kPicEdge(40, 40, 40);
const QColor kPicLayerFill(64, 128, 192);
const QColor kPicPaleFill(206, 218, 232);
const QColor kPicPaleEdge(150, 160, 172);
const QColor kPicGreen(0, 150, 0);
const QColor kPicRed(210, 0, 0);

// A sheet seen at a slant: the picture of a layer.
void PicSheet(QPainter& p, qreal x, qreal y, qreal w, qreal h, const QColor& fill, const QColor& edge) {
  // The top edge is shifted 3 pixels right of the bottom one. For x = 1.5 and w = 13 the top runs
  // from 4.5 to 14.5 and the bottom from 1.5 to 11.5, so both are 10 long.
  const QPolygonF sheet({QPointF(x + 3, y), QPointF(x + w, y), QPointF(x + w - 3, y + h), QPointF(x, y + h)});
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  p.drawPolygon(sheet);
}

// Two sheets, the second starting at 6.5 where the first ends (1.5 + 5). The upper one is
// lightened by 130 percent to separate them; the pale variant uses 100, which adds no lightening.
void PicLayer(QPainter& p, bool pale) {
  const QColor fill = pale ? kPicPaleFill : kPicLayerFill;
  const QColor edge = pale ? kPicPaleEdge : kPicEdge;
  PicSheet(p, 1.5, 1.5, 13, 5, fill.lighter(pale ? 100 : 130), edge);
  PicSheet(p, 1.5, 6.5, 13, 5, fill, edge);
}

// A page: the picture of a layout or linetype record.
void PicPage(QPainter& p, bool pale) {
  p.setPen(QPen(pale ? kPicPaleEdge : kPicEdge, 1));
  p.setBrush(pale ? kPicPaleFill : kPicLayerFill);
  // Half-pixel coordinates centre a pen of width 1 on a pixel, so antialiasing does not smear the
  // edge over two. The other outlines here do the same.
  p.drawRect(QRectF(3.5, 1.5, 9, 11));
  p.setPen(QPen(pale ? QColor(240, 244, 250) : QColor(230, 240, 255), 1));
  // Gives three rules, at 4.5, 7.5 and 10.5, inside the page that ends at 12.5.
  for (int y = 4; y <= 10; y += 3) p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
}

// A style swatch: a tile holding a sample stroke of text above a rule, the picture
// of a point or text style.
void PicSwatch(QPainter& p, bool pale) {
  const QColor edge = pale ? kPicPaleEdge : kPicEdge;
  p.setPen(QPen(edge, 1));
  p.setBrush(pale ? QColor(246, 240, 222) : QColor(255, 236, 170));
  p.drawRoundedRect(QRectF(1.5, 1.5, 12, 11), 2, 2);
  // An A made of strokes and a dot beside it: a label and its point.
  p.setPen(QPen(pale ? kPicPaleFill.darker(115) : kPicLayerFill, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(3.5, 10), QPointF(6.5, 3.5), QPointF(9.5, 10)}));
  // At this height the legs of the A are at about x = 4.65 and 8.35, so the bar ends just inside
  // them.
  p.drawLine(QPointF(4.8, 7.5), QPointF(8.2, 7.5));
  p.fillRect(QRectF(10.5, 8.5, 2, 2), pale ? kPicPaleEdge : kPicRed);
}

// dx and dy move the mark and s scales both its points and its pen. The toolbar's call with 6, 6,
// 0.65 puts the corner at (9.9, 12.825) and the tip at (14.45, 7.625), within a 16 x 15 picture.
void PicCheck(QPainter& p, qreal dx = 0, qreal dy = 0, qreal s = 1) {
  p.setPen(QPen(kPicGreen, 2.4 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(dx + 3 * s, dy + 7 * s), QPointF(dx + 6 * s, dy + 10.5 * s),
                            QPointF(dx + 13 * s, dy + 2.5 * s)}));
}

void PicCross(QPainter& p, qreal x0, qreal y0, qreal x1, qreal y1) {
  p.setPen(QPen(kPicRed, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
  p.drawLine(QPointF(x1, y0), QPointF(x0, y1));
}

// r is half the arm length and the arms are 2 thick. Centre (12, 11) with r = 3.5 spans 8.5 to
// 15.5 across and 7.5 to 14.5 down.
void PicPlus(QPainter& p, const QColor& c, qreal cx, qreal cy, qreal r) {
  p.fillRect(QRectF(cx - r, cy - 1, 2 * r, 2), c);
  p.fillRect(QRectF(cx - 1, cy - r, 2, 2 * r), c);
}

void PicBulb(QPainter& p, const QColor& glass) {
  p.setPen(QPen(kPicEdge, 1));
  p.setBrush(glass);
  p.drawEllipse(QRectF(1.5, 0.5, 9, 9));
  p.setBrush(QColor(170, 170, 170));
  p.drawRect(QRectF(3.5, 9.5, 5, 3));
  p.drawLine(QPointF(4.5, 13.5), QPointF(7.5, 13.5));
}

void PicLock(QPainter& p, bool closed) {
  p.setPen(QPen(QColor(90, 90, 90), 2));
  // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock, so 0 and 180
  // * 16 draw the upper half of the ellipse.
  p.setBrush(Qt::NoBrush);
  // The shackle: down into the body when closed, swung up and aside when open.
  if (closed) p.drawArc(QRectF(5, 1, 8, 10), 0, 180 * 16);
  else p.drawArc(QRectF(9, 0, 8, 8), 0, 180 * 16);
  if (closed) {
    p.drawLine(QPointF(5, 6), QPointF(5, 7));
    p.drawLine(QPointF(13, 6), QPointF(13, 7));
  } else {
    // Just the right leg is extended, and at x = 17 it stays clear of the body, whose right edge
    // is 14.5; the left end stops at y = 4, above the body's top at 6.5.
    p.drawLine(QPointF(17, 4), QPointF(17, 6));
  }
  // The body comes after the shackle so that it covers the ends of the closed legs.
  p.setPen(QPen(kPicEdge, 1));
  p.setBrush(QColor(220, 170, 0));
  p.drawRect(QRectF(3.5, 6.5, 11, 7));
  p.fillRect(QRectF(8, 9, 2, 3), kPicEdge);
}

void PicPrinter(QPainter& p, bool refused) {
  p.setPen(QPen(kPicEdge, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 0.5, 7, 5));
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(QRectF(1.5, 4.5, 15, 6));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 9.5, 7, 3));
  p.fillRect(QRectF(13, 6, 2, 1), kPicGreen);
  if (refused) {
    p.setPen(QPen(kPicRed, 1.6));
    // The brush is still white from the paper; without clearing it the ellipse would paint over
    // the printer instead of ringing it.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8.5, 4.5, 8.5, 8.5));
    p.drawLine(QPointF(10, 11.5), QPointF(15.5, 6));
  }
}

// The marker before a font's name: two overlapping T letters for a TrueType font,
// a stroked A (the font is made of strokes) for a vector font.
void PaintFontKind(QPainter& p, int id) {
  const auto letterT = [&p](int x, int y, const QColor& colour) {
    p.fillRect(x, y, 8, 2, colour);
    p.fillRect(x + 3, y, 2, 9, colour);
  };
  if (id == kPicFontTrueType) {
    // The letters are whole-pixel rectangles and need no smoothing. The second one ends at pixel
    // 13 in both directions, inside the 15 x 15 picture.
    p.setRenderHint(QPainter::Antialiasing, false);
    letterT(1, 1, QColor(128, 128, 128));
    letterT(6, 5, QColor(0, 0, 160));
  } else {
    p.setPen(QPen(QColor(160, 0, 0), 1.5));
    p.drawPolyline(QPolygonF({QPointF(2, 13.5), QPointF(7.5, 1.5), QPointF(13, 13.5)}));
    p.drawLine(QPointF(4.5, 9), QPointF(10.5, 9));
  }
}

// A cell picture: opaque, as the cell copies it 1:1.
QPixmap PicCell(int w, int h, void (*paint)(QPainter&, int), int id) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so the fill is needed for defined content as well as
  // for opacity.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, id);
  // Painting must be finished before the image is read for the conversion to a pixmap.
  p.end();
  return QPixmap::fromImage(image);
}

// A picture over what lies below it: a toolbar picture (16 x 15 on the button's
// face) or a font kind (15 x 15 on the row).
QPixmap PicTool(void (*paint)(QPainter&, int), int id, int w = 16, int h = 15) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  // Starts fully transparent, so whatever the painter leaves untouched lets the background
  // through.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, id);
  p.end();
  return QPixmap::fromImage(image);
}

void PaintStatus(QPainter& p, int id) {
  switch (id) {
    case kPicLayerUsed: PicLayer(p, false); return;
    case kPicLayerUnused: PicLayer(p, true); return;
    case kPicLayerCurrentMark:
    case kPicRecordCurrent: PicCheck(p); return;
    // The cross goes on after the layer, otherwise the sheets would hide it.
    case kPicLayerDeleted: PicLayer(p, false); PicCross(p, 4, 3, 12, 11); return;
    case kPicRecordDeleted: PicCross(p, 4, 3, 12, 11); return;
    case kPicRecordUsed: PicPage(p, false); return;
    case kPicRecordUnused: PicPage(p, true); return;
    case kPicStyleUsed: PicSwatch(p, false); return;
    case kPicStyleUnused: PicSwatch(p, true); return;
    case kPicStyleCurrentMark: PicCheck(p); return;
    case kPicStyleDeleted: PicSwatch(p, false); PicCross(p, 4, 3, 12, 11); return;
    case kPicVpOverride: PicPlus(p, kPicRed, 8, 7, 5); return;
    case kPicVpNoOverride: p.fillRect(QRectF(3, 6, 10, 2), Qt::black); return;
    default: return;
  }
}

void PaintBulb(QPainter& p, int id) { PicBulb(p, id == kPicBulbOn ? QColor(255, 230, 0) : QColor(40, 90, 220)); }
void PaintLock(QPainter& p, int id) { PicLock(p, id == kPicLockClosed); }
void PaintPrinter(QPainter& p, int id) { PicPrinter(p, id == kPicPrinterNo); }

void PaintTool(QPainter& p, int id) {
  // Relies on each group being numbered without gaps in the order New, Delete, Current; an id
  // outside the three tested ranges is taken as a layer one.
  const bool viewport = id >= kPicVpNew && id <= kPicVpCurrent;
  const bool table = id >= kPicTableNew && id <= kPicTableCurrent;
  const bool style = id >= kPicStyleNew && id <= kPicStyleCurrent;
  // The offset within the group selects the mark: kPicTableDelete is 172 - 171 = 1, a cross, and
  // kPicVpCurrent is 132 - 130 = 2, a check.
  const int what = style ? id - kPicStyleNew
                   : table ? id - kPicTableNew
                           : (viewport ? id - kPicVpNew : id - kPicLayerNew);
  if (style) {
    PicSwatch(p, false);
  } else if (table) {
    PicPage(p, false);
  } else if (viewport) {
    // A viewport frame holding a layer.
    p.setPen(QPen(kPicEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 15, 14));
    PicSheet(p, 2.5, 5.5, 10, 4, kPicLayerFill, kPicEdge);
  } else {
    PicLayer(p, false);
  }
  // The mark is drawn last, over the lower right part of the group's base picture.
  switch (what) {
    case 0: PicPlus(p, QColor(0, 160, 0), 12, 11, 3.5); return;
    case 1: PicCross(p, 8, 7, 14, 13); return;
    default: PicCheck(p, 6, 6, 0.65); return;
  }
}

// A new picture number needs a case here as well as in its painter; without one here it yields an
// empty pixmap.
QPixmap PicMake(int id) {
  switch (id) {
    case kPicLayerNew: case kPicLayerDelete: case kPicLayerCurrent:
    case kPicVpNew: case kPicVpDelete: case kPicVpCurrent:
    case kPicTableNew: case kPicTableDelete: case kPicTableCurrent:
    case kPicStyleNew: case kPicStyleDelete: case kPicStyleCurrent: return PicTool(&PaintTool, id);
    case kPicFontVector: case kPicFontTrueType: return PicTool(&PaintFontKind, id, 15, 15);
    case kPicBulbOn: case kPicBulbOff: return PicCell(12, 14, &PaintBulb, id);
    case kPicLockClosed: case kPicLockOpen: return PicCell(18, 14, &PaintLock, id);
    case kPicPrinter: case kPicPrinterNo: return PicCell(18, 14, &PaintPrinter, id);
    case kPicLayerUsed: case kPicLayerCurrentMark: case kPicLayerDeleted: case kPicLayerUnused:
    case kPicVpNoOverride: case kPicVpOverride: case kPicRecordUsed: case kPicRecordCurrent:
    case kPicRecordDeleted: case kPicRecordUnused: case kPicStyleUsed: case kPicStyleCurrentMark:
    case kPicStyleDeleted: case kPicStyleUnused: return PicCell(16, 14, &PaintStatus, id);
    default: return {};
  }
}

}  // namespace

// A QGuiApplication must exist before the first call, since pixmaps are made here. The returned
// reference stays valid through later calls: std::map does not move its entries on insertion, and
// none are erased.
const QPixmap& DialogPicture(int id) {
  // Kept past the application's end on purpose: pixmaps must not be freed after it.
  static auto* pictures = new std::map<int, QPixmap>;
  auto it = pictures->find(id);
  // An unknown number is cached too, as an empty pixmap, so PicMake runs at most once per number.
  if (it == pictures->end()) it = pictures->emplace(id, PicMake(id)).first;
  return it->second;
}

}  // namespace gx::dlg
