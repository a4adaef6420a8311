// The paint pipeline: background, host stages, the block's entities in one or two
// passes, and the pen, brush and run drawing of single entities.

#include <chrono>
#include <cmath>

#include "engine/api/library_settings.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "engine/view/big_raster_draw.h"
#include "engine/view/entity_sources.h"
#include "engine/view/glyph_provider.h"
#include "engine/view/line_pen.h"
#include "engine/view/paint_state.h"
#include "engine/database/palette.h"
#include "engine/view/window.h"
#include "engine/view/tin_draw.h"
#include "shared/geometry/insert_xform.h"

namespace {

// Both codes have the top bit set and are therefore negative as int32, which keeps them apart from
// plain colours, whose codes are zero or more.
constexpr std::int32_t kColorForeground = static_cast<std::int32_t>(0x80000007u);
constexpr std::int32_t kColorSpecial258 = static_cast<std::int32_t>(0x80000102u);

// Entities drawn between two looks at the clock for a waiting wheel or key.
constexpr int kInterruptStride = 50000;

// A pen width in pixels from its length in pixels (rounding added), held to a
// width any picture can take: at an extreme zoom the quotient is beyond int.
int PenPixels(double pixels) {
  constexpr double kWidest = 1000000;
  // The comparison has to come before the cast, since converting a double beyond the range of int
  // is undefined. Infinity and NaN fail it and get the cap; 12.7 gives 12, as the cast cuts off
  // the fraction.
  return pixels < kWidest ? static_cast<int>(pixels) : static_cast<int>(kWidest);
}

// Tests the start of the name without regard to ASCII case, so "CUSTOMDOT2" matches the prefix
// "CustomDo". A null linetype matches nothing.
bool HasLinetypeName(const GxDbLinetype* lt, std::u16string_view prefix) {
  if (!lt) return false;
  const std::u16string& n = lt->Name();
  // A name shorter than the prefix is refused here, which keeps the index into it in range below.
  if (n.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = n[i];
    char16_t b = prefix[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Entity types drawn by their own drawers; the polyline batch is flushed before
// them so that the drawing order holds.
bool FlushesBatch(std::int16_t t) {
  switch (t) {
    case 105: case 107: case 108: case 110: case 111: case 115: case 116: case 118: case 121: case 122:
    case 161: case 199: case 303: case 304:
      return true;
    default:
      return false;
  }
}

// Entity types drawn from their tessellation alone: they skip the search for a
// drawer interface, which matters when a drawing holds a million of them.
bool IsPlainType(std::int16_t t) {
  switch (t) {
    case gx::kTypeLine: case gx::kTypePolyline: case gx::kTypeCircle: case gx::kTypeArc: case gx::kTypeEllipse:
    case gx::kTypeClipRect: case gx::kTypeArcText: case gx::kTypeFace: case gx::kTypeMline:
    case gx::kTypeLeader: case gx::kTypeRoadPlan: case gx::kTypeShape: case gx::kTypeSpiral:
    case gx::kTypeBezier:
      return true;
    default:
      // Dimension types are taken as one closed range of codes, so both end values belong to it.
      return t >= gx::kTypeDimFirst && t <= gx::kTypeDimLast;
  }
}

}  // namespace

// Gives the first override of the layer in the current viewport, or null outside a viewport or
// when the layer has none. The pointer leads into the viewport's own list and must not be kept
// across a change of that list. Each override value is optional, so callers test it before use.
const GxVportLayerOverride* GxWindow::VportOverride(const GxDbLayer* layer) const {
  if (!viewport_ || !layer) return nullptr;
  for (const GxVportLayerOverride& o : viewport_->overrides)
    if (o.layerId == layer->Id()) return &o;
  return nullptr;
}

// The look-up by name comes first, so repeated calls add the linetype once.
void GxWindow::EnsureCustomDot(GxDrawing* drawing) {
  if (drawing && !drawing->Linetypes().Find(u"CustomDot")) drawing->Linetypes().Add(u"CustomDot", u"", u"Dot line");
}

// Turns a colour code into an RGB value in stages. ByLayer is replaced first, because the layer's
// colour may itself be ByBlock, the foreground code or a palette entry, which the later tests then
// settle.
GxRgb GxWindow::ResolveColor(std::int32_t code, const GxDbLayer* layer) const {
  if (code == gx::kColorByLayer) {
    const GxVportLayerOverride* o = VportOverride(layer);
    // An override that says ByLayer itself leaves the layer's colour.
    if (o && o->color && *o->color != gx::kColorByLayer) code = *o->color;
    else code = layer ? layer->color : gx::PaletteColor(7);
  }
  // ByBlock means the colour of the enclosing reference; at the top level there is none.
  if (code == gx::kColorByBlock) return refDepth_ > 0 ? byBlockPen_ : foreground;
  if (code == kColorForeground) return foreground;
  if (code >= 0) return static_cast<GxRgb>(code) & 0xFFFFFF;
  // ByLayer can still stand here when the layer's own colour says ByLayer; white ends that circle.
  if (code == gx::kColorByLayer || code == kColorSpecial258 || code == gx::kColorBackground) return 0xFFFFFF;
  // What is left is a negative code whose low byte is the palette index: a low byte of 0x05 gives
  // entry 5.
  return PaletteEntry(code & 255);
}

// Gives the pen width in pixels, never less than 1. A weight is traced from the entity through the
// viewport override or layer to the drawing's default, then converted by the current mode;
// printing forces mode 1. The entity may be null, in which case 25 serves as the drawing default.
int GxWindow::LineweightPixels(std::int16_t lw, const GxDbEntity* e) const {
  const int mode = printing ? 1 : lineweightMode;
  // Lineweights are off, or the view is being dragged without keeping them: one pixel, except on
  // paper, where dragging does not count.
  if (mode == 0 || (panning && !keepLineweightsPanning && !printing)) return 1;
  const GxDrawing* d = e ? e->Drawing() : nullptr;
  const int drawingDefault = d ? d->defaultLineweight : 25;
  int w = lw;
  if (w == gx::kLweightDefault) w = drawingDefault;
  if (w == gx::kLweightByLayer) {
    const GxVportLayerOverride* o = e ? VportOverride(e->layer) : nullptr;
    if (o && o->lineweight && *o->lineweight != gx::kLweightByLayer) w = *o->lineweight;
    else w = (e && e->layer) ? e->layer->lineweight : gx::kLweightDefault;
    // The layer or its override may again say "default", so that value is resolved a second time
    // after the ByLayer step.
    if (w == gx::kLweightDefault) w = drawingDefault;
  }
  if (w <= 0) return 1;  // ByBlock (-2) and 0 draw thin
  int px;
  if (mode == 1) {
    double p = Scale();
    if (printing) p *= printScale;
    // Mode 1 divides by the size of a pixel in drawing units, so lines get thicker on zooming in.
    // A weight of 25 at a scale of 0.005 gives 0.025 / 0.005 + 0.5 = 5.5, cut to 5 pixels.
    px = PenPixels(w / 1000.0 / p + 0.5);
  } else {
    // Here the divisor is a fixed pixel size, so the width does not follow the zoom.
    px = PenPixels(w / 1000.0 / lineweightPixel + 0.49);
  }
  return std::max(1, px);
}

// Forgets the remembered pen without touching the device. The next SetEntityPen then finds a
// difference and sets the device pen anew, which is needed whenever something else has changed
// that pen.
void GxWindow::ResetEntityPen() {
  ps_->penColor = PaintState::kNoColor;
  ps_->penWidth = 1;
  ps_->penStyle = GxPenStyle::kSolid;
}

// Does the same for the brush, and sets the ByBlock fill back to the foreground.
void GxWindow::ResetEntityBrush() {
  ps_->fillColor = PaintState::kNoColor;
  ps_->fillAlpha = 255;
  byBlockFill_ = foreground;
}

// Works out colour, width and style for an entity and hands them to the device only when they
// differ from the remembered ones. Image output without kept colours uses a thin solid foreground
// pen, and previews skip the selection, linetype and lineweight steps.
void GxWindow::SetEntityPen(GxPaintDevice& dc, const GxDbEntity* e) {
  GxRgb c = 0;
  int w = 1;
  GxPenStyle s = GxPenStyle::kSolid;
  if (!previewMode && outputMode == 1 && !settings.keepColorsInImages) {
    c = foreground;
  } else {
    if (!previewMode) {
      if (entitySelected_) {
        s = GxPenStyle::kDot;
        // A dotted pen leaves gaps; with an opaque background they are painted in the paper or
        // window colour, so the dots stand out on what lies beneath. Width stays 1 for selected
        // entities.
        dc.SetBackground(paperDrawn_ ? paperColor : background, true);
      } else {
        // Looked up once per walk of a block, not per entity: the look-up goes by name.
        if (GxDrawing* d = GetDrawing(); d != customDotChecked_) {
          EnsureCustomDot(d);
          customDotChecked_ = d;
        }
        if (e->linetype && !(e->flags & gx::kEntNoLinetype) && HasLinetypeName(e->linetype, u"CustomDo"))
          s = GxPenStyle::kDot;
        w = LineweightPixels(e->lineweight, e);
      }
    }
    if (outputMode == 2) {
      c = 0xFFFFFF;
    } else if (printing && printMonochrome) {
      c = foreground;
    } else {
      c = ResolveColor(e->color, e->layer);
    }
  }
  // Neighbouring entities with the same look end here, which spares a flush and lets their runs
  // share one batch.
  if (c == ps_->penColor && w == ps_->penWidth && s == ps_->penStyle) return;
  // Runs already batched belong to the previous pen.
  FlushBatch(dc);
  ps_->penColor = c;
  ps_->penWidth = w;
  ps_->penStyle = s;
  ps_->currentColor = c;
  dc.SetPen({c, w, s});
  dc.SetTextColor(c);
}

// Unfilled entities leave at once and keep the previous brush in place, so code that fills must
// not count on this method having set a brush for them.
void GxWindow::SetEntityBrush(GxPaintDevice& dc, const GxDbEntity* e) {
  if (!(e->flags & gx::kEntFilled)) return;
  GxRgb c;
  if (outputMode == 2 && e->TypeCode() != 107) {
    c = 0xFFFFFF;
  } else if (e->fillColor == gx::kColorBackground && e->TypeCode() != 107) {
    // The background code means the colour of what lies beneath: paper in a layout, the window
    // background elsewhere.
    c = (block_ && block_->BlockKind() == gx::kBlockLayout) ? paperColor : background;
  } else {
    std::int32_t code = e->fillColor;
    if (code == gx::kColorByLayer) {
      const GxVportLayerOverride* o = VportOverride(e->layer);
      if (o && o->fillColor && *o->fillColor != gx::kColorByLayer) code = *o->fillColor;
      else code = e->layer ? e->layer->fillColor : gx::PaletteColor(7);
    }
    // ByBlock is settled here and not left to ResolveColor, which would give the enclosing
    // reference's pen colour where its fill colour is wanted.
    c = code == gx::kColorByBlock ? (refDepth_ > 0 ? byBlockFill_ : foreground) : ResolveColor(code, e->layer);
  }
  if (c == ps_->fillColor && e->fillAlpha == ps_->fillAlpha) return;
  ps_->fillColor = c;
  ps_->fillAlpha = e->fillAlpha;
  dc.SetBrush({c, 0, e->fillAlpha});
  dc.SetBackground(background, false);
}

void GxWindow::FlushBatch(GxPaintDevice& dc) { ps_->batch.Flush(dc); }

void GxWindow::BatchSegment(GxPaintDevice& dc, GxPixel a, GxPixel b) { ps_->batch.AddSegment(dc, a, b); }

void GxWindow::BatchRun(GxPaintDevice& dc, const GxPixel* px, int count) { ps_->batch.AddRun(dc, px, count); }

// ---- Runs of the paint buffer -----------------------------------------------------------

namespace {

// Converts a run to pixels, dropping repeated pixels, at most 64000 kept; a closed
// run repeats its first pixel.
void RunToPixels(const CCoordSpace& cs, const CGePoint* pts, int n, bool closed, std::vector<GxPixel>& out) {
  out.clear();
  for (int i = 0; i < n && static_cast<int>(out.size()) < 64000; ++i) {
    const GxPixel p = cs.WorldToPixel(pts[i]);
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  }
  // A run that shrinks to one pixel is doubled, so that the device gets a line of two points.
  if (out.size() == 1) out.push_back(out.front());
  // Two distinct pixels need no closing, as the way back would cover the same line.
  if (closed && out.size() > 2 && !(out.back() == out.front())) out.push_back(out.front());
}

// Visits the main buffer when no sub-buffers are used, and otherwise the sub-buffers alone. The
// last argument tells the visitor that the runs must be drawn without a linetype; for the main
// buffer it is false.
template <class F>
void ForEachSubBuffer(const GxPaintBuf& buf, F&& visit) {
  if (buf.subBufsUsed == 0) {
    visit(buf.points.data(), buf.runs.data(), buf.runCount, false);
  } else {
    for (int i = 0; i < buf.subBufsUsed; ++i) {
      const GxPaintSubBuf& s = buf.subBufs[static_cast<std::size_t>(i)];
      visit(s.points.data(), s.runs.data(), s.runCount, s.noLinetype != 0);
    }
  }
}

}  // namespace

// Draws the buffer as plain lines through the batch, with neither fill nor line pattern. The pixel
// vector is the shared scratch one, so its memory is reused from entity to entity.
void GxWindow::DrawRuns(GxPaintDevice& dc) {
  std::vector<GxPixel>& px = ps_->scratch;
  buf_->ForEachRun([&](const CGePoint* pts, std::int32_t n, std::uint8_t flags) {
    if (n <= 0) return;
    if (n == 1) {
      const GxPixel p = WorldToPixel(pts[0]);
      // A single point becomes a segment one pixel long, as a segment of no length may leave no
      // mark.
      BatchSegment(dc, p, {p.x + 1, p.y + 1});
      return;
    }
    RunToPixels(*this, pts, n, flags & kRunClosed, px);
    BatchRun(dc, px.data(), static_cast<int>(px.size()));
  });
}

// Draws runs with fill and line pattern. Runs from one marked first to one marked last form a
// path: their rings are gathered, filled in a single call so that inner rings can act as holes,
// and outlined afterwards so the line lies over the fill. Runs outside a path are drawn as lines.
void GxWindow::DrawRunsFilled(GxPaintDevice& dc, GxDbLinetype* linetype) {
  GxLinePen* pen = PenOf(linetype);
  std::vector<GxPixel>& px = ps_->scratch;
  std::vector<GxPixel>& ring = ps_->pathPoints;
  std::vector<int>& ringCounts = ps_->pathCounts;
  // Everything below goes straight to the device, so waiting runs must be put out first to keep
  // the drawing order.
  FlushBatch(dc);
  ForEachSubBuffer(*buf_, [&](const CGePoint* pts, const GxPaintRun* runs, std::int32_t runCount, bool noLt) {
    GxLinePen* usePen = noLt ? nullptr : pen;
    bool inPath = false;
    std::vector<std::pair<const CGePoint*, int>> kept;  // outlines of the path for the pattern
    const double scale = entityLtScale_;
    for (std::int32_t r = 0; r < runCount; ++r) {
      const CGePoint* rp = pts;
      const int n = runs[r].count;
      const std::uint8_t f = runs[r].flags;
      pts += n;
      if (n <= 0) continue;
      if (f & kRunFirst) {
        inPath = true;
        ring.clear();
        ringCounts.clear();
        kept.clear();
      }
      // Rings of a path are closed for filling, whether or not the run carries the closed flag.
      RunToPixels(*this, rp, n, true, px);
      if (inPath) {
        ring.insert(ring.end(), px.begin(), px.end());
        ringCounts.push_back(static_cast<int>(px.size()));
        // The pattern is laid out along the original points, so these are kept besides the pixels.
        // They point into the paint buffer and hold only while it is unchanged.
        kept.emplace_back(rp, n);
        if (f & kRunLast) {
          inPath = false;
          const GxBrush keep = dc.Brush();
          // Runs that carry the filled mark take the pen colour, fully opaque, in place of the
          // entity's brush.
          if (f & kRunFilled) dc.SetBrush({ps_->penColor, 0, 255});
          else if (!(imagesViaBitmap && ps_->fillAlpha != 255)) dc.SetBrush({keep.color, keep.hatch, 255});
          dc.FillPath(ring.data(), ringCounts.data(), static_cast<int>(ringCounts.size()), false);
          dc.SetBrush(keep);
          if (usePen) {
            for (auto [kp, kn] : kept) DrawRunWithPen(dc, *usePen, scale, kp, kn, true);
          } else if (f & kRunOutline) {
            const GxPixel* at = ring.data();
            // The rings lie one behind the other: with counts 5 and 4 the second starts at the
            // sixth pixel.
            for (int c : ringCounts) {
              dc.Polyline(at, c);
              at += c;
            }
          }
        }
        continue;
      }
      if (usePen) {
        DrawRunWithPen(dc, *usePen, scale, rp, n, f & kRunClosed);
      } else {
        // The pixels are made again, because those from above were closed for filling and an open
        // run must stay open.
        RunToPixels(*this, rp, n, f & kRunClosed, px);
        dc.Polyline(px.data(), static_cast<int>(px.size()));
      }
    }
  });
}

// Lays the selection brush over the closed paths of a selected entity; runs outside a path are
// left alone. DrawRuns has already batched the outlines, and the flush puts them under the fill.
void GxWindow::FillSelectedRuns(GxPaintDevice& dc) {
  std::vector<GxPixel>& ring = ps_->pathPoints;
  std::vector<int>& ringCounts = ps_->pathCounts;
  bool inPath = false;
  FlushBatch(dc);
  buf_->ForEachRun([&](const CGePoint* pts, std::int32_t n, std::uint8_t f) {
    if (f & kRunFirst) {
      inPath = true;
      ring.clear();
      ringCounts.clear();
    }
    if (!inPath) return;
    // Near-repeated pixels add nothing to a fill.
    const std::size_t start = ring.size();
    for (int i = 0; i < n; ++i) {
      const GxPixel p = WorldToPixel(pts[i]);
      // The comparison stays within the current run, so each run keeps its first pixel. After
      // (10,10), the pixel (11,11) is dropped and (12,10) is kept.
      if (ring.size() > start && std::abs(ring.back().x - p.x) <= 1 && std::abs(ring.back().y - p.y) <= 1) continue;
      ring.push_back(p);
    }
    ringCounts.push_back(static_cast<int>(ring.size() - start));
    if (f & kRunLast) {
      inPath = false;
      const GxBrush keep = dc.Brush();
      // DrawBlockEntities fills in this brush before the pass over the selected entities.
      dc.SetBrush(ps_->selectionBrush);
      dc.FillPath(ring.data(), ringCounts.data(), static_cast<int>(ringCounts.size()), false);
      dc.SetBrush(keep);
    }
  });
}

// ---- Linetype pens ---------------------------------------------------------------------

namespace {

// Adds the glyph outlines of a text or shape element as shape elements; a dot
// when the font services cannot give them.
void AddGlyphElements(GxLinePen& pen, GxDrawing* drawing, const std::u16string& elementText, double s) {
  GxLinetypeElementText el;
  const GxGlyphProvider provider = GlyphProvider();
  if (!provider || !ParseLinetypeElementText(elementText, el) || el.text.empty()) {
    pen.AddDot();
    return;
  }
  const double h = s * el.scale;
  // The offset is scaled by the linetype alone, the height by the element's own scale as well.
  CGePoint at{s * el.x, s * el.y};
  // A shape element draws the glyph of its code; a text element each character.
  const std::u16string codes = el.textStyle ? el.text : el.text.substr(0, 1);
  std::vector<std::vector<CGePoint>> outlines;
  bool any = false;
  for (char16_t code : codes) {
    outlines.clear();
    double advance = 0;
    const GxGlyphRequest req{el.fontName, el.textStyle, code, at, h, el.rotation};
    // A glyph that cannot be had is left out and does not move the position on.
    if (!provider(drawing, req, outlines, advance)) continue;
    for (const auto& outline : outlines) {
      pen.AddShape(static_cast<int>(outline.size()));
      for (std::size_t i = 0; i < outline.size(); ++i) pen.SetShapePoint(static_cast<int>(i), outline[i]);
      any = true;
    }
    // Moves along the rotated baseline: an advance of 0.6 at height 2 and rotation 0 adds 1.2 to
    // x.
    at = {at.x + std::cos(el.rotation) * advance * h, at.y + std::sin(el.rotation) * advance * h};
  }
  if (!any) pen.AddDot();
}

}  // namespace

// Builds one pen per linetype of the drawing, or just empties the list when compile is false or
// there is no drawing. The list refers to linetypes by address, so it must not outlive a change of
// the table; DrawBlockEntities fills it before drawing and empties it afterwards.
void GxWindow::CompileLinePens(GxDrawing* drawing, bool compile) {
  pens_.clear();
  if (!compile || !drawing) return;
  GxDbLinetypeTable& table = drawing->Linetypes();
  for (auto* r = table.First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* lt = static_cast<GxDbLinetype*>(r);
    auto pen = std::make_unique<GxLinePen>();
    const double s = lt->scale;
    for (const GxDbLinetype::Element& el : lt->elements) {
      // The sign of an element's length decides its kind: below zero a gap, above zero a dash,
      // zero a dot. The gap keeps its negative sign when it is passed on.
      if (el.length < 0) {
        pen->AddGap(el.length * s);
      } else if (el.length > 0) {
        pen->AddDash(el.length * s);
      } else {
        pen->AddDot();
      }
      if (!el.text.empty()) AddGlyphElements(*pen, drawing, el.text, s);
    }
    // The total is taken once the last element is in, since a later one would be missing from it.
    pen->SumLength();
    pens_.emplace_back(lt, std::move(pen));
  }
}

// A null result means no pattern, and callers then draw plain lines. The pen still belongs to
// pens_ and ends with the next CompileLinePens.
GxLinePen* GxWindow::PenOf(const GxDbLinetype* linetype) const {
  if (!linetype) return nullptr;
  for (const auto& [lt, pen] : pens_)
    if (lt == linetype) return pen.get();
  return nullptr;
}

void GxWindow::DrawRunWithPen(GxPaintDevice& dc, GxLinePen& pen, double scale, const CGePoint* pts, int count,
                              bool closed) {
  if (count <= 0) return;
  // The pattern is begun once per run, not at each vertex.
  pen.Begin(pts[0], scale, 0.0);
  for (int i = 1; i < count; ++i) pen.LineTo(dc, *this, pts[i], false);
  // The final argument is true for the closing segment alone; an open run has no such call.
  if (closed) pen.LineTo(dc, *this, pts[0], true);
}

// ---- One entity ------------------------------------------------------------------------------

void GxWindow::DrawEntity(GxPaintDevice& dc, GxDbEntity* e, bool preview, const GxInsertXform* chain) {
  // The extents are refreshed before anything uses them, such as the extents box below.
  if (e->flags & gx::kEntChanged) e->UpdateExtents();
  bool fast = panning || (outputMode == 1 && !settings.fillsInImages);
  const double pixel = Scale();

  GxDbLinetype* lt = nullptr;
  if (!(e->flags & gx::kEntNoLinetype) && e->linetype) {
    // Kind 0 is a linetype of its own and kind 3 looks to the layer, whose linetype counts only if
    // it is of kind 0 itself. Other kinds leave no pattern.
    switch (e->linetype->LinetypeKind()) {
      case 0: lt = e->linetype; break;
      case 3:
        if (e->layer && e->layer->linetype && e->layer->linetype->LinetypeKind() == 0) lt = e->layer->linetype;
        break;
      default: break;
    }
    if (lt) {
      // The length of one pattern repeat in pixels: scales of 1, a pattern 10 long and a pixel of
      // 0.5 give 20. Outside the allowed range the pattern is dropped and the line drawn plain.
      const double onScreen = e->ltScale * lt->scale * lt->patternLength / pixel;
      if (!(onScreen >= ltypeMin_ && onScreen <= ltypeMax_)) lt = nullptr;  // NaN too
    }
  }
  entityLtScale_ = e->ltScale;
  if ((e->flags & gx::kEntHidden) && !preview && !drawHidden) return;
  const bool top = chain == nullptr;
  // Entities inside a block reference arrive with a chain and keep the state of the outermost one,
  // so a selected reference shows its parts as selected.
  if (top) entitySelected_ = (e->flags & gx::kEntSelected) != 0;
  if (FlushesBatch(e->TypeCode())) FlushBatch(dc);
  if (!preview) {
    if (entitySelected_) {
      // Without the fill mode a selected entity keeps the selection pen that DrawBlockEntities put
      // on the device. Previews likewise use the pen their caller has set.
      if (selectionFillMode_) SetEntityPen(dc, e);
    } else {
      SetEntityPen(dc, e);
      SetEntityBrush(dc, e);
    }
  }
  if (settings.extentsBoxes && top) {
    // The box needs another pen, so lines waiting for the present one are drawn first.
    FlushBatch(dc);
    const GxPen keep = dc.Pen();
    dc.SetPen({MakeRgb(0, 200, 255), 1, GxPenStyle::kDot});
    DrawRect(dc, e->extents.xMin, e->extents.yMin, e->extents.xMax, e->extents.yMax);
    dc.SetPen(keep);
  }

  if (IsPlainType(e->TypeCode())) {
    DrawGenericEntity(dc, e, preview, fast, lt, chain);
  } else if (dynamic_cast<const GxRectGridSource*>(e)) {
    DrawRectGrid(dc, e);
    DrawGenericEntity(dc, e, preview, fast, lt, chain);
  } else if (dynamic_cast<const GxCameraViewSource*>(e)) {
    DrawCamera(dc, e, preview, chain);
  } else if (dynamic_cast<const GxBlockRefSource*>(e)) {
    if (top) {
      // ByBlock parts take the colours just set for the reference, or the foreground if none has
      // been set. This happens at the top level only, before DrawBlockRef reaches the parts.
      byBlockPen_ = ps_->penColor == PaintState::kNoColor ? foreground : ps_->penColor;
      byBlockFill_ = ps_->fillColor == PaintState::kNoColor ? foreground : ps_->fillColor;
    }
    DrawBlockRef(dc, e, preview, chain);
  } else if (dynamic_cast<const GxXrefSource*>(e)) {
    DrawXref(dc, e, preview, chain);
  } else if (dynamic_cast<const GxPointSource*>(e)) {
    DrawPointEnt(dc, e, preview, chain);
  } else if (dynamic_cast<const GxXlineSource*>(e)) {
    DrawXlineEnt(dc, e);
  } else if (auto* st = dynamic_cast<const GxScreenTextSource*>(e); st && st->GetScreenText().height < 0) {
    // A text of positive height is drawn from its glyphs like any entity.
    DrawScreenText(dc, e, chain);
  } else if (dynamic_cast<const GxWinTextSource*>(e)) {
    DrawWinText(dc, e, preview, chain);
  } else if (dynamic_cast<const GxMTextSource*>(e)) {
    DrawMText(dc, e, fast, chain);
  } else if (dynamic_cast<const GxPointArraySource*>(e)) {
    DrawPtArray(dc, e, preview);
  } else if (dynamic_cast<const GxViewportSource*>(e)) {
    DrawViewport(dc, e, preview);
  } else if (dynamic_cast<const GxRasterSource*>(e)) {
    DrawRaster(dc, e, preview, chain);
  } else if (e->TypeCode() == gx::kTypeBri &&
             DrawBigRasterEntity(*this, dc, e, preview, chain, (e->flags & gx::kEntSelected) || entitySelected_)) {
  } else if (e->TypeCode() == gx::kTypeEcw && DrawEcwEntity(*this, dc, e, preview, chain)) {
  } else {
    // Big rasters and ECW pictures come here too when their drawer, called within the conditions
    // above, returns false.
    DrawGenericEntity(dc, e, preview, fast, lt, chain);
  }
  // Cleared at the top level only; a nested part must not end the selected state for the parts
  // after it.
  if (top) entitySelected_ = false;
}

namespace {
// Entities such as barcodes fill their runs by a drawing setting rather than by
// their own fill flag: their runs carry the filled mark themselves.
bool RunsFillThemselves(const GxPaintBuf& buf) {
  // One run with the mark is enough to make the whole buffer count as filled.
  bool filled = false;
  buf.ForEachRun([&filled](const CGePoint*, std::int32_t, std::uint8_t f) {
    if (f & kRunFilled) filled = true;
  });
  return filled;
}
}  // namespace

// Asks the entity for its points and picks the way to draw them. The paint buffer is shared and is
// reset for each entity, so nothing may hold on to its points across calls. Fast, selected and
// preview drawing use plain lines; normal drawing adds fills and filling lines.
void GxWindow::DrawGenericEntity(GxPaintDevice& dc, GxDbEntity* e, bool preview, bool fast, GxDbLinetype* lt,
                                 const GxInsertXform* chain) {
  GxPaintBuf& buf = *buf_;
  buf.Reset();
  buf.pixelSize = Scale();
  // Tripling the pixel size lets curves be split more coarsely while the view moves: a pixel of
  // 0.5 is passed as 1.5.
  if (fast && outputMode == 0 && settings.coarseInFastMode) buf.pixelSize *= 3;
  buf.inserts = chain;
  buf.preview = preview ? 1 : 0;
  e->Tessellate(buf);
  if (buf.pointCount == 0 && buf.subBufsUsed == 0) return;
  const bool selected = entitySelected_;
  if (buf.mode == GxPaintBuf::kModeHatchDashes && dynamic_cast<const GxHatchDashSource*>(e)) {
    DrawDashList(dc, e, chain);
  } else if (fast || selected || preview) {
    DrawRuns(dc);
    if (selected && !preview && !fast) FillSelectedRuns(dc);
  } else {
    if ((e->flags & gx::kEntFilled) || RunsFillThemselves(buf)) DrawRunsFilled(dc, lt);
    else DrawRuns(dc);
    if (e->filling) {
      // Filling lines are drawn outside the batch, so the entity's own lines go out before them.
      FlushBatch(dc);
      DrawFillingLines(dc, *e->filling);
    }
  }
}

bool GxWindow::IsEntityShown(const GxDbEntity* e) const {
  if (e->flags & gx::kEntErased) return false;
  // drawHidden overrides both the hidden flag and a layer that is off, but never brings back an
  // erased entity.
  if (drawHidden) return true;
  if (e->flags & gx::kEntHidden) return false;
  // A viewport stays visible although its layer is off.
  if (e->TypeCode() != gx::kTypeViewport && e->layer && e->layer->IsOff()) return false;
  return true;
}

bool GxWindow::DrawEntities(GxPaintDevice& dc, int pass, int* skipped, GxDbBlock* block, const GxExtents* rect,
                            bool includeLocked) {
  // The smallest size in pixels that is drawn in full: a tenth of a pixel when the caller names a
  // block, three pixels for the window's own block.
  const double t = block ? 0.1 : 3.0;
  GxDbBlock* b = block ? block : block_;
  int skippedCount = 0;
  if (skipped) *skipped = 0;
  if (!b) return true;
  const double p = Scale();
  // Pictures kept at their pixel size measure themselves by the view being drawn.
  SetViewPixelSize(p);
  GxExtents vis = rect ? *rect : VisibleRect();
  // One extra pixel on each side keeps entities that lie right on the border.
  vis = {vis.xMin - p, vis.yMin - p, vis.xMax + p, vis.yMax + p};
  if (pass == 1) dc.SetBackground(background, true);
  ps_->batch.Clear();
  ps_->batchColor = 0;
  customDotChecked_ = nullptr;
  // Pass 0 with a counter leaves selected entities out and counts them, for pass 1 to draw on top.
  // Pass 0 without a counter draws selected and unselected ones together in block order.
  const bool split = pass == 0 && skipped != nullptr;
  int counter = 0;
  auto lastCheck = std::chrono::steady_clock::now();
  bool finished = true;

  for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->flags & gx::kEntErased) continue;
    if (!drawHidden) {
      if (e->flags & gx::kEntHidden) continue;
      if (e->TypeCode() != gx::kTypeViewport && e->layer && e->layer->IsOff()) continue;
    }
    if ((printing || (outputMode == 1 && settings.skipNoPrintInImages)) && e->layer &&
        (e->layer->flags & gx::kLayerNoPrint))
      continue;
    const bool selected = (e->flags & gx::kEntSelected) != 0;
    if (split && selected) {
      ++skippedCount;
      continue;
    }
    if (pass == 1 && !selected) continue;
    if (!includeLocked && e->IsLocked()) continue;

    std::int32_t code = e->color;
    if (code == gx::kColorByLayer && e->layer) code = e->layer->color;
    GxRgb bc;
    if (code == kColorForeground) bc = foreground;
    else if (code >= 0) bc = static_cast<GxRgb>(code);
    else if (code == gx::kColorByBlock || code == gx::kColorByLayer || code == kColorSpecial258 ||
             code == gx::kColorBackground)
      bc = 0xFFFFFF;
    else bc = PaletteEntry(code & 255);
    // This colour only decides when to flush. The pen's colour is found separately in
    // SetEntityPen, which also knows viewport overrides.
    if (bc != ps_->batchColor) FlushBatch(dc);
    ps_->batchColor = bc;

    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    // Without a size there is nothing to test against the view, so the entity is drawn in any
    // case.
    if (e->extSize == 0.0) {
      DrawEntity(dc, e, false, nullptr);
    } else {
      const GxExtents& x = e->extents;
      if (x.xMax < vis.xMin || x.xMin > vis.xMax || x.yMax < vis.yMin || x.yMin > vis.yMax) continue;
      // In the window's own block an entity of size 2 at a scale of 1 is two pixels and becomes a
      // dot; at a scale of 0.5 it is four pixels and is drawn in full.
      if (e->extSize / p > t) {
        DrawEntity(dc, e, false, nullptr);
      } else {
        // Smaller than the tolerance: one dot at the centre of its extents.
        if (pass == 0) {
          // In pass 1 the pen already in use is kept for the dot.
          SetEntityPen(dc, e);
          SetEntityBrush(dc, e);
        }
        const GxPixel c = WorldToPixel(x.Centre());
        BatchSegment(dc, c, {c.x + 1, c.y + 1});
      }
    }
    // Entities skipped above do not count, so the clock is looked at by work done and not by
    // entities walked.
    if (++counter > kInterruptStride) {
      counter = 0;
      const auto now = std::chrono::steady_clock::now();
      // Only a paint for the screen gives way to input: a printed page that lacked
      // entities would still count as printed.
      if (interruptible && !printing && interruptCheck &&
          now - lastCheck > std::chrono::milliseconds(interruptIntervalMs)) {
        const Interrupt why = interruptCheck(this);
        if (why != kKeepDrawing) {
          // A key leaves the batch undrawn: the next paint starts over anyway.
          if (why == kNavKeyWaiting) ps_->batch.Clear();
          finished = false;
          break;
        }
        // Timing starts again after the check, so the time it took is not charged to the next
        // interval.
        lastCheck = std::chrono::steady_clock::now();
      }
    }
  }
  // The last runs are still waiting in the batch here; after a break for anything but a key they
  // are drawn as well.
  FlushBatch(dc);
  if (skipped) *skipped = skippedCount;
  lastSkipped_ = skippedCount;
  if (pass == 1) dc.SetBackground(background, false);
  return finished;
}

// ---- The whole picture --------------------------------------------------------------------

void GxWindow::DrawBlock(GxPaintDevice& dc) {
  // The surface lies underneath the entities, and shows without a block too.
  DrawWindowTin(*this, dc);
  if (!block_) return;
  // A comparison picture is shown in model space alone, and not while the comparison is still
  // running.
  const bool comparison = comparisonPicture_ && !comparisonRunning && block_->BlockKind() == gx::kBlockModel;
  if (comparison) {
    comparisonPicture_->Draw(dc, VisibleRect(), *this);
    if (comparisonOriginalHidden_) {
      DrawSpaceHint(dc);
      // With the original hidden the picture stands by itself: no entities, frame, base point or
      // jumps.
      return;
    }
  }
  DrawBlockEntities(dc);
  const bool named = block_->BlockKind() == gx::kBlockNamed;
  if (named && editFrameShown && !previewMode) DrawEditFrame(dc);
  // A preview of any block shows its base point while the switch is on (the block
  // manager's check box). The switch starts on, so outside previews only a named
  // block shows it: the red mark would otherwise sit at the origin of every
  // working canvas, on screen and on paper.
  if (basePointShown && (named || previewMode)) DrawBlockBasePoint(dc);
  if (jumpsShown) DrawJumps(dc);
  if (comparison) DrawSpaceHint(dc);
}

// Draws the entities in one pass, or in two when the selection is to lie on top: first the
// unselected ones, then the selected ones with the look chosen in the selection options. The line
// pens exist only for the length of this call.
void GxWindow::DrawBlockEntities(GxPaintDevice& dc) {
  CompileLinePens(GetDrawing(), true);
  if (selectionOnTop) {
    int skipped = 0;
    DrawEntities(dc, 0, &skipped, nullptr, nullptr, true);
    if (skipped > 0) {
      const GxSelOptions& so = EngineCtx().selOptions;
      ps_->selectionBrush = {static_cast<GxRgb>(so.colorFill) & 0xFFFFFF, so.hatchFill ? 6 : 0, 255};
      if (so.penMode == 0) {
        // The dotted selection pen over the entities' own look.
        selectionFillMode_ = false;
        const GxPen keep = dc.Pen();
        const GxRgb l1 = static_cast<GxRgb>(so.colorLine1) & 0xFFFFFF;
        dc.SetPen({l1, 1, GxPenStyle::kDot});
        dc.SetBackground(static_cast<GxRgb>(so.colorLine2) & 0xFFFFFF, true);
        // The pen went straight to the device, so the remembered colour is brought into line by
        // hand.
        ps_->penColor = l1;
        ps_->currentColor = l1;
        DrawEntities(dc, 1, nullptr, nullptr, nullptr, true);
        // The device pen is about to be put back, so the remembered colour no longer fits; without
        // this a later entity could wrongly skip setting its pen.
        ps_->penColor = PaintState::kNoColor;
        dc.SetPen(keep);
        dc.SetBackground(background, false);
      } else {
        // Pen by entity: each keeps its own pen and takes the selection fill.
        selectionFillMode_ = true;
        DrawEntities(dc, 1, nullptr, nullptr, nullptr, true);
      }
      // With grips on and one entity selected its vertices are numbered.
      if (so.enableGrips && !block_->Selection().grips.empty()) {
        DrawSelGrips(dc);
        const std::vector<GxDbEntity*> sel = block_->Selection().Entities();
        // The count comes from the first pass, so labels appear only when exactly one selected
        // entity was left for the second.
        if (skipped == 1 && !sel.empty()) DrawVertexLabels(dc, sel.front());
      }
    }
  } else {
    DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  }
  CompileLinePens(nullptr, false);
}

// Paints the whole picture in layers: background, sheet and grid, the host's first stage, the
// block, the host's second stage, then grips, frames and hover text. Window and device state
// changed on the way is put back at the end, so there must be no early return in between.
void GxWindow::Paint(GxPaintDevice& dc, int mode) {
  const auto paintStart = std::chrono::steady_clock::now();
  FollowDrawingLineweights();
  const GxRgb savedForeground = foreground;
  // The device of an outer paint is remembered and put back at the end, which lets one paint run
  // inside another.
  GxPaintDevice* const outerDevice = paintingDevice_;
  paintingDevice_ = &dc;
  GxEvent* ev = GetEventRec(102);
  const bool events = ev && EngineCtx().eventsEnabled;
  if (events && ev->beginProc) ev->beginProc(ev);
  ResetEntityPen();
  ResetEntityBrush();
  // Paper is drawn with a black foreground; the window's own colour returns at the end.
  if (printing) foreground = 0;
  const GxPen savedPen = dc.Pen();
  const GxBrush savedBrush = dc.Brush();
  dc.SetPen({foreground, 1, GxPenStyle::kSolid});
  dc.SetBrush({foreground, 0, 255});
  dc.SetBackground(background, false);
  paperDrawn_ = false;
  // The picture is stretched over the whole device, so no plain fill is needed with it. Printing
  // gets neither of the two.
  if (outputMode == 0 && !printing && HasBackgroundImage()) {
    const GxImageView pic{backgroundImage_.pixels.data(), backgroundImage_.width, backgroundImage_.height,
                          backgroundImage_.width};
    dc.DrawImage(pic, {0, 0, dc.Width(), dc.Height()});
  } else if (outputMode != 2 && !printing) {
    dc.FillRect({0, 0, dc.Width(), dc.Height()}, background);
  }
  // Background layers under everything: the paper sheet, the grid lines and the
  // work area (only the sheet in the magnifier).
  if (mode == 1) {
    paperDrawn_ = DrawPaperSheet(dc);
  } else if (outputMode != 2 && !printing) {
    paperDrawn_ = DrawPaperSheet(dc);
    if (gridPrm->gridOn) DrawGridLines(dc);
    if (workArea.shown) DrawWorkArea(dc);
  }
  ps_->inPaint = true;
  std::int32_t rc = 0;
  if (ev && ev->Prepare(true)) {
    ev->window = this;
    ev->drawing = GetDrawing();
    ev->block = block_;
    ev->handle2 = &dc;
    // The first value tells the host which stage it is in: 0 before the block, 1 after it.
    ev->ints[0] = 0;
    // Pens and brushes the host makes in a paint procedure go when it returns.
    const GxHostPaint::Made made = hostPaint.Tally();
    rc = ev->Raise();
    hostPaint.EndEvent(made);
  }
  // A result other than 0 from the host's first stage replaces the grid object and the block. The
  // later layers and the second stage still follow.
  if (rc == 0) {
    if (gridObject_) DrawGridObject(dc, *gridObject_, gridMode_ != 0, gridLineColor_, gridNodeColor_);
    const bool frame = editFrameShown;
    const bool base = basePointShown;
    // The frame and base point are switched off for this one call in mode 1, and the saved values
    // restore them right after it.
    if (mode == 1) editFrameShown = basePointShown = false;
    DrawBlock(dc);
    editFrameShown = frame;
    basePointShown = base;
  }
  // The library's text is read at every paint, so a new one shows at the next repaint.
  if (mode == 0 && !previewMode && !gx::Library().emptyViewText.empty()) DrawWatermark(dc);
  if (ev && ev->Prepare(true)) {
    ev->window = this;
    ev->drawing = GetDrawing();
    ev->block = block_;
    ev->handle2 = &dc;
    ev->ints[0] = 1;
    const GxHostPaint::Made made = hostPaint.Tally();
    ev->Raise();
    hostPaint.EndEvent(made);
  }
  if (!hostGrips_.empty()) DrawGrips(dc);
  DrawActiveVports(dc);
  if (gridPrm->gridOn && outputMode != 2 && !printing) DrawGridDots(dc);
  DrawHoverText(dc);
  if (printPreview_ && !printing && outputMode == 0) DrawPrintFrames(dc, true);
  dc.SetPen(savedPen);
  dc.SetBrush(savedBrush);
  ps_->inPaint = false;
  foreground = savedForeground;
  // The device has its old pen and brush again, so what was remembered about them must be
  // forgotten.
  ResetEntityPen();
  ResetEntityBrush();
  if (events && ev->endProc) ev->endProc(ev);
  // Host pens and brushes left over are deleted after endProc, which may still use them.
  hostPaint.EndPaint();
  paintingDevice_ = outerDevice;
  // Only a paint in mode 0 updates the measured redraw time.
  if (mode == 0) {
    lastRedrawMs_ = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - paintStart)
                                         .count());
  }
}
