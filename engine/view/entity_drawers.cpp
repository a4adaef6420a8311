// Drawers of the entity kinds that are not drawn from their tessellation alone:
// block and external references, points, construction lines, screen texts,
// viewports and raster pictures. They reach the entity through the interfaces of
// entity_sources.h.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/event.h"
#include "engine/database/paint_buf.h"
#include "engine/view/entity_sources.h"
#include "engine/view/paint_state.h"
#include "engine/database/palette.h"
#include "engine/view/window.h"
#include "engine/view/window_options.h"
#include "shared/geometry/insert_xform.h"

namespace {

// Maps a point from the coordinates of the innermost reference out to the drawing by walking the
// chain of inserts. A null chain means the entity lies directly in the shown block, and the point
// comes back unchanged.
CGePoint Through(const CGePoint& p, const GxInsertXform* chain) {
  CGePoint q = p;
  if (chain) q.TransformByInserts(chain);
  return q;
}

// Picks the entities that may stretch the box DrawBlockRef uses for the frames of array instances.
// Construction lines are left out because they run without end and would blow the box up. A
// viewport counts even when its layer is off, which agrees with the layer test in the drawing
// loops.
bool CountsForBox(const GxDbEntity* e) {
  if (e->TypeCode() == gx::kTypeClipRect || e->TypeCode() == gx::kTypeXline) return false;
  if (e->flags & (gx::kEntErased | gx::kEntHidden)) return false;
  if (e->TypeCode() != gx::kTypeViewport && e->layer && e->layer->IsOff()) return false;
  return !e->IsLocked();
}

}  // namespace

namespace {

// Compares without regard to case for the letters A to Z only: "Tag1" equals "TAG1", while "é" and
// "É" differ. Different lengths are settled first, so the loop can index both strings with one
// counter.
bool SameTag(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

}  // namespace

// Lends the reference's value for this tag to the shared attribute definition, so that the
// definition can be drawn like any other entity. With duplicate tags the first one listed wins. A
// false result means the reference has no value to show here, and DrawBlockRef then skips the
// definition. After a true result the caller has to release the value again.
bool GxWindow::TakeAttribute(GxDbEntity* def, const GxBlockRefInfo& info) {
  auto* src = dynamic_cast<GxAttdefSource*>(def);
  if (!src) return false;
  const std::u16string tag = src->AttTag();
  // The reference lists only its visible attributes.
  for (const auto& [attTag, value] : info.attributes) {
    if (!SameTag(attTag, tag)) continue;
    src->TakeAttValue(value);
    def->flags |= gx::kEntChanged;
    return true;
  }
  return false;
}

// Draws the block's entities through an insert transform linked in front of the caller's chain.
// Only a reference at the top level spreads into rows and columns; a nested one, with a non-null
// chain, is drawn as a single instance. The first instance shows the real contents and the others
// just a frame, which keeps large arrays cheap. The entity must implement GxBlockRefSource.
void GxWindow::DrawBlockRef(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  GxBlockRefInfo info;
  if (!dynamic_cast<const GxBlockRefSource*>(e)->GetBlockRefInfo(info) || !info.block) return;
  GxDbBlock* blk = info.block;
  const bool top = chain == nullptr;
  // Zero or negative counts still give one instance, so a reference without array data is drawn
  // once.
  const int rows = top ? std::max(1, info.rows) : 1;
  const int cols = top ? std::max(1, info.columns) : 1;

  // The box is collected in the block's own coordinates, before scale, rotation and insertion.
  // Each array instance later maps it through its own transform.
  GxExtents box;
  bool any = false;
  for (GxDbEntity* s = blk->FirstEntity(); s; s = GxDbBlock::NextOf(s)) {
    if (!CountsForBox(s)) continue;
    // A changed entity may still carry its old extents, so they are refreshed before they enter
    // the box.
    if (s->flags & gx::kEntChanged) s->UpdateExtents();
    const GxExtents& x = s->extents;
    // The first entity replaces the default box as a whole; otherwise the initial values would be
    // merged in as if they were geometry.
    if (!any) box = x;
    box = {std::min(box.xMin, x.xMin), std::min(box.yMin, x.yMin), std::max(box.xMax, x.xMax),
           std::max(box.yMax, x.yMax)};
    any = true;
  }
  // A block without usable extents still gets a frame of 100 by 100 units, so its array instances
  // stay visible.
  if (!any || box.IsEmpty()) box = {0, 0, 100, 100};

  // Strokes batched by earlier entities go out before the contents of the reference begin. The
  // depth counter raised next is lowered again after the loops, so a return added in between would
  // leave it wrong.
  FlushBatch(dc);
  ++refDepth_;
  const double ca = std::cos(info.arrayAngle);
  const double sa = std::sin(info.arrayAngle);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // The offset within the array is turned by the array angle, which is separate from the
      // rotation of the contents. With a column spacing of 10 and an array angle of 90 degrees,
      // column 1 of row 0 has ox = 10 and oy = 0, and its insertion moves by (0, 10).
      const double ox = c * info.columnSpacing;
      const double oy = r * info.rowSpacing;
      GxInsertXform x;
      x.baseX = blk->basePoint.x;
      x.baseY = blk->basePoint.y;
      x.insX = info.insertion.x + ox * ca - oy * sa;
      x.insY = info.insertion.y + ox * sa + oy * ca;
      x.xScale = info.xScale;
      x.yScale = info.yScale;
      x.SetRotation(info.rotation);
      x.ref = e;
      x.next = chain;
      if (r == 0 && c == 0) {
        const GxDbLayer* lastLayer = nullptr;
        for (GxDbEntity* s = blk->FirstEntity(); s; s = GxDbBlock::NextOf(s)) {
          if (s->flags & gx::kEntErased) continue;
          // Hidden entities and those on a layer that is off are passed over unless the window
          // shows hidden ones. For a viewport the layer does not matter, only its own hidden flag.
          if (!drawHidden && ((s->flags & gx::kEntHidden) ||
                              (s->TypeCode() != gx::kTypeViewport && s->layer && s->layer->IsOff())))
            continue;
          // Attribute definitions show only through the reference's attribute values.
          const bool attribute = s->TypeCode() == gx::kTypeAttdef;
          // A definition whose tag the reference does not list is not drawn at all, so its bare
          // tag never appears inside a reference.
          if (attribute && !TakeAttribute(s, info)) continue;
          // Neighbouring entities on one layer may share a batch; a change of layer closes it
          // before the next entity is drawn.
          if (s->layer != lastLayer) FlushBatch(dc);
          lastLayer = s->layer;
          DrawEntity(dc, s, preview, &x);
          // The definition shows its tag again: what it answers must not depend on
          // whether a window last painted the reference (its layer off, it is not).
          if (attribute) dynamic_cast<GxAttdefSource*>(s)->ReleaseAttValue();
        }
        FlushBatch(dc);
      } else {
        // Further array instances are drawn as a dotted grey frame of the contents.
        FlushBatch(dc);
        const GxPen keep = dc.Pen();
        dc.SetPen({PaletteEntry(8), 1, GxPenStyle::kDot});
        // The four corners go through this instance's transform one by one, so the frame is scaled
        // and turned together with the contents and need not be parallel to the axes.
        const CGePoint corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax},
                                     {box.xMin, box.yMax}};
        GxPixel px[5];
        for (int i = 0; i < 4; ++i) px[i] = WorldToPixel(Through(corners[i], &x));
        // Polyline does not close itself here, hence the first corner is repeated as the fifth
        // point.
        px[4] = px[0];
        dc.Polyline(px, 5);
        dc.SetPen(keep);
      }
    }
  }
  --refDepth_;
  FlushBatch(dc);
}

// Draws the model space of the loaded drawing as if it were a block inserted at the reference's
// point, with the base point of that model space as origin. Unlike DrawBlockRef it knows no array
// and skips hidden entities whatever the window's drawHidden says. When no drawing is loaded, a
// point mark and the label XREF show where the reference sits.
void GxWindow::DrawXref(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  const auto* src = dynamic_cast<const GxXrefSource*>(e);
  GxDrawing* d = src->LoadedDrawing();
  const CGePoint ins = src->Insertion();
  if (d && d->ModelSpace()) {
    GxDbBlock* ms = d->ModelSpace();
    GxInsertXform x;
    x.baseX = ms->basePoint.x;
    x.baseY = ms->basePoint.y;
    x.insX = ins.x;
    x.insY = ins.y;
    x.xScale = src->XScale();
    x.yScale = src->YScale();
    x.SetRotation(src->Rotation());
    x.ref = e;
    x.next = chain;
    ++refDepth_;
    for (GxDbEntity* s = ms->FirstEntity(); s; s = GxDbBlock::NextOf(s)) {
      if (s->flags & (gx::kEntErased | gx::kEntHidden)) continue;
      if (s->TypeCode() != gx::kTypeViewport && s->layer && s->layer->IsOff()) continue;
      DrawEntity(dc, s, preview, &x);
    }
    --refDepth_;
    FlushBatch(dc);
    return;
  }
  // The mark is placed by hand, so the insertion has to pass through the enclosing chain here; in
  // the branch above x.next did that.
  const CGePoint at = Through(ins, chain);
  DrawPoint(dc, at, 2, -8);
  const GxPixel p = WorldToPixel(at);
  dc.SetTextColor(foreground);
  // Pixel y grows downwards, so subtracting 4 lifts the label above the point while adding 4 moves
  // it to the right.
  dc.Text(p.x + 4, p.y - 4, u"XREF", FontSpec(0, kTextBaseline));
}

// Draws up to three things at one position, in this order: the symbol block, the label from the
// generic tessellation, and last the point mark, so the mark lies on top.
void GxWindow::DrawPointEnt(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  const GxPointInfo info = dynamic_cast<const GxPointSource*>(e)->GetPointInfo();
  const CGePoint at = Through(info.position, chain);
  if (info.symbol) {
    GxInsertXform x;
    x.baseX = info.symbol->basePoint.x;
    x.baseY = info.symbol->basePoint.y;
    // The untransformed position goes in here because the chain is applied afterwards through
    // x.next. Using the already mapped point would apply the enclosing references twice.
    x.insX = info.position.x;
    x.insY = info.position.y;
    x.xScale = info.symbolSize;
    x.yScale = info.symbolSize;
    x.SetRotation(info.angle);
    x.ref = e;
    x.next = chain;
    for (GxDbEntity* s = info.symbol->FirstEntity(); s; s = GxDbBlock::NextOf(s)) {
      if (!(s->flags & gx::kEntErased)) DrawEntity(dc, s, preview, &x);
    }
    FlushBatch(dc);
  }
  if (info.drawLabel) {
    DrawGenericEntity(dc, e, preview, false, nullptr, chain);
    FlushBatch(dc);
  }
  // Sizes given as negative numbers are pixels when the library says so.
  const bool keep = settings.pointSizeInPixels;
  DrawPoint(dc, at, info.mode, info.size);
  settings.pointSizeInPixels = keep;
}

// Takes no insert chain: the line is drawn from the entity's own point and angle. A selected line
// drawn in selection fill mode keeps the pen that is already set; in other cases the pen is one
// pixel wide, dotted when selected and dash-dot-dot when not. The previous pen is put back at the
// end.
void GxWindow::DrawXlineEnt(GxPaintDevice& dc, GxDbEntity* e) {
  const auto* src = dynamic_cast<const GxXlineSource*>(e);
  const GxPen keep = dc.Pen();
  const bool selected = (e->flags & gx::kEntSelected) != 0;
  if (!(selected && selectionFillMode_)) {
    // Without a pen colour in the paint state the window's foreground colour stands in.
    const GxRgb c = ps_->penColor == PaintState::kNoColor ? foreground : ps_->penColor;
    dc.SetPen({c, 1, selected ? GxPenStyle::kDot : GxPenStyle::kDashDotDot});
  }
  DrawXline(dc, src->XlinePoint(), src->XlineAngle(), src->IsRay());
  dc.SetPen(keep);
}

// Text that keeps its pixel size at any zoom. The alignment codes run in three groups of three: 0
// to 2 bottom, 3 to 5 baseline, 6 to 8 top, each in the order left, centre, right. An unknown code
// falls back to bottom left.
void GxWindow::DrawScreenText(GxPaintDevice& dc, GxDbEntity* e, const GxInsertXform* chain) {
  const GxScreenTextInfo t = dynamic_cast<const GxScreenTextSource*>(e)->GetScreenText();
  std::uint8_t align = kTextBottom;
  switch (t.align) {
    case 1: align = kTextBottom | kTextCenter; break;
    case 2: align = kTextBottom | kTextRight; break;
    case 3: align = kTextBaseline; break;
    case 4: align = kTextBaseline | kTextCenter; break;
    case 5: align = kTextBaseline | kTextRight; break;
    case 6: align = kTextTop; break;
    case 7: align = kTextTop | kTextCenter; break;
    case 8: align = kTextTop | kTextRight; break;
    default: break;
  }
  GxFontSpec font;
  font.align = align;
  // A height down to -5 without rotation leaves the default font size. Below that the number is
  // the size in pixels with its sign turned: -12 gives 12 pixels.
  if (t.rotation != 0.0 || t.height < -5) {
    font.heightPx = static_cast<int>(-t.height);
    font.angle = t.rotation;
  }
  const GxPixel p = WorldToPixel(Through(t.insertion, chain));
  dc.SetTextColor(ps_->currentColor);
  // The offsets are pixels counted right and up, so the vertical one is subtracted: offsetY 3 puts
  // the text 3 pixels higher.
  dc.Text(p.x + t.offsetX, p.y - t.offsetY, t.text, font);
}

// Draws the model space through the viewport's window on the paper, clipped to that rectangle, and
// then the frame. A preview shows the frame alone. A zoom of zero or less also leaves the contents
// out, which keeps the division by zoom valid.
void GxWindow::DrawViewport(GxPaintDevice& dc, GxDbEntity* e, bool preview) {
  const GxViewportInfo vp = dynamic_cast<const GxViewportSource*>(e)->GetViewportInfo();
  const GxExtents& r = vp.paperRect;
  GxDrawing* d = GetDrawing();
  if (!preview && d && d->ModelSpace() && vp.zoom > 0) {
    GxInsertXform x;
    // The model centre is the base point and the middle of the paper rectangle the insertion, so
    // one falls on the other. The scale is the inverse of zoom: at 0.2 it is 5, and 10 model units
    // cover 50 paper units.
    x.baseX = vp.modelCentre.x;
    x.baseY = vp.modelCentre.y;
    x.insX = (r.xMin + r.xMax) / 2;
    x.insY = (r.yMin + r.yMax) / 2;
    x.xScale = 1 / vp.zoom;
    x.yScale = 1 / vp.zoom;
    x.SetRotation(vp.rotation);
    const GxPixel tl = WorldToPixel(r.xMin, r.yMax);
    const GxPixel br = WorldToPixel(r.xMax, r.yMin);
    const GxPixelRect clip{tl.x, tl.y, br.x, br.y};
    // Batched strokes must leave before the clip is set, or earlier entities would be cut to this
    // viewport. For the same reason the batch is flushed again below before the clip is lifted.
    FlushBatch(dc);
    dc.SetClip(&clip);
    // Points at a local variable, so it has to be cleared before this method returns.
    viewport_ = &vp;
    for (GxDbEntity* s = d->ModelSpace()->FirstEntity(); s; s = GxDbBlock::NextOf(s)) {
      if (s->flags & (gx::kEntErased | gx::kEntHidden)) continue;
      bool shown = !(s->layer && s->layer->IsOff());
      // A layer record of the viewport overrides the layer's general state in both directions: it
      // can hide a visible layer and show one that is off. If a layer is listed twice, the last
      // record decides.
      if (!vp.layers.empty() && s->layer) {
        for (const auto& [id, visible] : vp.layers)
          if (id == s->layer->Id()) shown = visible;
      }
      if (shown) DrawEntity(dc, s, false, &x);
    }
    FlushBatch(dc);
    viewport_ = nullptr;
    dc.SetClip(nullptr);
  }
  // The contents have changed the pen, so the viewport's own pen is set only now, for the frame.
  SetEntityPen(dc, e);
  if (vp.active) {
    const GxPen keep = dc.Pen();
    dc.SetPen({0, 1, GxPenStyle::kDot});
    // With pen colour 0 this operation inverts the pixels beneath, so the edges show on any
    // background, and drawing the same edge a second time restores them.
    dc.SetRasterOp(GxRasterOp::kNotXorPen);
    const GxPixel tl = WorldToPixel(r.xMin, r.yMax);
    const GxPixel br = WorldToPixel(r.xMax, r.yMin);
    const GxPixel edges[4][2] = {{tl, {br.x, tl.y}}, {{br.x, tl.y}, br}, {br, {tl.x, br.y}}, {{tl.x, br.y}, tl}};
    for (const auto& edge : edges) dc.Polyline(edge, 2);
    dc.SetRasterOp(GxRasterOp::kCopy);
    dc.SetPen(keep);
  } else if (vp.frameVisible) {
    DrawRect(dc, r.xMin, r.yMin, r.xMax, r.yMax);
  }
  if (e->flags & gx::kEntSelected) DrawRectLattice(dc, r.Centre(), r.Width(), r.Height(), 0.0);
}

// Draws text with a system font. A negative height is a fixed size in pixels, placed at the
// insertion point by its alignment. A positive height is in drawing units: the text starts at the
// first corner of its box and grows with the zoom. Frames while panning, in previews and for
// selections exist only for the second kind.
void GxWindow::DrawWinText(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  const GxWinTextInfo t = dynamic_cast<const GxWinTextSource*>(e)->GetWinText();
  GxFontSpec font;
  font.face = t.faceName;
  const double ratio = t.heightRatio > 0 ? t.heightRatio : 1.0;
  CGePoint at;
  if (t.height < 0) {
    switch (t.align) {
      case 1: case 4: font.align = kTextBaseline | kTextCenter; break;
      case 2: case 5: font.align = kTextBaseline | kTextRight; break;
      case 6: font.align = kTextTop; break;
      case 7: font.align = kTextTop | kTextCenter; break;
      case 8: font.align = kTextTop | kTextRight; break;
      default: font.align = kTextBaseline; break;
    }
    // The height is divided by the font's ratio and rounded: -12 with a ratio of 1.2 gives 10
    // pixels.
    font.heightPx = static_cast<int>(-t.height / ratio + 0.5);
    font.angle = t.rotation;
    at = Through(t.insertion, chain);
  } else {
    CGePoint box[4];
    for (int i = 0; i < 4; ++i) box[i] = Through(t.corners[i], chain);
    const bool outlineOnly = panning || preview;
    if ((e->flags & gx::kEntSelected) || outlineOnly || entitySelected_) DrawPtbuf(dc, box, 4, true);
    if (outlineOnly) return;
    double height = t.height;
    double angle = t.rotation;
    at = t.corners[0];  // the box origin: the insertion moves with the alignment
    // Inside references, size and direction are measured on the transformed box, the lower edge
    // giving the angle and the left edge the height. Scales and rotations of all enclosing
    // references are thereby included.
    if (chain) {
      at = box[0];
      angle = std::atan2(box[1].y - box[0].y, box[1].x - box[0].x);
      height = std::hypot(box[3].x - box[0].x, box[3].y - box[0].y);
    }
    font.align = kTextBaseline;
    // Scale() is in drawing units per pixel: a height of 10 with a ratio of 1 at 0.5 units per
    // pixel gives 20 pixels.
    font.heightPx = static_cast<int>(height / ratio / Scale() + 0.5);
    font.angle = angle;
  }
  const double wf = t.widthFactor != 0 ? t.widthFactor : t.defaultWidthFactor;
  if (wf != 1.0) font.widthPx = static_cast<int>(font.heightPx * t.widthRatio * wf + 0.5);
  // Text smaller than half a pixel rounds to zero and is not drawn.
  if (font.heightPx <= 0) return;
  const GxPixel p = WorldToPixel(at);
  dc.SetTextColor(ps_->currentColor);
  dc.Text(p.x, p.y, t.text, font);
}

// Asks the source for piece after piece until it reports no more, and draws each piece in its own
// colour. An empty piece is passed over without ending the loop.
void GxWindow::DrawMText(GxPaintDevice& dc, GxDbEntity* e, bool fast, const GxInsertXform* chain) {
  const auto* src = dynamic_cast<const GxMTextSource*>(e);
  GxPaintBuf& buf = *buf_;
  for (int i = 0;; ++i) {
    // Reset comes before the settings, which are therefore made anew for each piece.
    buf.Reset();
    buf.pixelSize = Scale();
    if (fast && outputMode == 0 && settings.coarseInFastMode) buf.pixelSize *= 3;
    buf.inserts = chain;
    int index = 257;
    if (!src->TessellatePiece(i, buf, index)) break;
    if (buf.pointCount == 0 && buf.subBufsUsed == 0) continue;
    // A selected text keeps the pen that is already set, so its pieces lose their own colours.
    // Otherwise index 257 stands for the entity's colour, 256 for its layer's and 0 for its
    // block's; 7 is fixed white and the rest come from the palette.
    if (!(e->flags & gx::kEntSelected)) {
      GxRgb c;
      if (index == 257) c = ResolveColor(e->color, e->layer);
      else if (index == 256) c = ResolveColor(gx::kColorByLayer, e->layer);
      else if (index == 0) c = ResolveColor(gx::kColorByBlock, e->layer);
      else if (index == 7) c = 0xFFFFFF;
      else c = PaletteEntry(index & 255);
      if (c != ps_->penColor) {
        // Runs waiting in the batch belong to the old colour and must be drawn before the pen
        // changes.
        FlushBatch(dc);
        ps_->penColor = c;
        ps_->currentColor = c;
        dc.SetPen({c, ps_->penWidth, ps_->penStyle});
        dc.SetTextColor(c);
      }
    }
    DrawRunsFilled(dc, nullptr);
  }
}

// Rounds to a whole number when no decimals are wanted, halves going away from zero: -2.5 becomes
// "-3". Otherwise trailing zeros are dropped but one digit stays after the point, so 12 with three
// decimals passes from "12.000" to "12.0". Decimals outside 0 to 8 are pulled to the nearer limit.
std::u16string FormatPointZ(double z, int decimals) {
  decimals = std::clamp(decimals, 0, 8);
  char buf[64];
  if (decimals == 0) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(z)));
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, z);
    std::string s = buf;
    // Some locales make snprintf write a decimal comma. It must become a point first, since the
    // trimming below looks for the point.
    for (char& c : s)
      if (c == ',') c = '.';
    if (s.find('.') != std::string::npos) {
      while (!s.empty() && s.back() == '0') s.pop_back();
      if (!s.empty() && s.back() == '.') s.push_back('0');
    }
    return std::u16string(s.begin(), s.end());
  }
  const std::string s = buf;
  return std::u16string(s.begin(), s.end());
}

// Draws the points lying strictly inside the view and reports their number to the source. A
// preview, a switched-off display or missing cells return early and leave the reported count as it
// was.
void GxWindow::DrawPtArray(GxPaintDevice& dc, GxDbEntity* e, bool preview) {
  auto* src = dynamic_cast<GxPointArraySource*>(e);
  const GxPointArrayInfo a = src->GetPointArrayInfo();
  if (preview || !a.display || !a.cells) return;
  const double p = Scale();
  const GxExtents& v = VisibleRect();
  const bool thin1 = a.density1 > 0 && a.density1 < p;
  // The second density matters only once the first asks for thinning. At 1 unit per pixel,
  // densities of 0.5 and 2 keep one point in 11, and 0.5 and 0.1 keep one in 101.
  const int every = thin1 ? (a.density2 > 0 && a.density2 < p ? 101 : 11) : 1;
  const bool labels = a.labelThreshold > 0 && p <= a.labelThreshold;
  const GxDrawing* d = GetDrawing();
  const int decimals = d ? d->linearPrec : 4;
  dc.SetTextColor(ps_->currentColor);
  std::int64_t drawn = 0;
  // The counter runs on across cells, so small cells are thinned evenly too. Points outside the
  // view do not advance it.
  int counter = 0;
  for (const GxPointArrayCell& cell : *a.cells) {
    const GxExtents& b = cell.bounds;
    // A cell whose bounds miss the view is dropped without looking at its points.
    if (b.xMax < v.xMin || b.xMin > v.xMax || b.yMax < v.yMin || b.yMin > v.yMax) continue;
    for (const auto& pt : cell.points) {
      if (!(pt[0] > v.xMin && pt[0] < v.xMax && pt[1] > v.yMin && pt[1] < v.yMax)) continue;
      // Thinning keeps one point in 11 (or 101) while the points crowd the pixels.
      if (every > 1 && ++counter < every) continue;
      counter = 0;
      DrawPoint(dc, {pt[0], pt[1]}, a.mode, a.size);
      ++drawn;
      if (labels) {
        const GxPixel px = WorldToPixel(pt[0], pt[1]);
        dc.Text(px.x, px.y - 4, FormatPointZ(pt[2], decimals), FontSpec(0, kTextBottom | kTextCenter));
      }
    }
  }
  src->SetDrawnCount(drawn);
}

// The picture mapped onto the parallelogram of its transformed corners (lower left,
// lower right, upper right, upper left), sampled pixel by pixel over the part of the
// window the parallelogram covers; outside it the picture is transparent.
void GxWindow::DrawTurnedImage(GxPaintDevice& dc, const GxImageView& image, const CGePoint quad[4]) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return;
  double px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    const GxPixel p = WorldToPixel(quad[i]);
    px[i] = p.x;
    py[i] = p.y;
  }
  // The box around the corners is cut to the window, so the buffer never exceeds it however far
  // the view is zoomed in. Right and bottom are one past the last pixel.
  const int left = std::max(0, static_cast<int>(std::floor(*std::min_element(px, px + 4))));
  const int right = std::min(dc.Width(), static_cast<int>(std::ceil(*std::max_element(px, px + 4))) + 1);
  const int top = std::max(0, static_cast<int>(std::floor(*std::min_element(py, py + 4))));
  const int bottom = std::min(dc.Height(), static_cast<int>(std::ceil(*std::max_element(py, py + 4))) + 1);
  if (left >= right || top >= bottom) return;
  // P = P0 + u (P1 - P0) + v (P3 - P0): u runs along the picture's rows, v up its columns.
  const double ux = px[1] - px[0], uy = py[1] - py[0], vx = px[3] - px[0], vy = py[3] - py[0];
  const double det = ux * vy - uy * vx;
  // The determinant is the signed area of the parallelogram in pixels. Near zero the picture has
  // collapsed to a line and u and v cannot be solved. A mirrored picture only changes the sign and
  // still works.
  if (std::fabs(det) < 1e-9) return;
  const int w = right - left, h = bottom - top;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = left + x + 0.5 - px[0], dy = top + y + 0.5 - py[0];
      // Solves the equation above for the pixel's centre. With edges (100, 0) and (0, -100), det
      // is -10000, and a centre at (50, -25) from P0 gives u = 0.5 and v = 0.25.
      const double u = (dx * vy - dy * vx) / det;
      const double v = (ux * dy - uy * dx) / det;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      const int col = std::min(image.width - 1, static_cast<int>(u * image.width));
      // Pixel rows start at the top while v counts from the bottom: v = 0.25 in a picture 100 high
      // reads row 75. At v = 0 the product equals the height, hence the limit to the last row.
      const int row = std::min(image.height - 1, static_cast<int>((1 - v) * image.height));
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          image.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(image.stridePixels) +
                       static_cast<std::size_t>(col)];
    }
  }
  dc.DrawImage({out.data(), w, h, w}, {left, top, right, bottom});
}

// Chooses among three ways to show a picture: pixels drawn here, a picture the host draws in
// answer to event 141, or an outline. The transformed corners decide first between the turned and
// the axis-parallel path, and both then look at preview, pixels and host number.
void GxWindow::DrawRaster(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  const GxRasterInfo info = dynamic_cast<const GxRasterSource*>(e)->GetRasterInfo();
  // The host keeps the picture and draws it itself.
  const auto raiseDrawImage = [&](const CGePoint& lowerLeft, double width, double height) {
    // Without an event record, or when Prepare refuses, nothing is raised and the host's picture
    // stays undrawn. The caller still draws the outline where it wants one.
    GxEvent* ev = GetEventRec(141);
    if (!ev || !ev->Prepare(true)) return;
    const GxPixel ll = WorldToPixel(lowerLeft);
    ev->window = this;
    ev->drawing = GetDrawing();
    ev->block = block_;
    ev->entity = e;
    ev->handle2 = &dc;
    ev->ints[0] = ll.x;
    ev->ints[1] = ll.y;
    ev->ints[2] = static_cast<std::int32_t>(PixelWidth());
    ev->ints[3] = static_cast<std::int32_t>(PixelHeight());
    ev->ints[5] = info.hostImage;
    ev->doubles[0] = width;
    ev->doubles[1] = height;
    // Pens and brushes the host makes for its picture go when it returns.
    const GxHostPaint::Made made = hostPaint.Tally();
    ev->Raise();
    hostPaint.EndEvent(made);
  };
  // Corner order is lower left, lower right, upper right, upper left. DrawTurnedImage and the edge
  // tests below rely on it.
  CGePoint quad[4] = {info.corner,
                      {info.corner.x + info.width, info.corner.y},
                      {info.corner.x + info.width, info.corner.y + info.height},
                      {info.corner.x, info.corner.y + info.height}};
  for (CGePoint& q : quad) q = Through(q, chain);
  // The outline drawn for the frame flag and in previews: a reference turned by its
  // own rotation is outlined by its turned rectangle, not by the box around it.
  CGePoint outline[4];
  for (int i = 0; i < 4; ++i) outline[i] = info.turned ? Through(info.outline[i], chain) : quad[i];
  // A selected picture, or one inside a selected block reference, shows its outline.
  const bool selected = (e->flags & gx::kEntSelected) || entitySelected_;
  // Tests whether the lower edge is still horizontal and the left edge still vertical. A mirrored
  // picture passes as axis-parallel and gets a negative width or height below, while a quarter
  // turn takes this branch.
  if (std::fabs(quad[1].y - quad[0].y) > 1e-9 || std::fabs(quad[3].x - quad[0].x) > 1e-9) {
    // Turned by an enclosing reference: an ECW view is not drawn; other pictures
    // are turned into the transformed corners.
    if (e->TypeCode() == gx::kTypeEcw) return;
    const bool framesOnly = panning && SharedDragOptions().imageFrames;
    const bool hostDraws = !info.pixels && info.hostImage != 0;
    if (hostDraws) {
      // The host draws its picture from the turned lower-left corner, at the
      // size the references give it, in a preview too.
      raiseDrawImage(quad[0], quad[0].DistanceTo(quad[1]), quad[0].DistanceTo(quad[3]));
      if (info.frame || preview) DrawPtbuf(dc, outline, 4, true);
      return;
    }
    if (!preview && !framesOnly && info.pixels) DrawTurnedImage(dc, {info.pixels, info.pixelWidth, info.pixelHeight, info.pixelWidth}, quad);
    // Whenever the pixels are not drawn the outline replaces them, so the picture never vanishes
    // from view.
    if (preview || framesOnly || !info.pixels || info.frame || selected) DrawPtbuf(dc, outline, 4, true);
    return;
  }
  CGePoint corner = quad[0];
  const CGePoint far = quad[2];
  const double w = far.x - corner.x;
  const double h = far.y - corner.y;
  GxImageView view{info.pixels, info.pixelWidth, info.pixelHeight, info.pixelWidth};
  if (preview) {
    // The host still draws the picture it keeps; the outline shows it moving.
    if (!info.pixels && info.hostImage != 0) raiseDrawImage(corner, w, h);
    DrawPtbuf(dc, outline, 4, true);
    return;
  }
  if (!info.pixels && info.hostImage != 0) {
    raiseDrawImage(corner, w, h);
    if (info.frame) DrawPtbuf(dc, outline, 4, true);
    return;
  }
  // A turned reference's picture stays within its outline, which is then also the
  // frame.
  const GxClipOutline turned{outline, 4, true};
  // A null view tells DrawImageRect that there are no pixels; a frame with both diagonals then
  // marks the place.
  DrawImageRect(dc, info.pixels ? &view : nullptr, corner, w, h, info.frame || selected, info.turned ? &turned : nullptr);
}
