#include "engine/dialogs/dim_style_preview.h"

#include <cmath>

#include "engine/database/engine_context.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/polyline.h"
#include "engine/text/dim_angular.h"
#include "engine/text/dim_linear.h"
#include "engine/text/dim_ordinate.h"
#include "engine/text/dim_radial.h"
#include "engine/text/leader.h"

namespace gx::dlg {

namespace {

// One sample: the outline or one or more dimensions on it. Each kind lists the
// samples it shows.
enum class SamplePart { kOutline, kLinearBottom, kLinearLeft, kAlignedSlope, kAngular, kAngularTop, kDiameter,
                        kRadius, kOrdinate, kLeader };

// The sample part: an outline 60 x 40 with a slanted corner and a hole.
constexpr CGePoint kOutline[] = {{0, 0}, {60, 0}, {60, 20}, {40, 40}, {0, 40}};
constexpr CGePoint kHole{20, 20};
constexpr double kHoleRadius = 8.0;

int AddLinear(GxDbBlock& block, GxDbDimStyle& style, bool aligned, const CGePoint& a, const CGePoint& b,
              const CGePoint& text, double angle) {
  GxDbDimLinear* dim = BlockNewDimLinear(&block, aligned);
  if (!dim) return 0;
  dim->SetDimStyle(&style);
  dim->SetPoint1(a);
  dim->SetPoint2(b);
  dim->SetTextPoint(text, 0.0, false);
  if (!aligned) dim->SetAngle(angle);
  dim->UpdateExtents();
  return 1;
}

// A point `dist` from `from` halfway between the directions to `a` and `b`, so
// the angle's arc runs inside the outline.
CGePoint Bisecting(const CGePoint& from, const CGePoint& a, const CGePoint& b, double dist) {
  const double a1 = std::atan2(a.y - from.y, a.x - from.x), a2 = std::atan2(b.y - from.y, b.x - from.x);
  const double x = std::cos(a1) + std::cos(a2), y = std::sin(a1) + std::sin(a2);
  const double len = std::hypot(x, y);
  return {from.x + dist * x / len, from.y + dist * y / len};
}

// The slanted corner's inner angle, given by its vertex and a point on each edge.
int AddAngularCorner(GxDbBlock& block, GxDbDimStyle& style) {
  GxDbDimAng* dim = BlockNewDimAng(&block, false);
  if (!dim) return 0;
  dim->SetDimStyle(&style);
  dim->SetCenter(kOutline[2]);
  dim->SetPoint1(kOutline[1]);
  dim->SetPoint2(kOutline[3]);
  dim->SetArcPoint(Bisecting(kOutline[2], kOutline[1], kOutline[3], 12.0));
  dim->UpdateExtents();
  return 1;
}

// The angle between the top edge and the slanted one, given as two lines.
int AddAngularLines(GxDbBlock& block, GxDbDimStyle& style) {
  GxDbDimAng* dim = BlockNewDimAng(&block, true);
  if (!dim) return 0;
  dim->SetDimStyle(&style);
  dim->SetLine1End(kOutline[4]);
  dim->SetPoint1(kOutline[3]);
  dim->SetLine2End(kOutline[2]);
  dim->SetPoint2(kOutline[3]);
  dim->SetArcPoint(Bisecting(kOutline[3], kOutline[4], kOutline[2], 10.0));
  dim->UpdateExtents();
  return 1;
}

// A radial or diametric dimension on the hole, its text outside on the ray at `angle`.
int AddOnHole(GxDbBlock& block, GxDbDimStyle& style, bool diametric, double angle, double off) {
  GxDbDimRadial* dim = BlockNewDimRadial(&block, diametric);
  if (!dim) return 0;
  const double c = std::cos(angle), s = std::sin(angle), t = kHoleRadius + off;
  dim->SetDimStyle(&style);
  dim->SetCenter(kHole);
  dim->SetRadiusPoint({kHole.x + kHoleRadius * c, kHole.y + kHoleRadius * s});
  dim->SetTextPoint({kHole.x + t * c, kHole.y + t * s}, 0.0);
  dim->UpdateExtents();
  return 1;
}

int AddOrdinate(GxDbBlock& block, GxDbDimStyle& style, bool xDatum, const CGePoint& feature, const CGePoint& end) {
  GxDbDimOrd* dim = BlockNewDimOrd(&block);
  if (!dim) return 0;
  dim->SetDimStyle(&style);
  dim->SetUseXAxis(xDatum);
  dim->SetDefPoint(feature);
  dim->SetTextPoint(end, 0.0);
  dim->UpdateExtents();
  return 1;
}

int AddPart(GxDbBlock& block, GxDbDimStyle& style, SamplePart part) {
  const double off = 4.0 * style.arrowSize + 2.0 * style.textHeight;
  switch (part) {
    case SamplePart::kOutline: {
      int n = 0;
      if (GxDbPolyline* p = BlockAddPolyline(&block, 0, true, nullptr)) {
        p->SetFromPoints(kOutline, 5, true);
        p->UpdateExtents();
        ++n;
      }
      if (GxDbEntity* c = BlockAddCircle(&block, {20, 20}, 8)) {
        c->UpdateExtents();
        ++n;
      }
      return n;
    }
    case SamplePart::kLinearBottom:
      return AddLinear(block, style, false, kOutline[0], kOutline[1], {30, -off}, 0.0);
    case SamplePart::kLinearLeft:
      return AddLinear(block, style, false, kOutline[0], kOutline[4], {-off, 20}, M_PI / 2);
    case SamplePart::kAlignedSlope: {
      // Beyond the slanted edge, along its outward normal.
      const double n = off / std::sqrt(2.0);
      return AddLinear(block, style, true, kOutline[2], kOutline[3], {50 + n, 30 + n}, 0.0);
    }
    case SamplePart::kAngular:
      return AddAngularCorner(block, style);
    case SamplePart::kAngularTop:
      return AddAngularLines(block, style);
    case SamplePart::kDiameter:
      return AddOnHole(block, style, true, 5 * M_PI / 4, off);
    case SamplePart::kRadius:
      return AddOnHole(block, style, false, 3 * M_PI / 4, off);  // clear of the diameter
    case SamplePart::kOrdinate: {
      // x of the top corners above the part, y of the right-hand corners beside it.
      int n = 0;
      n += AddOrdinate(block, style, true, kOutline[4], {kOutline[4].x, 40 + off});
      n += AddOrdinate(block, style, true, kOutline[3], {kOutline[3].x, 40 + off});
      n += AddOrdinate(block, style, false, kOutline[1], {60 + off, kOutline[1].y});
      n += AddOrdinate(block, style, false, kOutline[2], {60 + off, kOutline[2].y});
      n += AddOrdinate(block, style, false, kOutline[3], {60 + off, kOutline[3].y});
      return n;
    }
    case SamplePart::kLeader: {
      // From the middle of the slanted edge out to a note beyond it.
      GxDbLeader* leader = BlockNewLeader(&block);
      if (!leader) return 0;
      leader->SetDimStyle(&style);
      leader->SetFirstPoint({50, 30});
      leader->SetTextPos({50 + 1.5 * off, 30 + off});
      leader->SetLandingDist(style.arrowSize);
      leader->SetText(u"Note");
      leader->UpdateExtents();
      return 1;
    }
  }
  return 0;
}

}  // namespace

int AddDimPreviewSamples(GxDbBlock& block, GxDbDimStyle& style, DimPreviewKind kind) {
  using P = SamplePart;
  static const std::initializer_list<P> kParts[] = {
      {P::kOutline, P::kLinearBottom, P::kLinearLeft, P::kAlignedSlope, P::kAngular, P::kDiameter},
      {P::kOutline, P::kLinearBottom, P::kLinearLeft, P::kAlignedSlope},
      {P::kOutline, P::kAngular, P::kAngularTop},
      {P::kOutline, P::kRadius, P::kDiameter},
      {P::kOutline, P::kOrdinate},
      {P::kOutline, P::kLeader},
  };
  const int k = static_cast<int>(kind);
  if (k < 0 || k >= static_cast<int>(std::size(kParts))) return 0;
  int n = 0;
  for (P part : kParts[k]) n += AddPart(block, style, part);
  return n;
}

DimStylePreview::DimStylePreview(PreviewFrame* frame, GxDrawing& source)
    : frame_(frame), source_(source), scratch_(std::make_unique<GxDrawing>()) {
  scratch_->InitNew();
  copy_ = scratch_->DimStyles().Add(u"Preview");
  if (frame_) frame_->Show(scratch_->ModelSpace());
}

DimStylePreview::~DimStylePreview() {
  // The frame's window must not keep showing a block that goes with the drawing.
  if (frame_) frame_->Show(nullptr);
}

GxDbBlock* DimStylePreview::Block() const { return scratch_->ModelSpace(); }

void DimStylePreview::Show(const GxDbDimStyle* style, DimPreviewKind kind) {
  GxDbBlock* block = scratch_->ModelSpace();
  {
    UndoSuspend quiet(scratch_.get());
    EventsOff off;
    block->Clear();
    if (style && copy_) {
      copy_->CopyFrom(*style);
      copy_->BindRefs(&source_);
      AddDimPreviewSamples(*block, *copy_, kind);
    }
    block->UpdateExtents();
  }
  if (frame_) frame_->Refit();
}

}  // namespace gx::dlg
