/*
 * Keeps a barcode as a drawing entity whose geometry is a box with a centre, a width, a height and
 * an angle. Grips and transforms change that box; UpdateExtents then fits the symbol into it and
 * works out the text anchors and the extents. Drawing and crossing tests use those results, so
 * UpdateExtents has to run between an edit and the next drawing. The text style is a pointer into
 * a drawing's style table, and a copy that goes to another drawing needs BindRefs to replace it.
 */
#include "engine/barcode/barcode_entity.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/label_font.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_stream.h"

namespace {
// SetGeometry ignores a width or height that is not above this and keeps the one the box has.
constexpr double kMinBoxSize = 1e-5;

GxDbEntity* CreateBarcode(GxDbBlock* block) { return block->AppendEntity(std::make_unique<GxDbBarcode>(block)); }

CGePoint Along(const CGePoint& p, double angle, double distance) {
  return {p.x + distance * std::cos(angle), p.y + distance * std::sin(angle)};
}
}  // namespace

GxDbBarcode::GxDbBarcode(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeBarcode) {
  flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  flags |= gx::kEntNoLinetype;
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbBarcode::SaveData(CQvStream& s) const {
  // The order of the writes is the record format: LoadData must read the same fields in the same
  // order.
  if (!SaveBase(s)) return false;
  Save(s);
  s.WriteDouble(centre.x);
  s.WriteDouble(centre.y);
  s.WriteDouble(boxWidth);
  s.WriteDouble(boxHeight);
  s.WriteBool(hideText);
  s.WriteHandle(textStyle ? textStyle->Id() : 0);
  s.WriteDouble(textHeightRatio);
  s.WriteDouble(textWidthFactor);
  s.WriteDouble(charSpacing);
  s.WriteInt8(static_cast<std::int8_t>(textAlign));
  return !s.HasError();
}

bool GxDbBarcode::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  // Repeats the constructor's settings so that they hold whatever the base record did to the
  // flags.
  flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  flags |= gx::kEntNoLinetype;
  if (!Load(s)) return false;
  s.ReadDouble(centre.x);
  s.ReadDouble(centre.y);
  s.ReadDouble(boxWidth);
  s.ReadDouble(boxHeight);
  std::uint8_t b = 0;
  if (s.ReadByte(b)) hideText = b != 0;
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  GxDrawing* d = Drawing();
  GxDbTableRecord* style = d ? d->TextStyles().FindById(styleId) : nullptr;
  // A style id that the drawing does not have, or no drawing at all, fails the load. If the stream
  // had already failed, the remaining reads still run and the last line returns false.
  if (!s.HasError() && !style) {
    s.SetError();
    return false;
  }
  textStyle = static_cast<GxDbTextStyle*>(style);
  s.ReadDouble(textHeightRatio);
  s.ReadDouble(textWidthFactor);
  s.ReadDouble(charSpacing);
  std::int8_t align = 0;
  if (s.ReadInt8(align)) textAlign = align;
  angle = NormalizeAngle(angle);
  // Marks the derived geometry as out of date; UpdateExtents clears this flag when it rebuilds it.
  flags |= gx::kEntChanged;
  return !s.HasError();
}

GxDbEntity* GxDbBarcode::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbBarcode(target);
  c->CopyFrom(*this);
  c->centre = centre;
  c->boxWidth = boxWidth;
  c->boxHeight = boxHeight;
  c->hideText = hideText;
  // The pointer still leads to the style of this entity's drawing; BindRefs replaces it when the
  // target belongs to another one.
  c->textStyle = textStyle;
  c->textHeightRatio = textHeightRatio;
  c->textWidthFactor = textWidthFactor;
  c->charSpacing = charSpacing;
  c->textAlign = textAlign;
  return c;
}

bool GxDbBarcode::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  // Within one drawing the style pointer is already right, so only a copy between two drawings
  // imports it.
  if (!source || !d || source == d || !textStyle) return true;
  textStyle = d->TextStyles().Import(*textStyle);
  return true;
}

// ---- Layout and drawing ----------------------------------------------------------------------

CGePoint GxDbBarcode::LowerLeft() const {
  // Taken in the upright box first, then turned about the centre. It depends on boxHeight, so
  // callers must have settled the height before.
  CGePoint ll{centre.x - boxWidth / 2, centre.y - boxHeight / 2};
  if (angle != 0.0) RotatePoint(ll, centre, angle);
  return ll;
}

// Clears the changed flag, passes the box size to the symbol, generates it, and then stores
// extents and text anchors. The order matters, as each step reads what the earlier ones set.
double GxDbBarcode::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  const double w = boxWidth, h = boxHeight, a = angle;
  if (w > 1e-4) CGeBarcode::SetWidth(w);
  if (!gx::IsBarcode2d(type)) {
    if (hideText) {
      position = LowerLeft();
      if (h > 1e-4) CGeBarcode::SetHeight(h);
      guardExtension = 0.0;
    } else {
      // Text of height f sits at the bottom of the box with a gap g above it. For h = 20 and a
      // ratio of 0.25, f is 5 and g is 0.75: the bars start 5.75 up, are 14.25 tall, and
      // guardExtension is 3.25.
      const double f = h * textHeightRatio, g = 0.15 * f;
      position = Along(LowerLeft(), a + ge::kPi / 2, f + g);
      // When the text leaves no room for bars, the symbol keeps its earlier height instead of
      // getting a zero or negative one.
      if (h - f - g > 1e-4) CGeBarcode::SetHeight(h - f - g);
      if (f / 2 + g >= 0.0) guardExtension = f / 2 + g;
    }
  } else {
    if (type != gx::kBarcodeDataMatrixRect) {
      // Other 2D symbols are kept square, so the width decides and a different box height is
      // overwritten.
      boxHeight = boxWidth;
      CGeBarcode::SetHeight(w);
    } else if (Generate(type, nullptr, 1)) {
      boxHeight = height;
    } else if (boxHeight > 1e-4) {
      CGeBarcode::SetHeight(boxHeight);
    }
    // Only now, because the branches above may have changed boxHeight and LowerLeft is measured
    // from it.
    position = LowerLeft();
    guardExtension = 0.0;
  }
  Generate(type, nullptr, 0);

  // The extents are those of the rotated box.
  const double hw = boxWidth / 2, hh = boxHeight / 2;
  GxExtents box;
  // The first corner starts the extents, so the origin does not get in when the box lies far away
  // from it.
  bool first = true;
  for (const CGePoint& corner : {CGePoint{-hw, -hh}, CGePoint{hw, -hh}, CGePoint{hw, hh}, CGePoint{-hw, hh}}) {
    CGePoint p{centre.x + corner.x, centre.y + corner.y};
    if (angle != 0.0) RotatePoint(p, centre, angle);
    if (first) {
      box = {p.x, p.y, p.x, p.y};
      first = false;
    } else {
      box.Grow(p);
    }
  }
  const double diagonal = StoreExtents(*this, box);

  const CGePoint ll = LowerLeft();
  double slots[5];
  if (GetEanTextSlots(slots)) {
    // For EAN the anchors are points along the bottom edge: AddText ends the first EAN-13 digit at
    // anchor 0, spreads the left half between 1 and 2, and starts the right half at 3.
    for (int i = 0; i < 5; ++i) textAnchors[i] = Along(ll, angle, slots[i]);
  } else {
    // For the other types only two anchors count, the left and right limits of the text inside the
    // quiet zones.
    textAnchors[0] = Along(ll, angle, quietZone);
    textAnchors[1] = Along(ll, angle, boxWidth - quietZone);
  }
  return diagonal;
}

std::uint8_t GxDbBarcode::BarRunFlags() const {
  const GxDrawing* d = Drawing();
  // The drawing's setting wins over the entity's own fill flag, and line weight matters only for a
  // filled entity.
  if (d && d->barcodesFilled) return 17;
  if (flags & gx::kEntFilled) return lineweight != 0 ? 15 : 7;
  return 1;
}

void GxDbBarcode::Tessellate(GxPaintBuf& buf) const {
  // A preview draws just the turned box, without bars or text. Both paths must end in
  // FinishTessellation.
  if (buf.preview) {
    const double hw = boxWidth / 2, hh = boxHeight / 2;
    CGePoint box[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (CGePoint& p : box) {
      p = {centre.x + p.x, centre.y + p.y};
      if (angle != 0.0) RotatePoint(p, centre, angle);
    }
    buf.AddRun(box, 4, 1);
    FinishTessellation(buf);
    return;
  }
  const std::uint8_t barFlags = BarRunFlags();
  AddToPaintBuf(buf, barFlags);
  if (!gx::IsBarcode2d(type) && !hideText && textStyle) AddText(buf, barFlags);
  FinishTessellation(buf);
}

void GxDbBarcode::AddText(GxPaintBuf& buf, std::uint8_t barFlags) const {
  GxLabelFont& font = LabelFontFor(*textStyle);
  // The same text height as f in UpdateExtents; the two must stay equal or the text no longer fits
  // the space left below the bars.
  const double m = textHeightRatio * boxHeight;
  if (m <= 0.0 || text.empty()) return;
  GxGlyphPlacement at;
  at.height = m;
  at.angle = angle;
  // The digits of a filled style are drawn as the bars are (filled or outlined
  // with them); otherwise as open outlines.
  at.filled = textStyle->filledGlyphs != 0;
  at.runFlags = at.filled ? barFlags : 0;
  // Glyph detail follows the text's size on screen like other labels.
  const GxDrawing* d = Drawing();
  // A positive detail in the buffer is used as it is. Otherwise the drawing's setting applies, or
  // 5 without a drawing, and a negative detail with a known pixel size replaces that below.
  at.detail = buf.detail > 0 ? buf.detail : (d ? d->textDetail : 5);
  if (buf.detail < 0 && buf.pixelSize > 0.0) {
    const std::uint64_t px = LengthToPixelCount(m, buf.inserts, buf.pixelSize);
    // A font without outlines never gets more than 1: at 30 pixels an outline font gets 2 and any
    // other 1.
    at.detail = px <= 8 ? 0 : (px <= 20 || !font.IsOutlineFont()) ? 1 : px <= 50 ? 2 : px <= 150 ? 3 : px <= 450 ? 4 : px <= 1000 ? 5 : px <= 1500 ? 6 : 7;
  }
  const bool ean = type == gx::kBarcodeEan13 || type == gx::kBarcodeEan8;
  // EAN digits are measured unstretched, since their width comes from the slots they must fill.
  at.widthFactor = ean ? 1.0 : textWidthFactor;
  const double unit = m * at.widthFactor;

  // Measure: advances of all characters but the last, plus the right edge of the
  // last one's outlines (its advance when it draws nothing, as a space).
  GxPaintBuf probe(4000, 200);
  std::vector<double> advances;
  double total = 0.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    GxGlyphMetrics gm;
    // Measured at the origin and unturned, so that xMax of the outlines is directly the distance
    // from the pen.
    GxGlyphPlacement origin = at;
    origin.pen = {0, 0};
    origin.angle = 0.0;
    const bool last = i + 1 == text.size();
    // The probe must hold the last character alone, as its outlines decide where the text ends.
    if (last) probe.Reset();
    if (!font.AddGlyph(text[i], origin, last && text[i] != u' ', probe, gm)) {
      advances.push_back(-1.0);  // no glyph: skipped
      continue;
    }
    // The advance includes the extra spacing, but the last character adds none to total, so
    // centred and right aligned text is not shifted by a trailing gap.
    const double adv = unit * (gm.advance + charSpacing);
    advances.push_back(adv);
    GxExtents ink;
    if (!last) total += adv;
    else total += probe.GetExtents(ink) ? ink.xMax : unit * gm.advance;
  }
  if (total <= 0.0) return;

  auto place = [&](std::size_t i, const CGePoint& pen, double widthFactor) {
    if (advances[i] < 0.0) return;
    GxGlyphPlacement g = at;
    g.pen = pen;
    g.widthFactor = widthFactor;
    GxGlyphMetrics gm;
    font.AddGlyph(text[i], g, text[i] != u' ', buf, gm);
  };
  buf.ownOutline = 1;
  if (ean) {
    const bool ean13 = type == gx::kBarcodeEan13;
    const int half = ean13 ? 6 : 4;
    const double n = textAnchors[1].DistanceTo(textAnchors[2]);
    const double cell = n / half;
    // One factor for all digits makes the average digit as wide as a cell. With cells of 7 and 13
    // digits measuring 65 in total it is 7 * 13 / 65 = 1.4, and a digit of advance 5 becomes 7
    // wide.
    const double stretch = cell * static_cast<double>(text.size()) / total;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (advances[i] < 0.0) continue;
      const double w = advances[i] * stretch;
      CGePoint pen;
      if (ean13 && i == 0) {
        // The first EAN-13 digit stands left of the bars and ends at anchor 0.
        pen = Along(textAnchors[0], angle, -w);
      } else {
        // Leaves the leading digit out of the count: in EAN-13 i = 8 gives k = 7, which is slot 1
        // of the right half.
        const std::size_t k = ean13 ? i - 1 : i;
        const CGePoint& start = k < static_cast<std::size_t>(half) ? textAnchors[1] : textAnchors[3];
        const double slot = static_cast<double>(k % static_cast<std::size_t>(half));
        // Centres the digit in its cell; the right half uses the cell width measured on the left
        // half.
        pen = Along(start, angle, slot * cell + (cell - w) / 2);
      }
      place(i, pen, stretch);
    }
    return;
  }
  // Left alignment is the default for any value other than 1 (centred) and 2 (right).
  CGePoint pen = textAnchors[0];
  if (textAlign == 1) {
    const CGePoint mid{(textAnchors[0].x + textAnchors[1].x) / 2, (textAnchors[0].y + textAnchors[1].y) / 2};
    pen = Along(mid, angle, -total / 2);
  } else if (textAlign == 2) {
    pen = Along(textAnchors[1], angle, -total);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (advances[i] < 0.0) continue;
    place(i, pen, at.widthFactor);
    pen = Along(pen, angle, advances[i]);
  }
}

bool GxDbBarcode::HitTest(const GxExtents& rect, bool crossing, bool) {
  // A box wholly inside the rectangle is a hit without drawing. A selection that is not crossing
  // needs exactly that, and the overlap test spares distant entities the costly part.
  if (rect.Contains(extents)) return true;
  if (!crossing || !extents.Overlaps(rect)) return false;
  // This buffer is shared by the engine, so its former contents are lost here.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  Tessellate(buf);
  return buf.pointCount > 0 && buf.CrossesRect(rect);
}

bool GxDbBarcode::GetGeom(void* buffer) const {
  // SetGeom takes the five values back in this order, so the two lists must change together.
  PutGeomDoubles(buffer, {centre.x, centre.y, boxWidth, boxHeight, angle});
  return true;
}

bool GxDbBarcode::SetGeom(const void* buffer) {
  TakeGeomDoubles(buffer, {&centre.x, &centre.y, &boxWidth, &boxHeight, &angle});
  angle = NormalizeAngle(angle);
  return true;
}

// ---- Grips -------------------------------------------------------------------------------------

bool GxDbBarcode::GetGrip(int key, GxGrip& grip) const {
  // Points run clockwise from the lower left corner, starting at key 2. That makes even keys
  // corners and odd keys edge middles, which PutGrip relies on.
  static const double kBox[8][2] = {{-0.5, -0.5}, {-0.5, 0}, {-0.5, 0.5}, {0, 0.5},
                                    {0.5, 0.5},   {0.5, 0},  {0.5, -0.5}, {0, -0.5}};
  if (key < 0 || key > 9) return false;
  if (key <= 1) {
    SetPointGrip(*this, key, centre, grip);
    if (key == 1) {
      grip.kind = 1;
      grip.angle = angle;
    }
    return true;
  }
  CGePoint p{centre.x + kBox[key - 2][0] * boxWidth, centre.y + kBox[key - 2][1] * boxHeight};
  if (angle != 0.0) RotatePoint(p, centre, angle);
  SetPointGrip(*this, key, p, grip);
  return true;
}

bool GxDbBarcode::PutGrip(int key, const CGePoint& point, double value, int) {
  if (key < 0 || key > 9) return false;
  if (key == 0) {
    const Geom old = CurrentGeom();
    centre = point;
    ReportGeomChanges(old);
    return true;
  }
  if (key == 1) return SetAngle(value);
  // The point in the box's own frame.
  CGePoint local = point;
  // Turning the point back by the angle lets the rest work with an upright box centred at 0, 0.
  if (angle != 0.0) RotatePoint(local, centre, -angle);
  local = {local.x - centre.x, local.y - centre.y};
  const bool is2d = gx::IsBarcode2d(type);
  double w = boxWidth, h = boxHeight;
  CGePoint fixed;  // the part of the box that stays, in the local frame
  if (key % 2 == 0) {
    // The corner opposite the dragged one stays in place. Keys 2 and 4 lie on the left, 2 and 8 at
    // the bottom.
    const double sx = (key == 2 || key == 4) ? -1 : 1;  // side of the dragged corner
    const double sy = (key == 2 || key == 8) ? -1 : 1;
    fixed = {-sx * boxWidth / 2, -sy * boxHeight / 2};
    w = std::fabs(local.x - fixed.x);
    h = std::fabs(local.y - fixed.y);
    if (is2d || GripConstrained()) {
      // Keeps the proportions by enlarging the side that falls short. A 10 x 5 box dragged to 20 x
      // 6 has r = 0.5 against 0.3, so the height becomes 10.
      const double r = boxHeight / boxWidth;
      if (r > h / w) {
        h = w * r;
      } else {
        w = h / r;
      }
    }
    // The new centre lies half the new size away from the fixed corner. It must be turned about
    // the old centre, so centre is assigned only afterwards.
    const CGePoint c{fixed.x + sx * w / 2, fixed.y + sy * h / 2};
    CGePoint world{centre.x + c.x, centre.y + c.y};
    if (angle != 0.0) RotatePoint(world, centre, angle);
    const Geom old = CurrentGeom();
    centre = world;
    ReportGeomChanges(old);
    SetWidth(w);
    // UpdateExtents settles the height of a 2D symbol, so only its width is set here.
    if (!is2d) SetHeight(h);
    return true;
  }
  const bool alongWidth = key == 3 || key == 7;
  const double s = (key == 3 || key == 9) ? -1 : 1;
  CGePoint c;
  if (alongWidth) {
    // The opposite edge stays and the distance to it is the new width. For key 7 on a box 10 wide,
    // a point at x = 9 gives 14 and moves the centre by 2, so the box runs from -5 to 9.
    w = std::fabs(local.x + s * boxWidth / 2);
    c = {-s * boxWidth / 2 + s * w / 2, 0};
  } else {
    h = std::fabs(local.y + s * boxHeight / 2);
    c = {0, -s * boxHeight / 2 + s * h / 2};
  }
  CGePoint world{centre.x + c.x, centre.y + c.y};
  if (angle != 0.0) RotatePoint(world, centre, angle);
  const Geom old = CurrentGeom();
  centre = world;
  ReportGeomChanges(old);
  return alongWidth ? SetWidth(w) : SetHeight(h);
}

// ---- Transforms -------------------------------------------------------------------------------

void GxDbBarcode::ReportGeomChanges(const Geom& old) {
  // While reports are suspended the entity is not marked changed here either, so such a caller has
  // to run UpdateExtents itself, as BlockAddBarcode does.
  if (ReportsSuspended()) return;
  const Geom now = CurrentGeom();
  ReportDouble(this, 5751, old.x, now.x);
  ReportDouble(this, 5752, old.y, now.y);
  ReportDouble(this, 5753, old.w, now.w);
  ReportDouble(this, 5754, old.h, now.h);
  ReportDouble(this, 5755, old.a, now.a);
  MarkChanged();
}

void GxDbBarcode::SetGeometry(const CGePoint& c, double w, double h, double a) {
  // The old values must be taken before anything is assigned, or the report would show no change.
  const Geom old = CurrentGeom();
  centre = c;
  if (w > kMinBoxSize) boxWidth = w;
  if (h > kMinBoxSize) boxHeight = h;
  angle = NormalizeAngle(a);
  ReportGeomChanges(old);
}

void GxDbBarcode::Move(const CGePoint& v) {
  const Geom old = CurrentGeom();
  centre = {centre.x + v.x, centre.y + v.y};
  if (ReportsSuspended()) return;
  ReportDouble(this, 5751, old.x, centre.x);
  ReportDouble(this, 5752, old.y, centre.y);
  flags |= gx::kEntChanged;
}

void GxDbBarcode::Scale(const CGePoint& base, double sx, double sy) {
  // A zero factor would collapse the box, so the call leaves everything as it was.
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  centre = {base.x + (centre.x - base.x) * sx, base.y + (centre.y - base.y) * sy};
  // The centre moves with both factors, but the box keeps its proportions and takes the smaller
  // size: factors 2 and -3 double it. The sign is dropped, so the symbol is never mirrored.
  const double f = sx == sy ? std::fabs(sx) : std::min(std::fabs(sx), std::fabs(sy));
  boxWidth *= f;
  boxHeight *= f;
  ReportGeomChanges(old);
}

void GxDbBarcode::Rotate(const CGePoint& base, double a) {
  // The centre turns about the base and the box about its own centre by the same angle, so the
  // whole turns as one rigid piece.
  RotatePoint(centre, base, a);
  const double next = NormalizeAngle(angle + a);
  if (next != angle) {
    const double old = angle;
    angle = next;
    if (!ReportsSuspended()) {
      ReportDouble(this, 5755, old, next);
      flags |= gx::kEntChanged;
    }
  }
}

int GxDbBarcode::Explode(GxDbBlock* target) {
  GxDbBlock* b = target ? target : Block();
  // Returns 0 when there is no block, no outline or no means to make polylines; without a target
  // the entity's own block receives them.
  if (!b || ownOutlines.IsEmpty() || !FindPolylineMaker()) return 0;
  int made = 0;
  std::vector<CGePoint> pts;
  // Each outline is passed on as a polyline of its own, with the point list reused between them.
  for (CItemPline* o = ownOutlines.First(); o; o = o->NextPline()) {
    pts.clear();
    for (CGeVertex* v = o->First(); v; v = v->NextVertex()) pts.push_back(v->Point());
    made += AddExplodedPolyline(*this, *b, pts.data(), static_cast<int>(pts.size()), true);
  }
  return made;
}

// ---- Block add ------------------------------------------------------------------------------------

GxDbBarcode* BlockAddBarcode(GxDbBlock* block, std::uint64_t code, const CGePoint& centre, double width,
                             double height, double angle, std::u16string_view text) {
  if (!block || gx::BarcodeSymbologyIndex(code) < 0) return nullptr;
  // A text the barcode cannot keep whole makes no barcode (control characters are dropped).
  const auto kept = std::count_if(text.begin(), text.end(), [](char16_t c) { return c >= 32; });
  // Checked before the entity exists, so a refused text leaves nothing behind in the block.
  if (static_cast<std::size_t>(kept) > gx::kBarcodeMaxText) return nullptr;
  // The block owns the entity; e and the returned pointer only refer to it.
  auto* e = static_cast<GxDbBarcode*>(block->AppendEntity(std::make_unique<GxDbBarcode>(block)));
  if (!e) return nullptr;
  {
    // Undo and events stay off while the new entity is filled in, so the separate settings do not
    // show up as edits.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    GxDrawing* d = block->Drawing();
    // The current style is preferred, then "Standard". If neither exists the pointer stays null
    // and Tessellate leaves the text out.
    if (d) e->textStyle = static_cast<GxDbTextStyle*>(d->TextStyles().Current());
    if (d && !e->textStyle) e->textStyle = static_cast<GxDbTextStyle*>(d->TextStyles().FindByName(u"Standard"));
    e->SetSymbology(code);
    e->SetGeometry(centre, width, height, angle);
    e->SetText(text);
    // Needs the box sizes from SetGeometry and must precede UpdateExtents, which uses the quiet
    // zone. A linear code 16 high gets 2, a 2D one 30 wide gets 1.
    e->CGeBarcode::SetQuietZone(gx::IsBarcode2d(code) ? e->boxWidth / 30 : e->boxHeight / 8);
    e->UpdateExtents();
  }
  // Comes after the block above has closed, so that undo and events are on again when the addition
  // is announced.
  block->AnnounceAdded(e);
  return e;
}

void RegisterBarcodeEntity() { RegisterEntityType(gx::kTypeBarcode, &CreateBarcode); }
